/*
 * Starts child programs with posix_spawn and follows each one until its exit status has been
 * fetched. Process::start checks its input, builds the argument and environment arrays and lets
 * SpawnSetup turn the options into steps for the child. A Process then learns of the child's end
 * through collect, which records the outcome once; a child that is let go while still running
 * passes to reapInBackground instead. Once a child is reaped its pid may belong to another
 * process, so the methods test reaped_ before they wait for it or signal it.
 */
#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

bool holdsNul(const std::string& s) noexcept
{
    return s.find('\0') != std::string::npos;
}

// The parent's environment with the given variables set or replaced.
std::vector<std::string> childEnvironment(const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        env.emplace_back(*e);
    for (const auto& [name, value] : changes) {
        std::string prefix = name + "=";
        // The prefix includes the '=', so a change to PATH removes "PATH=/bin" but leaves
        // "PATHS=x" alone. Old entries are removed before the new one is added, so a name given
        // twice in changes ends with its last value.
        std::erase_if(env, [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; });
        env.push_back(prefix + value);
    }
    return env;
}

// The pointers lead into the strings themselves: the vector must stay alive and unchanged until
// the spawn call has returned. The closing null is how exec finds the end of the array.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    p.reserve(strings.size() + 1);
    for (auto& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Reaps a child in the background so that it does not stay a zombie.
void reapInBackground(pid_t pid)
{
    try {
        // The thread copies the pid and is detached, so it does not depend on the Process that
        // handed the child over. A wait broken off by a signal is taken up again.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child is reaped when this process ends.
    }
}

// Owns the two posix_spawn structures for one start. Each is destroyed only if its init succeeded,
// and copying is barred because a copy would destroy them a second time.
class SpawnSetup {
public:
    SpawnSetup()
    {
        okActions_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        okAttr_ = ::posix_spawnattr_init(&attr_) == 0;
    }
    ~SpawnSetup()
    {
        if (okActions_)
            ::posix_spawn_file_actions_destroy(&actions_);
        if (okAttr_)
            ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0 or an errno value.
    int prepare(const StartOptions& options)
    {
        if (!okActions_ || !okAttr_)
            return ENOMEM;
        // The child carries out file actions in the order they are added. An input descriptor of 7
        // is therefore copied onto 0 first and closed with the others above 2 afterwards; the
        // other way round there would be nothing left to copy. nullInput wins when both kinds of
        // input are set.
        int rc = 0;
        if (options.nullInput)
            rc = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        else if (options.inputDescriptor >= 0)
            rc = ::posix_spawn_file_actions_adddup2(&actions_, options.inputDescriptor, 0);
        if (rc == 0 && !options.workingFolder.empty())
            rc = ::posix_spawn_file_actions_addchdir_np(&actions_, options.workingFolder.c_str());
        // Every descriptor above standard error stays behind.
        if (rc == 0)
            rc = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        // Blocked and ignored signals survive exec, so without this the child would inherit the
        // parent's choices. SIGKILL and SIGSTOP are taken out of the set because their handling
        // cannot be changed.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        if (rc == 0)
            rc = ::posix_spawnattr_setsigmask(&attr_, &none);
        if (rc == 0)
            rc = ::posix_spawnattr_setsigdefault(&attr_, &all);
        // The mask and the default set are used only when these flags are set.
        if (rc == 0)
            rc = ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        return rc;
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attr_{};
    bool okActions_ = false;
    bool okAttr_ = false;
};

} // namespace

// The source is left with pid -1 and so counts as not started; its destructor will not reap the
// child that has moved here.
Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), reaped_(other.reaped_), exited_(other.exited_), exitCode_(other.exitCode_),
      signal_(other.signal_)
{
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // The child held so far is let go before its pid is overwritten, or nobody would reap it.
        if (started() && !reaped_)
            detach();
        pid_ = std::exchange(other.pid_, -1);
        reaped_ = other.reaped_;
        exited_ = other.exited_;
        exitCode_ = other.exitCode_;
        signal_ = other.signal_;
    }
    return *this;
}

Process::~Process()
{
    // A child that has already ended is reaped right here; only one still running costs a thread.
    if (started() && !reaped_ && !collect(WNOHANG))
        reapInBackground(pid_);
}

Process Process::start(const std::string& program, const std::vector<std::string>& arguments,
                       const StartOptions& options, std::string* error)
{
    Process result;
    if (program.empty()) {
        setError(error, "cannot start a program: no program given");
        return result;
    }
    // The system calls take NUL-terminated strings, so a path or argument with a NUL inside would
    // be cut short without notice.
    if (holdsNul(program) || holdsNul(options.workingFolder)) {
        setError(error, "cannot start " + program + ": the path holds a NUL byte");
        return result;
    }
    for (const auto& a : arguments) {
        if (holdsNul(a)) {
            setError(error, "cannot start " + program + ": an argument holds a NUL byte");
            return result;
        }
    }
    for (const auto& [name, value] : options.environment) {
        // A '=' in a name would move the split: the name "A=B" with the value "C" gives "A=B=C",
        // which is read as A holding "B=C".
        if (name.empty() || name.find('=') != std::string::npos || holdsNul(name) || holdsNul(value)) {
            setError(error, "cannot start " + program + ": bad environment variable name or value");
            return result;
        }
    }

    const bool search = program.find('/') == std::string::npos;
    std::string executable = program;
    // With the parent in /work, "bin/tool" becomes "/work/bin/tool". argv[0] still gets the
    // program as given.
    if (!search && program.front() != '/') {
        // The child changes folder before it runs the program: make the path
        // absolute against the parent's folder first.
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) {
            setError(error, "cannot start " + program + ": " + std::strerror(errno));
            return result;
        }
        executable = std::string(cwd) + "/" + program;
    }

    // All strings are in place before their pointers are taken, since a later insertion could move
    // them.
    std::vector<std::string> argStrings;
    argStrings.reserve(arguments.size() + 1);
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointers(argStrings);
    std::vector<std::string> envStrings = childEnvironment(options.environment);
    std::vector<char*> envp = pointers(envStrings);

    SpawnSetup setup;
    int rc = setup.prepare(options);
    pid_t pid = -1;
    if (rc == 0) {
        // The spawn functions return the error number and do not report through errno, hence
        // strerror(rc) below.
        rc = search ? ::posix_spawnp(&pid, executable.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data())
                    : ::posix_spawn(&pid, executable.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data());
    }
    if (rc != 0) {
        std::string why = std::strerror(rc);
        // A failed folder change and a failed exec come back as the same codes, so the message
        // names both candidates.
        if (!options.workingFolder.empty() && (rc == ENOENT || rc == ENOTDIR || rc == EACCES))
            why += " (program or working folder " + options.workingFolder + ")";
        setError(error, "cannot start " + program + ": " + why);
        return result;
    }
    result.pid_ = pid;
    return result;
}

