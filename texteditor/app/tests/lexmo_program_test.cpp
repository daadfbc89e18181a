// The program Lexmo5 itself, started as the launcher and the browser start
// it, on the test's private session bus: its usage and exit codes, and a
// second start handing its files to the running editor.
#include "common/single_instance.h"
#include "platform/automation_bus.h"
#include "testsupport/event_wait.h"
#include "testsupport/test_main.h"
#include "texteditor/app/lexmo_command_line.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

// Starts the built program through QProcess and judges it from outside, by exit code, output and
// the object name Lexmo5.Application on the session bus. RunLexmoToEnd serves the starts that
// should end by themselves; an editor that has to keep running stays in a QProcess of its test,
// which waits for the name before going on. The tests share that name, so an editor has to be gone
// before the next test starts one.
KORVALEN_TEST_APPLICATION(QCoreApplication);

namespace texteditor {
namespace {

namespace fs = std::filesystem;

const QString kLexmoProgram = QStringLiteral(KORVALEN_ROOT_DIR "/pr/Lexmo5");

// The folder has a fixed name and stays after the run; the returned path itself is not created
// here.
fs::path LexmoScratch(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / "lexmo_program_test";
    fs::create_directories(folder);
    return folder / name;
}

QProcessEnvironment OffscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

using korvalen::test::kEventCeilingMs;
using korvalen::test::WaitForEvent;

struct LexmoRun {
    int exitCode = -1;
    std::string output;
};

// Blocks until the program ends and returns its code and what it wrote, standard error included.
// An empty folder leaves the program in the test's own working directory.
LexmoRun RunLexmoToEnd(const QStringList& arguments, const fs::path& folder = {})
{
    QProcess process;
    process.setProcessEnvironment(OffscreenEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.empty())
        process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(kLexmoProgram, arguments);
    // Also false when the program could not be started. The second wait lets the killed process
    // end before its QProcess is destroyed; the caller then sees exit code -1 and no output.
    if (!process.waitForFinished(kEventCeilingMs)) {
        process.kill();
        process.waitForFinished(kEventCeilingMs);
        return {};
    }
    return {process.exitCode(), process.readAll().toStdString()};
}

TEST(LexmoProgramTest, UsageAndExitCodes)
{
    const LexmoRun help = RunLexmoToEnd({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, kLexmoExitOk);
    EXPECT_NE(help.output.find("Usage: Lexmo5"), std::string::npos);
    const LexmoRun wrong = RunLexmoToEnd({QStringLiteral("--frobnicate")});
    EXPECT_EQ(wrong.exitCode, kLexmoExitUsage);
    EXPECT_NE(wrong.output.find("unknown option --frobnicate"), std::string::npos) << wrong.output;
    const LexmoRun noLine = RunLexmoToEnd({QStringLiteral("-line")});
    EXPECT_EQ(noLine.exitCode, kLexmoExitUsage);
    const LexmoRun noPrintFile = RunLexmoToEnd({QStringLiteral("/p")});
    EXPECT_EQ(noPrintFile.exitCode, kLexmoExitUsage);
    // A file that cannot be printed ends the start at once, saying so,
    // without a window or a message box that would wait for a user.
    const LexmoRun missing =
        RunLexmoToEnd({QStringLiteral("/p"), QStringLiteral("no_such_netlist.cir")}, fs::temp_directory_path());
    // A start that waited for a user would be killed at the ceiling and show here as -1.
    EXPECT_EQ(missing.exitCode, kLexmoExitStartFailed) << missing.output;
    EXPECT_NE(missing.output.find("no_such_netlist.cir was not printed"), std::string::npos) << missing.output;
}

TEST(LexmoProgramTest, ASecondStartHandsItsFilesToTheRunningEditor)
{
    std::ofstream(LexmoScratch("first.cir"), std::ios::binary) << "R1 a b 1k\r\n";
    const fs::path elsewhere = LexmoScratch("elsewhere");
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "second.cir", std::ios::binary) << "C1 a 0 1u\r\n";

    QProcess first;
    first.setProcessEnvironment(OffscreenEnvironment());
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(kLexmoProgram, {QString::fromStdString(LexmoScratch("first.cir").string())});
    // Without this wait the second start could run before the name is published, and so find no
    // editor to hand its file to.
    ASSERT_TRUE(WaitForEvent([] { return platform::isObjectRunning("Lexmo5.Application"); }));

    // A relative name is the second start's, not the running editor's.
    const LexmoRun second = RunLexmoToEnd({QStringLiteral("second.cir")}, elsewhere);
    EXPECT_EQ(second.exitCode, kLexmoExitOk) << second.output;
    EXPECT_EQ(first.state(), QProcess::Running);
    auto instance = platform::getActiveObject("Lexmo5.Application");
    std::vector<std::string> titles;
    // Asks the editor again until both titles are there or the ceiling is reached; sorting keeps
    // the order of the windows out of the comparison.
    EXPECT_TRUE(WaitForEvent([&] {
        titles = korvalen::SplitArguments(instance->get("DocumentTitles").toString());
        std::sort(titles.begin(), titles.end());
        return titles == std::vector<std::string>{"first.cir", "second.cir"};
    })) << titles.size();
    instance.reset();
    first.kill();
    first.waitForFinished(kEventCeilingMs);
    // Its name goes with it, so that the next start publishes anew.
    EXPECT_TRUE(WaitForEvent([] { return !platform::isObjectRunning("Lexmo5.Application"); }));
}

// The instance fetched here is the client: letting it go has to end the editor with exit code 0's
// constant and without a kill.
TEST(LexmoProgramTest, AnAutomationStartEndsWithItsLastClient)
{
    QProcess editor;
    editor.setProcessEnvironment(OffscreenEnvironment());
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(kLexmoProgram, {QStringLiteral("/Automation")});
    ASSERT_TRUE(WaitForEvent([] { return platform::isObjectRunning("Lexmo5.Application"); }));
    auto instance = platform::getActiveObject("Lexmo5.Application");
    EXPECT_TRUE(korvalen::SplitArguments(instance->get("DocumentTitles").toString()).empty()) << "no document";
    instance.reset();
    EXPECT_TRUE(editor.waitForFinished(kEventCeilingMs));
    EXPECT_EQ(editor.exitCode(), kLexmoExitOk);
    // Cleans up after a wait that ran out, so that the editor's name does not stay on the bus.
    if (editor.state() != QProcess::NotRunning) {
        editor.kill();
        editor.waitForFinished(kEventCeilingMs);
    }
}

} // namespace
} // namespace texteditor
