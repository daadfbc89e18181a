#include "platform/user_folders.h"

#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace platform {

std::string userDataHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    return userHomeFolder() + "/.local/share";
}

std::string userDataFolder()
{
    return userDataHome() + "/Korvalen";
}

std::string userLibraryFolder()
{
    return userDataFolder() + "/libraries";
}

CatalogPaths catalogIn(const std::string& folder)
{
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    return {prefix + kCatalogIndexName, prefix + kCatalogDatabaseName};
}

CatalogPaths userCatalog()
{
    return catalogIn(userDataFolder());
}

namespace {

// The time a catalogue file was last written; nullopt when it is missing.
std::optional<std::filesystem::file_time_type> WrittenAt(const std::string& path)
{
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    return ec ? std::nullopt : std::optional(time);
}

} // namespace

UserCatalogState userCatalogState(const CatalogPaths& bundled, const CatalogPaths& user)
{
    const auto userIndex = WrittenAt(user.index), userDatabase = WrittenAt(user.database);
    if (!userIndex || !userDatabase)
        return UserCatalogState::Missing;
    // A catalogue built before the install's own may name libraries the
    // install no longer has, and lacks the ones it gained.
    const auto bundledDatabase = WrittenAt(bundled.database);
    return !bundledDatabase || *userDatabase >= *bundledDatabase ? UserCatalogState::Current
                                                                 : UserCatalogState::Outdated;
}

CatalogPaths chooseCatalog(const CatalogPaths& bundled, const CatalogPaths& user)
{
    return userCatalogState(bundled, user) == UserCatalogState::Current ? user : bundled;
}

} // namespace platform
