/*
 * Turns the arguments after the program name into a CommandLine of flags and requests.
 * ParseCommandLine makes one pass and returns at the first error with whatever it had read so far,
 * so error has to be looked at before the requests are used. SplashAllowed and OnlyPrinting are
 * worked out from the fields on each call and mean something only once parsing is done.
 */
#include "schematic/shell/command_line.h"

#include <algorithm>
#include <string_view>

namespace drav5 {
namespace {

using korvalen::IsSwitch;

bool IsAnySwitch(const std::string& argument, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return IsSwitch(argument, n); });
}

} // namespace

bool CommandLine::SplashAllowed() const
{
    return Interactive() && !noSplash && !OnlyPrinting();
}

bool CommandLine::OnlyPrinting() const
{
    // The empty test is needed because none_of is true for an empty list, and a start without
    // arguments would then count as printing.
    return !requests.empty() && std::none_of(requests.begin(), requests.end(),
                                             [](const ShellRequest& r) { return r.kind == ShellRequest::Kind::Open; });
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Help does not end the loop: later arguments are still read and can still set error.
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
        } else if (korvalen::TakePrintSwitch(arguments, i, line.requests, line.error)) {
            // An argument claimed as a print switch but left with an error ends the parsing there.
            if (!line.error.empty())
                return line;
        } else if (a.size() > 1 && a[0] == '-') {
            // This test follows the known switches because they may begin with '-' too. An
            // unmatched argument beginning with '/' is not refused, since it may be an absolute
            // path; it becomes an Open request below, as does a lone "-".
            line.error = "Unknown option: " + a;
            return line;
        } else if (!a.empty()) {
            line.requests.push_back({ShellRequest::Kind::Open, a, {}, {}, {}});
        }
    }
    return line;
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
