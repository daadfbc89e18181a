#include "viewer/app/ui/main_frame_parts.h"

#include "platform/message_service.h"
#include "viewer/dialogs/add_trace_model.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace trova {

void AddWaveformPollHooks::OnSimulationRunning() { model_.OnSimulationRunning(); }
void AddWaveformPollHooks::OnSimulationIdle() { model_.OnSimulationIdle(); }
void AddWaveformPollHooks::ReloadProjectOutput() { model_.ReloadProjectOutput(); }

QDialog* MakeScalingDialog(QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Scaling"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("Scaling"), dialog));
    return dialog;
}

bool ScalingModeChanged(QDialog*) { return false; }
void RecordScalingModeSaved(QDialog*) {}

bool AskClipboardPictureTypes(QWidget*, bool& svg, bool& png)
{
    const int answer = platform::messages().show("Copy the graph as an SVG drawing too?\n(No: a PNG picture only)",
                                                 "Clipboard Picture Types",
                                                 platform::mb::YesNoCancel | platform::mb::IconQuestion);
    if (answer == platform::id::Cancel)
        return false;
    svg = answer == platform::id::Yes;
    png = true;
    return true;
}

} // namespace trova
