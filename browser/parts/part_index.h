// The part catalogue of the install root and the readers over it.
//
// "index.@@@" (text, lines ending CR LF): line 1 names the library folder,
// line 2 the symbol folder (or begins with "?" for none); every further line
// describes one part: the type letter and sub-type character, the part name,
// its model library path and its symbol path, separated by white space.
// Paths that begin with a backslash are relative to the folder of line 1 or
// line 2.
//
// "dbase.@@@" (binary): a 4-byte little-endian offset of the category table,
// the magic "MACVN1\r", the part records (";"-separated fields: part number,
// model name, type, sub type, description; each ending with CR) grouped by
// type and sub type, then the category table: 28-byte group records (name,
// u32 first-record offset, u16 record count, u16 sub-group count, 4 bytes
// not read), each followed by its 36-byte sub-group entries; the table ends
// with the file or at a group record whose record count is 0.
//
// Both files are searched in windows of kCatalogWindow bytes with the pattern
// search; a window leaves its last kWindowTail bytes to the next one, which
// begins kWindowStepBack bytes before the end of the one before.
#pragma once

#include "platform/user_folders.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen {
class PatternSearch;
}

namespace browser {

using korvalen::PatternSearch;

inline constexpr const char* kPartIndexName = "index.@@@";
inline constexpr const char* kPartDatabaseName = "dbase.@@@";
inline constexpr std::string_view kPartDatabaseMagic{"MACVN1\r", 7};
inline constexpr std::size_t kDatabaseHeadSize = 11;

// Field limits of an index line: a longer field makes the line unreadable
// (the part is not found under it) instead of being written past a buffer.
inline constexpr std::size_t kPartNameLimit = 63;
inline constexpr std::size_t kIndexPathLimit = 255;

inline constexpr std::size_t kCatalogWindow = 20000;
inline constexpr std::size_t kWindowTail = 256;
inline constexpr std::size_t kWindowStepBack = 288;

// Category table limits: more groups, or more sub-groups in one group, make
// the table invalid.
inline constexpr std::size_t kMaxCategoryGroups = 255;
inline constexpr std::size_t kMaxSubGroups = 1024;
inline constexpr std::size_t kGroupRecordSize = 28;
inline constexpr std::size_t kGroupNameSize = 16;
inline constexpr std::size_t kSubGroupRecordSize = 36;
inline constexpr std::size_t kSubGroupNameSize = 32;

// Messages of the catalogue readers.
inline constexpr const char* kErrorOpeningFile = "Error opening file:";
inline constexpr const char* kInvalidFile = "Invalid file:";

struct PartIndexEntry {
    char letter = 0;
    char subtype = '0';
    std::string name;
    std::string modelLibrary;
    std::string symbolLibrary;
};

// What went wrong opening a catalogue file: one of the messages above and
// the path it concerns.
struct CatalogProblem {
    std::string message;
    std::string path;
};

// Shows "message\npath" in a system-modal error box (stop icon, no caption).
void ShowFileError(const std::string& message, const std::string& path);
void ShowFileError(const CatalogProblem& problem);

// ---- part index ----------------------------------------------------------

// Parses one index line (type letter, sub type, name, library, symbol) and
// puts the folder prefixes in front of relative paths. False, with the
// entry untouched, when a field is missing or longer than its limit.
bool ParseIndexLine(std::string_view line, std::string_view libraryFolder, std::string_view symbolFolder,
                    PartIndexEntry& entry);

// Finds the line of `name` (which ends with one blank) in an index: the name
// must stand between blanks, so 2N2222 is not found in 2N2222A. Rewinds the
// stream first. True when found; the entry is filled.
bool FindPartInIndexFile(std::istream& index, std::string_view name, PartIndexEntry& entry, PatternSearch& search);

// ---- part database --------------------------------------------------------

struct CategorySubGroup {
    std::string name;
    // Offset of the sub-group's first record from the group's first record.
    std::uint32_t offset = 0;
};

struct CategoryGroup {
    std::string name;
    std::uint32_t firstRecord = 0;
    int recordCount = 0;
    std::vector<CategorySubGroup> subGroups;
    // Distance from the first record to the next group's first record (or to
    // the category table for the last group).
    std::uint32_t byteLength = 0;
};

// One open part database: the file, its window buffer and its category
// table belong to this object.
class PartDatabase {
public:
    PartDatabase();
    ~PartDatabase();
    PartDatabase(const PartDatabase&) = delete;
    PartDatabase& operator=(const PartDatabase&) = delete;

    // Opens a file by its native path; `shownPath` names it in messages.
    // False with problem() set ("Error opening file:" or "Invalid file:"),
    // which is shown with ShowFileError when `report` is set.
    bool Open(const std::string& nativePath, const std::string& shownPath, bool report = true);
    // The same over a stream (tests, or a file already open).
    bool Attach(std::unique_ptr<std::istream> file, const std::string& shownPath, bool report = true);
    bool IsOpen() const noexcept { return file_ != nullptr; }
    const CatalogProblem& problem() const noexcept { return problem_; }
    std::uint32_t tableOffset() const noexcept { return tableOffset_; }

