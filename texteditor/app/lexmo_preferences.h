// The editor's preferences, kept per user in the profile "Lexmo5": the
// default display font, whether titles show full paths, and the recently
// opened files.
#pragma once

#include "platform/records.h"
#include "texteditor/file_font.h"

#include <optional>
#include <string>
#include <vector>

namespace texteditor {

inline constexpr const char* kLexmoProfile = "Lexmo5";
inline constexpr std::size_t kLexmoRecentFiles = 8;

struct LexmoPreferences {
    std::optional<FileFont> defaultFont; // none: the program's own default
    bool fullPathnames = false;
    std::vector<std::string> recentFiles; // newest first, at most 8
    // Where the windows were: the main window ("MainWindow") and the
    // document windows in document order ("Window0", "Window1", ...; the
    // n-th document opened takes record n - 1).
    std::optional<platform::WindowPlacement> mainWindow;
    std::vector<platform::WindowPlacement> documentWindows;
};

// At most this many document window places are read.
inline constexpr std::size_t kLexmoMaxDocumentWindows = 256;

// What is stored; the defaults for what is missing or unreadable.
LexmoPreferences LoadLexmoPreferences();
// False when the profile could not be written.
bool SaveLexmoPreferences(const LexmoPreferences& preferences);

// The list with path put first (once), cut to the list's length.
std::vector<std::string> WithRecentFile(std::vector<std::string> files, const std::string& path);

} // namespace texteditor
