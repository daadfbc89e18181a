/*
 * Builds the texts shown about the program. AboutVersionText turns the optional browser version
 * into an edition number, from which EditionName and EditionVersion supply the two halves of the
 * line. ReadAboutComponents works separately, looking up four class servers in the registry.
 * Nothing is cached, so each call reflects its arguments and the registry at that moment.
 */
#include "schematic/shell/about.h"

#include "platform/registry.h"

#include <array>
#include <cstdlib>

namespace drav5 {
namespace {

// The position is the edition number, so the empty entry has to keep index 10: without it
// "Evaluation Edition" would move from 11 to 10.
constexpr std::array<const char*, kEditionCount> kEditions = {"Demo Edition",
                                                              "Student Edition",
                                                              "Lite Edition",
                                                              "Standard Edition",
                                                              "Professional Edition",
                                                              "Mixed-Signal Edition",
                                                              "Analog Edition",
                                                              "Digital Edition",
                                                              "Design Edition",
                                                              "Enterprise Edition",
                                                              "",
                                                              "Evaluation Edition",
                                                              "Site Edition"};

std::string RegisteredServer(const platform::RegKey& classes, const char* clsid, const char* serverKey)
{
    if (!classes)
        return {};
    const platform::RegKey key = classes.open(std::string(clsid) + "\\" + serverKey);
    // A key without this value gives the same empty text as a missing key.
    return key ? key.getString("").value_or("") : std::string();
}

} // namespace

std::string EditionName(int edition)
{
    if (edition < 0 || edition >= kEditionCount)
        return {};
    return kEditions[static_cast<std::size_t>(edition)];
}

std::string EditionVersion(const std::string& productVersion, long long edition)
{
    const std::size_t dot = productVersion.find('.');
    const std::size_t keep = dot == std::string::npos ? 0 : dot + 1;
    // May lie past the end, hence the size test below: "8." has its dot at 1, so keep is 2 and
    // rest 3, and substr(3) on two characters would throw. With edition 3 the result is "8.3".
    const std::size_t rest = keep + 1;
    return productVersion.substr(0, keep) + std::to_string(edition) +
           (rest < productVersion.size() ? productVersion.substr(rest) : std::string());
}

std::string AboutVersionText(const std::string& productVersion, std::optional<int> browserVersion)
{
    if (!browserVersion)
        return "Version Number:   " + productVersion;
    // The absolute value taken in 64 bits: INT_MIN has no 32-bit one.
    const long long n = std::llabs(static_cast<long long>(*browserVersion));
    // The range is tested in 64 bits before narrowing to int. For example, -3 with "8.1.2" gives
    // "Standard Edition:   8.3.2", while 20 has no name and gives "Version Number:   8.20.2".
    const std::string name = n < kEditionCount ? EditionName(static_cast<int>(n)) : std::string();
    const std::string version = EditionVersion(productVersion, n);
    return (name.empty() ? std::string("Version Number") : name) + ":   " + version;
}

AboutComponents ReadAboutComponents(const std::string& programPath)
{
    const platform::RegKey classes =
        platform::RegKey::root(platform::RegHive::ClassesRoot, platform::RegAccess::Read).open("CLSID");
    // Filled by position, so the order must follow the fields of AboutComponents. InProcServer32
    // names a library loaded into the caller, LocalServer32 a separate program.
    return {programPath, RegisteredServer(classes, "{32cce7a3-fc55-4d0f-acc6-5071163ede76}", "InProcServer32"),
            RegisteredServer(classes, "{124af62a-729e-4a9a-bcb6-2c1f19ae3e2b}", "InProcServer32"),
            RegisteredServer(classes, "{58b8a391-2995-4bc1-964f-d1bce5084d42}", "LocalServer32"),
            RegisteredServer(classes, "{4b40634d-d748-457c-94c6-96ca8328e4ce}", "LocalServer32")};
}

} // namespace drav5
