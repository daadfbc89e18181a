// The program Drav5 itself, started as a user starts it, on the test's
// session bus: its usage and exit codes, its desktop registration in a
// data folder of the test's own, a second start handing its drawing to the
// running editor, and the launcher a drawing opened at the start links to.
// (The idle load of its 10 ms tick with that launcher running is a figure
// of bench/drav5_idle_bench.cpp.)
#include "common/single_instance.h"
#include "platform/automation_bus.h"
#include "platform/compound_file.h"
#include "schematic/shell/editor_app.h"
#include "schematic/shell/tests/program_session.h"
#include "testsupport/event_wait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

const QString kProgram = QStringLiteral(KORVALEN_ROOT_DIR "/dv/Drav5");

using korvalen::test::kEventCeilingMs;
using korvalen::test::WaitForEvent;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the file is a whole drawing: a compound file that holds the
// drawing's own stream and those of its browser and set-up objects. A save
// into a new file first puts an empty compound file in place and then
// fills it with one commit.
bool HoldsAWholeDrawing(const fs::path& file)
{
    std::unique_ptr<platform::CompoundFile> stored;
    if (platform::stg::failed(platform::CompoundFile::open(
            file.string(), platform::STGM_READ | platform::STGM_SHARE_DENY_NONE, stored)) ||
        !stored)
        return false;
    for (const char* stream : {"Contents", "Browser", "Vantro"})
        if (!stored->contains(stream))
            return false;
    return true;
}

struct Finished {
    int exitCode;
    QString output;
};

class EditorProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char arg0[] = "drav5_program_test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        // A folder of the case's own: a launcher an earlier case left quitting
        // may still write into that case's folder.
        const std::string caseName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = fs::temp_directory_path() / ("drav5_program_" + std::to_string(::getpid()) + "_" + caseName);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((folder / "data").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder / "runtime").string()));
        environment.insert("KORVALEN_SESSION", QString::fromStdString(scope));
        environment.insert("Marriksdir", KORVALEN_ROOT_DIR);
    }

    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.terminate();
            if (!first.waitForFinished(kEventCeilingMs))
                first.kill();
            first.waitForFinished(kEventCeilingMs);
        }
        WaitForEvent([] { return !platform::isObjectRunning(kInstanceProgId); });
        // The launcher that a drawing started for itself.
        test::EndProgramsOfScope(scope);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void StartFirst(const QStringList& arguments)
    {
        first.setProcessEnvironment(environment);
        first.setWorkingDirectory(QString::fromStdString(folder.string()));
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(kProgram, arguments);
        ASSERT_TRUE(first.waitForStarted(kEventCeilingMs));
        ASSERT_TRUE(WaitForEvent([] { return platform::isObjectRunning(kInstanceProgId); }))
            << "the first editor did not serve " << kInstanceProgId;
    }

    void CopyExample()
    {
        const fs::path example = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.DWG";
        ASSERT_TRUE(fs::exists(example)) << example << " is missing: build example_drawing_files first";
        fs::copy_file(example, folder / "rc.DWG");
    }

    // Runs the program in the test's folder, or in the working folder given.
    Finished RunToEnd(const QStringList& arguments, const fs::path& workingFolder = {})
    {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.setWorkingDirectory(QString::fromStdString((workingFolder.empty() ? folder : workingFolder).string()));
        p.start(kProgram, arguments);
        EXPECT_TRUE(p.waitForFinished(kEventCeilingMs)) << arguments.join(' ').toStdString();
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
    }

    // The mailbox scope of the programs the case starts.
    const std::string scope = "drav5-program-" + std::to_string(::getpid());
    fs::path folder;
    QProcessEnvironment environment;
    QProcess first;
};

TEST_F(EditorProgram, UsageAndExitCodes)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage: Drav5"},
        {{QStringLiteral("--frobnicate")}, 2, "Unknown option: --frobnicate"},
        {{QStringLiteral("/pt"), QStringLiteral("a.dwg")}, 2, "print-to switch needs"},
    };
    for (const Case& c : cases) {
        const Finished r = RunToEnd(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.says))) << r.output.toStdString();
    }
}

// Printing from the command line needs no display and shows no box: the
// drawing goes to the printer (here a PDF file: the system has no printer)
// and the program ends; what goes wrong is said on standard error with a
// non-zero exit code.
TEST_F(EditorProgram, PrintsFromTheCommandLineWithoutADisplay)
{
    ASSERT_NO_FATAL_FAILURE(CopyExample());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const std::string named = (folder / "named.pdf").string();
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* says;   // empty: nothing in particular
        const char* writes; // the PDF file the print makes, or empty
    };
    const Case cases[] = {
        {{QStringLiteral("/pt"), QStringLiteral("rc.DWG"), QStringLiteral("Office"), QStringLiteral("PDF"),
          QString::fromStdString(named)},
         0,
         "",
         "named.pdf"},
        {{QStringLiteral("/p"), QStringLiteral("rc.DWG")}, 0, "", "rc.pdf"},
        {{QStringLiteral("/p"), QStringLiteral("missing.DWG")}, 1, "missing.DWG cannot be found", ""},
        {{QStringLiteral("/pt"), QStringLiteral("rc.DWG"), QStringLiteral("NoSuchPrinter"), QStringLiteral("drv"),
          QStringLiteral("port")},
         1,
         "NoSuchPrinter is not available",
         ""},
    };
    for (const Case& c : cases) {
        const std::string arguments = c.arguments.join(' ').toStdString();
        const Finished r = RunToEnd(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << arguments << "\n" << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.says))) << arguments << "\n" << r.output.toStdString();
        EXPECT_FALSE(r.output.contains(QStringLiteral("not available: this editor"))) << arguments;
        if (*c.writes != '\0') {
            const std::string pdf = ReadText(folder / c.writes);
            EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << arguments;
            EXPECT_GT(pdf.size(), 1000u) << arguments;
        }
    }
    EXPECT_FALSE(fs::exists(folder / "missing.DWG")) << "a print made the drawing it could not find";
}

