// The two small windows that tell the user a simulation is under way: the
// window of the document's modeless notice "MARRIKS is processing your
// netlist" (launcher_status.h), shown while the launcher prepares a
// requested run, and the modal "Simulation progress" dialog that a batch of
// test configurations shows while one of its simulations runs, following
// the simulator through the mailbox. They belong to browser_ui.
#pragma once

#include "browser/launcher/launcher_status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IpcBillboard;
class QDialog;
class QProgressBar;
class QWidget;

namespace browser {

class SpiceDoc;

// Dialog 261, "MARRIKS Status"; made only inside a widget application
// (MakeLauncherStatusWindow).
class LauncherStatusWindow : public LauncherStatusView {
public:
    LauncherStatusWindow();
    ~LauncherStatusWindow() override;
    LauncherStatusWindow(const LauncherStatusWindow&) = delete;
    LauncherStatusWindow& operator=(const LauncherStatusWindow&) = delete;

    void Show(bool shown) override;
    QDialog* window() const { return window_.get(); }

private:
    std::unique_ptr<QDialog> window_;
};

// The notice's window, or null when the process has no widget application.
std::unique_ptr<LauncherStatusView> MakeLauncherStatusWindow();

// Saved window position of the progress dialog (its length member stays 0
// until a position was saved).
struct SavedPlacement {
    std::uint32_t length = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// What the progress dialog shares with the library: the start time, the
// time limit (seconds, 0 none, set by the simulation control) and what
// happened when it ran out.
struct SimProgressShared {
    std::int64_t startTicks = 0;
    int timerGuard = 0;
    int timeLimitSeconds = 0;
    int timedOut = 0;
    int timedOutElapsed = 0; // tenths of a second
};

// Dialog 183, "Simulation progress": modal while one simulation of a batch
// runs. A 100 ms timer follows the mailbox through the phases 0 waiting
// for the launcher, 1 request taken, 2 simulator running, 3 finishing.
class CSimProgressDlg {
public:
    explicit CSimProgressDlg(QWidget* parent = nullptr);
    ~CSimProgressDlg();
    CSimProgressDlg(const CSimProgressDlg&) = delete;
    CSimProgressDlg& operator=(const CSimProgressDlg&) = delete;

    // Runs the dialog modally; returns 1 (OK) when it closed itself.
    int DoModal();

    // The steps of the dialog, public so that the tests can drive them.
    void OnInitDialog();
    void OnTimer(int timerId);
    void OnAbort();
    bool Ended() const { return ended_; }
    int ProgressPosition() const { return position_; }
    int ProgressUpper() const { return upper_; }

    SpiceDoc* document = nullptr; // whose launcher link holds the mailbox
    int elapsed = 0;              // tenths of a second
    SavedPlacement placement;
    int abortResult = 0; // 0 none, 1 aborted (or out of time while running), 2 out of time before running
    int phase = 0;
    int runCount = 0;
    std::string itemText;  // control 1167
    std::string countText; // control 1275
    int runIndex = 0;

    // The clock in milliseconds (a steady clock unless a test sets one).
    std::function<std::int64_t()> clock;

    static constexpr int kTimerId = 183;
    static constexpr int kPeriodMs = 100;

private:
    // The program context's record, or the window's own without a document.
    SimProgressShared& Shared();
    SimProgressShared unshared_;
    IpcBillboard* Mailbox() const;
    void EndDialog();
    void ShowFailedToStart();

    QWidget* parent_ = nullptr;
    std::unique_ptr<QDialog> window_;
    int lower_ = 0;
    int upper_ = 100;
    int position_ = 0;
    bool ended_ = false;
    bool timerRunning_ = false;
    int finishTicks_ = 0;
    int abortTicks_ = 0;
    QProgressBar* bar_ = nullptr;
};

} // namespace browser
