// The editor's housekeeping: the 10 ms tick of the main frame (the model
// database builder's poll, the launcher reconnection, every open drawing's
// mailbox work, the deferred close) and the autosave tick. The rules live
// here; the main frame owns the timers and answers HousekeepingHost.
#pragma once

#include <vector>

namespace schematic {
class CDravDrawing;
}

namespace drav5 {

// What the tick asks of the program.
class HousekeepingHost {
public:
    virtual ~HousekeepingHost() = default;
    // Polls the running model database builder (its result is not used here).
    virtual void PollDatabaseBuilder() {}
    // The active drawing's browser object reconnects to the launcher; true
    // when it did (the host then makes that drawing current and rebuilds its
    // menus).
    virtual bool ReconnectActiveDrawing() { return false; }
    virtual void RefreshFrameTitle() {}
    // The open drawings, in the order the program keeps them.
    virtual std::vector<schematic::CDravDrawing*> OpenDrawings() = 0;
    // Closes the main window after the given delay, through its normal close
    // (the drawings are asked to save).
    virtual void ScheduleClose(int delayMs) = 0;
    // A tick is stuck further up the stack.
    virtual void Beep() {}
};

class Housekeeping {
public:
    enum class TickResult {
        Ignored,     // the frame goes away
        Nested,      // another tick runs further up the stack
        Reconnected, // the launcher link came back; the tick ended there
        Served,      // the drawings' mailbox work was done
        Closing,     // a drawing asked the program to quit
    };
    static constexpr int kNestedBeepCount = 100;
    static constexpr int kCloseDelayMs = 1000;

    explicit Housekeeping(HousekeepingHost& host) : m_host(host) {}

    TickResult Tick();

    // Set by a drawing's quit request; the next tick closes the frame.
    void RequestClose() { m_closeRequested = true; }
    bool CloseRequested() const { return m_closeRequested; }
    // Set when a drawing that was linked to the launcher goes away.
    void RequestReconnect() { m_reconnectPending = true; }
    bool ReconnectPending() const { return m_reconnectPending; }
    // While set, ticks do nothing; cleared again when a close was called off.
    void SetDestroying(bool destroying = true) { m_destroying = destroying; }
    int NestingCount() const { return m_nesting; }

private:
    // Entered from a tick that is already running (a nested message loop).
    TickResult NestedTick();
    bool TryReconnect();
    bool ServeDrawings();

    HousekeepingHost& m_host;
    int m_nesting = 0;
    bool m_closeRequested = false;
    bool m_reconnectPending = false;
    bool m_titleRefreshed = false;
    bool m_destroying = false;
};

} // namespace drav5
