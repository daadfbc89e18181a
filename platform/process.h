// Starting other programs: always with an argument vector, never through a
// shell, so no byte of an argument is ever interpreted. The child gets the
// working folder asked for, the parent's environment (with optional
// additions), the parent's standard input (or the one asked for), output and
// error, no other open descriptor, default signal handling and an empty
// signal mask.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform {

struct StartOptions {
    // Native path of the child's working folder; empty: the parent's.
    std::string workingFolder;
    // Variables set (or replaced) in the child's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Give the child /dev/null as standard input.
    bool nullInput = false;
    // Give the child this descriptor as standard input (a pipe or socket
    // the parent keeps its own end of); -1: the parent's.
    int inputDescriptor = -1;
};

class Process {
public:
    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A child that has not been waited for is detached (reaped in the
    // background once it ends), never killed.
    ~Process();

    // Starts a program. A program name without a slash is looked up in PATH;
    // a relative path with a slash is taken from the parent's current folder.
    // arguments are argv[1..]; argv[0] is the program as given. On failure the
    // result is not started and error (when given) says why.
    static Process start(const std::string& program, const std::vector<std::string>& arguments,
                         const StartOptions& options = {}, std::string* error = nullptr);

    // A child of this process that was started otherwise (by a program's
    // starter before the program's code was loaded), to be waited for here.
    static Process adopt(pid_t child);

    bool started() const noexcept { return pid_ > 0; }
    pid_t pid() const noexcept { return pid_; }

    // Whether the child is still running (reaps it when it has ended).
    bool running();
    // Waits up to timeoutMs milliseconds (negative: without limit) for the end.
    // True when the child has ended.
    bool waitForExit(int timeoutMs = -1);
    bool finished() const noexcept { return reaped_; }
    // After the end: whether it ended by exit, its exit status, or the signal that ended it.
    bool exitedNormally() const noexcept { return reaped_ && exited_; }
    int exitCode() const noexcept { return exitCode_; }
    int terminatingSignal() const noexcept { return signal_; }

    // Asks the child to end (SIGTERM) or ends it (SIGKILL). False when it has
    // already been reaped or was never started.
    bool terminate();
    bool kill();

    // Lets the child run on its own; it is reaped in the background.
    void detach();

    // A new descriptor that becomes readable when the child ends (for an
    // event loop to wait on; the caller closes it), or -1 when the child was
    // never started, has been reaped, or the system offers none.
    int openExitDescriptor() const;

private:
    bool collect(int options);

    pid_t pid_ = -1;
    bool reaped_ = false;
    bool exited_ = false;
    int exitCode_ = -1;
    int signal_ = 0;
};

// Starts a program that runs on its own (see Process::start).
bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const StartOptions& options = {}, std::string* error = nullptr);

// Opens a URL or a native file path with the desktop's browser ("xdg-open",
// the one argument as given). An argument that begins with '-' is passed as
// "./" plus the argument so that it can never be taken for an option.
bool openInDesktopBrowser(const std::string& urlOrPath, std::string* error = nullptr);

} // namespace platform
