/*
 * Decides whether results can be shown now or must wait, and remembers a waiting request until a
 * run ends.
 */
#include "viewer/app/run_show.h"

namespace trova {

RunShowing RunShowRequest::Request(std::filesystem::file_time_type now, std::chrono::milliseconds since_posted,
                                   std::optional<std::filesystem::file_time_type> results_written, bool run_in_progress)
{
    const std::filesystem::file_time_type posted = now - since_posted - kStampSlack;
    // An older results file belongs to an earlier run, so the request waits.
    if (!run_in_progress && results_written && *results_written >= posted) {
        waiting_ = false;
        return RunShowing::Now;
    }
    waiting_ = true;
    return RunShowing::AtRunEnd;
}

bool RunShowRequest::TakeAtRunEnd()
{
    const bool shown = waiting_;
    waiting_ = false;
    return shown;
}

} // namespace trova
