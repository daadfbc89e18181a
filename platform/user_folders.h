// The user's own folders of the suite, beside its configuration
// ($XDG_CONFIG_HOME/Korvalen, registry.h): what a user imports or builds
// goes there, never into the install, which several users share and a
// package manager owns. Among them the user's part catalogue: the bundled
// model libraries and the user's own compiled together, which every reader
// of the catalogue (the part browser, the launcher's include pass) takes in
// preference to the install's while it is current.
#pragma once

#include <string>

namespace platform {

// The user's data home: $XDG_DATA_HOME when that variable holds an absolute
// path, else <home>/.local/share (userHomeFolder). Native; not created here.
std::string userDataHome();
// The suite's folder in it: <userDataHome>/Korvalen.
std::string userDataFolder();
// The user's model libraries: <userDataFolder>/libraries.
std::string userLibraryFolder();

// The two files of a part catalogue (native paths).
struct CatalogPaths {
    std::string index;    // "index.@@@": part, kind, library, symbol
    std::string database; // "dbase.@@@": the parts' fields
};
inline constexpr const char* kCatalogIndexName = "index.@@@";
inline constexpr const char* kCatalogDatabaseName = "dbase.@@@";

// The catalogue in a folder (native).
CatalogPaths catalogIn(const std::string& folder);
// The user's catalogue, in userDataFolder.
CatalogPaths userCatalog();

enum class UserCatalogState {
    Missing,  // one of its files is not there
    Current,  // not older than the bundled database (or there is none)
    Outdated, // built before the install's own: an update of the suite
};
UserCatalogState userCatalogState(const CatalogPaths& bundled, const CatalogPaths& user);

// The user's catalogue when it is current, else the bundled one.
CatalogPaths chooseCatalog(const CatalogPaths& bundled, const CatalogPaths& user);

} // namespace platform
