#include "launcher/engine_standby.h"

#include "engine/engine_options.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>

namespace launcher {

namespace {

bool sameProgram(const std::string& a, const std::string& b)
{
    std::error_code error;
    return a == b || (std::filesystem::equivalent(a, b, error) && !error);
}

// Writes all of text; false when the reader is gone. A reader that went
// away is an answer, not a reason to end the launcher (SIGPIPE).
bool writeAll(int descriptor, const std::string& text)
{
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<std::size_t>(wrote);
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    return done == text.size();
}

} // namespace

EngineStandby::~EngineStandby()
{
    release();
}

void EngineStandby::adopt(int pid, int input, const std::string& program)
{
    release();
    engine_ = platform::Process::adopt(pid);
    input_ = input;
    program_ = program;
}

bool EngineStandby::handOver(const std::vector<std::string>& arguments, const std::string& workingFolder)
{
    // A program started now would run in the launcher's current folder,
    // which may have changed since the engine started.
    std::string folder = workingFolder;
    if (folder.empty()) {
        std::error_code error;
        folder = std::filesystem::current_path(error).string();
    }
    const bool handed = engine_.running() && writeAll(input_, engine::standbyRunText({folder, arguments}));
    ::close(input_);
    input_ = -1;
    if (!handed)
        engine_.detach();
    return handed;
}

void EngineStandby::release()
{
    if (input_ < 0)
        return;
    ::close(input_);
    input_ = -1;
    engine_.detach(); // it ends on its own, and is reaped
}

platform::Process EngineStandby::start(const std::string& program, const std::vector<std::string>& arguments,
                                       const platform::StartOptions& options, std::string* error)
{
    const bool takes = waiting() && sameProgram(program, program_) && options.environment.empty() && !options.nullInput;
    if (takes && handOver(arguments, options.workingFolder))
        return std::move(engine_);
    release();
    return platform::Process::start(program, arguments, options, error);
}

} // namespace launcher
