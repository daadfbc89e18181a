// The Calculator and Help menus that mirror the viewer's "scripts" and
// "help" folders: the command maps, the prompts read from the scripts' first
// lines and from the help items' ".TXT" companions, the button images of the
// ".BMP" companions, and the scripts' hot characters and hot keys.
//
// The main frame owns one `ScriptMenus`; it builds the two menus into plain
// menu models (ui/script_menus_ui.h turns them into QMenus), asks it for
// prompts and hot keys, and runs the chosen item through the functions at
// the end of this header.
#pragma once

#include "common/folder_menu.h"
#include "viewer/shell/script_header.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace graphdoc {
class CTrovaDoc;
}

namespace viewershell {

// The suite's folder menus, as the viewer's menus use them.
using korvalen::CAutoMenu;
using korvalen::CommandPathMap;
using korvalen::FileExtension;
using korvalen::MenuEntry;
using korvalen::MenuItems;

inline constexpr unsigned kScriptEmptyId = 40100;
inline constexpr unsigned kScriptEmptyCategoryId = 40101;
inline constexpr unsigned kScriptFirstFileId = 40102;
inline constexpr unsigned kScriptLastId = 40399;
inline constexpr unsigned kHelpEmptyId = 40400;
inline constexpr unsigned kHelpEmptyCategoryId = 40401;
inline constexpr unsigned kHelpFirstFileId = 40402;
inline constexpr unsigned kHelpLastId = 40499;
inline constexpr unsigned kAboutCommandId = 57664;
// Items of the Calculator and Help menus that stay before the folder items.
inline constexpr std::size_t kCalculatorKeptItems = 4;
inline constexpr std::size_t kHelpKeptItems = 2;

inline constexpr const char* kScriptFolderEmptyPrompt = "The script folder is empty or missing.";
inline constexpr const char* kScriptCategoryEmptyPrompt = "This category is empty.";
// The help folder's items on this system: web pages, documents, shell
// scripts and desktop entries (programs and links), each opened by the desktop.
inline constexpr const char* kHelpExtensions = ".htm;.html;.pdf;.sh;.desktop";

// The file-image buttons handed to the tool bar: script items first, then
// help items, each with its bitmap path, prompt and command id.
struct FileButtonList {
    std::vector<std::string> paths;
    std::vector<std::string> prompts;
    std::vector<unsigned> ids;
    int scriptButtons = 0;
};

class ScriptMenus {
public:
    // programFolder: the folder holding "scripts" and "help".
    explicit ScriptMenus(const std::string& programFolder);

    const std::string& ScriptsFolder() const { return scriptsFolder_; }
    const std::string& HelpFolder() const { return helpFolder_; }

    // Refills the Calculator menu after its first four items; the hot keys,
    // prompts and button images start anew.
    void BuildScriptsMenu(MenuItems& calculator);
    // Refills the Help menu after its first two items and ends it with a
    // separator and "About Plotvane".
    void BuildHelpMenu(MenuItems& help);

    // The script a hot character or key runs; nothing for an auto-repeat.
    std::optional<std::string> HotCharScript(char c, bool autoRepeat) const;
    std::optional<std::string> HotKeyScript(int vkey, bool shift, bool autoRepeat) const;

    // The prompt of a script or help command ("" when none): status text,
    // line feed, tool tip.
    std::string Prompt(unsigned id) const;
    // The status-bar text of a folder command; nullopt for other ids, which
    // keep the frame's own prompts.
    std::optional<std::string> StatusText(unsigned id) const;

    // The file of a script or help command, "" when none.
    std::string GetScriptPath(unsigned id) const;
    std::string GetHelpPath(unsigned id) const;

    // The file-image buttons, paths relative to installRoot when below it.
    FileButtonList CollectFileButtons(const std::string& installRoot) const;

    const CommandPathMap& ScriptCommands() const { return scriptCommands_; }
    const CommandPathMap& HelpCommands() const { return helpCommands_; }
    const std::map<unsigned, std::string>& ButtonImages() const { return buttonImages_; }
    int ScriptImageCount() const { return scriptImageCount_; }
    int HelpImageCount() const { return helpImageCount_; }

private:
    void OnScriptEntry(unsigned id, const std::string& path, bool accepted, std::string& name);
    void OnHelpEntry(unsigned id, const std::string& path, bool accepted, std::string& name);
    void OnHelpCompanion(const std::string& path, const std::string& name, bool bitmap);
    std::string HotCharText(char c, const std::string& path);
    std::string HotKeyText(const std::string& keyText, const std::string& path);

    std::string scriptsFolder_;
    std::string helpFolder_;
    std::set<std::string> reservedKeys_;
    std::set<std::string> reservedShiftedKeys_;
    std::set<char> reportedChars_;
    std::map<char, std::string> hotChars_;
    std::map<int, std::string> keys_;
    std::map<int, std::string> shiftedKeys_;
    CommandPathMap scriptCommands_;
    std::map<unsigned, std::string> scriptPrompts_;
    CommandPathMap helpCommands_;
    std::map<unsigned, std::string> helpPrompts_;
    std::map<unsigned, std::string> buttonImages_;
    int scriptImageCount_ = 0;
    int helpImageCount_ = 0;
    // A ".BMP" file met before its script.
    std::string pendingScriptBitmap_;

    // Companions of help items met before or after their item; they start
    // empty with every build of the Help menu.
    struct HelpCompanions {
        std::string name;
        std::string prompt;
        std::string bitmap;
        unsigned current = 0;
        bool hasCurrent = false;
    } help_;
};

// The first line of a text file, at most 254 bytes, without its line end;
// nullopt when the file cannot be read.
std::optional<std::string> ReadFirstLine(const std::string& path);

// Runs a script command for the document: the two "Empty" items explain
// themselves; another id runs its file through the document's interpreter.
// Returns false when nothing ran.
bool RunScriptCommand(const ScriptMenus& menus, unsigned id, graphdoc::CTrovaDoc* document);
// Reads a whole script file and runs it through the document's interpreter;
// an unreadable file gets a message. False when nothing ran.
bool RunScriptFile(graphdoc::CTrovaDoc& document, const std::string& path);

// The main frame's hot keys: a hot character or key of a script (no
// auto-repeat) runs it for the active document. True when a script ran.
bool OnScriptHotKey(const ScriptMenus& menus, char c, bool autoRepeat, graphdoc::CTrovaDoc* active);
bool OnScriptHotVKey(const ScriptMenus& menus, int vkey, bool shift, bool autoRepeat, graphdoc::CTrovaDoc* active);

// What a help command opens: its file; the two "Empty" items show their
// messages and give nullopt.
std::optional<std::string> HelpCommandTarget(const ScriptMenus& menus, unsigned id);

} // namespace viewershell
