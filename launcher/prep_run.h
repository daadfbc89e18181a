// What the netlist preprocessor's passes share while they prepare a circuit:
// the folders they read and write in, the folder relative names resolve
// against, the error of the pass that failed, where progress goes, and the
// abort point of an optimizer batch. One
// launcher holds one (its run controller works with it); a test makes its
// own. Every pass is handed the one it works for.
#pragma once

#include "launcher/error_file.h"
#include "launcher/prep_files.h"
#include "launcher/prep_progress.h"

#include <functional>

namespace launcher {

struct PrepRun {
    PrepFolders folders;
    PrepFolder selected = PrepFolder::Project;
    PassErrorState errors;
    PrepProgressSink* progress = nullptr; // not owned; nullptr: progress goes nowhere
    // Armed for the time of an optimizer batch: abandons the batch (see
    // ArmBatchAbort).
    std::function<void()> batchAbort;
};

} // namespace launcher
