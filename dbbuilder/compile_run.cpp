/*
 * Runs the index build, the database build or both in that order, and merges their results into
 * one outcome. The index result decides whether the database build may follow, and a stop request
 * also prevents it.
 */
#include "dbbuilder/compile_run.h"

#include "dbbuilder/library_index.h"
#include "dbbuilder/part_database.h"

#include <algorithm>

namespace dbbuilder {

CompileOutcome RunCompile(CompileChoice choice, const BuildFolders& folders, BuildReport& report,
                          BuildProgress& progress, bool lookupSymbols,
                          const std::function<void(CompileStage)>& starting)
{
    CompileOutcome outcome;
    const bool index = choice != CompileChoice::Database;
    if (index) {
        if (starting)
            starting(CompileStage::Index);
        IndexOptions options;
        options.lookupSymbols = lookupSymbols;
        // The probe is set only when symbols are to be looked up; otherwise the option keeps its
        // default.
        if (lookupSymbols)
            options.probe = CompoundFileProbe();
        const IndexResult result = BuildLibraryIndex(folders, report, progress, options);
        outcome.indexResult = result.code;
        outcome.invalidLibraries = result.invalidLibraries;
        // Unresolved symbols alone do not count as an error, but the error bit does whatever the
        // code is.
        outcome.errors = outcome.errors || result.errorBit || (result.code != 0 && result.code != kUnresolvedSymbols);
        progress.Reset();
    }
    const bool indexAllows = !index || outcome.indexResult == 0 || outcome.indexResult == kUnresolvedSymbols;
    // Resetting the meter leaves the stop flag set, so a stop during the index build is still seen
    // here.
    if (choice != CompileChoice::Index && indexAllows && !progress.StopRequested()) {
        if (starting)
            starting(CompileStage::Database);
        std::vector<std::string> invalid;
        outcome.databaseResult = CreatePartDatabase(folders, report, progress, index, &invalid);
        outcome.databaseRan = true;
        outcome.errors = outcome.errors || outcome.databaseResult != 0;
        // Both builds can name the same library, so only names not yet listed are added.
        for (const std::string& name : invalid)
            if (std::find(outcome.invalidLibraries.begin(), outcome.invalidLibraries.end(), name) ==
                outcome.invalidLibraries.end())
                outcome.invalidLibraries.push_back(name);
        progress.Reset();
    }
    if (outcome.indexResult == kUnresolvedSymbols)
        report.Status("** Some Symbols Are Unresolved");
    if (!outcome.invalidLibraries.empty())
        report.Status("** Invalid Libraries Were Skipped");
    return outcome;
}

} // namespace dbbuilder