    // Reads the category table: 0 on success, -1 when the database is not
    // open or the table is damaged or too large (problem() says which).
    int LoadCategoryTable();
    void FreeCategoryTable() noexcept { categories_.clear(); }
    const std::vector<CategoryGroup>& categories() const noexcept { return categories_; }

    // The bytes [offset, offset + length) of the file, cut at the table.
    bool ReadRange(std::uint32_t offset, std::size_t length, std::string& out);

    // Looks `name` up among the records and gives the field that follows it,
    // followed by one blank, as its alias. 1 found, 0 not, -1 not open.
    int FindPartAlias(std::string_view name, std::string& alias, PatternSearch& search);

private:
    bool Fail(const char* message);
    int RefuseTable();

    std::unique_ptr<std::istream> file_;
    std::string shownPath_;
    CatalogProblem problem_;
    std::uint32_t tableOffset_ = 0;
    std::vector<CategoryGroup> categories_;
    std::vector<char> window_;
};

// ---- lookups ---------------------------------------------------------------

// Index lookup, retried under the database alias of the name when the name
// itself is not in the index. `database` may be null (no alias retry).
bool FindPartWithAlias(std::istream& index, PartDatabase* database, std::string_view name, PartIndexEntry& entry,
                       PatternSearch& search);

// Native paths of a catalogue.
using CatalogPaths = platform::CatalogPaths;
// The user's own catalogue folder (native): "lib.@@@", "sym.@@@",
// "index.@@@", "dbase.@@@" and the builder's log of the bundled libraries
// together with the user's, built by the user and never in the install.
std::string UserCatalogFolder();
// The user's model libraries (native), "From_Import.lib" among them.
std::string UserLibraryFolder();
// The user's catalogue when both its files are there and it is not older
// than the bundled one's database; the bundled catalogue otherwise
// (platform::chooseCatalog).
CatalogPaths ChooseCatalog(const CatalogPaths& bundled, const CatalogPaths& user);
// The catalogue the browser reads: the user's (which holds the bundled
// libraries and the user's own) when ChooseCatalog takes it, else the
// install root's.
CatalogPaths InstalledCatalog();

// Finds a part name (ignoring case; a trailing blank is added when missing)
// in a catalogue, using the database alias when needed; false when the name
// is not there or the index cannot be read. The entry is untouched then.
bool LookupPartIndex(const CatalogPaths& catalog, const std::string& name, PartIndexEntry& entry);
// The same in the installed catalogue.
bool LookupPartIndex(const std::string& name, PartIndexEntry& entry);

// The symbol reference of an entry: symbol library path, backslash, symbol
// name ("q.1" for type Q sub type 1 in the generic library). The install
// directory is given in stored form with its trailing backslash.
std::string GetPartSymbolPath(const PartIndexEntry& entry, std::string_view installDir);
std::string GetPartSymbolPath(const PartIndexEntry& entry);
// The "SymLib:" and "ModLib:" lines the browser's windows show for a symbol
// reference (library path, backslash, symbol name) and a model library, with
// the paths named as this machine does and the install root put in.
std::string ShownLibrariesText(const std::string& symbolReference, const std::string& modelLibrary,
                               std::string_view installDir);

// ---- model library scans ----------------------------------------------------

// Where the "*SRC=" header line of the library entry whose first field (or
// second field) equals name ignoring case stands in a library text: its
// start, the length of the whole line and the length up to the ";" that ends
// the matched field. at is npos when there is none.
struct LibraryEntryHeader {
    std::size_t at = std::string_view::npos;
    std::size_t lineLength = 0;
    std::size_t fieldEnd = 0;
};
LibraryEntryHeader LocateLibraryEntryHeader(std::string_view libraryText, std::string_view name, bool bySecondField);
// That header line from the "*" up to the ";" that ends the matched field;
// empty when there is none.
std::string FindLibraryEntryHeaderIn(std::string_view libraryText, std::string_view name, bool bySecondField);
// A model library's text (a stored path; "..\" is the install root), refused
// when it cannot be read or is too large to be a library.
bool ReadLibrary(const std::string& library, std::string& text);
// The same over a library file (a stored path; "..\" is the install root).
std::string FindLibraryEntryHeader(const std::string& name, const std::string& library, bool bySecondField);

// The help file and topic of the "*help" line of the entry that begins at
// `entryText`, before the entry's closing "*****" line: ".hlp" becomes
// ".chm" and blanks of the topic after its first character become "_".
// A help file that is absolute or climbs out of the help folder is refused.
// 1 when a help file and topic were found.
int GetLibraryEntryHelpIn(std::string_view libraryText, std::string_view entryText, std::string& helpFile,
                          std::string& topic);
int GetLibraryEntryHelp(std::string& helpFile, std::string& topic, const std::string& library,
                        std::string_view entryText);

// ---- files -----------------------------------------------------------------

// The whole file at a stored path; false when it cannot be read or holds
// more than maxBytes.
bool ReadStoredFile(const std::string& stored, std::string& text,
                    std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
// The install directory in stored form with its trailing backslash.
std::string InstallDirectory();

} // namespace browser
