// One compile of the builder: the index build, the database build or both,
// as the program's command line and its main window start them, with the
// result the program accumulates for its exit code.
#pragma once

#include "dbbuilder/build_services.h"

#include <functional>
#include <string>
#include <vector>

namespace dbbuilder {

enum class CompileChoice { Index, Database, Both };
// The build a compile is starting.
enum class CompileStage { Index, Database };

struct CompileOutcome {
    int indexResult = 0;    // of the index build (0 when it did not run)
    int databaseResult = 0; // of the database build (0 when it did not run)
    bool databaseRan = false;
    bool errors = false; // what the program's exit code reports
    std::vector<std::string> invalidLibraries;
};

// Runs the builds: the database build follows an index build only when that
// one returned 0 or -10, and appends to its log. Adds the summary lines
// "** Some Symbols Are Unresolved" and "** Invalid Libraries Were Skipped".
// `starting` hears of each build as it starts.
CompileOutcome RunCompile(CompileChoice choice, const BuildFolders& folders, BuildReport& report,
                          BuildProgress& progress, bool lookupSymbols,
                          const std::function<void(CompileStage)>& starting = {});

} // namespace dbbuilder
