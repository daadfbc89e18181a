// What the engine's window shows and what its buttons do, without Qt: the
// run's state, the analysis that runs and how far it is, the messages that
// go to the listing, and which buttons can be pressed. The engine's run
// (EngineRun) tells the model what happens; the window (engine_window.h, in
// the window library) shows the model and hands the presses back to it. The
// buttons act through the engine's control (EngineControl), the same calls
// that the session object and mailbox byte 49 make, so the window, the bus
// and the mailbox always agree.
#pragma once

#include "engine/session_services.h"
#include "platform/message_service.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RunState : std::uint8_t {
    Loading,  // the netlist is being read and loaded
    Waiting,  // loaded and paused: nothing runs until Run
    Running,  // the analyses and commands run
    Held,     // a running analysis is paused
    Stopped,  // the run was stopped and then ended; what it made is written
    Finished, // the run ended well; the listing and raw file are written
    Failed,   // loading, the run or writing reported errors
};

// Whether a display is there for a window: DISPLAY or WAYLAND_DISPLAY set,
// or QT_QPA_PLATFORM given (empty values count as unset). The getter reads
// one environment variable (std::getenv in the program).
using EnvironmentGetter = const char* (*)(const char* name);
bool displayAvailable(EnvironmentGetter get);

// The analysis and how far it is, from one of ngspice's progress reports
// ("tran: 42.5%", "--ready--"). Nothing known: analysis empty, percent < 0.
struct ProgressReport {
    std::string analysis;
    double percent = -1;
};
ProgressReport parseProgressReport(std::string_view text);

// The name a person reads for an analysis of ngspice ("tran" is "Transient
// analysis"); an unknown name stays as it is.
std::string analysisTitle(std::string_view analysis);

class EngineWindowModel {
public:
    // control: the engine that the buttons command; launcherPresent: a
    // launcher was there at the start and can still tell the engine to run
    // or quit once the window is closed.
    EngineWindowModel(EngineControl& control, std::string netlistPath, bool launcherPresent);

    // ----- what the run reports
    void loaded(bool ok);
    void runStarted();
    // A progress report of a running analysis; false when it changed
    // nothing that the window shows (most reports only move the bar by less
    // than a step).
    bool progress(std::string_view report);
    // The run is held (true) or goes on (false) at a progress report.
    void held(bool on);
    // The run has ended and its outputs are written (or not: errors);
    // lastAnalysis: ngspice's name of the last analysis it made ("tran"),
    // shown when no progress report named one (a short run reports none).
    void ended(bool errors, const std::string& listingPath, const std::string& lastAnalysis = {});
    void addMessage(std::string line);

    // ----- what the window shows
    RunState state() const noexcept { return state_; }
    std::string stateText() const;
    const std::string& netlistName() const noexcept { return netlistName_; }
    std::string titleText() const;
    std::string analysisText() const;
    // 0 to 100; negative while no analysis has reported.
    int percent() const noexcept { return percent_; }
    const std::vector<std::string>& messages() const noexcept { return messages_; }
    // How many of the earliest messages were let go (the front of messages()
    // is message number droppedMessages() of the run).
    std::size_t droppedMessages() const noexcept { return droppedMessages_; }
    // Changes with everything the window shows.
    std::uint64_t revision() const noexcept { return revision_; }

    bool canRun() const noexcept { return state_ == RunState::Waiting || state_ == RunState::Held; }
    bool canPause() const noexcept { return state_ == RunState::Running; }
    bool canStop() const noexcept { return state_ == RunState::Running || state_ == RunState::Held; }
    bool runActive() const noexcept { return state_ == RunState::Running || state_ == RunState::Held; }

    // ----- the buttons; a button that cannot be pressed now does nothing
    void pressRun();
    void pressPause();
    void pressStop();
    // Ends the engine (the window's process asks so when it was closed
    // with nobody else to control the engine).
    void quit() { control_.requestQuit(); }
    // Close: while a run is active it asks first (through messages) whether
    // to stop the run; true when the window is to close. Closing the window
    // of an engine that no launcher controls ends the engine once nothing
    // runs (nobody could tell it to run or quit any more).
    bool pressClose(platform::MessageService& messages);
    // The question Close asks while a run is active.
    std::string closeQuestion() const;
    bool closed() const noexcept { return closed_; }
    // The engine is to end at its next wait: its window was closed and no
    // launcher controls it.
    bool endsWhenIdle() const noexcept { return closed_ && !launcherPresent_; }

    // The window was closed (its process says so; see window_process.h).
    void markClosed() noexcept
    {
        closed_ = true;
        changed();
    }

    // What a window in another process mirrors: everything it shows but
    // the messages, which go one by one.
    struct Snapshot {
        RunState state = RunState::Loading;
        int percent = -1;
        std::string analysis;
        std::string listingPath;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const { return {state_, percent_, analysis_, listingPath_}; }
    void apply(const Snapshot& snapshot);

    // After a run: whether the window stays. An automatic run's window
    // closes, unless it shows a failure to a person (seen: the window is on
    // a display, not offscreen).
    bool staysAfterRun(bool automatic, bool seen) const noexcept
    {
        return !automatic || (state_ == RunState::Failed && seen);
    }

private:
    void changed() noexcept { ++revision_; }

    EngineControl& control_;
    std::string netlistPath_;
    std::string netlistName_;
    bool launcherPresent_ = false;
    RunState state_ = RunState::Loading;
    std::string analysis_;
    int percent_ = -1;
    bool stopPressed_ = false;
    bool closed_ = false;
    std::string listingPath_;
    std::vector<std::string> messages_;
    std::size_t droppedMessages_ = 0;
    std::uint64_t revision_ = 0;
};

// A snapshot as text (fields separated by tabs), for the packets between
// the engine and its window's process, and back; nullopt for text that is
// no snapshot (another state number, a percent out of range, fields missing).
std::string encodeSnapshot(const EngineWindowModel::Snapshot& snapshot);
std::optional<EngineWindowModel::Snapshot> decodeSnapshot(std::string_view text);

} // namespace engine
