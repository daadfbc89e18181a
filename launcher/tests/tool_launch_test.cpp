// Tool launching: quoting of argument texts, the file-pair arguments, the
// request codes posted to running tools and the remote hand-over.
#include "launcher_test_support.h"

#include "launcher/tool_launch.h"

using namespace launchertest;
using B = IpcBillboard;

namespace {

TEST(ToolLaunchText, QuoteArgumentText)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"amp.cir", "amp.cir"},
        {"-automode /xa my circuit.ckt", "-automode /xa \"my circuit.ckt\""},
        {"-nographics -automode /xa amp.ckt", "-nographics -automode /xa amp.ckt"},
        {"my circuit.cir", " \"my circuit.cir\""},
        {"a b -x c", "-x \"a b -x c\""}, // the span keeps the words between its ends
        {"-x a b -y c", "-x -y \"a b\""},
        {"say \"hi there\"", "say \"hi there\""},
        {"a.cir b.cir ", " \"a.cir b.cir\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launcher::QuoteArgumentText(c.in), c.out) << c.in;
    std::string longText(254, 'a');
    longText[10] = ' ';
    EXPECT_EQ(launcher::QuoteArgumentText(longText), longText);
    EXPECT_EQ(launcher::SplitArgumentText("-automode /xa \"my circuit.ckt\""),
              (std::vector<std::string>{"-automode", "/xa", "my circuit.ckt"}));
}

TEST(ToolLaunchText, NthFileName)
{
    EXPECT_EQ(launcher::NthFileName(1, "amp.cir amp.tmp "), "amp.cir");
    EXPECT_EQ(launcher::NthFileName(2, "amp.cir amp.tmp "), "amp.tmp");
    EXPECT_EQ(launcher::NthFileName(1, "my amp.CIR my amp.ckt"), "my amp.CIR");
    EXPECT_EQ(launcher::NthFileName(2, "my amp.CIR my amp.ckt"), "my amp.ckt");
    EXPECT_EQ(launcher::NthFileName(2, "a.cir\rjunk b.ckt"), "");
    EXPECT_EQ(launcher::ReplaceFileExtension("dir.x\\amp.cir", ".dwg"), "dir.x\\amp.dwg");
    EXPECT_EQ(launcher::ReplaceFileExtension("dir.x\\amp", ".cir"), "dir.x\\amp.cir");
    EXPECT_EQ(launcher::ReplaceFileExtension("/a.b/amp", ".cir"), "/a.b/amp.cir");
    EXPECT_EQ(launcher::ReplaceFileExtension("amp", ".cir"), "amp.cir");
}

class ToolLaunchTest : public LauncherFixture {};

TEST_F(ToolLaunchTest, FilePairTooLongIsRefused)
{
    std::string out = "unchanged";
    EXPECT_EQ(launcher::BuildFilePairArgs(controller(), out, "a.cir", "", ".tmp"), 0);
    EXPECT_EQ(out, "a.cir a.tmp ");
    std::string name(130, 'n');
    EXPECT_EQ(launcher::BuildFilePairArgs(controller(), out, name + ".cir", "", ".tmp"), -1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "File names are too long, please shorten");
    EXPECT_EQ(messages.shown[0].caption, "Marriks Error Message");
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
