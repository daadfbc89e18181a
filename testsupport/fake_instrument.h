// An instrument on the loopback address for the tests of the instrument
// layer and its users: it takes SCPI lines and answers queries from a
// table, one connection at a time.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeInstrument {
public:
    // Answer replies from the table; Mute never answers; HangUp sends half
    // of an answer and closes the connection.
    enum class Mode { Answer, Mute, HangUp };

    // A group separator ('\x1D') in a reply marks a pause of 30 ms in its
    // sending. With busyMs, the instrument refuses connections (as one that
    // serves another client) for that long after it is made.
    FakeInstrument(Mode mode, std::map<std::string, std::string> replies, int busyMs = 0);
    ~FakeInstrument();
    FakeInstrument(const FakeInstrument&) = delete;
    FakeInstrument& operator=(const FakeInstrument&) = delete;

    std::string resource() const { return "TCPIP0::127.0.0.1::" + std::to_string(port_) + "::SOCKET"; }
    int port() const noexcept { return port_; }
    bool listening() const { return port_ != 0; }
    // The lines received so far, without their line feeds.
    std::vector<std::string> lines() const;

private:
    bool waitReadable(int fd) const;
    void run(int busyMs);
    bool answer(int fd, const std::string& line);
    void serve(int fd);

    Mode mode_;
    std::map<std::string, std::string> replies_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

} // namespace testsupport
