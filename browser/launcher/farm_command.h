// How the farm client runs the scheduler's commands: always an argument
// vector, never a shell line, so no netlist or folder name is ever read as a
// command. Behind an interface so that tests can answer for the scheduler.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace browser {

struct CommandOutcome {
    enum class Kind {
        Exited,     // exitCode holds the status
        Signalled,  // ended by a signal
        TimedOut,   // stopped after the time allowed
        NotStarted, // the program could not be started (failure says why)
    };
    Kind kind = Kind::NotStarted;
    int exitCode = -1;
    std::string output; // standard output
    std::string errors; // standard error
    std::string failure;

    bool Succeeded() const { return kind == Kind::Exited && exitCode == 0; }
    // What the command said about its failure: its error text, else its
    // output, else how it ended; program names the command. Control bytes
    // are escaped and a long text is cut to its first 2,000 bytes.
    std::string Describe(const std::string& program, int timeoutMs) const;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs arguments[0] (looked up in PATH) with the other arguments; a run
    // longer than timeoutMs is stopped.
    virtual CommandOutcome Run(const std::vector<std::string>& arguments, int timeoutMs) = 0;
};

// Runs the commands on this machine, with the environment of this process
// plus the variables given (SLURM_CONF, for one).
class ProcessCommandRunner : public CommandRunner {
public:
    explicit ProcessCommandRunner(std::vector<std::pair<std::string, std::string>> environment = {});
    CommandOutcome Run(const std::vector<std::string>& arguments, int timeoutMs) override;

private:
    std::vector<std::pair<std::string, std::string>> environment_;
};

// Runs the commands on a submit host through `ssh`, as the user with the
// user's own keys (nothing is stored; BatchMode keeps ssh from asking for a
// password and hanging). ssh hands the remote side one command line, so each
// argument travels in single quotes and arrives there as one word; the
// variables given are set for the command with `env`.
class SshCommandRunner : public CommandRunner {
public:
    // host must pass ValidSubmitHost; the ssh program is looked up in PATH.
    SshCommandRunner(std::string host, std::vector<std::pair<std::string, std::string>> environment = {});
    CommandOutcome Run(const std::vector<std::string>& arguments, int timeoutMs) override;
    // The argument vector of ssh for one remote command.
    std::vector<std::string> SshArguments(const std::vector<std::string>& arguments) const;

private:
    std::string host_;
    std::vector<std::pair<std::string, std::string>> environment_;
    ProcessCommandRunner local_;
};

// Whether a submit host name ("login1", "user@login1.example.org",
// "10.0.0.5") can be handed to ssh: letters, digits and ".-_@:" only, not
// empty, and neither it nor its host part after '@' begins with '-' (which
// ssh would read as an option). error says what is wrong.
bool ValidSubmitHost(const std::string& host, std::string& error);

// text as one word of a POSIX shell line: in single quotes, each quote
// written as '\''.
std::string ShellQuoted(const std::string& text);

// The most a command's output or error text is kept to (the rest is dropped).
inline constexpr std::size_t kCommandOutputLimit = 16u << 20;

} // namespace browser
