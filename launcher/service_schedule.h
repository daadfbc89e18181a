// When the launcher's mailbox service runs. A pass runs at once after a pass
// that leaves work the next pass moves on by itself (at most kPassesInARow
// in a row without the engine's progress: its end, or a case of the batch's
// engine answered), when the engine this launcher started ends and when the
// batch's engine answers a case (see batch_engine.h); one runs every
// kFallbackMs besides, for the requests other programs leave in the mailbox
// (which sends no notification of its own). The event loop that drives it
// (Qt's in a launcher with windows, a plain poll loop without) keeps the
// times and watches the descriptors; this holds what the passes decide.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace launcher {

struct LauncherState;

class ServiceSchedule {
public:
    static constexpr int kFallbackMs = 10;
    static constexpr int kPassesInARow = 200;

    // What follows a pass: the next at the fallback time, the next at once,
    // or the end of the launcher (its last user is gone).
    enum class Next { Later, AtOnce, End };

    // Serves `launcher` (which outlives the schedule).
    explicit ServiceSchedule(LauncherState& launcher) : launcher_(launcher) {}
    ServiceSchedule(const ServiceSchedule&) = delete;
    ServiceSchedule& operator=(const ServiceSchedule&) = delete;
    ~ServiceSchedule();

    // One pass of the mailbox service.
    Next pass();
    // What follows a pass that leaves work the next pass moves on by itself
    // (`proceeds`) or not, once the batch's engine has answered
    // `casesAnswered` cases in all.
    Next after(bool proceeds, std::uint64_t casesAnswered);
    // Once after a pass that saw a newly started engine, or a case newly
    // handed to the batch's engine: the descriptor that becomes readable
    // when the engine ends or answers the case (owned here, valid until the
    // next one); else -1.
    int takeNewEngineEndDescriptor();
    // The engine's end or answer was seen: the next pass runs at once.
    void engineEnded() { passesInARow_ = 0; }

private:
    void watchEngine();
    void watch(int descriptor);

    LauncherState& launcher_;
    int engineFd_ = -1;
    bool engineFdTaken_ = true;
    pid_t watchedPid_ = -1;
    std::uint64_t watchedCase_ = 0;
    int passesInARow_ = 0;
    std::uint64_t answersSeen_ = 0; // cases the batch's engine had answered at the last pass
};

} // namespace launcher
