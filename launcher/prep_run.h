// What the netlist preprocessor's passes share while they prepare a circuit:
// the folders they read and write in, the folder relative names resolve
// against, the error of the pass that failed, and where progress goes. One
// launcher holds one (its run controller works with it); a test makes its
// own. Every pass is handed the one it works for.
#pragma once

#include "launcher/error_file.h"
#include "launcher/prep_files.h"
#include "launcher/prep_progress.h"

namespace launcher {

struct PrepRun {
    PrepFolders folders;
    PrepFolder selected = PrepFolder::Project;
    PassErrorState errors;
    PrepProgressSink* progress = nullptr; // not owned; nullptr: progress goes nowhere
};

} // namespace launcher
