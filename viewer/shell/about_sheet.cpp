/*
 * Gathers what the About box shows: the labelled version, and for each component the server file
 * registered for its COM class. The viewer's own path is passed through unchanged.
 */
#include "viewer/shell/about_sheet.h"

#include "platform/registry.h"

namespace viewershell {
namespace {

std::string registered_server(const char* clsid, const char* serverKey)
{
    platform::RegKey classes = platform::RegKey::root(platform::RegHive::ClassesRoot, platform::RegAccess::Read);
    platform::RegKey key = classes.open(std::string("CLSID\\") + clsid + "\\" + serverKey);
    // A missing key and a missing value give the same empty result.
    return key ? key.getString("").value_or("") : std::string();
}

} // namespace

std::string AboutVersionLine(const std::string& version)
{
    return "Version Number:   " + version;
}

AboutComponents ReadAboutComponents(const std::string& programPath)
{
    // The values follow the field order of AboutComponents. The filters are libraries loaded
    // in-process, the launcher a separate program, hence the different server keys.
    return {programPath, registered_server(kListingFilterClsid, "InprocServer32"),
            registered_server(kLiveFilterClsid, "InprocServer32"), registered_server(kLauncherClsid, "LocalServer32")};
}

} // namespace viewershell
