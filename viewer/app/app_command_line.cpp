/*
 * Turns the program's arguments into a CommandLine: shell commands to run in order, vectors to
 * plot, a picture path, mode flags and an error text. Files, print switches and the dde switch all
 * end up in the same command list, so their order on the command line is kept. The dde text passes
 * through three steps: it is split into lines, each line is matched against the known command
 * forms, and the quoted arguments are cut out. Parsing stops at the first error.
 */
#include "viewer/app/app_command_line.h"

#include "platform/text.h"

#include <string_view>

namespace trova {

namespace {

using korvalen::IsSwitch;

// Reads `"text"` at pos and moves pos past the closing quote.
std::optional<std::string> quoted_at(std::string_view text, std::size_t& pos)
{
    // On failure pos stays where it was. The value ends at the next quote, so it can't contain
    // one, and backslashes in a path are kept as they are.
    if (pos >= text.size() || text[pos] != '"')
        return std::nullopt;
    const std::size_t end = text.find('"', pos + 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string value(text.substr(pos + 1, end - pos - 1));
    pos = end + 1;
    return value;
}

// The quoted arguments of `[name(...)]`, or nullopt when the line has
// another form.
std::optional<std::vector<std::string>> call_arguments(std::string_view line, std::string_view name)
{
    const std::string head = "[" + std::string(name) + "(";
    // The length test comes first because the size() - 2 below would wrap around on a shorter
    // line.
    if (line.size() < head.size() + 2 || !platform::equalsNoCase(line.substr(0, head.size()), head))
        return std::nullopt;
    if (line.substr(line.size() - 2) != ")]")
        return std::nullopt;
    std::vector<std::string> values;
    std::size_t pos = head.size();
    // For [open("a")] the head is 6 long and end is 9. The value is read from 6, pos lands on 9
    // and the list is complete.
    const std::size_t end = line.size() - 2;
    while (true) {
        auto value = quoted_at(line, pos);
        if (!value || pos > end)
            return std::nullopt;
        values.push_back(std::move(*value));
        if (pos == end)
            return values;
        if (line[pos] != ',')
            return std::nullopt;
        // After a comma another quoted value must follow at once, so a trailing comma or a space
        // there rejects the line.
        ++pos;
    }
}

std::optional<ShellCommand> parse_line(std::string_view line)
{
    // The head includes the opening bracket, so "print" doesn't match a printto line. A wrong
    // number of arguments falls through to nullopt.
    if (auto a = call_arguments(line, "open"); a && a->size() == 1)
        return ShellCommand{ShellCommand::Kind::Open, (*a)[0], {}, {}, {}};
    if (auto a = call_arguments(line, "print"); a && a->size() == 1)
        return ShellCommand{ShellCommand::Kind::Print, (*a)[0], {}, {}, {}};
    if (auto a = call_arguments(line, "printto"); a && a->size() == 4)
        return ShellCommand{ShellCommand::Kind::PrintTo, (*a)[0], (*a)[1], (*a)[2], (*a)[3]};
    return std::nullopt;
}

} // namespace

// All or nothing: one bad line discards the commands before it. A line holds one command, so
// [open("a")][open("b")] on a single line is rejected.
std::optional<std::vector<ShellCommand>> ParseShellCommands(const std::string& text)
{
    std::vector<ShellCommand> commands;
    for (std::string line : platform::linesOf(text)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        auto command = parse_line(line);
        if (!command)
            return std::nullopt;
        commands.push_back(std::move(*command));
    }
    // Text with nothing but blank lines counts as a failure too.
    if (commands.empty())
        return std::nullopt;
    return commands;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    auto fail = [&line](const std::string& text) {
        // The returned copy still holds what was read before the error, so test error before using
        // the rest.
        line.error = text;
        return line;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const std::size_t left = arguments.size() - i - 1;
        if (a == "--help" || a == "-h" || a == "/?") {
            line.help = true;
        } else if (IsSwitch(a, "Automation")) {
            line.automation = true;
        } else if (IsSwitch(a, "Embedding")) {
            line.embedding = true;
        } else if (korvalen::TakePrintSwitch(arguments, i, line.commands, line.error)) {
            // A print switch with bad arguments is still recognised as one, and error tells the
            // two cases apart.
            if (!line.error.empty())
                return line;
        } else if (IsSwitch(a, "dde")) {
            if (left < 1)
                return fail("The dde switch needs a command.");
            // Stepping i here keeps the command text from being read again as a file name.
            auto commands = ParseShellCommands(arguments[++i]);
            if (!commands)
                return fail("Unknown shell command: " + arguments[i]);
            line.commands.insert(line.commands.end(), commands->begin(), commands->end());
        } else if (a == "--plot" || a == "--picture") {
            if (left < 1)
                return fail("The " + a + " option needs a " + (a == "--plot" ? "vector name." : "file."));
            // The next argument is taken even if it starts with a dash. Repeated plots add up,
            // while the last picture path wins.
            if (a == "--plot")
                line.plot_vectors.push_back(arguments[++i]);
            else
                line.picture_path = arguments[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" counts as a file name, and so does an unmatched argument starting with
            // "/", as absolute paths do.
            return fail("Unknown option: " + a);
        } else {
            line.commands.push_back({ShellCommand::Kind::Open, a, {}, {}, {}});
        }
    }
    return line;
}

bool HeadlessRun(const CommandLine& line)
{
    // A picture path alone is enough, whatever Interactive() says.
    return !line.picture_path.empty() || !line.Interactive();
}

std::string UsageText()
{
    // Keep this in step with ParseCommandLine, which also takes -h and /? for help.
    return "Usage: Trova5 [options] [file ...]\n"
           "The waveform viewer. Opens each graph (.grf) or simulator output (.out) file.\n"
           "When a viewer already runs, the files and print requests go to it.\n"
           "  /p FILE                       print FILE and close it\n"
           "  /pt FILE PRINTER DRIVER PORT  print FILE on PRINTER\n"
           "  /dde COMMANDS                 shell commands: [open(\"path\")], [print(\"path\")],\n"
           "                                [printto(\"path\",\"printer\",\"driver\",\"port\")]\n"
           "  /Automation, /Embedding       run as the suite's automation server, without a window\n"
           "  --plot NAME                   add the vector NAME of the opened output to the graph\n"
           "  --picture FILE.png            write the graph as a PNG picture (640 x 400) and end\n"
           "  --help                        this text\n"
           "Exit codes: 0 done (or handed to the running viewer), 1 start-up failed,\n"
           "2 the command line could not be read.\n";
}

} // namespace trova
