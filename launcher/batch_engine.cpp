#include "launcher/batch_engine.h"

#include "engine/engine_options.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace launcher {

namespace {

// An answer line: the exit status in decimal, or the word for a case left
// to an engine of its own. Anything else is no answer of an engine.
FedCase readAnswer(const std::string& line, int& exitStatus)
{
    if (line == engine::kCaseApartAnswer)
        return FedCase::Apart;
    if (line.empty() || line.size() > 3 || line.find_first_not_of("0123456789") != std::string::npos)
        return FedCase::EngineGone;
    exitStatus = std::stoi(line);
    return FedCase::Answered;
}

// The bytes that hand a case: its folder (empty: the launcher's current
// one) and the engine's arguments.
std::string caseText(const std::string& workingFolder, const std::vector<std::string>& arguments)
{
    std::string folder = workingFolder;
    if (folder.empty()) {
        std::error_code error;
        folder = std::filesystem::current_path(error).string();
    }
    return engine::standbyRunText({folder, arguments});
}

} // namespace

BatchEngine::~BatchEngine()
{
    close();
}

int BatchEngine::openFeed(std::string& error)
{
    close();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::string("no socket for the batch's engine: ") + std::strerror(errno);
        return -1;
    }
    feed_ = ends[0];
    engine_ = -1;
    state_ = FedCase::None;
    behind_ = false;
    skipExpected_ = false;
    answer_.clear();
    casesAnswered_ = 0;
    return ends[1];
}

bool BatchEngine::send(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t sent = ::send(feed_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            closeFeed();
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

bool BatchEngine::hand(const std::string& workingFolder, const std::vector<std::string>& arguments)
{
    const bool goesBehind = state_ == FedCase::Running;
    // Behind a case that the engine skips, a case would be made before it.
    if (feed_ < 0 || (goesBehind && (behind_ || skipExpected_)))
        return false;
    std::string text = caseText(workingFolder, arguments);
    if (!send(text)) {
        // The case followed finds the engine gone when it is asked about.
        if (!goesBehind)
            state_ = FedCase::EngineGone;
        return false;
    }
    if (goesBehind) {
        behindText_ = std::move(text);
        behind_ = true;
        return true;
    }
    answer_.clear();
    follow(std::move(text));
    return true;
}

void BatchEngine::follow(std::string text)
{
    // The engine skips the run after one with errors until it is handed again.
    skipExpected_ = state_ == FedCase::Answered && exitStatus_ == engine::kRunWithErrorsStatus;
    followedText_ = std::move(text);
    state_ = FedCase::Running;
    ++casesHanded_;
}

bool BatchEngine::handBehind(const std::string& workingFolder, const std::vector<std::string>& arguments)
{
    if (state_ == FedCase::Running)
        return hand(workingFolder, arguments);
    if (state_ != FedCase::Answered || feed_ < 0 || behind_)
        return false;
    std::string text = caseText(workingFolder, arguments);
    if (!send(text))
        return false;
    behindText_ = std::move(text);
    behind_ = true;
    return true;
}

bool BatchEngine::takeBehind()
{
    if (!behind_ || state_ == FedCase::Running || feed_ < 0)
        return false;
    behind_ = false;
    follow(std::move(behindText_));
    return true;
}

FedCase BatchEngine::poll()
{
    if (state_ != FedCase::Running)
        return state_;
    char buffer[64];
    for (;;) {
        // An answer may have come with the one before it.
        const std::size_t end = answer_.find('\n');
        if (end != std::string::npos && std::string_view(answer_).substr(0, end) == engine::kCaseSkippedAnswer) {
            // Handed behind a case with errors: this launcher goes on, so it
            // hands the case again.
            answer_.erase(0, end + 1);
            skipExpected_ = false;
            if (!send(followedText_)) {
                state_ = FedCase::EngineGone;
                return state_;
            }
            continue;
        }
        if (end != std::string::npos) {
            state_ = readAnswer(answer_.substr(0, end), exitStatus_);
            answer_.erase(0, end + 1);
            if (state_ != FedCase::EngineGone)
                ++casesAnswered_;
            // The engine answers the cases in turn: only the case behind
            // may have answered after it.
            if (state_ == FedCase::EngineGone || (!behind_ && !answer_.empty()))
                closeFeed();
            return state_;
        }
        if (answer_.size() > sizeof buffer || feed_ < 0) {
            closeFeed();
            state_ = FedCase::EngineGone;
            return state_;
        }
        const ssize_t got = ::recv(feed_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return state_;
        if (got <= 0) {
            closeFeed();
            state_ = FedCase::EngineGone;
            return state_;
        }
        answer_.append(buffer, static_cast<std::size_t>(got));
    }
}

void BatchEngine::closeFeed()
{
    if (feed_ >= 0)
        ::close(feed_);
    feed_ = -1;
}

bool BatchEngine::stopHanding()
{
    if (!behind_ || feed_ < 0)
        return false;
    ::shutdown(feed_, SHUT_WR);
    // Still running, the case followed keeps the engine from the case
    // behind until it has seen this; an engine that has ended makes nothing.
    const FedCase followed = poll();
    if (followed == FedCase::Running || followed == FedCase::EngineGone || feed_ < 0)
        return false;
    // Behind a case with errors the engine skips the case (see hand).
    if (exitStatus_ == engine::kRunWithErrorsStatus)
        return false;
    // The engine has begun the case behind (and answers it in time) or ends
    // without making it.
    if (answer_.find('\n') != std::string::npos)
        return true;
    constexpr int kVerdictMs = 500;
    pollfd verdict{feed_, POLLIN, 0};
    if (::poll(&verdict, 1, kVerdictMs) <= 0)
        return true;
    char next = 0;
    return ::recv(feed_, &next, 1, MSG_PEEK) > 0;
}

void BatchEngine::close()
{
    closeFeed();
    state_ = FedCase::None;
    behind_ = false;
    skipExpected_ = false;
    answer_.clear();
}

} // namespace launcher
