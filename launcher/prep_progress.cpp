/*
 * Forwards progress calls directly to the run's sink and keeps no state.
 */
#include "launcher/prep_progress.h"

#include "launcher/prep_run.h"

namespace launcher {

void ReportPrepProgress(const PrepRun& run, const std::string& text)
{
    // The run is const, but the sink it points to is not.
    if (run.progress)
        run.progress->ShowProgress(text);
}

void KeepPrepAlive(const PrepRun& run)
{
    if (run.progress)
        run.progress->KeepAlive();
}

} // namespace launcher
