/*
 * A single background thread plays the device: it accepts a client or serves the pseudo-terminal,
 * cuts the incoming bytes into lines, and looks each line up in the reply table. The constructors
 * prepare the descriptors before they start that thread, and the reply table and mode stay
 * unchanged afterwards. A test's own thread shares the line log with it under the mutex, and the
 * stop flag and reply counter as atomics. Every wait for input ends soon after the stop flag is
 * set.
 */
#include "testsupport/fake_instrument.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace testsupport {

FakeInstrument::FakeInstrument(Mode mode, std::map<std::string, std::string> replies, int busyMs)
    : mode_(mode), replies_(std::move(replies))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero here, so bind picks a free one and getsockname reads it back. Tests
    // running side by side thus never compete for a fixed port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Bound but not yet listening, the port refuses connections.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) == 0 && (busyMs > 0 || ::listen(listener_, 4) == 0) &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
    // port_ is written before the thread exists, so port() can read it without a lock.
    thread_ = std::thread([this, busyMs] { run(busyMs); });
}

FakeInstrument::FakeInstrument(OnSerialLine, std::map<std::string, std::string> replies)
    : mode_(Mode::Answer), replies_(std::move(replies))
{
    char name[256] = {};
    // Raw mode turns off echo and line editing. With echo on, the terminal would send each reply
    // back to the instrument as if it were a new command.
    if (::openpty(&leader_, &follower_, name, nullptr, nullptr) == 0) {
        termios t{};
        ::tcgetattr(follower_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(follower_, TCSANOW, &t);
        serialPath_ = name;
        thread_ = std::thread([this] { serve(leader_); });
    }
}

FakeInstrument::~FakeInstrument()
{
    // The join comes before the closing of descriptors, since the thread may still be polling or
    // reading one of them.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    for (int fd : {listener_, leader_, follower_})
        if (fd >= 0)
            if (fd != leader_)
                ::close(fd);
}

std::string FakeInstrument::resource() const
{
    if (!serialPath_.empty())
        return "ASRL" + serialPath_ + "::INSTR";
    return "TCPIP0::127.0.0.1::" + std::to_string(port_) + "::SOCKET";
}

void FakeInstrument::put(int fd, const char* data, std::size_t size) const
{
    // A pseudo-terminal is no socket, so it needs write, repeated because one call may take only
    // part of the data. On a socket, MSG_NOSIGNAL keeps a client that has gone from killing the
    // test with SIGPIPE.
    if (fd == leader_)
        for (std::size_t at = 0; at < size;) {
            const ssize_t n = ::write(fd, data + at, size - at);
            if (n <= 0)
                return;
            at += static_cast<std::size_t>(n);
        }
    else
        ::send(fd, data, size, MSG_NOSIGNAL);
}

std::vector<std::string> FakeInstrument::lines() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
}

bool FakeInstrument::waitReadable(int fd) const
{
    pollfd p{fd, POLLIN, 0};
    // A hang-up also makes poll return above zero; the read that follows then reports the end.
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
        // The lock covers only the logging, so lines() need not wait through the pauses of a
        // reply.
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(line);
    }
    auto it = replies_.find(line);
    if (it == replies_.end() || mode_ == Mode::Mute)
        return true;
    const std::string& reply = it->second;
    if (mode_ == Mode::HangUp) {
        put(fd, reply.data(), reply.size() / 2);
        return false;
    }
    for (std::size_t at = 0; at < reply.size();) {
        // For "AB\x1DCD" the first pass sends "AB", sleeps and moves to 3; the second finds no
        // separator, sends up to 5 and ends the loop.
        std::size_t pause = std::min(reply.find('\x1D', at), reply.size());
        put(fd, reply.data() + at, pause - at);
        if (pause < reply.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        at = pause + 1;
    }
    ++repliesSent_;
    return true;
}

void FakeInstrument::serve(int fd)
{
    std::string received;
    char chunk[512];
    bool open = true;
    while (open && waitReadable(fd)) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        // A read may bring part of a line or several, so the remainder stays here until its line
        // feed comes. A carriage return is kept and counts in the table lookup.
        received.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; open && (end = received.find('\n')) != std::string::npos;) {
            open = answer(fd, received.substr(0, end));
            received.erase(0, end + 1);
        }
    }
    if (fd != leader_)
        ::close(fd);
}

} // namespace testsupport
