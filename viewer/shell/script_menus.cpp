/*
 * Fills the Calculator and Help menus from their folders and answers for the commands in them.
 * Each build hands CAutoMenu a callback that sees the folder's entries one at a time and records
 * prompts, button images and, for scripts, hot keys under the command id. Later lookups by id or
 * key read these maps, and the free functions at the end act on the path found. Both menus share
 * one map of button images, which BuildScriptsMenu empties, so BuildHelpMenu has to run after it.
 */
#include "viewer/shell/script_menus.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/text.h"
#include "viewer/document/graph_doc.h"

#include <cstdio>
#include <exception>
#include <fstream>

namespace viewershell {
namespace {

constexpr const char* kLoadingCaption = "Plotvane Script Loading Error";
constexpr std::size_t kFirstLineLimit = 254;

void warn(const std::string& text, const char* caption)
{
    platform::messages().show(text, caption, platform::mb::Ok | platform::mb::IconWarning);
}

bool same_no_case(const std::string& a, const std::string& b)
{
    return platform::equalsNoCase(a, b);
}

// The path without its last three characters (the extension's letters).
std::string stem3(const std::string& path)
{
    // Leaves the dot in place: "/s/run.scp" gives "/s/run.", which equals the stem of
    // "/s/run.BMP".
    return path.size() >= 3 ? path.substr(0, path.size() - 3) : "";
}

} // namespace

std::optional<std::string> ReadFirstLine(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string line;
    char c = 0;
    // The size is tested before the read, so a line that reaches the limit is cut there. An empty
    // file gives an empty line, not nullopt.
    while (line.size() < kFirstLineLimit && in.get(c) && c != '\n')
        line.push_back(c);
    // Files are read in binary mode, so a CR LF line end leaves its CR here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

ScriptMenus::ScriptMenus(const std::string& programFolder)
{
    std::string base = programFolder;
    if (!base.empty() && base.back() != '/')
        base.push_back('/');
    scriptsFolder_ = base + "scripts";
    helpFolder_ = base + "help";
    // Spelled as in the key table of ParseHotKeyName, because the lookup is exact. Of that table,
    // PgUp, PgDn, Up and Down remain free without Shift; with Shift, everything but F1 does.
    reservedKeys_ = {"Left", "Right", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    reservedShiftedKeys_ = {"F1"};
}

void ScriptMenus::BuildScriptsMenu(MenuItems& calculator)
{
    // The hot keys must go before a rescan, or each script would find its own key already held
    // from the last build and be reported as a duplicate.
    hotChars_.clear();
    keys_.clear();
    shiftedKeys_.clear();
    reportedChars_.clear();
    scriptPrompts_.clear();
    buttonImages_.clear();
    scriptImageCount_ = 0;
    pendingScriptBitmap_.clear();
    CAutoMenu menu(calculator);
    menu.Configure(scriptsFolder_, kScriptEmptyId, kScriptLastId, scriptCommands_);
    menu.SetExtensions(".scp");
    menu.ExcludeTopFiles();
    menu.SetCallback([this](unsigned id, const std::string& path, bool accepted, std::string& name) {
        OnScriptEntry(id, path, accepted, name);
    });
    menu.Rebuild(kCalculatorKeptItems);
}

void ScriptMenus::BuildHelpMenu(MenuItems& help)
{
    helpPrompts_.clear();
    helpImageCount_ = 0;
    help_ = HelpCompanions{};
    CAutoMenu menu(help);
    menu.Configure(helpFolder_, kHelpEmptyId, kHelpLastId, helpCommands_);
    menu.SetExtensions(kHelpExtensions);
    menu.SetCallback([this](unsigned id, const std::string& path, bool accepted, std::string& name) {
        OnHelpEntry(id, path, accepted, name);
    });
    menu.Rebuild(kHelpKeptItems);
    // Added after Rebuild, so that they follow the folder's items.
    help.push_back({MenuEntry::Kind::Separator, "", 0, {}});
    help.push_back({MenuEntry::Kind::Command, "About Plotvane", kAboutCommandId, {}});
}

void ScriptMenus::OnScriptEntry(unsigned id, const std::string& path, bool accepted, std::string& name)
{
    if (id == 0) {
        // An entry with id 0 has no key text, but keeps the form of key text, tab, name that the
        // script items have.
        name.insert(0, "\t");
        return;
    }
    if (!accepted) {
        // Only the latest bitmap is remembered, so it reaches a script only if it is met before
        // that script and no other bitmap comes between.
        if (FileExtension(path) == ".BMP")
            pendingScriptBitmap_ = path;
        return;
    }
    std::optional<std::string> line = ReadFirstLine(path);
    if (!line)
        return;
    ScriptHeader header = ParseScriptFirstLine(*line);
    std::string keyText;
    // The parser sets at most one of the two. A refused key gives an empty text, and the script
    // stays in the menu without a key.
    if (header.hotChar)
        keyText = HotCharText(*header.hotChar, path);
    else if (header.hotKey)
        keyText = HotKeyText(*header.hotKey, path);
    // A script named "sweep" with "{Shift PgUp}" becomes "Shift + PgUp", a tab and "sweep"; with
    // "&q" it becomes "&q", a tab and "sweep".
    name = keyText + "\t" + name;
    std::string prompt = header.prompt.empty() ? "Run script '" + path + "'" : PromptWithToolTip(header.prompt);
    scriptPrompts_[id] = prompt;
    if (!pendingScriptBitmap_.empty() && same_no_case(stem3(pendingScriptBitmap_), stem3(path))) {
        buttonImages_[id] = pendingScriptBitmap_;
        ++scriptImageCount_;
    }
}

std::string ScriptMenus::HotCharText(char c, const std::string& path)
{
    // Accepts printable ASCII without the space. Bytes above 127 fail one test or the other,
    // whether char is signed or not. The refusal is silent.
    if (c < 33 || c > 126)
        return {};
    // emplace leaves an existing entry alone, so the first script met keeps the character. Case
    // counts: 'q' and 'Q' are two hot characters.
    auto [it, inserted] = hotChars_.emplace(c, path);
    if (inserted)
        return std::string("&") + c;
    // One warning per character and build, however many scripts ask for it.
    if (reportedChars_.insert(c).second) {
        // The message takes 63 characters with its line feed, and the terminator fills the last
        // byte. Longer wording needs a larger buffer, or snprintf cuts it.
        char text[64];
        std::snprintf(text, sizeof text, "Two scripts using the '%c' hot character have been encountered:\n", c);
        warn(text + it->second + "\n" + path + "\r\nThe second will be ignored.", "Plotvane: Script Loading Error");
    }
    return {};
}

std::string ScriptMenus::HotKeyText(const std::string& keyText, const std::string& path)
{
    // "{q}" means the same as "&q" and competes for the same hot characters.
    if (keyText.size() == 1)
        return HotCharText(keyText[0], path);
    std::optional<HotKeyName> key = ParseHotKeyName(keyText);
    if (!key) {
        std::string shown = keyText;
        // Affects the message only: "shift F99" is shown as "SHIFT F99".
        if (platform::asciiLower(shown.substr(0, 6)) == "shift ")
            shown = "SHIFT " + shown.substr(6);
        warn("Invalid key sequence '" + shown + "' for\n" + path, "Script Error");
        return {};
    }
    std::string text = key->Text();
    // Separate maps let PgUp and Shift + PgUp, which share key code 33, run different scripts.
    std::map<int, std::string>& map = key->shifted ? shiftedKeys_ : keys_;
    const std::set<std::string>& reserved = key->shifted ? reservedShiftedKeys_ : reservedKeys_;
    auto held = map.find(key->vkey);
    if (held != map.end()) {
        warn("Two scripts using the " + text + " hot key have been encountered:\n" + held->second + "\n" + path +
                 "\nThe second will be ignored.",
             kLoadingCaption);
        return {};
    }
    // A reserved key never enters the map, so each script that asks for one gets this warning and
    // not the one about duplicates.
    if (reserved.count(key->name)) {
        warn(text + " cannot be used as a hot key, because it is reserved\n" + path +
                 "\nThe assignment will be ignored.",
             kLoadingCaption);
        return {};
    }
    map[key->vkey] = path;
    return text;
}

void ScriptMenus::OnHelpEntry(unsigned id, const std::string& path, bool accepted, std::string& name)
{
    // An entry with id 0 drops what was held, so companions pair only with items on the same side
    // of it.
    if (id == 0) {
        help_ = HelpCompanions{};
        return;
    }
    if (!accepted) {
        std::string extension = FileExtension(path);
        if (extension == ".TXT" || extension == ".BMP")
            OnHelpCompanion(path, name, extension == ".BMP");
        return;
    }
    // Takes over a prompt or bitmap that was met before this item under the same name.
    if (!help_.prompt.empty() && same_no_case(help_.name, name)) {
        helpPrompts_[id] = help_.prompt;
        // Emptied once used, so that a second item of the same name does not take it too.
        help_.prompt.clear();
    }
    if (!help_.bitmap.empty() && same_no_case(help_.name, name)) {
        buttonImages_[id] = help_.bitmap;
        ++helpImageCount_;
        help_.bitmap.clear();
    }
    // From here on, companions of this name that come after the item go straight to its id.
    help_.name = name;
    help_.current = id;
    help_.hasCurrent = true;
}

void ScriptMenus::OnHelpCompanion(const std::string& path, const std::string& name, bool bitmap)
{
    std::string value = path;
    if (!bitmap) {
        std::optional<std::string> line = ReadFirstLine(path);
        if (!line || line->empty())
            return;
        value = PromptWithToolTip(*line);
    }
    // No item of this name has been met yet, so the value waits for OnHelpEntry. Clearing
    // hasCurrent makes a second companion of the same name wait as well, instead of going to the
    // previous item.
    if (!help_.hasCurrent || !same_no_case(help_.name, name)) {
        (bitmap ? help_.bitmap : help_.prompt) = value;
        help_.name = name;
        help_.hasCurrent = false;
        return;
    }
    if (!bitmap) {
        helpPrompts_[help_.current] = value;
        return;
    }
    // The second member is true only for a new entry, so replacing an item's bitmap does not count
    // it twice.
    if (buttonImages_.insert_or_assign(help_.current, value).second)
        ++helpImageCount_;
}

std::optional<std::string> ScriptMenus::HotCharScript(char c, bool autoRepeat) const
{
    auto it = hotChars_.find(c);
    if (autoRepeat || it == hotChars_.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> ScriptMenus::HotKeyScript(int vkey, bool shift, bool autoRepeat) const
{
    const std::map<int, std::string>& map = shift ? shiftedKeys_ : keys_;
    auto it = map.find(vkey);
    if (autoRepeat || it == map.end())
        return std::nullopt;
    return it->second;
}

std::string ScriptMenus::Prompt(unsigned id) const
{
    // Ids from 40400 up belong to the Help menu, lower ones to the Calculator menu.
    const std::map<unsigned, std::string>& map = id >= kHelpEmptyId ? helpPrompts_ : scriptPrompts_;
    auto it = map.find(id);
    return it == map.end() ? std::string() : it->second;
}

std::optional<std::string> ScriptMenus::StatusText(unsigned id) const
{
    if (id == kScriptEmptyId)
        return std::string(kScriptFolderEmptyPrompt);
    if (id == kScriptEmptyCategoryId)
        return std::string(kScriptCategoryEmptyPrompt);
    // Accepts 40102 to 40399 and 40402 to 40499. A file id without a prompt gives an empty text,
    // not nullopt, so the frame's own prompt is not used for it.
    bool folderCommand =
        (id >= kScriptFirstFileId && id <= kScriptLastId) || (id >= kHelpFirstFileId && id <= kHelpLastId);
    if (!folderCommand)
        return std::nullopt;
    return PromptStatusText(Prompt(id));
}

std::string ScriptMenus::GetScriptPath(unsigned id) const
{
    auto it = scriptCommands_.find(id);
    return it == scriptCommands_.end() ? std::string() : it->second;
}

std::string ScriptMenus::GetHelpPath(unsigned id) const
{
    auto it = helpCommands_.find(id);
    return it == helpCommands_.end() ? std::string() : it->second;
}

FileButtonList ScriptMenus::CollectFileButtons(const std::string& installRoot) const
{
    FileButtonList list;
    auto collect = [&](unsigned first, unsigned last, int wanted) {
        int taken = 0;
        // The map is ordered by id, so buttons come out in the order of their command ids, and the
        // range keeps scripts and help items apart.
        for (auto it = buttonImages_.lower_bound(first); it != buttonImages_.end() && it->first <= last; ++it) {
            if (taken >= wanted)
                break;
            std::string path = it->second;
            // With the root "/opt/app", "/opt/app/scripts/run.bmp" becomes "scripts/run.bmp"; the
            // loop removes the slashes left in front.
            if (!installRoot.empty() && path.rfind(installRoot, 0) == 0) {
                path.erase(0, installRoot.size());
                while (!path.empty() && path.front() == '/')
                    path.erase(0, 1);
            }
            list.paths.push_back(path);
            list.prompts.push_back(Prompt(it->first));
            list.ids.push_back(it->first);
            ++taken;
        }
        return taken;
    };
    // Scripts go first, so scriptButtons is also the index of the first help button in the three
    // parallel lists.
    list.scriptButtons = collect(kScriptFirstFileId, kScriptLastId, scriptImageCount_);
    collect(kHelpFirstFileId, kHelpLastId, helpImageCount_);
    return list;
}

bool RunScriptFile(graphdoc::CTrovaDoc& document, const std::string& path)
{
    std::string text;
    try {
        std::vector<std::uint8_t> bytes = platform::readWholeFile(path);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        platform::messages().show("Cannot read the script file '" + path + "'.", "Plotvane",
                                  platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    // A document without a bridge runs nothing and shows no message, unlike an unreadable file.
    if (!document.Bridge())
        return false;
    document.Bridge()->ExecuteShown(std::move(text));
    // True means that the text was handed to the interpreter; how the script fared is not looked
    // at.
    return true;
}

bool RunScriptCommand(const ScriptMenus& menus, unsigned id, graphdoc::CTrovaDoc* document)
{
    if (id == kScriptEmptyId || id == kScriptEmptyCategoryId) {
        platform::messages().show(id == kScriptEmptyId ? kScriptFolderEmptyPrompt : kScriptCategoryEmptyPrompt,
                                  "Plotvane", platform::mb::Ok | platform::mb::IconInformation);
        return false;
    }
    std::string path = menus.GetScriptPath(id);
    // An id without a script, or no document, ends here without a message.
    if (path.empty() || !document)
        return false;
    return RunScriptFile(*document, path);
}

bool OnScriptHotKey(const ScriptMenus& menus, char c, bool autoRepeat, graphdoc::CTrovaDoc* active)
{
    std::optional<std::string> path = menus.HotCharScript(c, autoRepeat);
    // Stops at the first part that fails, so without a script for the key or an active document no
    // file is read.
    return path && active && RunScriptFile(*active, *path);
}

bool OnScriptHotVKey(const ScriptMenus& menus, int vkey, bool shift, bool autoRepeat, graphdoc::CTrovaDoc* active)
{
    std::optional<std::string> path = menus.HotKeyScript(vkey, shift, autoRepeat);
    return path && active && RunScriptFile(*active, *path);
}

std::optional<std::string> HelpCommandTarget(const ScriptMenus& menus, unsigned id)
{
    if (id == kHelpEmptyId) {
        platform::messages().show("Either no 'Help' directory was found, or it did not contain help files.", "Error",
                                  platform::mb::Ok);
        return std::nullopt;
    }
    if (id == kHelpEmptyCategoryId) {
        platform::messages().show(
            "The dirctory represented by this menu item does not contain\n'.HLP, .HTM, .EXE, or .URL' files.", "Error",
            platform::mb::Ok);
        return std::nullopt;
    }
    // Only the path is returned; opening it is left to the caller.
    std::string path = menus.GetHelpPath(id);
    if (path.empty())
        return std::nullopt;
    return path;
}

} // namespace viewershell
