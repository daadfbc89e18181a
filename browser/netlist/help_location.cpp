/*
 * Turns the help references the windows hold into an HTML page path and an anchor. HelpHtmlFile
 * makes the path for both kinds of request; a topic number, or the topic name behind "::",
 * supplies the anchor. No function here opens the page or reports that it is missing.
 */
#include "browser/netlist/help_location.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <filesystem>

namespace browser {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && platform::equalsNoCase(text.substr(text.size() - tail.size()), tail);
}

// The topic name of "/htm/<topic>.htm": the last path component without
// its ".htm" or ".html" extension.
std::string TopicOfAddress(std::string_view address)
{
    const std::size_t slash = address.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? address : address.substr(slash + 1);
    for (std::string_view extension : {".html", ".htm"})
        if (EndsWithNoCase(name, extension)) {
            name.remove_suffix(extension.size());
            break;
        }
    return std::string(name);
}

} // namespace

std::string HelpTopicAnchor(int topic)
{
    return topic > 0 ? "hid-" + std::to_string(topic) : std::string();
}

std::string HelpHtmlFile(std::string_view storedHelpFile)
{
    std::string stored(storedHelpFile);
    if (EndsWithNoCase(stored, ".chm"))
        stored.replace(stored.size() - 4, 4, ".html");
    return platform::nativePathFor(stored);
}

HelpPage ContextHelpPage(std::string_view storedHelpFile, int topic)
{
    return {HelpHtmlFile(storedHelpFile), HelpTopicAnchor(topic)};
}

HelpPage HtmlHelpPage(std::string_view location)
{
    const std::size_t separator = location.find("::");
    if (separator == std::string_view::npos)
        return {HelpHtmlFile(location), {}};
    // The 2 steps over the "::" itself: "QeSyntax.chm::/htm/ac.htm" gives the page QeSyntax.html
    // with the anchor "ac".
    return {HelpHtmlFile(location.substr(0, separator)), TopicOfAddress(location.substr(separator + 2))};
}

bool IsInHelpFolder(const std::string& nativeFile)
{
    const std::string folder = platform::installFolderPath(platform::InstallFolder::Help);
    if (folder.empty() || nativeFile.empty())
        return false;
    // Whole path components are compared, not leading characters, so a file in a sibling folder
    // such as Help2 starts with ".." and is outside. A result of "." is the folder itself, and an
    // empty one means that no relative path exists.
    const std::filesystem::path relative = std::filesystem::path(nativeFile)
                                               .lexically_normal()
                                               .lexically_relative(std::filesystem::path(folder).lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace browser
