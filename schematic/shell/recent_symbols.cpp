/*
 * Keeps the recent symbol files as a plain list of paths that the caller owns: loaded from the
 * profile, changed by AddRecentSymbol, written back by SaveRecentSymbols and turned into menu
 * items. Nothing is stored between calls, so an added file lasts only if the list is saved
 * afterwards. An entry's place in the list sets its profile name, its menu number and its command
 * id.
 */
#include "schematic/shell/recent_symbols.h"

#include "platform/registry.h"
#include "schematic/shell/main_frame_rules.h"
#include "schematic/shell/symbol_edit_commands.h"

#include <algorithm>

namespace schematic {
namespace {

std::string EntryName(std::size_t index)
{
    return "File" + std::to_string(index + 1);
}

std::string RecentFileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<first folder>/.../<last folders>/<name>" within maxLength, dropping
// folders from the front of the middle; empty when no such form fits.
std::string ElidedPath(const std::string& path, std::size_t maxLength)
{
    // The path must not be empty, which holds because the caller passes only names longer than
    // maxLength. For an absolute path the search skips the leading slash, so the head is
    // "/home/..." and not "/...".
    const std::size_t firstEnd = path.find('/', path.front() == '/' ? 1 : 0);
    if (firstEnd == std::string::npos)
        return {};
    const std::string head = path.substr(0, firstEnd + 1) + "...";
    // Tails get shorter from slash to slash, so the first that fits keeps the most folders. With a
    // limit of 30, "/home/user/projects/symbols/opamp.sym" fails at 9 + 27 characters and then
    // fits at 9 + 18 as "/home/.../symbols/opamp.sym".
    for (std::size_t at = path.find('/', firstEnd + 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string tail = path.substr(at);
        if (head.size() + tail.size() <= maxLength)
            return head + tail;
    }
    return {};
}

} // namespace

std::vector<std::string> LoadRecentSymbols(const std::string& profile)
{
    std::vector<std::string> list;
    for (std::size_t i = 0; i < kRecentSymbolCount; ++i)
        list.push_back(platform::getProfileString(profile, kRecentSymbolSection, EntryName(i), ""));
    while (!list.empty() && list.back().empty())
        list.pop_back();
    return list;
}

void SaveRecentSymbols(const std::string& profile, const std::vector<std::string>& list)
{
    for (std::size_t i = 0; i < kRecentSymbolCount; ++i) {
        // Unused places are deleted, so a shorter list leaves no old names behind.
        if (i < list.size() && !list[i].empty())
            platform::writeProfileString(profile, kRecentSymbolSection, EntryName(i), list[i]);
        else
            platform::deleteProfileEntry(profile, kRecentSymbolSection, EntryName(i));
    }
}

void AddRecentSymbol(std::vector<std::string>& list, const std::string& path)
{
    if (path.empty())
        return;
    // Paths are compared character by character, so one file spelled in two ways makes two
    // entries. The path passed in must not be a reference into this list, since the erase moves
    // its strings.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > kRecentSymbolCount)
        list.resize(kRecentSymbolCount);
}

std::string ShortenedRecentName(const std::string& path, const std::string& currentFolder, std::size_t maxLength)
{
    std::string name = path;
    std::string base = currentFolder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    // The slash added to base keeps "/lib/sym" from matching "/lib/symbols/a.sym", and the size
    // test keeps the remainder from being empty.
    if (!base.empty() && name.size() > base.size() && name.compare(0, base.size(), base) == 0)
        name.erase(0, base.size());
    if (name.size() <= maxLength)
        return name;
    const std::string elided = ElidedPath(name, maxLength);
    // The bare file name is not cut, so it may still be longer than maxLength.
    return elided.empty() ? RecentFileNameOf(name) : elided;
}

RecentMenu BuildRecentSymbolMenu(const std::vector<std::string>& list, const std::string& currentFolder)
{
    RecentMenu menu;
    if (list.empty() || list.front().empty())
        return menu;
    menu.enabled = true;
    // Capped so that no item gets an id beyond the last recent-symbol command.
    const std::size_t count =
        std::min<std::size_t>(list.size(), kLastRecentSymbolCommand - kFirstRecentSymbolCommand + 1);
    for (std::size_t i = 0; i < count; ++i) {
        // A skipped empty entry still uses up its number and id: with the second empty, the third
        // shows as "&3." with the first id plus 2.
        const std::string shown = ShortenedRecentName(list[i], currentFolder, kRecentSymbolNameLength);
        if (shown.empty())
            continue;
        menu.items.push_back({kFirstRecentSymbolCommand + static_cast<std::uint32_t>(i),
                              drav5::RecentMenuText(static_cast<int>(i + 1), shown)});
    }
    return menu;
}

} // namespace schematic
