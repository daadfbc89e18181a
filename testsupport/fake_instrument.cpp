#include "testsupport/fake_instrument.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace testsupport {

FakeInstrument::FakeInstrument(Mode mode, std::map<std::string, std::string> replies, int busyMs)
    : mode_(mode), replies_(std::move(replies))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Bound but not yet listening, the port refuses connections.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) == 0
        && (busyMs > 0 || ::listen(listener_, 4) == 0)
        && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, busyMs] { run(busyMs); });
}

FakeInstrument::~FakeInstrument()
{
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<std::string> FakeInstrument::lines() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
}

bool FakeInstrument::waitReadable(int fd) const
{
    pollfd p{fd, POLLIN, 0};
    while (!stop_)
        if (::poll(&p, 1, 20) > 0)
            return true;
    return false;
}

void FakeInstrument::run(int busyMs)
{
    if (busyMs > 0) {
        const auto ready = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs);
        while (!stop_ && std::chrono::steady_clock::now() < ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::listen(listener_, 4) != 0)
            return;
    }
    while (waitReadable(listener_)) {
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd >= 0)
            serve(fd);
    }
}

// Answers one line; false when the connection is to end.
bool FakeInstrument::answer(int fd, const std::string& line)
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(line);
    }
    auto it = replies_.find(line);
    if (it == replies_.end() || mode_ == Mode::Mute)
        return true;
    const std::string& reply = it->second;
    if (mode_ == Mode::HangUp) {
        ::send(fd, reply.data(), reply.size() / 2, MSG_NOSIGNAL);
        return false;
    }
    for (std::size_t at = 0; at < reply.size();) {
        std::size_t pause = std::min(reply.find('\x1D', at), reply.size());
        ::send(fd, reply.data() + at, pause - at, MSG_NOSIGNAL);
        if (pause < reply.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        at = pause + 1;
    }
    return true;
}

void FakeInstrument::serve(int fd)
{
    std::string received;
    char chunk[512];
    bool open = true;
    while (open && waitReadable(fd)) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        received.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; open && (end = received.find('\n')) != std::string::npos;) {
            open = answer(fd, received.substr(0, end));
            received.erase(0, end + 1);
        }
    }
    ::close(fd);
}

} // namespace testsupport
