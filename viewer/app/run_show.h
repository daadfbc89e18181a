// Simulate in the drawing editor asks the viewer to show the run it started:
// the viewer comes to the front with the run's results once the run has
// ended. The request may reach a viewer the editor has only just started,
// after a short run has already ended; the results file's time then tells
// that the run is over.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace trova {

enum class RunShowing {
    Now,      // the run has ended: its results are shown at once
    AtRunEnd, // the run is still to come or in progress: shown when it ends
};

class RunShowRequest {
public:
    // Files are stamped from the kernel's coarser clock: the Simulate counts
    // as posted a little earlier than the editor measured.
    static constexpr std::chrono::seconds kStampSlack{1};

    // The editor posted its Simulate since_posted before now. results_written:
    // when the project's results file was last written (none: no file yet);
    // run_in_progress: the engine is in a run now.
    RunShowing Request(std::filesystem::file_time_type now, std::chrono::milliseconds since_posted,
                       std::optional<std::filesystem::file_time_type> results_written, bool run_in_progress);
    // A run of the project has ended: true when a request waits for it (the
    // request is then taken).
    bool TakeAtRunEnd();
    bool Waiting() const noexcept { return waiting_; }

private:
    bool waiting_ = false;
};

} // namespace trova
