/*
 * Turns the argument list into one record in a single pass from left to right, and holds the usage
 * text that goes with it. The first mistake ends the pass with an error text and leaves the fields
 * read so far as they are, so callers have to look at the error before using the rest.
 */
#include "texteditor/app/lexmo_command_line.h"

#include <charconv>

namespace texteditor {

namespace {

// The whole text has to be digits that fit: "12x" fails because the end is not reached, a number
// too large fails with an error code, and "0" and "-5" fail the range test.
bool ParseLineNumber(std::string_view text, std::int32_t& line)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), line);
    return error == std::errc() && end == text.data() + text.size() && line >= 1;
}

bool IsAutomationSwitch(const std::string& a)
{
    return a == "/Automation" || a == "-Automation" || a == "/Embedding" || a == "-Embedding";
}

} // namespace

LexmoCommandLine ParseLexmoCommandLine(const std::vector<std::string>& arguments)
{
    LexmoCommandLine parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h" || a == "/?") {
            parsed.help = true;
        } else if (IsAutomationSwitch(a)) {
            parsed.automation = true;
        } else if (a == "-line" || a == "--line") {
            std::int32_t line = 0;
            if (i + 1 >= arguments.size() || !ParseLineNumber(arguments[i + 1], line)) {
                parsed.error = "-line needs a line number of 1 or more";
                return parsed;
            }
            parsed.line = line;
            // Steps over the number, which would otherwise be read again as a file name.
            ++i;
        } else if (a.size() > 1 && a[0] == '+') {
            std::int32_t line = 0;
            if (!ParseLineNumber(std::string_view(a).substr(1), line)) {
                parsed.error = "not a line number: " + a;
                return parsed;
            }
            parsed.line = line;
        } else if (a == "/p") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                parsed.error = "/p needs a file to print or a folder to search";
                return parsed;
            }
            parsed.printOrFolder = arguments[++i];
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // Reached only after the known dash options were tried. A lone "-" or "+" is too short
            // for an option and counts as a file, as does a path that starts with a slash.
            parsed.error = "unknown option " + a;
            return parsed;
        } else if (!a.empty()) {
            parsed.files.push_back(a);
        }
    }
    return parsed;
}

// The exit codes are spelled out here by hand, so a change to LexmoExitCode has to be repeated in
// this text.
std::string LexmoUsageText()
{
    return "Usage: Lexmo5 [options] [FILE...]\n"
           "The text editor of netlists, model libraries and listings.\n"
           "A second start hands its files to the editor already running in the session and ends.\n"
           "\n"
           "Options:\n"
           "  -line N, +N     go to line N of the first file\n"
           "  /p FILE         print FILE on the default printer and end (no window)\n"
           "  /p FOLDER       search FOLDER too for files named without a folder\n"
           "  /Automation     start for the automation objects only (no window until asked)\n"
           "  --help          show this text and end\n"
           "\n"
           "Exit codes: 0 ended normally, handed over or printed, 2 unreadable command line,\n"
           "3 start failed, the running editor refused the command line, or /p could not print.\n";
}

} // namespace texteditor
