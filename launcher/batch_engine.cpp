#include "launcher/batch_engine.h"

#include "engine/engine_options.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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
    casesAnswered_ = 0;
    return ends[1];
}

bool BatchEngine::hand(const std::string& workingFolder, const std::vector<std::string>& arguments)
{
    if (feed_ < 0)
        return false;
    std::string folder = workingFolder;
    if (folder.empty()) {
        std::error_code error;
        folder = std::filesystem::current_path(error).string();
    }
    const std::string text = engine::standbyRunText({folder, arguments});
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t sent = ::send(feed_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            closeFeed();
            state_ = FedCase::EngineGone;
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    answer_.clear();
    state_ = FedCase::Running;
    ++casesHanded_;
    return true;
}

FedCase BatchEngine::poll()
{
    if (state_ != FedCase::Running)
        return state_;
    char buffer[64];
    for (;;) {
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
        const std::size_t end = answer_.find('\n');
        if (end != std::string::npos) {
            state_ = readAnswer(answer_.substr(0, end), exitStatus_);
            if (state_ != FedCase::EngineGone)
                ++casesAnswered_;
            // The engine answers one case at a time: nothing may follow.
            if (state_ == FedCase::EngineGone || end + 1 != answer_.size())
                closeFeed();
            return state_;
        }
        if (answer_.size() > sizeof buffer) {
            closeFeed();
            state_ = FedCase::EngineGone;
            return state_;
        }
    }
}

void BatchEngine::closeFeed()
{
    if (feed_ >= 0)
        ::close(feed_);
    feed_ = -1;
}

void BatchEngine::close()
{
    closeFeed();
    state_ = FedCase::None;
}

} // namespace launcher
