/*
 * Keeps a list of folders and the times of their last use in one section of a user's profile, and
 * chooses which of them a dialog shows first. SetRecentFolderSection comes first, since it sets
 * the initial folder and the maximum that FolderToSelect and RememberFolder go by. The entries
 * themselves are not cached: each Load reads the profile again and repairs old names and future
 * stamps on the way. Folder names pass through RecentFolderName so that different spellings meet
 * in one form.
 */
#include "common/recent_folders.h"

#include "platform/paths.h"
#include "platform/registry.h"

#include <strings.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

namespace common {

namespace {

namespace fs = std::filesystem;

bool same_folder(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::int32_t stamp_of(std::int64_t seconds)
{
    // Clamping before the cast keeps a time beyond 2147483647 at that value instead of letting it
    // turn negative.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::int32_t>::max()));
}

// A folder inside the install tree, which no program writes into.
bool inside_install_root(const std::string& folder)
{
    const std::string& root = platform::installRoot();
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
    if (root.empty() || ec)
        return false;
    // The test is by name alone, so it works for a folder that does not exist yet. With the root
    // /opt/suite, /opt/suite/lib gives "lib" and is inside, while /opt/work gives "../work" and is
    // outside.
    const fs::path relative = absolute.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// The folder made current; a missing one is made first, except inside the
// install tree.
bool make_current(const std::string& folder)
{
    std::error_code ec;
    fs::current_path(folder, ec);
    if (!ec)
        return true;
    // Asked only after the first attempt failed, so an existing folder inside the install tree can
    // still be made current.
    if (inside_install_root(folder))
        return false;
    // The result of the creation is not looked at; the second attempt to enter the folder decides.
    fs::create_directories(folder, ec);
    ec.clear();
    fs::current_path(folder, ec);
    return !ec;
}

// Entries that name their folder in the stored form ("C:\\home\\ann") take
// the name this machine gives it; where both names are listed, the later
// stamp stays.
void adopt_native_names(const platform::RegKey& key)
{
    for (const platform::RegValue& value : key.values()) {
        const std::optional<std::uint32_t> stamp = value.dword();
        if (!stamp || !platform::isStoredForm(value.name))
            continue;
        const std::string folder = RecentFolderName(value.name);
        const std::optional<std::uint32_t> listed = key.getDword(folder);
        key.deleteValue(value.name);
        // The stamps are compared as signed numbers, as last_used holds them. A stored name with
        // 500 replaces a native entry with 300 but leaves one with 700 alone.
        if (!listed || static_cast<std::int32_t>(*listed) < static_cast<std::int32_t>(*stamp))
            key.setDword(folder, *stamp);
    }
}

} // namespace

MissingFolderAction MissingFolderActionOf(int answer) noexcept
{
    switch (answer) {
    case 1001: return MissingFolderAction::TryAgain;
    case 1002: return MissingFolderAction::Remove;
    default: return MissingFolderAction::Keep;
    }
}

std::string MissingFolderMessage(const std::string& folder)
{
    return "The path\r\n" + folder + "\r\nwas not found.";
}

std::string DocumentDialogFolder(const std::string& document_path, const std::vector<std::string>& fallbacks)
{
    std::vector<std::string> candidates;
    if (!document_path.empty())
        candidates.push_back(
            std::filesystem::path(platform::nativePathForEitherForm(document_path)).parent_path().string());
    candidates.insert(candidates.end(), fallbacks.begin(), fallbacks.end());
    for (const std::string& folder : candidates) {
        std::error_code ec;
        // A document path without a folder gives an empty candidate, which is passed over; an
        // error from is_directory counts as not found and does not throw.
        if (!folder.empty() && std::filesystem::is_directory(platform::nativePathForEitherForm(folder), ec))
            return RecentFolderName(folder);
    }
    return RecentFolderName(platform::userHomeFolder());
}

std::string RecentFolderName(std::string folder)
{
    folder = platform::nativePathForEitherForm(folder);
    // The size test keeps the root "/" from becoming empty.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

RecentFolderList::RecentFolderList(std::string profile, std::string section, Clock clock)
    : profile_(std::move(profile)), section_(std::move(section)), clock_(std::move(clock))
{
}

std::int64_t RecentFolderList::now() const
{
    return clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
}

bool RecentFolderList::SetRecentFolderSection(const std::string& initial_folder, bool select_initial, int maximum_count)
{
    // These three are kept even when the function goes on to return false.
    initial_folder_ = RecentFolderName(initial_folder);
    select_initial_ = select_initial;
    maximum_count_ = maximum_count;
    const int stamp = platform::getProfileInt(profile_, section_, initial_folder_, 0);
    // A missing entry reads as 0 and so gets a stamp. An entry that keeps its stamp skips the
    // write and cannot fail on it.
    if ((stamp == 0 || stamp > 100) && !platform::writeProfileInt(profile_, section_, initial_folder_, stamp_of(now())))
        return false;
    return make_current(initial_folder_);
}

std::vector<RecentFolder> RecentFolderList::Load()
{
    std::vector<RecentFolder> folders;
    const platform::RegKey key = platform::profileSectionKey(profile_, section_, false);
    if (!key)
        return folders;
    // Must come before the values are read below, so that the list is built from the native names.
    adopt_native_names(key);
    const std::int32_t present = stamp_of(now());
    for (const platform::RegValue& value : key.values()) {
        const std::optional<std::uint32_t> data = value.dword();
        if (value.name.empty() || !data)
            continue;
        std::int32_t stamp = static_cast<std::int32_t>(*data);
        // A stamp from the future would otherwise stay the most recent one until the clock caught
        // up with it.
        if (stamp > present) {
            key.setDword(value.name, static_cast<std::uint32_t>(present));
            stamp = present;
        }
        folders.push_back({value.name, stamp});
    }
    return folders;
}

std::string RecentFolderList::FolderToSelect(const std::vector<RecentFolder>& folders,
                                             const std::string& folder_to_select) const
{
    if (folders.empty())
        return {};
    if (!folder_to_select.empty()) {
        const std::string wanted = RecentFolderName(folder_to_select);
        for (const RecentFolder& f : folders)
            if (same_folder(f.path, wanted))
                return f.path;
        // A requested folder that is not listed ends the search here, without falling back to the
        // initial or the latest folder.
        return {};
    }
    if (select_initial_)
        for (const RecentFolder& f : folders)
            if (same_folder(f.path, initial_folder_))
                return f.path;
    const RecentFolder* latest = nullptr;
    // The list is not empty here, so latest gets set; of equal stamps the first listed wins.
    for (const RecentFolder& f : folders)
        if (!latest || f.last_used > latest->last_used)
            latest = &f;
    return latest->path;
}

void RecentFolderList::RememberFolder(const std::string& file_path)
{
    const std::string native = platform::nativePathForEitherForm(file_path);
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return;
    std::string folder = slash == 0 ? "/" : native.substr(0, slash);
    // Read before the new stamp is written, so that it shows whether the folder is new and how
    // long the list was without it.
    const std::vector<RecentFolder> before = Load();
    const auto listed =
        std::find_if(before.begin(), before.end(), [&](const RecentFolder& f) { return same_folder(f.path, folder); });
    if (listed != before.end())
        folder = listed->path; // one entry per folder, in the spelling it has
    platform::writeProfileInt(profile_, section_, folder, stamp_of(now()));
    // A maximum of 0 or less means no limit. With a maximum of 25 and 25 folders listed, a new one
    // makes 26 and the oldest is dropped below.
    if (listed != before.end() || maximum_count_ <= 0 || before.size() < static_cast<std::size_t>(maximum_count_))
        return;
    const RecentFolder* oldest = nullptr;
    // The new folder is not in before and so cannot be dropped itself. When only the initial
    // folder was listed, nothing is dropped and the list grows past its maximum.
    for (const RecentFolder& f : before)
        if (!same_folder(f.path, initial_folder_) && (!oldest || f.last_used < oldest->last_used))
            oldest = &f;
    if (oldest)
        Remove(oldest->path);
}

void RecentFolderList::Remove(const std::string& folder)
{
    platform::deleteProfileEntry(profile_, section_, folder);
}

} // namespace common
