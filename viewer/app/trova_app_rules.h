// The viewer application's rules that need no window: the built-in import
// filters and their profile entries, help pages, the program folder and the
// install root, the file dialog's folder and proposed name, and the
// documents the application counts and finds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace graphdoc {
class CTrovaDoc;
class ViewerProgram;
} // namespace graphdoc

namespace trova {

// The title of the program's windows and messages.
inline constexpr const char* kAppTitle = "Trova5";
inline constexpr const char* kProfileName = "Trova5";
inline constexpr const char* kPreferencesSection = "Preferences";
inline constexpr const char* kGraphFolderSection = "TrovaPaths";
inline constexpr const char* kScriptFolderSection = "ScriptPaths";
inline constexpr int kRecentFolderCount = 25;
inline constexpr int kRecentFileCount = 8;
inline constexpr const char* kGraphFileFilter = "Plotvane5 File (*.GRF)|*.GRF||";
inline constexpr const char* kGraphClassId = "{ACC8F55B-2673-446E-9F7F-C997F6635AA4}";
inline constexpr const char* kGraphProgId = "Trova.Graph";
inline constexpr const char* kPlotImageFormat = "CF_TROVA_IF_PLOTIMAGE";

// The text with every blank made an underscore.
std::string HelpAnchorFromName(std::string_view text);
// The help page of a script file: for "...\Filters\Low Pass.scp" the page
// "...\Filters\Filters.html#Low_Pass"; nullopt when the path has no folder
// name or no name between its last backslash and its last dot.
std::optional<std::string> ScriptHelpPage(const std::string& script_path);

// What a help request opens.
struct HelpRequest {
    enum class Kind { Contents, Topic, ScriptPage, Nothing };
    Kind kind = Kind::Nothing;
    unsigned topic = 0; // Topic: the context number
    std::string page;   // ScriptPage: the page in its folder
};
inline constexpr unsigned kHelpContext = 1, kHelpIndex = 3;
// data and command as the windows ask for help; script_path gives the file
// of a scripts-menu command (empty when none).
HelpRequest ClassifyHelp(unsigned data, unsigned command, const std::string& script_path);

// The install root in front of the program folder's "pv" part ("/x/pv/" ->
// "/x/"); empty when the folder has no such part (or it starts the folder).
std::string InstallRootFromProgramFolder(const std::string& program_folder);

// Whether a path names a simulator output listing (".out", any case).
bool IsOutputFileName(const std::string& path);

// The name a Save As dialog proposes: the data source's path without its
// extension; empty when the path has no extension after its last separator.
std::string ProposedSaveName(const std::string& source_path);

// The recent-file list: the path moves to the front (a path already listed,
// compared without regard to case, is not listed twice) and the list keeps
// at most `limit` entries.
void AddRecentFile(std::vector<std::string>& list, const std::string& path, int limit = kRecentFileCount);

// Buttons of an older tool bar that a user's stored layout may still hold
// (32919, 32922 and 40500 to 40599): they only say how to replace them.
bool IsObsoleteButton(unsigned id);
inline constexpr const char* kObsoleteButtonText =
    "Trova5 help menus have been changed. This button is no longer valid."
    "\nFrom the Options menu, open the Customize Toolbar dialog, "
    "and drag this button from the toolbar."
    "\nThen replace it with the equivelent button from the new Help list.";
inline constexpr const char* kObsoleteButtonCaption = "Plotvane Error";
// The list in the profile section "Recent File List", entries "File1" on.
std::vector<std::string> LoadRecentFiles();
bool SaveRecentFiles(const std::vector<std::string>& list);

// Documents of the program.
int CountModifiedDocuments(const graphdoc::ViewerProgram& program);
void DiscardAllModifications(const graphdoc::ViewerProgram& program);
graphdoc::CTrovaDoc* FindDocument(const graphdoc::ViewerProgram& program, const std::string& title);

} // namespace trova
