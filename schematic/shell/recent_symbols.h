// The recent symbol files: at most 12, newest first, kept in the editor's
// profile ("Recent Sym List", "File1" to "File12") and listed in the File
// menu as commands 33163 on (entry i is command 33163 + i), each name
// shortened to 30 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace schematic {

inline constexpr const char* kRecentSymbolSection = "Recent Sym List";
inline constexpr std::size_t kRecentSymbolCount = 12;
inline constexpr std::size_t kRecentSymbolNameLength = 30;
// The greyed entry that stands for an empty list, and the entries' prompt.
inline constexpr const char* kRecentSymbolPlaceholder = "Recnet Symbol";
inline constexpr const char* kRecentSymbolPrompt = "Open Symbol File";

// The profile's list in order; empty entries keep their places (a later
// name still shows), trailing ones are dropped.
std::vector<std::string> LoadRecentSymbols(const std::string& profile);
// Writes the twelve entries (missing ones deleted).
void SaveRecentSymbols(const std::string& profile, const std::vector<std::string>& list);
// A file just opened goes first; an earlier entry of the same file goes,
// and so does the thirteenth.
void AddRecentSymbol(std::vector<std::string>& list, const std::string& path);

// A path as a menu shows it: relative to the current folder when below it,
// then, when still longer than maxLength, with folders after the first
// replaced by "..." (only the file name when even that is too long).
std::string ShortenedRecentName(const std::string& path, const std::string& currentFolder, std::size_t maxLength);

struct RecentMenuItem {
    std::uint32_t id = 0;
    std::string text;
};

// The menu of the recent symbol files: greyed with its placeholder when the
// list is empty or its first name is; else one item per named entry,
// "&1. name" to "&9. name" and "10. name" on (each '&' doubled), the item's
// id that of its place in the list.
struct RecentMenu {
    bool enabled = false;
    std::vector<RecentMenuItem> items;
};
RecentMenu BuildRecentSymbolMenu(const std::vector<std::string>& list, const std::string& currentFolder);

} // namespace schematic
