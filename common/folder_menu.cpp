/*
 * Mirrors a folder tree as a menu, with a popup for each subfolder and a command for each accepted
 * file. Configure must come before Rebuild, which clears the old entries and the id map and then
 * lets FillFolder walk the tree recursively. AddFile filters each file by extension, tells the
 * callback and records the path under the command's id. The id counter and the flag for the limit
 * message are shared by all levels of the walk, so ids stay unique across the popups.
 */
#include "common/folder_menu.h"

#include "common/natural_order.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace korvalen {
namespace {

struct FolderEntry {
    std::string name;
    bool folder = false;
};

// The folder's entries without hidden ones, in menu order, so that the
// callback's companions and the point where ids run out do not depend on
// the file system's order. An unreadable folder has none.
std::vector<FolderEntry> ListFolder(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        // A separate error code keeps a failed type query from ending the loop; such an entry
        // counts as a file.
        std::error_code typeError;
        entries.push_back({name, it->is_directory(typeError)});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        int order = CompareNaturalNoCase(a.name, b.name);
        // Names that differ only in case compare equal above, so their bytes decide and the order
        // stays fixed.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

MenuEntry EmptyItem(unsigned id)
{
    return {MenuEntry::Kind::Command, kEmptyMenuText, id, {}};
}

} // namespace

std::string FileExtension(const std::string& fileName)
{
    std::size_t dot = fileName.rfind('.');
    // The dot stays in the result: "a.txt" gives ".TXT", a name without a dot gives an empty text.
    return dot == std::string::npos ? std::string() : platform::asciiUpper(fileName.substr(dot));
}

std::string MenuDisplayName(const std::string& fileName)
{
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return fileName;
    // A shortcut loses the extension of its target as well: "plan.txt.lnk" becomes "plan". The dot
    // > 0 test keeps dot - 1 from wrapping around.
    if (platform::asciiUpper(fileName.substr(dot)) == ".LNK" && dot > 0) {
        std::size_t inner = fileName.rfind('.', dot - 1);
        if (inner != std::string::npos)
            dot = inner;
    }
    return fileName.substr(0, dot);
}

void InsertSorted(MenuItems& menu, std::size_t position, MenuEntry entry)
{
    bool popup = entry.kind == MenuEntry::Kind::Popup;
    std::size_t at = std::min(position, menu.size());
    for (; at < menu.size(); ++at) {
        bool isPopup = menu[at].kind == MenuEntry::Kind::Popup;
        bool after = CompareNaturalNoCase(menu[at].text, entry.text) > 0;
        // Popups stand before commands. A popup stops at the first command or greater popup, a
        // command passes every popup first. Equal texts go behind those already there, and entries
        // before position are never moved.
        if (popup ? (!isPopup || after) : (!isPopup && after))
            break;
    }
    menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

void CAutoMenu::Configure(std::string folder, unsigned firstId, unsigned lastId, CommandPathMap& idMap)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    folder_ = std::move(folder);
    firstId_ = firstId;
    lastId_ = lastId;
    // Only the address is kept, so the map must outlive every later Rebuild.
    idMap_ = &idMap;
    // Reset on each call, so top files can only be switched off after Configure.
    includeTopFiles_ = true;
}

void CAutoMenu::SetExtensions(const std::string& text)
{
    extensions_.clear();
    std::string upper = platform::asciiUpper(text);
    std::size_t start = 0;
    while (start <= upper.size()) {
        std::size_t end = upper.find_first_of(",;", start);
        if (end == std::string::npos)
            end = upper.size();
        std::string piece = platform::trimmed(upper.substr(start, end - start), " \t");
        // Pieces are stored as given, without adding a dot, and must match FileExtension: ".txt;
        // .csd" accepts both types, "txt" matches no file.
        if (!piece.empty())
            extensions_.push_back(piece);
        start = end + 1;
    }
}

void CAutoMenu::Tell(unsigned id, const std::string& path, bool accepted, std::string& name) const
{
    if (callback_)
        callback_(id, path, accepted, name);
}

bool CAutoMenu::Rebuild(std::size_t keep)
{
    if (menu_.size() > keep)
        menu_.erase(menu_.begin() + static_cast<std::ptrdiff_t>(keep), menu_.end());
    CommandPathMap scratch;
    CommandPathMap& map = idMap_ ? *idMap_ : scratch;
    std::size_t oldCount = map.size();
    map.clear();
    // The first two ids are reserved for the empty items of the top level and of subfolders. With
    // ids 100 to 199, files get 102 to 199, 98 in all.
    nextId_ = firstId_ + 2;
    limitReported_ = false;
    if (!FillFolder(folder_ + "/", menu_, keep, true))
        menu_.push_back(EmptyItem(firstId_));
    // Compares counts only: a first fill, or one file exchanged for another, gives false.
    return oldCount > 0 && map.size() != oldCount;
}

bool CAutoMenu::FillFolder(const std::string& folder, MenuItems& menu, std::size_t position, bool topLevel)
{
    bool added = false;
    for (const FolderEntry& entry : ListFolder(folder)) {
        std::string path = folder + entry.name;
        if (entry.folder) {
            std::string name = entry.name;
            if (!topLevel || includeTopFiles_)
                Tell(0, path + "/", false, name);
            // Built after Tell, which takes name by reference and may change the text shown.
            MenuEntry popup{MenuEntry::Kind::Popup, name, 0, {}};
            // A subfolder counts as filled only when a file was added somewhere below it;
            // otherwise its popup gets an empty item.
            if (FillFolder(path + "/", popup.children, 0, false))
                added = true;
            else
                popup.children.push_back(EmptyItem(firstId_ + 1));
            InsertSorted(menu, position, std::move(popup));
            continue;
        }
        if (topLevel && !includeTopFiles_)
            continue;
        FileResult result = AddFile(path, entry.name, menu, position);
        if (result == FileResult::NoId) {
            // Every id is taken: this folder ends here, reported once.
            if (!limitReported_)
                platform::messages().show(kTooManyFilesText, "", platform::mb::Ok);
            limitReported_ = true;
            break;
        }
        if (result == FileResult::Added) {
            added = true;
            // Only an added file uses up an id, so the ids in the map have no gaps.
            ++nextId_;
        }
    }
    return added;
}

CAutoMenu::FileResult CAutoMenu::AddFile(const std::string& path, const std::string& fileName, MenuItems& menu,
                                         std::size_t position)
{
    std::string extension = FileExtension(fileName);
    std::string name = MenuDisplayName(fileName);
    bool accepted =
        extensions_.empty() || std::find(extensions_.begin(), extensions_.end(), extension) != extensions_.end();
    // Tested for accepted files only, so files of other types never trigger the limit message.
    if (accepted && nextId_ > lastId_)
        return FileResult::NoId;
    // Refused files are reported too, with the id that the next accepted file would take.
    Tell(nextId_, path, accepted, name);
    if (!accepted)
        return FileResult::Skipped;
    InsertSorted(menu, position, {MenuEntry::Kind::Command, name, nextId_, {}});
    if (idMap_)
        (*idMap_)[nextId_] = path;
    return FileResult::Added;
}

} // namespace korvalen
