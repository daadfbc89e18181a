// The viewer's side of the mailbox: opening and claiming, giving back, the
// launcher commands and the checked project texts. Each test maps a block
// of its own name; a second mapping of the same name plays the launcher.
#include "viewer/document/suite_link.h"

#include "platform/paths.h"
#include "viewer/document/viewer_program.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace graphdoc {
namespace {

using B = IpcBillboard;

// Replaces the real check for a launcher, so a test can switch it off before the link is opened.
struct SwitchedPresence : LauncherPresence {
    bool running = true;
    bool IsLauncherRunning() override { return running; }
};

// The process id keeps test programs running at the same time apart, and the test's name keeps the
// tests within one program apart, so no test meets bytes left in another's block.
std::string BlockName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("link-") + std::to_string(::getpid()) + "-" + info->name();
}

// Copying the whole block lets a test compare every byte, including those that must not change.
std::vector<std::uint8_t> Snapshot(const IpcBillboard& b)
{
    std::vector<std::uint8_t> bytes(B::kSize);
    for (std::size_t i = 0; i < B::kSize; ++i)
        bytes[i] = b.byte(i);
    return bytes;
}

// Members are built in the order they are declared, so the name, shell and presence must stay
// above the link that is constructed from them. They are also destroyed after it.
class SuiteLinkTest : public ::testing::Test {
protected:
    std::string name = BlockName();
    RecordingViewerShell shell;
    SwitchedPresence presence;
    SuiteLink link{presence, shell, name};
};

TEST_F(SuiteLinkTest, ABlockTheViewerCreatesHoldsOnlyTheClaimedBytes)
{
    ASSERT_EQ(link.OpenBillboard(name), BillboardOpen::Created);
    const std::vector<std::uint8_t> bytes = Snapshot(link.Billboard());
    for (std::size_t i = 0; i < B::kSize; ++i) {
        // Apart from the presence flag and the generation, a new block must read as zero
        // throughout, the launcher's own byte included.
        const std::uint8_t expected = i == B::kViewerPresent ? 1 : i == B::kViewerGeneration ? B::kGeneration : 0;
        ASSERT_EQ(bytes[i], expected) << "byte " << i;
    }
}

TEST_F(SuiteLinkTest, AnExistingBlockIsClaimedAndItsOtherBytesKept)
{
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    launcher.setByte(B::kLauncherPresent, B::kLauncherMark);
    // A ready flag left from earlier must not survive the claim, so it is set here and expected to
    // be 0 below. The launcher's mark, set the same way, has to stay.
    launcher.setByte(B::kViewerReady, 1);
    EXPECT_EQ(link.OpenBillboard(name), BillboardOpen::Claimed);
    EXPECT_EQ(launcher.byte(B::kViewerPresent), 1);
    EXPECT_EQ(launcher.byte(B::kViewerReady), 0);
    EXPECT_EQ(launcher.byte(B::kViewerGeneration), B::kGeneration);
    EXPECT_EQ(launcher.byte(B::kLauncherPresent), B::kLauncherMark);
}

TEST_F(SuiteLinkTest, ASecondViewerLeavesTheBytesAndMarksItsGeneration)
{
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    // A presence byte that is already set tells the link that another viewer owns the block.
    // Opening still succeeds, but the link only adds its generation bits to those already there.
    launcher.setByte(B::kViewerPresent, 1);
    launcher.setByte(B::kViewerGeneration, 1);
    EXPECT_TRUE(link.OpenBillboardIfLauncher());
    EXPECT_EQ(launcher.byte(B::kViewerGeneration), 1 | B::kGeneration);
    EXPECT_EQ(launcher.byte(B::kViewerReady), 0);

    // Giving back a generation of 5 leaves the first viewer's 1.
    link.ReleaseBillboard();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(launcher.byte(B::kViewerGeneration), 1);
    EXPECT_EQ(launcher.byte(B::kViewerPresent), 1);
}

