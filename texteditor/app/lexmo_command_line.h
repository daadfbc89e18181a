// The text editor's command line: the files to open, the line to go to,
// --help, and the exit codes the program ends with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texteditor {

// Exit codes of Lexmo5 (its README lists them).
enum LexmoExitCode : int {
    kLexmoExitOk = 0,          // ended normally, or the running editor took the command line
    kLexmoExitUsage = 2,       // the command line could not be read
    kLexmoExitStartFailed = 3, // no window could be made, or the running editor refused the command line
};

struct LexmoCommandLine {
    bool help = false;
    bool automation = false;          // "/Automation" or "-Embedding": started for its objects
    std::vector<std::string> files;   // in the order given
    std::optional<std::int32_t> line; // "-line N" / "+N": the 1-based line to go to in the first file
    // "/p PATH": a file to print on the default printer (the program then
    // ends without a window), or a folder searched for bare file names.
    std::string printOrFolder;
    std::string error; // why the line could not be read
};

LexmoCommandLine ParseLexmoCommandLine(const std::vector<std::string>& arguments);
std::string LexmoUsageText();

} // namespace texteditor
