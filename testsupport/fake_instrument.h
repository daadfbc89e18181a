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
    // The same instrument on the far side of a pseudo-terminal, reached as
    // a serial port ("ASRL<path>::INSTR").
    struct OnSerialLine {};
    FakeInstrument(OnSerialLine, std::map<std::string, std::string> replies);
    ~FakeInstrument();
    FakeInstrument(const FakeInstrument&) = delete;
    FakeInstrument& operator=(const FakeInstrument&) = delete;

    std::string resource() const;
    int port() const noexcept { return port_; }
    bool listening() const { return port_ != 0 || !serialPath_.empty(); }
    // The lines received so far, without their line feeds.
    std::vector<std::string> lines() const;
    // The replies sent whole so far (every pause in them over).
    std::size_t repliesSent() const noexcept { return repliesSent_; }

private:
    bool waitReadable(int fd) const;
    void run(int busyMs);
    bool answer(int fd, const std::string& line);
    void serve(int fd);
    void put(int fd, const char* data, std::size_t size) const;

    Mode mode_;
    std::map<std::string, std::string> replies_;
    int listener_ = -1;
    int port_ = 0;
    // The pseudo-terminal: the instrument's side, the port's side kept open
    // so that the line stays up between sessions, and the port's path.
    int leader_ = -1;
    int follower_ = -1;
    std::string serialPath_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> repliesSent_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

} // namespace testsupport
