/*
 * Turns command-line switches into request records and back into arguments, and finds the files
 * that prints would overwrite. For a hand-over, WithAbsolutePaths has to run before
 * CommandArguments, which writes the paths as it finds them. PrintsToFile settles, for the path
 * conversion and the default overwrite check alike, whether a request's port is a file.
 */
#include "common/shell_requests.h"

#include "platform/message_service.h"
#include "platform/text.h"

#include <filesystem>
#include <system_error>

namespace korvalen {

bool IsSwitch(const std::string& argument, std::string_view name)
{
    // The size test comes first so that indexing is valid, and a lone "/" or "-" is no switch.
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
        return false;
    return platform::equalsNoCase(std::string_view(argument).substr(1), name);
}

bool TakePrintSwitch(const std::vector<std::string>& arguments, std::size_t& i, std::vector<ShellRequest>& requests,
                     std::string& error)
{
    const std::string& a = arguments[i];
    const std::size_t left = arguments.size() - i - 1;
    if (IsSwitch(a, "p")) {
        // A switch cut short still returns true, with i unmoved and nothing added, so callers must
        // look at error as well as the result.
        if (left < 1) {
            error = "The print switch needs a file.";
            return true;
        }
        requests.push_back({ShellRequest::Kind::Print, arguments[++i], {}, {}, {}});
        return true;
    }
    if (!IsSwitch(a, "pt"))
        return false;
    if (left < 4) {
        error = "The print-to switch needs a file, a printer, a driver and a port.";
        return true;
    }
    requests.push_back(
        {ShellRequest::Kind::PrintTo, arguments[i + 1], arguments[i + 2], arguments[i + 3], arguments[i + 4]});
    // Ends on the port, not past it: from i = 0 the port is arguments[4] and i becomes 4, leaving
    // the caller's loop to step on.
    i += 4;
    return true;
}

bool PrintsToFile(const ShellRequest& request)
{
    return request.kind == ShellRequest::Kind::PrintTo && platform::equalsNoCase(request.driver, "PDF");
}

std::string FileAPrintWouldReplace(const std::vector<ShellRequest>& requests, const PrintFileOf& printFileOf)
{
    for (const ShellRequest& r : requests) {
        // A given printFileOf replaces the PrintsToFile test entirely, even where it returns an
        // empty name.
        const std::string file = printFileOf ? printFileOf(r) : PrintsToFile(r) ? r.port : std::string();
        std::error_code ec;
        if (!file.empty() && std::filesystem::exists(file, ec))
            return file;
    }
    return {};
}

std::string ReplacePrintFileQuestion(const std::string& path)
{
    return path + " already exists.\nDo you want to replace it?";
}

bool MayPrintInto(const std::string& path, const std::string& caption)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return true;
    return platform::messages().show(ReplacePrintFileQuestion(path), caption,
                                     platform::mb::YesNo | platform::mb::IconWarning | platform::mb::DefButton2) ==
           platform::id::Yes;
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // lexically_normal works on the text alone, without following links: in /home/a, "../b.rtf"
    // becomes "/home/b.rtf".
    return path.empty() || ec ? path : absolute.lexically_normal().string();
}

std::vector<ShellRequest> WithAbsolutePaths(std::vector<ShellRequest> requests)
{
    for (ShellRequest& request : requests) {
        request.path = AbsolutePath(request.path);
        // For a real printer the port is a device name, which must not be turned into a path.
        if (PrintsToFile(request))
            request.port = AbsolutePath(request.port);
    }
    return requests;
}

std::vector<std::string> CommandArguments(const std::vector<ShellRequest>& requests)
{
    std::vector<std::string> arguments;
    for (const ShellRequest& r : requests) {
        switch (r.kind) {
        case ShellRequest::Kind::Open:
            // A name that begins with a dash would read as an option.
            arguments.push_back(!r.path.empty() && r.path[0] == '-' ? "./" + r.path : r.path);
            break;
        case ShellRequest::Kind::Print: arguments.insert(arguments.end(), {"/p", r.path}); break;
        // The order must match the one TakePrintSwitch reads.
        case ShellRequest::Kind::PrintTo:
            arguments.insert(arguments.end(), {"/pt", r.path, r.printer, r.driver, r.port});
            break;
        }
    }
    return arguments;
}

} // namespace korvalen
