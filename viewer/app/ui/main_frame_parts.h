// The pieces of the main frame that other parts of the viewer provide: the
// graph view, the Command and Output windows, the tool bar, the cursor
// control bar, the Add Waveform and Scaling dialogs and the mailbox poll.
// Until those land, each is a plain stand-in here; this is the one file to
// replace when they are wired in.
#pragma once

#include <string>

class QDialog;
class QMainWindow;
class QPlainTextEdit;
class QToolBar;
class QWidget;

namespace graphdoc {
class CTrovaDoc;
}

namespace trova {

class CTrovaApp;

// A view that paints the document over its whole client area.
QWidget* MakeGraphView(CTrovaApp& app, graphdoc::CTrovaDoc& document, QWidget* parent);

// The edit controls of the Command and Output windows.
QPlainTextEdit* MakeCommandEdit(QWidget* parent);
QPlainTextEdit* MakeOutputEdit(QWidget* parent);

QToolBar* MakeToolBar(QMainWindow* frame);
bool ToolBarChanged(QToolBar* bar);
// The tool bar's own question before closing; false for Cancel.
bool QueryToolBarChanges(QToolBar* bar);
void ForgetToolBarChanges(QToolBar* bar);

QWidget* MakeCursorBar(QWidget* parent);

// The modeless dialogs the frame owns.
QDialog* MakeAddWaveformDialog(QWidget* parent);
QDialog* MakeScalingDialog(QWidget* parent);
// The Scaling dialog's mode or interval flag differs from the saved one.
bool ScalingModeChanged(QDialog* scaling);
void RecordScalingModeSaved(QDialog* scaling);

// What the frame and the automation object ask of the Add Waveform dialog.
void AddWaveformLoadFilterList(QDialog* dialog);
bool AddWaveformHasFilterProgId(QDialog* dialog, const std::string& prog_id);
bool AddWaveformOpenOutputFile(QDialog* dialog, const std::string& path);
std::string AddWaveformSourcePath(QDialog* dialog, bool whole);
std::string AddWaveformFilterProgId(QDialog* dialog);
bool AddWaveformSelectAnalysis(QDialog* dialog, const std::string& name, bool exact);
void AddWaveformReloadSource(QDialog* dialog);
bool AddWaveformIsDspNode(QDialog* dialog, const std::string& name);
double AddWaveformDspValue(QDialog* dialog, const std::string& name);
bool AddWaveformResetDsp(QDialog* dialog);

// The clipboard picture types dialog: the two switches in and out; false
// for Cancel.
bool AskClipboardPictureTypes(QWidget* parent, bool& svg, bool& png);

// The launcher's project folder from the mailbox (empty: none).
std::string MailboxProjectFolder(CTrovaApp& app);
// The 10 ms mailbox poll.
void PollMailbox(CTrovaApp& app);

} // namespace trova
