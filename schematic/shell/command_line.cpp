#include "schematic/shell/command_line.h"

#include "platform/text.h"

#include <algorithm>
#include <string_view>

namespace drav5 {
namespace {

bool IsSwitch(const std::string& argument, std::string_view name)
{
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
        return false;
    return platform::equalsNoCase(std::string_view(argument).substr(1), name);
}

bool IsAnySwitch(const std::string& argument, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return IsSwitch(argument, n); });
}

} // namespace

bool CommandLine::SplashAllowed() const { return Interactive() && !noSplash && !OnlyPrinting(); }

bool CommandLine::OnlyPrinting() const
{
    return !requests.empty() && std::none_of(requests.begin(), requests.end(), [](const ShellRequest& r) {
        return r.kind == ShellRequest::Kind::Open;
    });
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    auto fail = [&line](const std::string& text) {
        line.error = text;
        return line;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const std::size_t left = arguments.size() - i - 1;
        if (a == "--help" || a == "-h" || a == "/?") {
            line.help = true;
        } else if (a == "--no-splash") {
            line.noSplash = true;
        } else if (IsSwitch(a, "Automation")) {
            line.automation = true;
        } else if (IsSwitch(a, "Embedding")) {
            line.embedding = true;
        } else if (IsAnySwitch(a, {"Register", "Regserver"})) {
            line.registerShell = true;
        } else if (IsAnySwitch(a, {"Unregister", "Unregserver"})) {
            line.unregisterShell = true;
        } else if (IsSwitch(a, "p")) {
            if (left < 1)
                return fail("The print switch needs a file.");
            line.requests.push_back({ShellRequest::Kind::Print, arguments[++i], {}, {}, {}});
        } else if (IsSwitch(a, "pt")) {
            if (left < 4)
                return fail("The print-to switch needs a file, a printer, a driver and a port.");
            line.requests.push_back(
                {ShellRequest::Kind::PrintTo, arguments[i + 1], arguments[i + 2], arguments[i + 3], arguments[i + 4]});
            i += 4;
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("Unknown option: " + a);
        } else if (!a.empty()) {
            line.requests.push_back({ShellRequest::Kind::Open, a, {}, {}, {}});
        }
    }
    return line;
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
        case ShellRequest::Kind::Print:
            arguments.insert(arguments.end(), {"/p", r.path});
            break;
        case ShellRequest::Kind::PrintTo:
            arguments.insert(arguments.end(), {"/pt", r.path, r.printer, r.driver, r.port});
            break;
        }
    }
    return arguments;
}

std::string UsageText()
{
    return "Usage: Drav5 [options] [drawing ...]\n"
           "  drawing ...                     open each drawing\n"
           "  /p drawing                      print the drawing and end\n"
           "  /pt drawing printer driver port print the drawing on that printer and end\n"
           "  /Automation, /Embedding         start for automation: no window\n"
           "  /Register, /Unregister          add or remove the desktop entry and the drawing file type\n"
           "  --no-splash                     start without the splash window\n"
           "  --help, -h, /?                  show this text\n"
           "A running editor of the session takes the drawings and print requests of a second start.\n"
           "Exit codes: 0 success, 1 start-up failed, 2 the command line could not be read.\n";
}

} // namespace drav5
