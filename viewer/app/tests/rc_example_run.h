// Runs the launcher in automatic mode on the RC example's netlist in a
// folder of its own (with a runtime folder and mailbox scope of its own),
// as the suite's demo does; the road tests read what it writes.
#pragma once

#include "testsupport/event_wait.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace trova {

// The example deck's ".TRAN 10u <from>" becomes ".TRAN 10u <to>", as the
// drawing's netlist does when the user edits its stop time; false (with a
// failure recorded) when the deck has no such line.
inline bool ChangeStopTime(const std::filesystem::path& deck_file, const std::string& from, const std::string& to)
{
    std::ifstream in(deck_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    const std::string tran = ".TRAN 10u " + from;
    const std::size_t at = deck.find(tran);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the deck has no \"" << tran << "\":\n" << deck;
        return false;
    }
    deck.replace(at, tran.size(), ".TRAN 10u " + to);
    std::ofstream(deck_file, std::ios::binary | std::ios::trunc) << deck;
    return true;
}

// The output listing's path, or empty (with the reason recorded as a
// failure of the running test). A stop time given replaces the deck's 5 ms.
inline std::string RunRcExample(const std::filesystem::path& folder, const std::string& stop_time = {})
{
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.CIR", folder / "rc.cir");
    if (!stop_time.empty() && !ChangeStopTime(folder / "rc.cir", "5m", stop_time))
        return {};
    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("Marriksdir"), QStringLiteral(KORVALEN_ROOT_DIR));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder / "runtime").string()));
    env.insert(QStringLiteral("KORVALEN_SESSION"), QStringLiteral("road-%1").arg(::getpid()));
    launcher.setProcessEnvironment(env);
    launcher.setWorkingDirectory(QString::fromStdString(folder.string()));
    launcher.start(QStringLiteral(KORVALEN_ROOT_DIR "/Marriks"),
                   {"-automode", "-nographics", "-runspice", QString::fromStdString((folder / "rc.cir").string())});
    if (!launcher.waitForFinished(korvalen::test::kEventCeilingMs) || launcher.exitCode() != 0) {
        ADD_FAILURE() << "the launcher failed: " << launcher.readAllStandardError().toStdString();
        return {};
    }
    const fs::path listing = folder / "rc.out";
    return fs::exists(listing) ? listing.string() : std::string();
}

} // namespace trova
