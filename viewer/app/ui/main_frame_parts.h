// What the main frame takes from the viewer's other windows and rules that
// needs a word of glue: the Add Waveform model as the mailbox poll's hooks.
#pragma once

#include "viewer/shell/mailbox_poll.h"

namespace viewerdlg {
class CAddTraceModel;
}

namespace trova {

// The poll's calls go to the Add Waveform model of the same names.
class AddWaveformPollHooks : public viewershell::AddWaveformHooks {
public:
    explicit AddWaveformPollHooks(viewerdlg::CAddTraceModel& model) : model_(model) {}
    void OnSimulationRunning() override;
    void OnSimulationIdle() override;
    void ReloadProjectOutput() override;

private:
    viewerdlg::CAddTraceModel& model_;
};

} // namespace trova