TEST_F(SuiteLinkTest, ReleaseGivesBackTheViewerBytesAndTheHandshake)
{
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    ASSERT_TRUE(link.OpenBillboardIfLauncher());
    // These bytes are set after opening because claiming the block clears the ready flag. Release
    // must reset them but leave the launcher's mark, which is not the viewer's to give back.
    launcher.setByte(B::kViewerReady, 1);
    launcher.setByte(B::kHandshake, 3);
    launcher.setByte(B::kLauncherPresent, B::kLauncherMark);
    link.ReleaseBillboard();
    for (std::size_t offset : {B::kViewerPresent, B::kViewerReady, B::kViewerGeneration, B::kHandshake})
        EXPECT_EQ(launcher.byte(offset), 0) << "byte " << offset;
    EXPECT_EQ(launcher.byte(B::kLauncherPresent), B::kLauncherMark);
    link.ReleaseBillboard(); // nothing left to give back
}

TEST_F(SuiteLinkTest, WithoutTheLauncherNothingIsOpened)
{
    presence.running = false;
    EXPECT_FALSE(link.OpenBillboardIfLauncher());
    EXPECT_FALSE(link.IsOpen());
    // A launcher that is not running is an ordinary state, so the user gets no message about it.
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(SuiteLinkTest, LauncherCommandsWriteTheirRequestAndNothingElse)
{
    struct Case {
        int id;
        std::uint8_t request;
        std::uint8_t file; // 0: byte 12 untouched
    };
    // The four edit commands share one request code and differ only in the letter that names the
    // file. The block holds no circuit name or folder here, and the input command is still
    // expected to send its request.
    const Case cases[] = {
        {kCmdLauncherWindow, B::kRequestRaiseLauncher, 0}, {kCmdSimulate, B::kRequestSimulate, 0},
        {kCmdSchematic, B::kRequestSchematic, 0},          {kCmdEditInput, B::kRequestTextEditor, 't'},
        {kCmdEditOutput, B::kRequestTextEditor, 'o'},      {kCmdEditResume, B::kRequestTextEditor, 'r'},
        {kCmdEditTmp, B::kRequestTextEditor, 'x'},
    };
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    // The launcher window command is enabled only while this mark is set; the other commands do
    // not need it.
    launcher.setByte(B::kLauncherPresent, B::kLauncherMark);
    ASSERT_TRUE(link.OpenBillboardIfLauncher());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Both bytes still hold the previous row's request, so they are cleared before the
        // snapshot is taken.
        launcher.clear(B::kRequestCode);
        launcher.clear(B::kEditorFile);
        // The snapshot is taken before the command and changed in just the two request bytes, so a
        // write anywhere else in the block fails the comparison.
        std::vector<std::uint8_t> expected = Snapshot(launcher);
        expected[B::kRequestCode] = c.request;
        expected[B::kEditorFile] = c.file;
        EXPECT_TRUE(link.LauncherCommandEnabled(c.id));
        EXPECT_TRUE(link.RunLauncherCommand(c.id));
        EXPECT_EQ(Snapshot(launcher), expected);
    }
}

// Input asks the editor for the project's netlist only when one is on disk,
// whatever the case of its extension; the path found keeps the disk's case.
TEST_F(SuiteLinkTest, InputFindsTheNetlistInAnyCaseAndSaysWhenThereIsNone)
{
    struct Case {
        const char* what;
        const char* on_disk; // nullptr: nothing; ending in '/': a folder
        const char* found;   // the file name found, nullptr: none
    };
    // The circuit is always rc, so amp.CIR must not be taken for its netlist, and a folder called
    // rc.CIR must not count as a file.
    const Case cases[] = {
        {"upper-case extension", "rc.CIR", "rc.CIR"},
        {"lower-case extension", "rc.cir", "rc.cir"},
        {"mixed-case name", "Rc.Cir", "Rc.Cir"},
        {"no netlist", nullptr, nullptr},
        {"only another circuit's netlist", "amp.CIR", nullptr},
        {"a folder of that name", "rc.CIR/", nullptr},
    };
    const std::filesystem::path root = std::filesystem::temp_directory_path() / name;
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    launcher.setByte(B::kLauncherPresent, B::kLauncherMark);
    ASSERT_TRUE(link.OpenBillboardIfLauncher());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own numbered folder, so a netlist written for an earlier row cannot be
        // found by a later one.
        const std::filesystem::path folder = root / std::to_string(n++);
        std::filesystem::create_directories(folder);
        if (c.on_disk && std::string_view(c.on_disk).back() == '/')
            std::filesystem::create_directories(folder / c.on_disk);
        else if (c.on_disk)
            std::ofstream(folder / c.on_disk) << "* rc\r\n.end\r\n";
        launcher.setText(B::kCircuitName, "rc");
        // The added slash matters: a project folder is accepted only when its stored form ends in
        // a backslash.
        launcher.setText(B::kProjectFolder, platform::toStoredPath(folder.string() + "/"));
        launcher.clear(B::kRequestCode);
        launcher.clear(B::kEditorFile);
        shell.messages.clear();

        const std::optional<std::string> found = link.ExistingProjectFile(".cir");
        // The path must carry the name as it is on disk: for rc.CIR the search for .cir returns
        // rc.CIR.
        EXPECT_EQ(found, c.found ? std::optional<std::string>((folder / c.found).string()) : std::nullopt);
        EXPECT_EQ(link.RunLauncherCommand(kCmdEditInput), c.found != nullptr);
        EXPECT_EQ(launcher.byte(B::kRequestCode), c.found ? B::kRequestTextEditor : 0);
        EXPECT_EQ(launcher.byte(B::kEditorFile), c.found ? 't' : 0);
        // This has to be an ASSERT, because the message is read by index below.
        ASSERT_EQ(shell.messages.size(), c.found ? 0u : 1u);
        if (!c.found) {
            // With nothing found there is no disk spelling to show, so the message uses the
            // circuit name and the lower-case extension that were searched for.
            EXPECT_EQ(shell.messages[0], "The netlist " + (folder / "rc.cir").string() + " does not exist.");
        }
    }
    std::filesystem::remove_all(root);
}

