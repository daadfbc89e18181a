// Folder menus: a menu that mirrors a folder tree. Every file of an accepted
// type becomes a command, every sub-folder a sub-menu; entries are sorted
// (sub-folders first, then files, each in natural order) and each command id
// handed out maps to the full path of its file.
//
// The menu itself is a plain model (`MenuItems`) that the windows turn into
// a QMenu (ui/folder_menu_qt.h); `CAutoMenu` fills a model it does not own.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvalen {

struct MenuEntry {
    enum class Kind { Command, Popup, Separator };
    Kind kind = Kind::Command;
    std::string text;                // may hold '&' (mnemonic) and a tab before a key text
    unsigned id = 0;                 // commands only
    std::vector<MenuEntry> children; // pop-ups only
};

using MenuItems = std::vector<MenuEntry>;

// The command map a folder menu fills: command id -> full path.
using CommandPathMap = std::map<unsigned, std::string>;

// Told of every folder and file met. For a folder: id 0, its path with a
// trailing '/', accepted false. For a file: the id it gets (or would get),
// its full path, whether it became a menu item. The display name may be
// changed; the entry then carries (and is sorted by) the changed text.
using FolderMenuCallback =
    std::function<void(unsigned id, const std::string& path, bool accepted, std::string& displayName)>;

inline constexpr const char* kEmptyMenuText = "Empty";
inline constexpr const char* kTooManyFilesText = "There are too many files to fit in this menu.";

class CAutoMenu {
public:
    explicit CAutoMenu(MenuItems& menu) : menu_(menu) {}

    // firstId: the top level's "Empty" item; firstId + 1: a sub-menu's
    // "Empty" item; files from firstId + 2 to lastId.
    void Configure(std::string folder, unsigned firstId, unsigned lastId, CommandPathMap& idMap);
    // A list of extensions cut at ',' or ';', each trimmed and upper-cased
    // (".hlp;.htm" accepts ".HLP" and ".HTM"); empty accepts every file.
    void SetExtensions(const std::string& text);
    // Files directly in the folder (and the callback for its direct
    // sub-folders) are left out.
    void ExcludeTopFiles() { includeTopFiles_ = false; }
    void SetCallback(FolderMenuCallback callback) { callback_ = std::move(callback); }

    // Refills the menu from position keep on (the first keep items stay).
    // True when the map had entries before and their number changed.
    bool Rebuild(std::size_t keep);

    const std::vector<std::string>& extensions() const { return extensions_; }

private:
    bool FillFolder(const std::string& folder, MenuItems& menu, std::size_t position, bool topLevel);
    enum class FileResult { Added, Skipped, NoId };
    FileResult AddFile(const std::string& path, const std::string& name, MenuItems& menu, std::size_t position);
    void Tell(unsigned id, const std::string& path, bool accepted, std::string& name) const;

    MenuItems& menu_;
    std::string folder_;
    unsigned firstId_ = 0;
    unsigned lastId_ = 0;
    unsigned nextId_ = 0;
    bool limitReported_ = false;
    CommandPathMap* idMap_ = nullptr;
    FolderMenuCallback callback_;
    bool includeTopFiles_ = true;
    std::vector<std::string> extensions_;
};

// The upper-cased extension of a file name (from its last '.', empty when
// it has none) and the name a menu shows for it: without its extension, and
// for a shortcut (".LNK") also without the extension before that one.
std::string FileExtension(const std::string& fileName);
std::string MenuDisplayName(const std::string& fileName);

// Inserts an entry in sorted place at or after position: a pop-up before
// the first entry that is no pop-up or sorts after it; a command before the
// first entry that is no pop-up and sorts after it; else at the end.
void InsertSorted(MenuItems& menu, std::size_t position, MenuEntry entry);

} // namespace korvalen