// An editor whose windows nobody sees (Qt's offscreen platform) says what
// goes wrong on standard error instead of waiting on a box nobody answers.
TEST_F(EditorProgram, AnEditorNobodySeesSaysItsErrorsOnStandardError)
{
    std::ofstream(folder / "damaged.DWG", std::ios::binary) << "not a drawing at all";
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setWorkingDirectory(QString::fromStdString(folder.string()));
    editor.start(kProgram, {QStringLiteral("damaged.DWG")});
    ASSERT_TRUE(editor.waitForStarted(kEventCeilingMs));
    QByteArray said;
    const bool told = WaitForEvent([&] {
        editor.waitForReadyRead(50);
        said += editor.readAllStandardError();
        return said.contains("damaged.DWG is not a valid drawing file.");
    });
    EXPECT_TRUE(told) << said.toStdString();
    // It goes on as an editor does after such a message.
    EXPECT_EQ(editor.state(), QProcess::Running);
    editor.terminate();
    if (!editor.waitForFinished(kEventCeilingMs))
        editor.kill();
    editor.waitForFinished(kEventCeilingMs);
}

TEST_F(EditorProgram, RegistersTheDesktopEntryAndDrawingTypeInTheUsersDataFolder)
{
    const fs::path entry = folder / "data" / "applications" / kDesktopFileName;
    const fs::path mime = folder / "data" / "mime" / "packages" / kMimePackageName;
    const fs::path icon = folder / "data" / "icons" / "hicolor" / "scalable" / "apps" / kIconFileName;
    ASSERT_EQ(RunToEnd({QStringLiteral("/Register")}).exitCode, 0);
    EXPECT_NE(ReadText(entry).find("Icon=korvalen-drav5\n"), std::string::npos);
    EXPECT_NE(ReadText(icon).find("<svg"), std::string::npos);
    EXPECT_NE(ReadText(entry).find("Exec=\"" KORVALEN_ROOT_DIR "/dv/Drav5\" %F"), std::string::npos) << ReadText(entry);
    EXPECT_NE(ReadText(entry).find(std::string("MimeType=") + kDrawingMimeType + ";"), std::string::npos);
    EXPECT_NE(ReadText(mime).find("<glob pattern=\"*.dwg\" case-sensitive=\"false\"/>"), std::string::npos);
    ASSERT_EQ(RunToEnd({QStringLiteral("/Unregister")}).exitCode, 0);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(mime));
    EXPECT_FALSE(fs::exists(icon));
}

TEST_F(EditorProgram, ASecondStartHandsItsDrawingToTheFirstAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(CopyExample());
    ASSERT_NO_FATAL_FAILURE(StartFirst({QStringLiteral("--no-splash")}));

    const Finished second = RunToEnd({QStringLiteral("rc.DWG")});
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    auto instance = platform::getActiveObject(kInstanceProgId);
    std::vector<std::string> titles;
    EXPECT_TRUE(WaitForEvent([&] {
        titles = korvalen::SplitArguments(instance->get("DocumentTitles").toString());
        // The start's empty untitled drawing gives way to the opened one.
        return titles == std::vector<std::string>{"rc.DWG"};
    })) << korvalen::JoinArguments(titles);
}

