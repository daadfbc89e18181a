/*
 * Installs and removes the desktop integration files in a user's data folder, and works out where
 * the editor's own files are looked for. Registration reads the shipped texts through ShippedText
 * and puts them in place through WriteFile; removal takes its targets from the same three path
 * helpers, so both sides agree on the names. Failures come back as false or an empty optional,
 * with the reason in *error when error is not null. ProgramSearchFolders makes the kind of list
 * FindSymlibPath takes: ordered, with no empty names.
 */
#include "schematic/shell/editor_app.h"

#include "schematic/shell/doc_manager.h"

#include "platform/user_folders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

// Writes beside the target under path + ".new" and renames over it, so a failed write leaves the
// old file as it was. Failure to create the folder is not checked here; it shows when the
// temporary file cannot be opened.
bool WriteFile(const fs::path& path, const std::string& text, std::string* error)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = path.string() + ".new";
    {
        // The block closes the stream before the rename; the flush brings out write errors while
        // they can still be returned.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            if (error)
                *error = "Cannot write " + temporary.string() + ".";
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec && error)
        *error = "Cannot write " + path.string() + ": " + ec.message() + ".";
    return !ec;
}

fs::path DesktopPath(const std::string& dataHome)
{
    return fs::path(dataHome) / "applications" / kDesktopFileName;
}
fs::path MimePath(const std::string& dataHome)
{
    return fs::path(dataHome) / "mime" / "packages" / kMimePackageName;
}
fs::path IconPath(const std::string& dataHome)
{
    return fs::path(dataHome) / "icons" / "hicolor" / "scalable" / "apps" / kIconFileName;
}

} // namespace

// The file that the install root ships at relative, or empty with the
// reason.
std::optional<std::string> ShippedText(const std::string& installRoot, const char* relative, std::string* error)
{
    const fs::path path = fs::path(installRoot) / relative;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With an empty installRoot the path would be relative to the current folder, so anything
    // found there is refused.
    if (!in || installRoot.empty()) {
        if (error)
            *error = "The installation lacks " + path.string() + ".";
        return std::nullopt;
    }
    return text.str();
}

bool RegisterShellFileTypes(const std::string& dataHome, const std::string& programPath, const std::string& installRoot,
                            std::string* error)
{
    if (dataHome.empty()) {
        if (error)
            *error = "No data folder: neither XDG_DATA_HOME nor HOME is set.";
        return false;
    }
    // All three texts are read before the first write, so a missing one leaves the data folder
    // unchanged.
    const auto entry = ShippedText(installRoot, "share/applications/korvalen-drav5.desktop", error);
    const auto mime = ShippedText(installRoot, "share/mime/packages/korvalen-drav5.xml", error);
    const auto icon = ShippedText(installRoot, "share/icons/hicolor/scalable/apps/korvalen-drav5.svg", error);
    return entry && mime && icon &&
           WriteFile(DesktopPath(dataHome), schematic::DesktopEntryForProgram(*entry, programPath), error) &&
           WriteFile(MimePath(dataHome), *mime, error) && WriteFile(IconPath(dataHome), *icon, error);
}

bool UnregisterShellFileTypes(const std::string& dataHome, std::string* error)
{
    if (dataHome.empty()) {
        if (error)
            *error = "No data folder: neither XDG_DATA_HOME nor HOME is set.";
        return false;
    }
    // Removing a file that does not exist sets no error, so unregistering twice succeeds.
    std::error_code ec;
    fs::remove(DesktopPath(dataHome), ec);
    fs::remove(MimePath(dataHome), ec);
    if (!ec)
        fs::remove(IconPath(dataHome), ec);
    if (ec && error)
        *error = ec.message();
    return !ec;
}

std::string UserDataHome()
{
    return platform::userDataHome();
}

std::vector<std::string> ProgramSearchFolders(const std::string& programFolder, const std::string& currentFolder,
                                              const std::string& searchPath)
{
    std::vector<std::string> folders;
    for (const std::string& folder : {programFolder, currentFolder})
        if (!folder.empty())
            folders.push_back(folder);
    // "/a::/b" gives "/a" (0 to 2), nothing at 3, then "/b" (4 to 6); start becomes 7, past the
    // size, and the loop ends.
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
        if (end > start)
            folders.push_back(searchPath.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::string FindSymlibPath(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        std::error_code ec;
        // The error code keeps an unreadable folder from throwing; it is passed over. back() needs
        // a non-empty folder name.
        if (fs::is_regular_file(fs::path(folder) / "symlib.sym", ec))
            return folder.back() == '/' ? folder : folder + '/';
    }
    return {};
}

} // namespace drav5
