// Tool launching: the words each program is started with, the request codes
// posted to running tools and the remote hand-over.
#include "launcher_test_support.h"

#include "launcher/tool_launch.h"

using namespace launchertest;
using B = IpcBillboard;

namespace {

TEST(ToolLaunchText, ReplaceFileExtension)
{
    EXPECT_EQ(launcher::ReplaceFileExtension("dir.x\\amp.cir", ".dwg"), "dir.x\\amp.dwg");
    EXPECT_EQ(launcher::ReplaceFileExtension("dir.x\\amp", ".cir"), "dir.x\\amp.cir");
    EXPECT_EQ(launcher::ReplaceFileExtension("/a.b/amp", ".cir"), "/a.b/amp.cir");
    EXPECT_EQ(launcher::ReplaceFileExtension("amp", ".cir"), "amp.cir");
}

class ToolLaunchTest : public LauncherFixture {};

// Every program is started with its options as they are and then the native
// path of its file as one word, whatever the name holds and however long it
// is; the viewer is given nothing. The engine's words are the ones a
// standby engine is handed, with the project folder to work in.
TEST_F(ToolLaunchTest, ProgramsAreGivenTheirFileAsOneNativeWord)
{
    launcher::LauncherState& L = launcher::Launcher();
    L.options = launcher::opt::NoGraphics | launcher::opt::AutoMode | launcher::opt::UniqueBill;
    std::vector<std::string> handed;
    std::string workingFolder;
    L.startEngine = [&](const std::string&, const std::vector<std::string>& arguments,
                        const platform::StartOptions& options, std::string* error) {
        handed = arguments;
        workingFolder = options.workingFolder;
        *error = "not started in this test";
        return platform::Process{};
    };
    const std::string longName = std::string(300, 'n') + ".cir";
    const struct {
        std::string file; // stored form
        std::string word; // what the program is given
    } names[] = {
        {"amp.cir", "amp.cir"},
        {"my  amp.cir", "my  amp.cir"},
        {"say \"hi\".cir", "say \"hi\".cir"},
        {"R\xE9sum\xE9.cir", "R\u00e9sum\u00e9.cir"},
        {"amp\\L1C2.cir", "amp/L1C2.cir"},
        {longName, longName},
    };
    using launcher::ToolKind;
    for (const auto& n : names) {
        SCOPED_TRACE(n.file);
        launcher::StartSimulator(controller(), n.file, {"/xa"});
        EXPECT_EQ(handed,
                  (std::vector<std::string>{"-nographics", "-automode", "-uniquebill=" + name_, "/xa", n.word}));
        EXPECT_EQ(L.lastArguments, handed);
        EXPECT_EQ(workingFolder, project().string());
        launcher::StartTool(controller(), ToolKind::TextEditor, n.file);
        EXPECT_EQ(L.lastArguments, std::vector<std::string>{n.word});
        launcher::StartTool(controller(), ToolKind::Schematic, n.file, ".dwg", ".dwg");
        EXPECT_EQ(L.lastArguments, std::vector<std::string>{launcher::ReplaceFileExtension(n.word, ".dwg")});
        launcher::StartTool(controller(), ToolKind::Viewer, n.file);
        EXPECT_EQ(L.lastArguments, std::vector<std::string>{});
    }
}

TEST_F(ToolLaunchTest, RunningToolsGetTheirRequestCode)
{
    struct Case {
        std::uint32_t tool;
        std::size_t presence;
        std::uint8_t code;
    };
    const Case cases[] = {
        {launcher::kToolTextEditor, B::kEditorPresent, 2},
        {launcher::kToolSimulator, B::kSimulatorRunning, 3},
        {launcher::kToolViewer, B::kViewerPresent, 4},
        {launcher::kToolSchematic, B::kSchematicPresent, 5},
    };
    for (const Case& c : cases) {
        bill().setByte(c.presence, 1);
        EXPECT_TRUE(launcher::LaunchTool(launcher::Launcher(), c.tool, "amp.cir"));
        EXPECT_EQ(bill().byte(B::kRequestCode), c.code);
        bill().setByte(c.presence, 0);
    }
    EXPECT_TRUE(messages.shown.empty());
}

// A tool that does not start is named in the message with its native path:
// one that is not there as not installed, one that is there but cannot run
// with the system's reason.
TEST_F(ToolLaunchTest, StartingAToolClearsAPendingCodeAndReportsFailure)
{
    const std::string editor = (root_ / "pr" / "Lexmo5").string();
    const std::string viewer = (root_ / "pv" / "Trova5").string();
    writeFile(viewer, "not a program\n"); // there, but not executable
    struct Case {
        std::uint32_t tool;
        std::string text;
    } cases[] = {
        {launcher::kToolTextEditor, "The text editor Lexmo5 is not installed: there is no program " + editor + "."},
        {launcher::kToolViewer, "The waveform viewer Trova5 could not be started: cannot start " + viewer + ": "},
    };
    for (const Case& c : cases) {
        messages.clear();
        bill().setByte(B::kRequestCode, 4);
        EXPECT_FALSE(launcher::LaunchTool(launcher::Launcher(), c.tool, "amp.cir"));
        EXPECT_EQ(bill().byte(B::kRequestCode), 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Launch Failed");
        EXPECT_EQ(messages.shown[0].text.rfind(c.text, 0), 0u) << messages.shown[0].text;
        EXPECT_EQ(messages.shown[0].text.find('\\'), std::string::npos) << messages.shown[0].text;
    }
    EXPECT_EQ(bill().byte(B::kEditorCommand), 'i');
}

TEST_F(ToolLaunchTest, RemoteSimulationStartsNothing)
{
    launcher::Launcher().remoteSpice = 1;
    bill().setByte(B::kSchematicSimRequest, 1);
    bill().setByte(B::kSimulatorBusy, 1);
    EXPECT_TRUE(launcher::LaunchTool(launcher::Launcher(), launcher::kToolSimulator, "amp.ckt"));
    EXPECT_EQ(bill().byte(B::kRemoteSimRequest), 1);
    EXPECT_EQ(bill().byte(B::kHandshake) & 1, 1);
    EXPECT_EQ(bill().byte(B::kSchematicSimRequest), 0);
    EXPECT_EQ(bill().byte(B::kSimulatorBusy), 0);
    EXPECT_TRUE(engineRuns().empty());
}

TEST_F(ToolLaunchTest, OpenViewerWritesTheOutputPath)
{
    writeProject("amp.cir", "amp\n.end\n");
    launcher::SetProject(launcher::Launcher(), "amp.cir");
    bill().setByte(B::kViewerPresent, 1);
    launcher::OpenViewer(controller());
    EXPECT_EQ(bill().outputPath(), launcher::Launcher().projectFolder + "amp.out");
    EXPECT_EQ(bill().byte(B::kRequestCode), 4);
    EXPECT_EQ(controller().toolWait, launcher::ToolWait::Viewer);
}

} // namespace
