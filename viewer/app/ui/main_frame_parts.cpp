/*
 * Hands each call of the mailbox poll straight to the Add Waveform model, which must outlive the
 * hooks.
 */
#include "viewer/app/ui/main_frame_parts.h"

#include "viewer/dialogs/add_trace_model.h"

namespace trova {

void AddWaveformPollHooks::OnSimulationRunning()
{
    model_.OnSimulationRunning();
}
void AddWaveformPollHooks::OnSimulationIdle()
{
    model_.OnSimulationIdle();
}
void AddWaveformPollHooks::ReloadProjectOutput()
{
    model_.ReloadProjectOutput();
}

} // namespace trova
