// What the main frame takes from the viewer's other windows and rules that
// needs a word of glue: the Add Waveform model as the mailbox poll's hooks,
// the Scaling dialog (a plain window until its own arrives) and the
// clipboard picture question.
#pragma once

#include "viewer/shell/mailbox_poll.h"

class QDialog;
class QWidget;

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

QDialog* MakeScalingDialog(QWidget* parent);
// The Scaling dialog's mode or interval flag differs from the saved one.
bool ScalingModeChanged(QDialog* scaling);
void RecordScalingModeSaved(QDialog* scaling);

// The clipboard picture types dialog: the two switches in and out; false
// for Cancel.
bool AskClipboardPictureTypes(QWidget* parent, bool& svg, bool& png);

} // namespace trova
