// The engine's side of its window's process (see window_services.h): the
// process is forked from the engine, which has one thread then, and loads
// the window library; the engine sends it the model's snapshots and the
// listing's messages and takes its button presses when it polls.
#pragma once

#include "engine/window_services.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace engine {

class WindowProcess : public EngineWindowFront {
public:
    // Forks the window's process; started() says whether it runs.
    WindowProcess(EngineWindowModel& model, const std::string& netlistPath, bool launcherPresent, std::string& error);
    ~WindowProcess() override;
    WindowProcess(const WindowProcess&) = delete;
    WindowProcess& operator=(const WindowProcess&) = delete;

    bool started() const noexcept { return socket_ >= 0; }

    void refresh() override;
    void poll() override;
    void close() override;
    bool seen() const override { return seen_; }
    bool settled() const override { return settled_ || socket_ < 0; }

private:
    void send(char kind, const std::string& text);
    void gone(); // the process has ended or cannot be reached

    EngineWindowModel& model_;
    int socket_ = -1;
    pid_t child_ = -1;
    bool seen_ = false;
    bool settled_ = false;
    std::uint64_t sentRevision_ = ~std::uint64_t{0};
    EngineWindowModel::Snapshot sent_;
    bool snapshotSent_ = false;
    std::size_t sentMessages_ = 0;
};

} // namespace engine
