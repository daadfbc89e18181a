// The running editor as the other programs meet it, offscreen and on the
// test's own session bus and mailbox: an openLib call over the bus opens a
// file at an entry, and the launcher's requests in the mailbox open and
// close the circuit's companion files.
#include "common/ipc_billboard.h"
#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "testsupport/event_wait.h"
#include "testsupport/test_main.h"
#include "texteditor/app/ui/editor_link_host.h"
#include "texteditor/app/ui/lexmo_app.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

KORVALEN_TEST_APPLICATION(QApplication);

namespace texteditor {
namespace {

namespace fs = std::filesystem;
using B = IpcBillboard;

using korvalen::test::WaitForEvent;

// The text of the non-modal message openLib shows, empty while none shows.
std::string LinkTestNoticeText()
{
    // Found by its object name among the top-level widgets. The visibility test leaves out a box
    // that was closed but still exists.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->objectName() == QStringLiteral("openLibNotice") && box->isVisible())
            return box->text().toStdString();
    return {};
}

// Lets the events that closing leaves behind run before returning, so that the next step starts
// without them.
void LinkTestCloseNotices()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("openLibNotice"))
            widget->close();
    QCoreApplication::processEvents();
}

// Runs a whole editor inside the test process, with a folder of small files for it to open. The
// tests talk to it from outside, over the bus or through the mailbox, and then look at its windows
// directly.
class LexmoLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a bus the setup stops here, as the calls to the editor's object could not be
        // made.
        ASSERT_TRUE(platform::sessionBusAvailable()) << "the test runs on a session bus of its own";
        folder_ = fs::temp_directory_path() / ("lexmo_link_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "p");
        Write("diodes.lib", "* diodes\n.model D1N4001 D(IS=14n)\n.model D1N4148 D(IS=2.5n)\n.end\n");
        for (const char* name : {"amp.cir", "amp.err", "amp.out"})
            Write(std::string("p/") + name, std::string("* ") + name + "\n");
        // No value means that the editor started and would go on to its event loop. The empty
        // command line names no files, so the tests count only the documents they open themselves.
        ASSERT_FALSE(app_.InitInstance(LexmoCommandLine{}).has_value());
        app_.Frame().resize(800, 600);
    }
    // The folder goes last, after the editor has ended, so that no file disappears under an open
    // document. A test may have called ExitInstance itself, so a second call has to do no harm.
    void TearDown() override
    {
        LinkTestCloseNotices();
        app_.ExitInstance();
        fs::remove_all(folder_);
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when Write returns. Binary mode keeps the bytes as given.
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    // Compares the path as plain text and gives null while the file is not open, which lets the
    // tests use it as a condition to wait for.
    CChildFrame* ChildOf(const std::string& path)
    {
        for (CChildFrame* child : app_.Frame().Children())
            if (child->Document().PathName() == path)
                return child;
        return nullptr;
    }

    // Declared before the editor, so it is made first and destroyed last and is there for the
    // editor's whole life.
    platform::ScopedRecordingMessages messages_;
    fs::path folder_;
    CLexmoApp app_;
};

// The cases run one after another on the same file: the first opens it, the later ones meet it
// already open. They cover an entry that is found, one that is missing, and no entry at all.
TEST_F(LexmoLinkTest, OpenLibOverTheBusOpensTheFileAtTheEntry)
{
    ASSERT_TRUE(platform::isObjectRunning(kEditorDocumentProgId));
    platform::BusDispatchProxy editor({platform::busNameForProgId(kEditorDocumentProgId),
                                       platform::activeObjectPathForProgId(kEditorDocumentProgId)});
    struct Case {
        const char* text;
        const char* notice;
        std::int32_t selectedLine; // -1: nothing selected
    } const cases[] = {
        {"D1N4148", "Found D1N4148", 2},
        {"D1N4001", "Found D1N4001", 1},
        {"BAV99", "Couldn't find BAV99", -1},
        {"", "File Found", -1},
    };
    for (const Case& c : cases) {
        const platform::Variant answer =
            editor.invoke(1, platform::CallKind::Method,
                          {platform::Variant::fromString(PathOf("diodes.lib")), platform::Variant::fromString(c.text)});
        // The answer is 0 even when the entry is missing; only the notice and the selection tell
        // the cases apart.
        EXPECT_EQ(answer.toInt(), 0) << c.text;
        ASSERT_TRUE(WaitForEvent([] { return !LinkTestNoticeText().empty(); })) << c.text;
        EXPECT_EQ(LinkTestNoticeText(), c.notice);
        CChildFrame* child = ChildOf(PathOf("diodes.lib"));
        ASSERT_NE(child, nullptr) << c.text;
        EXPECT_EQ(app_.Frame().ActiveChild(), child) << c.text;
        EXPECT_TRUE(child->isMaximized()) << "the one document fills the editor";
        // No selection is turned into -1, so that one comparison covers both the found and the
        // missing entries.
        const auto selection = child->View().Editor().Selection();
        EXPECT_EQ(selection ? selection->start.line : -1, c.selectedLine) << c.text;
        if (selection) {
            EXPECT_EQ(child->View().SelectionFirstLine(), c.text);
        }
        // An old notice left open would satisfy the next wait at once and be read in place of the
        // new one.
        LinkTestCloseNotices();
    }
    EXPECT_EQ(app_.Frame().Children().size(), 1U) << "an open file is shown again, not opened twice";
    // The notices do not count here: the recorder has to stay empty although four of them were
    // shown.
    EXPECT_TRUE(messages_.shown.empty());
}

