// The editor's Help menu below its first two items: a folder menu over the
// install root's Help folder (commands 40700 to 40799), then a separator and
// About. Every menu entry may have companions of the same name in its
// folder: a ".TXT" file whose first line describes it and a ".BMP" file
// that becomes a tool-bar button for it (commands 40702 to 40798).
#pragma once

#include "common/folder_menu.h"
#include "schematic/shell/editor_tool_bar.h"

#include <cstdint>
#include <map>
#include <string>

namespace schematic {

// No Help folder, or one without files or sub-folders.
inline constexpr unsigned kHelpFolderEmptyId = 40700;
// A sub-folder without usable files.
inline constexpr unsigned kHelpFolderNoFilesId = 40701;
inline constexpr unsigned kHelpFolderFirstFileId = 40702;
inline constexpr unsigned kHelpFolderLastId = 40799;
inline constexpr unsigned kHelpAboutId = 57664;
inline constexpr std::size_t kHelpMenuKeptItems = 2;
// The entries of the Help folder: documents and web pages, shell scripts,
// desktop entries and links, each opened by the desktop.
inline constexpr const char* kHelpFolderExtensions = ".hlp;.htm;.html;.pdf;.sh;.desktop;.url";
inline constexpr const char* kHelpFolderMessageTitle = "Error";
inline constexpr std::size_t kHelpDescriptionLimit = 255;

bool IsHelpFolderCommand(std::uint32_t id);

// What a Help-folder command does: show a message, open a file, or nothing
// (an id outside the range).
struct HelpFolderAction {
    enum class Kind { None, Message, Open };
    Kind kind = Kind::None;
    std::string text; // the message
    std::string path; // the file to open
};

class HelpFolderMenu {
public:
    explicit HelpFolderMenu(std::string helpFolder) : helpFolder_(std::move(helpFolder)) {}

    const std::string& helpFolder() const { return helpFolder_; }

    // Refills the menu from position 2 on, descriptions and bitmaps anew,
    // and ends it with a separator and About.
    void Build(korvalen::MenuItems& help);
    // Forgets the bitmaps (until the next Build finds them again).
    void ClearBitmaps() { bitmaps_.clear(); }

    HelpFolderAction ActionFor(std::uint32_t id) const;
    // The bitmap buttons for the tool bar, paths relative to installRoot
    // when under it.
    BitmapButtonList Buttons(const std::string& installRoot) const;

    const korvalen::CommandPathMap& files() const { return files_; }
    const std::map<std::uint32_t, std::string>& descriptions() const { return descriptions_; }
    const std::map<std::uint32_t, std::string>& bitmaps() const { return bitmaps_; }

private:
    // A companion waiting for the entry of its name.
    struct Pending {
        std::string caption;
        std::string value;
    };
    void OnFileFound(unsigned id, const std::string& path, bool accepted, const std::string& caption);
    void OnEntry(unsigned id, const std::string& caption);
    void OnCompanion(const std::string& path, const std::string& caption, bool bitmap);
    void Reset();

    std::string helpFolder_;
    korvalen::CommandPathMap files_;
    std::map<std::uint32_t, std::string> descriptions_;
    std::map<std::uint32_t, std::string> bitmaps_;
    std::string caption_;
    unsigned current_ = 0;
    Pending pendingText_;
    Pending pendingBitmap_;
};

// The first line of a ".TXT" companion as a description: at most 255
// characters, the first written "\n" (backslash, n) made a line break.
std::string HelpDescriptionFromLine(std::string line);

} // namespace schematic
