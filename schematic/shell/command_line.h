// The editor's command line: files to open, print requests, the automation
// switches, the shell registration and the usage text. A second start hands
// the same requests to the running editor as arguments (CommandArguments).
#pragma once

#include <string>
#include <vector>

namespace drav5 {

// One shell request: open a drawing, print it, or print it on a named
// printer.
struct ShellRequest {
    enum class Kind { Open, Print, PrintTo };
    Kind kind = Kind::Open;
    std::string path;
    std::string printer, driver, port; // PrintTo only
    friend bool operator==(const ShellRequest&, const ShellRequest&) = default;
};

struct CommandLine {
    bool help = false;       // "--help", "-h", "/?"
    bool automation = false; // "/Automation"
    bool embedding = false;  // "/Embedding"
    bool noSplash = false;   // "--no-splash"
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

// The arguments that ask a running editor for the same requests.
std::vector<std::string> CommandArguments(const std::vector<ShellRequest>& requests);

std::string UsageText();

} // namespace drav5