// A pid of zero or less gives a Process that counts as not started. The status can be fetched only
// if nothing else has waited for the child.
Process Process::adopt(pid_t child)
{
    Process result;
    result.pid_ = child;
    return result;
}

// With options 0 this blocks until the child ends, with WNOHANG it only asks. True means the child
// is reaped, by this call or an earlier one; later calls return at once and leave the stored
// status as it is.
bool Process::collect(int options)
{
    if (!started())
        return false;
    if (reaped_)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, options);
    } while (r < 0 && errno == EINTR);
    // Zero comes only with WNOHANG and means the child is still running.
    if (r == 0)
        return false;
    reaped_ = true;
    if (r < 0) {
        // Reaped elsewhere (SIGCHLD ignored): the status is lost.
        exited_ = false;
        exitCode_ = -1;
        signal_ = 0;
        return true;
    }
    if (WIFEXITED(status)) {
        exited_ = true;
        exitCode_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // exited_ stays false and exitCode_ stays -1 here, so an end by signal cannot be mistaken
        // for an exit status.
        signal_ = WTERMSIG(status);
    }
    return true;
}

bool Process::running()
{
    return started() && !collect(WNOHANG);
}

bool Process::waitForExit(int timeoutMs)
{
    if (!started())
        return false;
    if (timeoutMs < 0)
        return collect(0);
    using Clock = std::chrono::steady_clock;
    // The steady clock keeps the deadline right when the system time is changed.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Woken by the child's end where the system offers a descriptor for it.
    if (const int exitFd = openExitDescriptor(); exitFd >= 0) {
        pollfd watched{exitFd, POLLIN, 0};
        for (;;) {
            // Rounding up makes 0.4 ms left a wait of 1 ms, not a poll that returns too early. A
            // deadline already past is raised to 0, because a negative timeout would make poll
            // wait without limit. After an interruption the remaining time is worked out anew.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            const int ready = ::poll(&watched, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            break;
        }
        ::close(exitFd);
        // Whether poll saw the end, timed out or failed, collect has the last word.
        return collect(WNOHANG);
    }
    // Without a descriptor the child is asked at growing intervals: 0.5, 1, 2, 4, 8, 16 and then
    // 20 ms, none reaching past the deadline.
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        if (collect(WNOHANG))
            return true;
        auto now = Clock::now();
        if (now >= deadline)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

bool Process::terminate()
{
    // Only a child that has not been reaped is signalled: its pid cannot
    // have been reused by another process yet.
    if (!started() || reaped_)
        return false;
    return ::kill(pid_, SIGTERM) == 0;
}

bool Process::kill()
{
    if (!started() || reaped_)
        return false;
    return ::kill(pid_, SIGKILL) == 0;
}

void Process::detach()
{
    if (started() && !reaped_ && !collect(WNOHANG))
        reapInBackground(pid_);
    // The object is back to not started, so finished() is false afterwards even if the child was
    // reaped just above.
    pid_ = -1;
    reaped_ = false;
}

int Process::openExitDescriptor() const
{
    // Only a child that has not been reaped: its pid cannot have been reused.
    if (!started() || reaped_)
        return -1;
#ifdef SYS_pidfd_open
    // The descriptor is made close-on-exec.
    const long fd = ::syscall(SYS_pidfd_open, pid_, 0);
    // A kernel that refuses the call gives -1, which sends waitForExit to its sleeping loop.
    return fd >= 0 ? static_cast<int>(fd) : -1;
#else
    return -1;
#endif
}

bool startDetached(const std::string& program, const std::vector<std::string>& arguments, const StartOptions& options,
                   std::string* error)
{
    // True means only that the program was started; how it ends is not learned.
    Process p = Process::start(program, arguments, options, error);
    if (!p.started())
        return false;
    p.detach();
    return true;
}

bool openInDesktopBrowser(const std::string& urlOrPath, std::string* error)
{
    if (urlOrPath.empty()) {
        setError(error, "no address to open");
        return false;
    }
    std::string argument = urlOrPath.front() == '-' ? "./" + urlOrPath : urlOrPath;
    StartOptions options;
    // The opener reads from /dev/null and so cannot take input meant for this process.
    options.nullInput = true;
    return startDetached("xdg-open", {argument}, options, error);
}

} // namespace platform
