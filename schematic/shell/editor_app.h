// The editor application's rules that need no window: its identity on the
// session bus and in the profile, its version, and its registration with
// the desktop (a desktop entry and the drawing file type) in place of a
// registry of shell file types.
#pragma once

#include <string>
#include <vector>

namespace drav5 {

inline constexpr const char* kInstanceProgId = "Drav5.Application";
inline constexpr const char* kProductVersion = "5.1.0";
inline constexpr const char* kDrawingMimeType = "application/x-drav5-document";
inline constexpr const char* kDesktopFileName = "korvalen-drav5.desktop";
inline constexpr const char* kMimePackageName = "korvalen-drav5.xml";
inline constexpr const char* kIconFileName = "korvalen-drav5.svg";

// Writes (or removes) the desktop entry and the MIME package that the
// install root ships (installRoot/share/...) below the user's data folder
// (dataHome: $XDG_DATA_HOME or ~/.local/share), the entry naming the
// program at programPath; false with the reason when a file cannot be read
// or written.
bool RegisterShellFileTypes(const std::string& dataHome, const std::string& programPath, const std::string& installRoot,
                            std::string* error);
bool UnregisterShellFileTypes(const std::string& dataHome, std::string* error);
// The user's data home the desktop reads file types from
// (platform::userDataHome: $XDG_DATA_HOME, else <home>/.local/share), the
// same one the suite's own data folder is in.
std::string UserDataHome();

// Where the editor looks for a file of its own by name: the program's
// folder, the current folder, then each folder of the search path (a
// ':'-separated list such as $PATH; empty entries are skipped).
std::vector<std::string> ProgramSearchFolders(const std::string& programFolder, const std::string& currentFolder,
                                              const std::string& searchPath);
// The first of the folders that holds a regular file "symlib.sym", with a
// trailing '/'; empty when none does.
std::string FindSymlibPath(const std::vector<std::string>& folders);

} // namespace drav5
