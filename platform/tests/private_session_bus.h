// A session bus of a test's own: a dbus-daemon started for the test program
// and made its session bus (and its children's), so that the well-known names
// its programs register never meet those of other tests on a shared bus.
// Start it before anything connects to the bus.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platformtest {

class PrivateSessionBus {
public:
    // Starts the daemon; false when it could not be started (the test then
    // has no bus of its own and should skip).
    bool Start()
    {
        FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (daemon == nullptr)
            return false;
        char address[512] = {};
        char pid[64] = {};
        const bool read = std::fgets(address, sizeof address, daemon) && std::fgets(pid, sizeof pid, daemon);
        ::pclose(daemon);
        if (!read)
            return false;
        std::string text(address);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);
        pid_ = std::atoi(pid);
        return pid_ > 0;
    }
    void Stop()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
        pid_ = 0;
    }
    bool Running() const { return pid_ > 0; }

private:
    int pid_ = 0;
};

} // namespace platformtest