TEST_F(SuiteLinkTest, SimulateTellsALoadedEngineToQuitAndARunningOneIsWaitedFor)
{
    struct Case {
        const char* what;
        std::uint8_t running;
        std::uint8_t busy;
        bool requested;
        std::uint8_t engine_command; // byte 49 afterwards
        bool told;                   // the user sees why nothing was asked
    };
    // The running bit only says that an engine is loaded; the busy byte says that it is in a run.
    // A loaded but idle engine is told to quit and the simulation is requested, while a busy one
    // gets no command and the user gets a message instead.
    const Case cases[] = {
        {"no engine", 0, 0, true, 0, false},
        {"engine serving its session after a run", B::kSimulatorRunningBit, 0, true, B::kCommandQuit, false},
        {"engine in a run", B::kSimulatorRunningBit, 1, false, 0, true},
    };
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    launcher.setByte(B::kLauncherPresent, B::kLauncherMark);
    ASSERT_TRUE(link.OpenBillboardIfLauncher());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell.messages.clear();
        launcher.clear(B::kRequestCode);
        launcher.clear(B::kSimulatorCommand);
        launcher.setByte(B::kSimulatorRunning, c.running);
        launcher.setByte(B::kSimulatorBusy, c.busy);
        // The command stays enabled even during a run, since choosing it is how the user learns
        // why nothing was started.
        EXPECT_TRUE(link.LauncherCommandEnabled(kCmdSimulate));
        EXPECT_EQ(link.RunLauncherCommand(kCmdSimulate), c.requested);
        EXPECT_EQ(launcher.byte(B::kRequestCode), c.requested ? B::kRequestSimulate : 0);
        EXPECT_EQ(launcher.byte(B::kSimulatorCommand), c.engine_command);
        ASSERT_EQ(shell.messages.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(shell.messages[0], SuiteLink::kRunInProgress);
        }
    }
}

TEST_F(SuiteLinkTest, LauncherCommandsAreGreyedWithoutTheBlock)
{
    // Running a command must fail on its own here and not rely on the menu having greyed it.
    for (int id : {kCmdLauncherWindow, kCmdSimulate, kCmdSchematic, kCmdEditInput, kCmdEditTmp}) {
        EXPECT_FALSE(link.LauncherCommandEnabled(id)) << id;
        EXPECT_FALSE(link.RunLauncherCommand(id)) << id;
    }
    EXPECT_FALSE(SuiteLink::IsLauncherCommand(32802));

    // The launcher window needs the launcher's own byte as well.
    ASSERT_TRUE(link.OpenBillboardIfLauncher());
    // The viewer created this block itself, so the launcher's byte is still 0. That disables the
    // launcher window command but not the simulation.
    EXPECT_FALSE(link.LauncherCommandEnabled(kCmdLauncherWindow));
    EXPECT_TRUE(link.LauncherCommandEnabled(kCmdSimulate));
    link.ReleaseBillboard();
    EXPECT_FALSE(link.LauncherCommandEnabled(kCmdSimulate));
}

