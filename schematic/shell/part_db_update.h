// Rebuilding the parts database: the editor starts the model database
// builder (the program Catalux in the editor's program folder) on the
// user's own catalogue, as the part import does
// (platform::startUserCatalogBuild: the bundled libraries and the user's,
// written to the user's data folder, never into the install), as a process
// of its own and watches it from the main frame's 10 ms tick. While it
// runs, the commands that place parts or browse the parts database are
// greyed (PartCommandsEnabled). When it ends, the outcome is reported once:
// exit code 0 is success; anything else opens the builder's log in the
// user's data folder in the text editor, or points the user to it when the
// text editor cannot be reached.
//
// After an update of the suite the user's catalogue is older than the
// install's, and the part browser reads the bundled one, without the
// user's parts: the first poll (the first tick after the editor started)
// then rebuilds the user's catalogue without asking, and tells only of a
// failure.
#pragma once

#include "platform/process.h"

#include <functional>
#include <string>

namespace schematic {

class CPartDatabaseUpdate {
public:
    // The builder's log is shown by a function of the caller's (tests); the
    // default asks the text editor ("Lexmo5.Document", openLib with "Index")
    // and answers false when it cannot be created.
    using LogOpener = std::function<bool(const std::string& logPath)>;
    CPartDatabaseUpdate();
    explicit CPartDatabaseUpdate(LogOpener openLog);

    // The command ids that are greyed while a build runs.
    static bool IsPartCommand(int id);

    // The builder of an install: <programFolder>/Catalux.
    static std::string BuilderPath(const std::string& programFolder);
    // The log it writes: Catalux.log in the user's data folder.
    static std::string LogPath();

    enum class StartResult { Started, NotInstalled, NotStarted };
    // After the user agreed to the confirmation: starts the builder. A
    // missing builder is reported ("...is not installed") and starts nothing;
    // another start while one runs replaces the watch (the first one goes on
    // unwatched).
    StartResult Start(const std::string& programFolder);

    // Starts the builder in programFolder, as Start does but telling only of
    // a failure, when the user's catalogue is older than the install root's;
    // true when it started.
    bool StartIfCatalogOutdated(const std::string& programFolder);

    // 1 while the builder runs, else 0. The first call that finds it ended
    // reports the outcome. The very first call checks the user's catalogue
    // (StartIfCatalogOutdated with the install's program folder). Costs
    // nothing while no build is watched; never blocks.
    int PollPartDatabaseBuild();
    bool PartCommandsEnabled() { return PollPartDatabaseBuild() == 0; }

private:
    // What the user is told when a build ends.
    enum class Announce { Outcome, FailureOnly };
    StartResult StartBuilder(const std::string& programFolder, Announce announce);
    void Report(bool success);

    LogOpener m_openLog;
    platform::Process m_builder;
    bool m_watching = false;
    bool m_catalogChecked = false;
    Announce m_announce = Announce::Outcome;
};

} // namespace schematic
