#include "helpcomment/help_launcher.h"

#include "platform/message_service.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace helpcomment {

namespace {

// The path lies inside the folder (both canonical): the folder's parts are
// its first parts.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Whole parts are compared, not characters, so "/a/Help2/x" is not taken to lie in "/a/Help".
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue; // a trailing separator
        if (p == path.end() || *p != *f)
            return false;
    }
    // A path equal to the folder has no part left over and is not inside it.
    return p != path.end();
}

} // namespace

std::optional<std::string> HelpAddress(const std::string& path, unsigned int command, std::uint64_t data,
                                       const std::string& helpFolder, HelpRefusal& refusal)
{
    refusal = HelpRefusal::NotFound;
    if (path.empty() || !std::ifstream(path, std::ios::binary).is_open())
        return std::nullopt;
    std::error_code error;
    // Links and ".." are resolved before the folder check, which therefore judges where the file
    // really is.
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    const std::filesystem::path folder = std::filesystem::canonical(helpFolder, error);
    refusal = HelpRefusal::OutsideHelpFolder;
    if (helpFolder.empty() || error || !isInside(file, folder))
        return std::nullopt;
    refusal = HelpRefusal::None;
    std::string address = "file://" + file.string();
    if (command == kHelpContextCommand)
        address += "#" + std::to_string(data);
    return address;
}

int DisplayHelp(const std::string& path, unsigned int command, std::uint64_t data, const std::string& helpFolder,
                const std::function<bool(const std::string& address)>& open)
{
    HelpRefusal refusal = HelpRefusal::None;
    const std::optional<std::string> address = HelpAddress(path, command, data, helpFolder, refusal);
    if (!address) {
        const std::string caption =
            refusal == HelpRefusal::NotFound ? "Help File Not Found" : "Help File Outside the Help Folder";
        platform::messages().show(path, caption, platform::mb::Ok);
        return 0;
    }
    // Calling an empty std::function would throw; without an opener the answer is still 1.
    if (open)
        open(*address); // as the help viewer's own answer, not used
    return 1;
}

} // namespace helpcomment