TEST(SuiteLinkTexts, CircuitNamesMustBePlainFileNames)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    // Dots and spaces inside a name are fine, but a separator, a drive colon, a control character
    // or a name made only of dots is refused. A refused name comes back as an empty string, the
    // same as no name at all.
    for (const Case& c : {Case{"rc", true}, Case{"amp stage.v2", true}, Case{"", false}, Case{".", false},
                          Case{"..", false}, Case{"..\\..\\etc\\passwd", false}, Case{"a/b", false}, Case{"C:x", false},
                          Case{"rc\r", false}, Case{"r\x01c", false}}) {
        EXPECT_EQ(CheckedCircuitName(c.text), c.accepted ? c.text : "") << c.text;
    }
}

TEST(SuiteLinkTexts, ProjectFoldersEndInABackslashAndNeverClimb)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    // Only a whole path component of two dots climbs, so ..rc is accepted as an ordinary folder
    // name. A path without the final backslash is refused and not completed.
    for (const Case& c : {Case{"C:\\work\\rc\\", true}, Case{"C:\\work\\..rc\\", true}, Case{"C:\\work\\rc", false},
                          Case{"", false}, Case{"C:\\work\\..\\..\\", false}, Case{"..\\", false},
                          Case{"C:\\work\\\t\\", false}, Case{"/home/u/rc/", false}}) {
        EXPECT_EQ(CheckedProjectFolder(c.text), c.accepted ? c.text : "") << c.text;
    }
}

TEST_F(SuiteLinkTest, ProjectFilesLieInTheProjectFolder)
{
    // The steps go from no block, to a block with empty texts, to a full project; each missing
    // part gives no path rather than a partial one.
    EXPECT_EQ(link.ProjectFilePath(".out"), std::nullopt) << "no block";
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    ASSERT_TRUE(link.OpenBillboardIfLauncher());
    EXPECT_EQ(link.ProjectFilePath(".par"), std::nullopt) << "no project";

    launcher.setText(B::kProjectFolder, "C:\\work\\rc\\");
    launcher.setText(B::kCircuitName, "rc");
    // This folder need not exist: the path is joined from the checked texts without looking for
    // the file on disk.
    EXPECT_EQ(link.ProjectFilePath(".par"), "C:\\work\\rc\\rc.par");
    EXPECT_EQ(link.ProjectFilePath(".out"), "C:\\work\\rc\\rc.out");
    // The extension is checked as well, because it could otherwise lead out of the project folder.
    EXPECT_EQ(link.ProjectFilePath("\\..\\x"), std::nullopt);

    // The name is changed while the link is open and takes effect at once, so the texts are read
    // and checked at each call.
    launcher.setText(B::kCircuitName, "..\\secret");
    EXPECT_EQ(link.ProjectFilePath(".par"), std::nullopt);
}

TEST_F(SuiteLinkTest, UnterminatedMailboxTextsAreRefused)
{
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    ASSERT_TRUE(link.OpenBillboardIfLauncher());
    // Fill both fields to their last byte: no terminator inside them.
    for (std::size_t i = 0; i < B::kCircuitName.size; ++i)
        launcher.setByte(B::kCircuitName.offset + i, 'a');
    // Filling with backslashes gives the folder the ending it needs, so it is the missing
    // terminator that gets it refused.
    for (std::size_t i = 0; i < B::kProjectFolder.size; ++i)
        launcher.setByte(B::kProjectFolder.offset + i, '\\');
    EXPECT_EQ(link.CircuitName(), "");
    EXPECT_EQ(link.ProjectFolder(), "");
    EXPECT_EQ(link.ProjectFilePath(".out"), std::nullopt);

    // A zero in the last byte makes the same field valid again: the longest accepted name is one
    // character shorter than the field.
    launcher.clear(B::kCircuitName.offset + B::kCircuitName.size - 1);
    EXPECT_EQ(link.CircuitName(), std::string(B::kCircuitName.size - 1, 'a'));
}

} // namespace
} // namespace graphdoc
