#include "browser/launcher/farm_command.h"

#include "common/control_bytes.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace browser {

namespace {

std::string TrimmedFarmText(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A command's words as a message shows them: trimmed, control bytes and
// bytes that are no UTF-8 escaped (a terminal sequence or binary garbage in a
// scheduler's error never reaches the window as such), and at most
// kShownLimit bytes of them (a client gone wrong may write megabytes).
std::string ShownFarmText(const std::string& text)
{
    constexpr std::size_t kShownLimit = 2000;
    const std::string trimmed = TrimmedFarmText(text);
    std::string shown = korvalen::EscapeNonUtf8Bytes(std::string_view(trimmed).substr(0, kShownLimit));
    if (trimmed.size() > kShownLimit)
        shown += " [... " + std::to_string(trimmed.size() - kShownLimit) + " more bytes]";
    return shown;
}

// The child's environment: this process's, with the given variables set.
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : changes)
            replaced = replaced || text.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto& [name, value] : changes)
        entries.push_back(name + "=" + value);
    return entries;
}

struct FarmPipe {
    int read = -1;
    int write = -1;
    ~FarmPipe()
    {
        if (read >= 0)
            ::close(read);
        if (write >= 0)
            ::close(write);
    }
};

// Appends what a pipe holds now; closes it at its end. Non-blocking reads.
void ReadFarmPipe(FarmPipe& pipe, std::string& text)
{
    char buffer[65536];
    while (pipe.read >= 0) {
        const ssize_t n = ::read(pipe.read, buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t room = kCommandOutputLimit - std::min(kCommandOutputLimit, text.size());
            text.append(buffer, std::min(static_cast<std::size_t>(n), room));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        ::close(pipe.read);
        pipe.read = -1;
    }
}

// Reads both pipes until the child has ended, or until the deadline; false
// on timeout. A child that leaves a program running which keeps its output
// open (a daemon it started) is done when it has ended itself.
bool FollowFarmChild(pid_t pid, FarmPipe& out, FarmPipe& err, CommandOutcome& outcome, int timeoutMs, int& status)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (FarmPipe* pipe : {&out, &err})
        ::fcntl(pipe->read, F_SETFL, ::fcntl(pipe->read, F_GETFL) | O_NONBLOCK);
    for (;;) {
        ReadFarmPipe(out, outcome.output);
        ReadFarmPipe(err, outcome.errors);
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            ReadFarmPipe(out, outcome.output);
            ReadFarmPipe(err, outcome.errors);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        // Both pipes closed, or a child that keeps quiet: look at it again
        // after a short while.
        ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 20)));
    }
}

} // namespace

std::string CommandOutcome::Describe(const std::string& program, int timeoutMs) const
{
    switch (kind) {
    case Kind::NotStarted: return program + " could not be started: " + ShownFarmText(failure);
    case Kind::TimedOut: {
        // What it said before it was stopped (a scheduler that retries says why).
        const std::string said = ShownFarmText(errors);
        return program + " did not answer within " + std::to_string((timeoutMs + 999) / 1000) + " s" +
               (said.empty() ? std::string() : ": " + said);
    }
    case Kind::Signalled: return program + " was ended by signal " + std::to_string(exitCode);
    case Kind::Exited: break;
    }
    std::string said = ShownFarmText(errors);
    if (said.empty())
        said = ShownFarmText(output);
    if (said.empty())
        said = program + " ended with status " + std::to_string(exitCode);
    return said;
}

ProcessCommandRunner::ProcessCommandRunner(std::vector<std::pair<std::string, std::string>> environment)
    : environment_(std::move(environment))
{
}

CommandOutcome ProcessCommandRunner::Run(const std::vector<std::string>& arguments, int timeoutMs)
{
    CommandOutcome outcome;
    if (arguments.empty()) {
        outcome.failure = "no program given";
        return outcome;
    }
    FarmPipe out;
    FarmPipe err;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        outcome.failure = std::strerror(errno);
        return outcome;
    }
    out.read = ends[0];
    out.write = ends[1];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        outcome.failure = std::strerror(errno);
        return outcome;
    }
    err.read = ends[0];
    err.write = ends[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environmentText = ChildEnvironment(environment_);
    std::vector<char*> envp;
    for (std::string& entry : environmentText)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The command leads a process group of its own, so that a command that
    // is stopped takes what it started with it (an ssh's proxy, a client's
    // helper); nothing of an abandoned command is left running.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out.write);
    out.write = -1;
    ::close(err.write);
    err.write = -1;
    if (spawned != 0) {
        outcome.failure = std::strerror(spawned);
        return outcome;
    }
    int status = 0;
    const bool inTime = FollowFarmChild(pid, out, err, outcome, timeoutMs, status);
    if (!inTime) {
        // The whole group: the command has not been waited for, so its
        // group id is still its own.
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!inTime) {
        outcome.kind = CommandOutcome::Kind::TimedOut;
    } else if (WIFEXITED(status)) {
        outcome.kind = CommandOutcome::Kind::Exited;
        outcome.exitCode = WEXITSTATUS(status);
    } else {
        outcome.kind = CommandOutcome::Kind::Signalled;
        outcome.exitCode = WTERMSIG(status);
    }
    return outcome;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool ValidSubmitHost(const std::string& host, std::string& error)
{
    if (host.empty()) {
        error = "No submit host is named.";
        return false;
    }
    const std::string hostPart = host.substr(host.find('@') == std::string::npos ? 0 : host.rfind('@') + 1);
    if (host.front() == '-' || hostPart.empty() || hostPart.front() == '-') {
        error = "The submit host \"" + host + "\" is not a host name (it would be read as an option of ssh).";
        return false;
    }
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_' || c == '@' || c == ':';
    };
    for (char c : host) {
        if (!plain(c)) {
            error = "The submit host \"" + host + "\" holds a character that is not allowed in a host name.";
            return false;
        }
    }
    return true;
}

SshCommandRunner::SshCommandRunner(std::string host, std::vector<std::pair<std::string, std::string>> environment)
    : host_(std::move(host)), environment_(std::move(environment))
{
}

std::vector<std::string> SshCommandRunner::SshArguments(const std::vector<std::string>& arguments) const
{
    std::string line;
    if (!environment_.empty()) {
        line = "env";
        for (const auto& [name, value] : environment_)
            line += " " + ShellQuoted(name + "=" + value);
    }
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + ShellQuoted(argument);
    return {"ssh", "-T", "-o", "BatchMode=yes", "--", host_, line};
}

CommandOutcome SshCommandRunner::Run(const std::vector<std::string>& arguments, int timeoutMs)
{
    std::string error;
    if (arguments.empty() || !ValidSubmitHost(host_, error)) {
        CommandOutcome refused;
        refused.failure = arguments.empty() ? "no program given" : error;
        return refused;
    }
    return local_.Run(SshArguments(arguments), timeoutMs);
}

} // namespace browser