// A print into a file that exists never replaces it unasked: a print run
// of its own (nobody to answer) keeps it and fails, and a running editor
// refuses such a request handed to it (a "/p" into the PDF beside the
// drawing too), which the second start reports with exit code 1. A print into a new file is made, handed over too.
TEST_F(EditorProgram, APrintIntoAFileNeverReplacesItUnasked)
{
    ASSERT_NO_FATAL_FAILURE(CopyExample());
    for (const char* name : {"taken.pdf", "rc.pdf"})
        std::ofstream(folder / name, std::ios::binary) << "mine";
    const QStringList printToTaken = {QStringLiteral("/pt"), QStringLiteral("rc.DWG"), QStringLiteral("Office"),
                                      QStringLiteral("PDF"), QStringLiteral("taken.pdf")};
    struct Case {
        QStringList arguments;
        const char* says;
    };
    // The system has no printer: "/p" prints into rc.pdf beside the drawing.
    const Case alone[] = {
        {printToTaken, "taken.pdf already exists."},
        {{QStringLiteral("/p"), QStringLiteral("rc.DWG")}, "rc.pdf already exists."},
    };
    for (const Case& c : alone) {
        const Finished r = RunToEnd(c.arguments);
        EXPECT_EQ(r.exitCode, kExitStartFailed) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.says))) << r.output.toStdString();
    }
    for (const char* name : {"taken.pdf", "rc.pdf"})
        EXPECT_TRUE(ReadText(folder / name) == "mine") << name << " was replaced";

    ASSERT_NO_FATAL_FAILURE(StartFirst({QStringLiteral("--no-splash")}));
    const Case handedOver[] = {
        {printToTaken, "taken.pdf already exists; it is not replaced. Remove it or name another."},
        {{QStringLiteral("/p"), QStringLiteral("rc.DWG")},
         "rc.pdf already exists; it is not replaced. Remove it or name another."},
    };
    for (const Case& c : handedOver) {
        const Finished handed = RunToEnd(c.arguments);
        EXPECT_EQ(handed.exitCode, kExitStartFailed) << handed.output.toStdString();
        EXPECT_TRUE(handed.output.contains(QString::fromLatin1(c.says))) << handed.output.toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
    }
    // A relative port is the second start's path, not the running editor's.
    fs::create_directories(folder / "sub");
    const Finished made = RunToEnd({QStringLiteral("/pt"), QStringLiteral("../rc.DWG"), QStringLiteral("Office"),
                                    QStringLiteral("PDF"), QStringLiteral("fresh.pdf")},
                                   folder / "sub");
    EXPECT_EQ(made.exitCode, kExitOk) << made.output.toStdString();
    EXPECT_TRUE(WaitForEvent([this] { return ReadText(folder / "sub" / "fresh.pdf").rfind("%PDF-", 0) == 0; }));
    EXPECT_FALSE(fs::exists(folder / "fresh.pdf")) << "the print went to the running editor's folder";
    for (const char* name : {"taken.pdf", "rc.pdf"})
        EXPECT_TRUE(ReadText(folder / name) == "mine") << name << " was replaced";
}

TEST_F(EditorProgram, ADrawingOpenedAtTheStartLinksToALauncherItStarts)
{
    ASSERT_NO_FATAL_FAILURE(CopyExample());
    ASSERT_NO_FATAL_FAILURE(StartFirst({QStringLiteral("--no-splash"), QStringLiteral("rc.DWG")}));
    EXPECT_TRUE(WaitForEvent([] { return platform::isObjectRunning("Marriks.Application"); }))
        << "no launcher came for the drawing";
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A change made through the drawing's browser object (served as "QeBrowser"
// for the active drawing) starts the autosave timer; after its first save
// the editor is killed. The next start on the drawing finds the autosave
// newer than the drawing: the drawing is set aside as rcOld1.DWG and the
// autosave opened in its place. (Its notice is an OK box, which nobody
// answers here: the files show what the recovery decided.)
TEST_F(EditorProgram, AnAutosaveOutlivesAKilledEditorAndIsOpenedAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(CopyExample());
    const fs::path drawing = folder / "rc.DWG";
    const fs::path autosave = folder / "rc_AS_.DWG";
    const std::string original = ReadText(drawing);
    ASSERT_NO_FATAL_FAILURE(StartFirst({QStringLiteral("--no-splash"), QStringLiteral("rc.DWG")}));
    ASSERT_TRUE(WaitForEvent([] { return platform::isObjectRunning("QeBrowser"); }));
    auto browser = platform::getActiveObject("QeBrowser");
    // The browser tells its drawing it changed when a configuration's hidden
    // ports change (whichever number the drawing's configuration has).
    for (std::int32_t config = 0; config < 4; ++config)
        browser->call("sendHiddenSubAssyNodes",
                      {platform::Variant::fromString("X"), platform::Variant::fromInt(config)});
    // The shortest interval is 30 seconds.
    ASSERT_TRUE(WaitForEvent([&] { return HoldsAWholeDrawing(autosave); })) << "no whole autosave came";
    const std::string saved = ReadText(autosave);
    ASSERT_FALSE(saved.empty());

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(kEventCeilingMs));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(WaitForEvent([] { return !platform::isObjectRunning(kInstanceProgId); }));
    EXPECT_EQ(ReadText(drawing), original) << "the drawing itself was never saved";

    ASSERT_NO_FATAL_FAILURE(StartFirst({QStringLiteral("--no-splash"), QStringLiteral("rc.DWG")}));
    // The drawing goes aside first, then the autosave takes its name.
    EXPECT_TRUE(WaitForEvent([&] { return fs::exists(folder / "rcOld1.DWG") && !fs::exists(autosave); }))
        << "the autosave was not put in the drawing's place";
    EXPECT_EQ(ReadText(folder / "rcOld1.DWG"), original);
    EXPECT_EQ(ReadText(drawing), saved) << "the autosave is the drawing now";
    EXPECT_FALSE(fs::exists(autosave));
}

} // namespace
} // namespace drav5
