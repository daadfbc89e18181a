/*
 * Keeps the state behind the main window: the chosen compile, the previous one, whether a run is
 * active and whether errors occurred. Compile hands the work to RunCompile and updates that state
 * around it.
 */
#include "dbbuilder/builder_window_rules.h"

namespace dbbuilder {

BuilderWindowRules::BuilderWindowRules(BuildFolders folders, bool automatic, bool lookupSymbols)
    : folders_(std::move(folders)), lookupSymbols_(lookupSymbols), exitAfterCompile_(automatic)
{
}

bool BuilderWindowRules::ClearsStatus() const
{
    // Before the first compile the previous choice is empty and equals nothing, so the list is
    // cleared.
    return !(previous_ == CompileChoice::Index && choice_ == CompileChoice::Database);
}

BuilderControls BuilderWindowRules::Controls() const
{
    BuilderControls controls;
    controls.compile = controls.exit = controls.choices = controls.editLibrary = !running_;
    controls.stop = running_;
    return controls;
}

CompileOutcome BuilderWindowRules::Compile(BuildReport& report, BuildProgress& progress,
                                           const std::function<void(const std::string&)>& state)
{
    running_ = true;
    const CompileOutcome outcome =
        RunCompile(choice_, folders_, report, progress, lookupSymbols_, [&](CompileStage stage) {
            if (state)
                state(stage == CompileStage::Index ? "Creating Index..." : "Creating Database...");
        });
    errors_ = errors_ || outcome.errors;
    // A stop request outlives the run it ended; left set, it would also stop the next compile.
    progress.ClearStop();
    previous_ = choice_;
    running_ = false;
    if (state)
        state("Idle");
    return outcome;
}

void BuilderWindowRules::Stop(BuildProgress& progress)
{
    progress.RequestStop();
    // Nothing sets this again, so one Stop keeps the window open after later compiles too.
    exitAfterCompile_ = false;
}

} // namespace dbbuilder
