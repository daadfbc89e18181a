#include "platform/user_catalog.h"

#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/user_folders.h"

#include <filesystem>

namespace platform {

std::string userCatalogLogPath()
{
    return userDataFolder() + "/Catalux.log";
}

namespace {

// The install's text of a list file, `fallback` when it has none.
std::string InstallListText(const char* name, const char* fallback)
{
    try {
        const std::vector<std::uint8_t> bytes = readWholeFile(resolveNativePath(installRoot() + "/" + name));
        return std::string(bytes.begin(), bytes.end());
    } catch (const FileError&) {
        return fallback;
    }
}

} // namespace

bool writeUserCatalogLists()
{
    std::error_code folderError;
    std::filesystem::create_directories(userLibraryFolder(), folderError);
    if (folderError)
        return false;
    std::string libraries = InstallListText("lib.@@@", "..\\PR\r\n");
    if (!libraries.empty() && libraries.back() != '\n')
        libraries += "\r\n";
    // Absolute and in the stored form, so that it is read from wherever the
    // builder runs, whatever letters the path holds.
    libraries += toStoredPath(userLibraryFolder()) + "\r\n";
    const std::string symbols = InstallListText("sym.@@@", "..\\DV\r\n..\\DV\\SYMLIB.SYM\r\n");
    try {
        const std::string folder = userDataFolder();
        writeWholeFileAtomic(folder + "/lib.@@@", libraries.data(), libraries.size());
        writeWholeFileAtomic(folder + "/sym.@@@", symbols.data(), symbols.size());
    } catch (const FileError&) {
        return false;
    }
    return true;
}

Process startUserCatalogBuild(const std::string& builder, std::string* error)
{
    if (!writeUserCatalogLists()) {
        if (error)
            *error = "The part catalogue's lists cannot be written in " + userDataFolder() + ".";
        return {};
    }
    return Process::start(builder, {"-a", "--data", userDataFolder()}, {}, error);
}

} // namespace platform
