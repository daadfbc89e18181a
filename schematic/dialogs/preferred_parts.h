// The preferred parts bin's tab files: every "*.@@@" file of the install
// tree's "ppl" folder is one tab, each of its lines one part (its database
// name, an optional description and the symbol that shows it). This module
// reads a line, lists and reads the tabs, and writes one tab back.
#pragma once

#include "schematic/exports/export_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace schematic {

// The characters that end a line's name field and begin its path field.
inline constexpr std::string_view s_strBinDelimiters = "\t,; ";
// A tab file's extension and its backup's.
inline constexpr std::string_view kTabFileExtension = ".@@@";
inline constexpr std::string_view kTabBackupExtension = ".bak";
// Longest line read at once; the rest of a longer line reads as a line of
// its own.
inline constexpr std::size_t kTabLineLimit = 255;

// Reads one part entry. path holds the base folder on entry (empty keeps
// relative symbol paths relative) and the symbol path on return. True when
// both the name and the path are non-empty; an invalid line may leave the
// outputs partly filled.
bool ParsePartsBinLine(const std::string& line, std::string& name, std::string& description, std::string& path);

// A symbol path split at its last backslash into the library file and the
// symbol's name; false when it holds no backslash.
bool SplitSymbolPath(const std::string& symbolPath, std::string& library, std::string& symbol);

// The tab a file stands for: its name up to the first '.'.
std::string TabNameOfFile(std::string_view fileName);

// One tab: its name and its lines in ascending byte order (equal lines keep
// their file order).
struct PreferredPartsTab {
    std::string name;
    std::vector<std::string> lines;
};

// The lines of a tab file's text: lines longer than kTabLineLimit split,
// trailing white space removed, empty lines skipped, sorted.
std::vector<std::string> TabLinesOfText(std::string_view text);
// The tabs of a folder (native path), ordered by name without regard to
// case; a missing folder gives none, a file that cannot be read an empty
// tab.
std::vector<PreferredPartsTab> LoadPreferredPartsTabs(const std::string& folder);
// The install tree's "ppl" folder (native), empty while the install root
// is unknown.
std::string PreferredPartsFolder();
// The base folder the bin window reads symbol paths against: the install
// root (stored form) and "dv".
std::string PartsBinSymbolBase();

// One part of a tab as the editor holds it.
struct TabEntry {
    std::string name;
    std::string description;
    std::string path;
    // A line that did not read as a part: kept, and written back, as it was.
    std::string unreadLine;
};
// An entry read from a tab's line with an empty base.
TabEntry TabEntryOfLine(const std::string& line);
// The entry as a line of a tab file, without its line end.
std::string FormatTabLine(const TabEntry& entry);
// Why a tab name cannot name a tab file; empty when it can.
std::string TabNameProblem(const std::string& name);

// Writes one tab: the previous file becomes the tab's backup, every entry
// with a name (or an unread line) becomes a line; a tab without such entries leaves no file.
ExportResult WriteTabFile(const std::string& folder, const std::string& tabName, const std::vector<TabEntry>& entries);
// Retires a tab: its file becomes its backup. A missing file is no error.
ExportResult RetireTabFile(const std::string& folder, const std::string& tabName);

} // namespace schematic
