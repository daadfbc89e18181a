// The rules of Catalux's main window without its widgets: what a compile
// runs and clears, which controls a run leaves available, the run state
// text, Stop, and the end of an automatic run.
#pragma once

#include "dbbuilder/compile_run.h"

#include <functional>
#include <optional>
#include <string>

namespace dbbuilder {

struct BuilderControls {
    bool compile = true;
    bool stop = false;
    bool exit = true;
    bool choices = true;
    bool editLibrary = true;
};

class BuilderWindowRules {
public:
    BuilderWindowRules(BuildFolders folders, bool automatic, bool lookupSymbols);

    CompileChoice choice() const noexcept { return choice_; }
    void Choose(CompileChoice choice) noexcept { choice_ = choice; }

    // Whether a compile of the current choice empties the status list: not
    // when a database compile follows one of the index alone.
    bool ClearsStatus() const;
    BuilderControls Controls() const;
    bool running() const noexcept { return running_; }

    // Runs one compile of the current choice; `state` gets each run state
    // text ("Creating Index...", "Creating Database...", "Idle").
    CompileOutcome Compile(BuildReport& report, BuildProgress& progress,
                           const std::function<void(const std::string&)>& state);
    // Stop: the running build ends at its next report, and an automatic
    // run stays open.
    void Stop(BuildProgress& progress);

    // After a compile: whether the window closes (an automatic run that was
    // not stopped).
    bool ClosesAfterCompile() const noexcept { return exitAfterCompile_ && !running_; }
    // Whether any compile of this window reported errors (the exit code).
    bool errors() const noexcept { return errors_; }

private:
    BuildFolders folders_;
    bool lookupSymbols_;
    CompileChoice choice_ = CompileChoice::Both;
    std::optional<CompileChoice> previous_;
    bool exitAfterCompile_;
    bool running_ = false;
    bool errors_ = false;
};

} // namespace dbbuilder
