// The command-line translator pspice_convert: reads a PSpice netlist file,
// writes the translated netlist to a file or standard output and the report
// to the error stream.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace texteditor {

// Exit codes of pspice_convert.
enum ConvertExitCode {
    kConvertTranslated = 0,  // every statement handled
    kConvertRefused = 1,     // statements refused (left in the translation as comments)
    kConvertUsageOrFile = 2, // bad arguments, or a file that cannot be read, written or used
    kConvertOutOfMemory = 3, // memory ran out
};

// Runs the program with its arguments (without the program name).
int RunPspiceConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace texteditor
