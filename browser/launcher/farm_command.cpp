#include "browser/launcher/farm_command.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

// Reads both pipes until they close or the deadline passes; false on timeout.
bool DrainFarmPipes(FarmPipe& out, FarmPipe& err, CommandOutcome& outcome, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (out.read >= 0 || err.read >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready == 0 ? false : true;
        FarmPipe* pipes[2] = {&out, &err};
        std::string* texts[2] = {&outcome.output, &outcome.errors};
        for (int i = 0; i < 2; ++i) {
            if (pipes[i]->read < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(pipes[i]->read, buffer, sizeof buffer);
            if (n > 0) {
                const std::size_t room = kCommandOutputLimit - std::min(kCommandOutputLimit, texts[i]->size());
                texts[i]->append(buffer, std::min(static_cast<std::size_t>(n), room));
            } else if (n == 0 || errno != EINTR) {
                ::close(pipes[i]->read);
                pipes[i]->read = -1;
            }
        }
    }
    return true;
}

} // namespace

std::string CommandOutcome::Describe(const std::string& program, int timeoutMs) const
{
    switch (kind) {
    case Kind::NotStarted: return program + " could not be started: " + failure;
    case Kind::TimedOut:
        return program + " did not answer within " + std::to_string((timeoutMs + 999) / 1000) + " s";
    case Kind::Signalled: return program + " was ended by signal " + std::to_string(exitCode);
    case Kind::Exited: break;
    }
    std::string said = TrimmedFarmText(errors);
    if (said.empty())
        said = TrimmedFarmText(output);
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

    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out.write);
    out.write = -1;
    ::close(err.write);
    err.write = -1;
    if (spawned != 0) {
        outcome.failure = std::strerror(spawned);
        return outcome;
    }
    const bool inTime = DrainFarmPipes(out, err, outcome, timeoutMs);
    if (!inTime)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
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

} // namespace browser
