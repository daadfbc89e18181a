/*
 * Runs the Catalux builder as a child process and follows it by polling. Start and
 * StartIfCatalogOutdated both go through StartBuilder, which keeps the process, begins the watch
 * and records how much the user is to be told; PollPartDatabaseBuild later ends the watch and
 * hands the result to Report. The members they share have no lock, so the calls have to come from
 * one thread.
 */
#include "schematic/shell/part_db_update.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/user_catalog.h"
#include "platform/user_folders.h"
#include "schematic/document/automation_clients.h"

#include <filesystem>
#include <unistd.h>

namespace schematic {

namespace {

bool OpenLogInTextEditor(const std::string& logPath)
{
    CLexmoDocDriver editor;
    if (!editor.CreateDispatch(CLexmoDocDriver::kProgId))
        return false;
    try {
        editor.openLib(logPath, "Index");
    } catch (const std::exception&) {
        // The editor went away during the call: the user is pointed to the
        // log as when it could not be started.
        return false;
    }
    return true;
}

} // namespace

CPartDatabaseUpdate::CPartDatabaseUpdate() : m_openLog(OpenLogInTextEditor) {}

CPartDatabaseUpdate::CPartDatabaseUpdate(LogOpener openLog) : m_openLog(std::move(openLog)) {}

bool CPartDatabaseUpdate::IsPartCommand(int id)
{
    // Both ends of each range belong to it: 32849 is a part command, 32850 is not.
    return id == 33069 || id == 33070 || (id >= 32800 && id <= 32849) || (id >= 40000 && id <= 40199);
}

std::string CPartDatabaseUpdate::BuilderPath(const std::string& programFolder)
{
    // The folder may come with or without its final slash. An empty one gives the bare name
    // "Catalux", which access() then looks for in the current directory.
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Catalux";
}

std::string CPartDatabaseUpdate::LogPath()
{
    return platform::userCatalogLogPath();
}

CPartDatabaseUpdate::StartResult CPartDatabaseUpdate::Start(const std::string& programFolder)
{
    return StartBuilder(programFolder, Announce::Outcome);
}

bool CPartDatabaseUpdate::StartIfCatalogOutdated(const std::string& programFolder)
{
    // Set before the comparison, so the check is made once even when the start fails; otherwise
    // each later poll would try again and repeat the warning.
    m_catalogChecked = true;
    const platform::CatalogPaths bundled = platform::catalogIn(platform::installRoot());
    if (platform::userCatalogState(bundled, platform::userCatalog()) != platform::UserCatalogState::Outdated)
        return false;
    return StartBuilder(programFolder, Announce::FailureOnly) == StartResult::Started;
}

CPartDatabaseUpdate::StartResult CPartDatabaseUpdate::StartBuilder(const std::string& programFolder, Announce announce)
{
    const std::string program = BuilderPath(programFolder);
    // A file that exists but may not be executed fails this test too and is reported as not
    // installed.
    if (::access(program.c_str(), X_OK) != 0) {
        platform::messages().show("The model database builder Catalux is not installed:\r\n" + program +
                                      "\r\nThe parts database cannot be updated.",
                                  "Dravmont", platform::mb::IconWarning);
        return StartResult::NotInstalled;
    }
    std::string error;
    platform::Process started = platform::startUserCatalogBuild(program, &error);
    if (!started.started()) {
        platform::messages().show("The parts database cannot be updated:\r\n" + error, "Dravmont",
                                  platform::mb::IconWarning);
        return StartResult::NotStarted;
    }
    // The members change only once the new process runs, so a failed start leaves an earlier build
    // watched, with its own way of announcing.
    m_builder = std::move(started);
    m_watching = true;
    m_announce = announce;
    return StartResult::Started;
}

int CPartDatabaseUpdate::PollPartDatabaseBuild()
{
    // Done ahead of the watch test because it may itself start a build, which this same call then
    // goes on to see.
    if (!m_catalogChecked)
        StartIfCatalogOutdated(platform::installFolderPath(platform::InstallFolder::Dv));
    if (!m_watching)
        return 0;
    // running() reaps the child once it has ended, so the exit code read
    // below is the one it ended with, whatever its value.
    if (m_builder.running())
        return 1;
    // Cleared before reporting, so that a poll made while the message is still up cannot report
    // the same build again.
    m_watching = false;
    // A builder ended by a signal has no exit code of its own, so it counts as a failure.
    Report(m_builder.exitedNormally() && m_builder.exitCode() == 0);
    return 0;
}

void CPartDatabaseUpdate::Report(bool success)
{
    if (success) {
        if (m_announce == Announce::FailureOnly)
            return;
        platform::messages().show("Catalux finished with no errors\r\n", "", platform::mb::Ok);
        return;
    }
    // Failures are shown in either announce mode; the message is only the fallback for a log that
    // could not be opened.
    if (!m_openLog(LogPath()))
        platform::messages().show("Errors were Detected, please look in \"" + LogPath() + "\"\r\n", "",
                                  platform::mb::Ok);
}

} // namespace schematic