// The test plays the launcher by opening the mailbox itself and writing into it. The folder and
// circuit name are set before the first request, as the editor needs both to know which file is
// meant.
TEST_F(LexmoLinkTest, LauncherRequestsOpenAndCloseTheCompanionFiles)
{
    B launcher;
    ASSERT_TRUE(launcher.open().ok());
    EXPECT_EQ(launcher.byte(B::kEditorPresent), 1) << "the running editor claims the mailbox";
    launcher.setByte(B::kLauncherPresent, B::kLauncherMark);
    launcher.setByte(B::kLauncherServing, 1);
    launcher.setText(B::kProjectFolder, (folder_ / "p").string() + "/");
    launcher.setText(B::kCircuitName, "amp");

    struct Case {
        std::uint8_t letter;
        const char* file;
        DocumentRole role;
    } const cases[] = {
        {B::kFileOutput, "p/amp.out", DocumentRole::RunFile},
        {B::kFileErrors, "p/amp.err", DocumentRole::RunFile},
        {B::kFileCircuit, "p/amp.cir", DocumentRole::Companion},
    };
    for (const Case& c : cases) {
        // One letter asks for one file. The editor sets the byte back to 0 once it has taken the
        // request, which is checked after the file's window has appeared.
        launcher.setByte(B::kEditorFile, c.letter);
        ASSERT_TRUE(WaitForEvent([&] { return ChildOf(PathOf(c.file)) != nullptr; })) << c.file;
        EXPECT_EQ(EditorLinkHost::RoleOf(*ChildOf(PathOf(c.file))), c.role) << c.file;
        EXPECT_EQ(launcher.byte(B::kEditorFile), 0) << c.file;
    }

    // The Window menu's command opens a companion too.
    app_.Frame().UpdateLinkCommands();
    QAction* temporary = app_.Frame().CompanionAction(CompanionFile::Intermediate);
    // The command is enabled before amp.tmp exists; the file is written only just before the
    // command is triggered.
    ASSERT_TRUE(temporary && temporary->isEnabled());
    Write("p/amp.tmp", "* amp.tmp\n");
    temporary->trigger();
    // No wait is needed, as the trigger runs the command directly instead of through the mailbox.
    ASSERT_NE(ChildOf(PathOf("p/amp.tmp")), nullptr);
    EXPECT_EQ(EditorLinkHost::RoleOf(*ChildOf(PathOf("p/amp.tmp"))), DocumentRole::RunFile);

    // Close the run files: the listing, the error and temporary files go,
    // the netlist stays.
    launcher.setByte(B::kEditorCommand, B::kCommandSaveAndClose);
    // Four documents are open by now. The three with the role RunFile close, which leaves the
    // circuit file with the role Companion.
    ASSERT_TRUE(WaitForEvent([&] { return app_.Frame().Children().size() == 1; }));
    EXPECT_NE(ChildOf(PathOf("p/amp.cir")), nullptr);
    EXPECT_TRUE(messages_.shown.empty());

    // Ends the editor within the test, while the launcher's side of the mailbox is still open to
    // see the change.
    app_.ExitInstance();
    EXPECT_EQ(launcher.byte(B::kEditorPresent), 0) << "the editor withdraws at exit";
    EXPECT_FALSE(platform::isObjectRunning(kEditorDocumentProgId));
}

// Goes from no launcher to a running one by writing its two bytes, and checks the commands in both
// states.
TEST_F(LexmoLinkTest, TheActionsMenuAsksTheLauncherWhileItRuns)
{
    B launcher;
    ASSERT_TRUE(launcher.open().ok());
    app_.Frame().UpdateLinkCommands();
    for (LauncherCommand command : {LauncherCommand::RaiseLauncher, LauncherCommand::RaiseSchematic})
        EXPECT_FALSE(app_.Frame().LauncherAction(command)->isEnabled()) << "greyed while no launcher runs";
    EXPECT_FALSE(app_.Frame().CompanionAction(CompanionFile::Output)->isEnabled()) << "greyed without a circuit";

    launcher.setByte(B::kLauncherPresent, B::kLauncherMark);
    launcher.setByte(B::kLauncherServing, 1);
    struct Case {
        LauncherCommand command;
        std::uint8_t request;
    } const cases[] = {
        {LauncherCommand::RaiseLauncher, B::kRequestRaiseLauncher},
        {LauncherCommand::RaiseSchematic, B::kRequestSchematic},
        {LauncherCommand::RaiseViewer, B::kRequestViewer},
    };
    // The change in the mailbox is brought into the menu by this call, so it has to come after
    // both bytes are set and before the actions are checked.
    app_.Frame().UpdateLinkCommands();
    for (const Case& c : cases) {
        QAction* action = app_.Frame().LauncherAction(c.command);
        ASSERT_TRUE(action->isEnabled()) << static_cast<int>(c.command);
        // Emptied before each command, so that the code read afterwards can only come from this
        // trigger and not from the row before.
        launcher.clear(B::kRequestCode);
        action->trigger();
        EXPECT_EQ(launcher.byte(B::kRequestCode), c.request) << static_cast<int>(c.command);
    }
    launcher.clear(B::kRequestCode);
    // Only the enabled state is checked here; the command is not triggered.
    EXPECT_TRUE(app_.Frame().LauncherAction(LauncherCommand::Simulate)->isEnabled());
}

} // namespace
} // namespace texteditor
