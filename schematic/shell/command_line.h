// The editor's command line: files to open, print requests, the automation
// switches, the shell registration and the usage text. A second start hands
// the same requests to the running editor as arguments (CommandArguments).
#pragma once

#include "common/shell_requests.h"

#include <string>
#include <vector>

namespace drav5 {

using ShellRequest = korvalen::ShellRequest;
using korvalen::CommandArguments;

struct CommandLine {
    bool help = false;            // "--help", "-h", "/?"
    bool automation = false;      // "/Automation"
    bool embedding = false;       // "/Embedding"
    bool noSplash = false;        // "--no-splash"
    bool registerShell = false;   // "/Register", "/Regserver": desktop entry and MIME type
    bool unregisterShell = false; // "/Unregister", "/Unregserver"
    std::vector<ShellRequest> requests;
    // Set when the line could not be read; the program shows it with the usage.
    std::string error;

    bool Interactive() const { return !automation && !embedding; }
    // The splash shows for a start by a user that opens a window.
    bool SplashAllowed() const;
    // Only print requests: the editor prints and ends.
    bool OnlyPrinting() const;
};

enum ExitCode : int {
    kExitOk = 0,          // ran and ended, or handed its requests to the running editor
    kExitStartFailed = 1, // no window, a request that failed, a running editor that refused
    kExitUsage = 2,       // the command line could not be read
};

// Reads the arguments after the program name. Switches begin with '/' or
// '-' and are compared without regard to case.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

} // namespace drav5
