// Library-wide state of the part model and the install-path helpers.
#include "browser/parts/part_document.h"

#include "browser/parts/spice_text.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <filesystem>

namespace browser {

// Supplies the editor's profile values, converts file paths between full and install-relative
// form, and keeps a list of definition lines free of duplicates. Storing a part shortens its paths
// with MakeInstallRelative, and loading passes them through ResolveInstallRelativePath, which
// hands the ".." ones to ExpandInstallPath.
std::string ReadEditorPreferences(const std::string& entry)
{
    return platform::getProfileString("Drav5", "Preferences", entry);
}

const std::string& GetInstallDir()
{
    return platform::installRootStored();
}

void MakeInstallRelative(std::string& path, std::string_view storedRoot)
{
    // An empty root has to be refused, since it would match every path and put "..\" before it.
    // With root "C:\App\", "c:\app\lib\x.lib" becomes "..\lib\x.lib", while "C:\Apple\x.lib"
    // stays.
    if (storedRoot.empty() || path.size() < storedRoot.size() ||
        !platform::equalsNoCase(std::string_view(path).substr(0, storedRoot.size()), storedRoot))
        return;
    path.replace(0, storedRoot.size(), "..\\");
}

std::string ExpandInstallPath(const std::string& path)
{
    if (path.size() >= 3 && path[0] == '.' && path[1] == '.' && (path[2] == '\\' || path[2] == '/')) {
        const std::string& root = GetInstallDir();
        // The root brings its own trailing backslash, so the three characters "..\" are dropped
        // whole; without a root the path stays relative.
        if (!root.empty())
            return root + path.substr(3);
    }
    return path;
}

std::string ResolveInstallRelativePath(const std::string& path)
{
    if (path.empty())
        return path;
    // A stored install-relative path comes back as a full path, so that the
    // symbol and library paths of a loaded part can be used as they stand.
    if (path.rfind("..", 0) == 0)
        return ExpandInstallPath(path);
    std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return path;
    std::error_code ec;
    // With the error code overload, a drive or folder that cannot be examined counts as absent
    // instead of throwing.
    if (std::filesystem::is_directory(platform::nativePathFor(path.substr(0, slash)), ec))
        return path;
    std::size_t spice = FindNoCaseFrom(path, "\\spice");
    const std::string& root = GetInstallDir();
    if (spice == std::string_view::npos || root.empty())
        return path;
    // Skips the six characters of "\spice" and the backslashes after it: with root "C:\App\",
    // "D:\Old\Spice\Lib\a.lib" gives "C:\App\Lib\a.lib". The result is not checked for existence.
    std::size_t rest = spice + 6;
    while (rest < path.size() && path[rest] == '\\')
        ++rest;
    return root + path.substr(rest);
}

int AddNameIfAbsent(std::vector<std::string>& lines, const std::string& line)
{
    // The second read overwrites the first token, leaving the name; on a match the earlier line
    // stays and the new one is dropped.
    auto secondToken = [](const std::string& text) {
        const char* cursor = text.c_str();
        std::string token;
        ReadNetlistToken(cursor, token, 1);
        ReadNetlistToken(cursor, token, 1);
        return token;
    };
    std::string name = secondToken(line);
    for (const std::string& existing : lines)
        if (platform::equalsNoCase(secondToken(existing), name))
            return 0;
    lines.push_back(line);
    return 1;
}

} // namespace browser
