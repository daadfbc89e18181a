// The viewer's command line and the shell commands that a second start hands
// to the running viewer: open and print requests, the automation switches,
// and the usage text.
#pragma once

#include "common/shell_requests.h"

#include <optional>
#include <string>
#include <vector>

namespace trova {

using ShellCommand = korvalen::ShellRequest;
using korvalen::CommandArguments;

struct CommandLine {
    bool automation = false; // "/Automation" or "-Automation"
    bool embedding = false;  // "/Embedding" or "-Embedding"
    bool help = false;       // "--help", "-h", "/?"
    std::vector<ShellCommand> commands;
    // "--plot NAME": vectors added from the Add Waveform window's source to
    // the active graph once the files are open; "--picture FILE": the active
    // graph written as a PNG picture, after which the program ends. A run
    // with a picture is one of its own: it neither hands its files to a
    // running viewer nor serves objects.
    std::vector<std::string> plot_vectors;
    std::string picture_path;
    // Set when the line could not be read; the program shows it with the usage.
    std::string error;
    bool Interactive() const { return !automation && !embedding; }
};

// Whether a run has no window that a person sees and answers: a picture
// run or a server started for its objects (Qt's offscreen or minimal
// platform is another, see platform::ProgramMessages). Such a run writes its
// messages to standard error and takes each box's default answer instead of
// waiting on a box nobody can answer.
bool HeadlessRun(const CommandLine& line);

// Exit codes of the program.
enum ExitCode : int {
    kExitOk = 0,          // ran and ended, or handed its requests to the running viewer
    kExitStartFailed = 1, // the start-up failed (no window, a failed shell command)
    kExitUsage = 2,       // the command line could not be read
};

// Reads the arguments after the program name:
//   path ...                        open each file
//   /p path, -p path                print the file
//   /pt path printer driver port    print the file on that printer
//   /dde text                       one or more shell commands (see ParseShellCommands)
//   /Automation, /Embedding         started as a server: no window
//   --plot NAME, --picture FILE     add a vector; write the graph's picture and end
//   --help, -h, /?                  the usage text
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Shell commands of the forms [open("path")], [print("path")] and
// [printto("path","printer","driver","port")], one per line, without white
// space; nullopt when any line has another form or a path without its
// closing double quote.
std::optional<std::vector<ShellCommand>> ParseShellCommands(const std::string& text);

std::string UsageText();

} // namespace trova
