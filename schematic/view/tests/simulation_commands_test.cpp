// The Simulate road and its neighbours: which browser members are called in
// which case, and what the user is told.
#include "schematic/tests/fake_session.h"

#include "platform/automation.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/view/simulation_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

// Numbers of the browser members. The fake browser files its answers and its recorded calls under
// them, so they have to equal the numbers the commands really use.
constexpr platform::DispId kSimulate = 44, kGetProjectName = 58, kSetParameters = 90, kIsDrwgInProject = 108,
                           kSimulateProject = 109;

// The order of the members matters: the drawing needs the app and the browser, and the commands
// keep hold of the drawing and the state. They are built from top to bottom and destroyed in
// reverse.
struct SimulationFixture {
    // An empty path leaves the drawing without a file name, as one that was never saved.
    explicit SimulationFixture(const std::string& path = "/tmp/sim/amp.dwg")
    {
        drawing->OnNewDocument();
        if (!path.empty())
            drawing->SetPathName(path, false);
        // Creating and naming the drawing may already have called the browser. Forgetting those
        // calls lets the tests compare the complete list of calls.
        browser->calls.clear();
    }
    void Project(const std::string& name) { browser->answers[kGetProjectName] = platform::Variant::fromString(name); }
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::shared_ptr<test::SessionBrowser> browser = std::make_shared<test::SessionBrowser>();
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, browser);
    SimulationState state;
    SimulationCommands commands{*drawing, state};
};

TEST(SimulationCommands, NeverSavedDrawingIsRefused)
{
    SimulationFixture f("");
    f.Project("Project :: No Project");
    f.commands.Simulate("");
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].caption, "Error");
    EXPECT_EQ(f.browser->Find(kSimulate), nullptr);
    // No run was started, so the state still holds -1 and not a configuration number.
    EXPECT_EQ(f.state.opConfig, -1);
}

TEST(SimulationCommands, DrawingThatIsTheProjectSimulatesWithoutQuestion)
{
    SimulationFixture f;
    // Differs from the drawing's path /tmp/sim/amp.dwg only in upper and lower case, which must
    // still count as the same file.
    f.Project("Project :: /tmp/SIM/AMP.DWG");
    f.commands.Simulate("");
    // Exactly two calls: since the drawing is itself the project, its membership is not asked for.
    EXPECT_EQ(f.browser->Ids(), (std::vector<platform::DispId>{kGetProjectName, kSimulate}));
    EXPECT_TRUE(f.messages.custom_shown.empty());
    EXPECT_EQ(f.state.opConfig, f.drawing->CurrentConfigNumber());
    EXPECT_TRUE(f.commands.OpValuesCurrent());
}

TEST(SimulationCommands, NoProjectAsksMembershipThenSimulates)
{
    SimulationFixture f;
    f.Project("Project :: No Project");
    f.commands.Simulate("");
    const std::vector<platform::DispId> ids = f.browser->Ids();
    // Only the second and the last call are pinned down, so other calls may come between them. The
    // size check protects the index used next.
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[1], kIsDrwgInProject);
    EXPECT_EQ(ids.back(), kSimulate);
    EXPECT_EQ(f.browser->Find(kSimulateProject), nullptr);
}

TEST(SimulationCommands, SubdrawingQuestionByAnswer)
{
    struct Case {
        int answer;
        platform::DispId last; // 0: nothing after the question
    };
    const Case cases[] = {
        {platform::id::Button1, kSimulateProject}, {platform::id::Button2, kSimulate}, {platform::id::Button3, 0}};
    for (const Case& c : cases) {
        // Made anew for each answer, so that neither calls nor a configuration number carry over
        // from the case before.
        SimulationFixture f;
        f.Project("Project :: /tmp/sim/top.dwg");
        // The project is another drawing, top.dwg, and the browser says that this one belongs to
        // it. Together these two facts bring up the question.
        f.browser->answers[kIsDrwgInProject] = platform::Variant::fromBool(true);
        // Has to be set beforehand, because the question is put and answered inside Simulate.
        f.messages.answer(c.answer);
        f.commands.Simulate("");
        ASSERT_EQ(f.messages.custom_shown.size(), 1u) << c.answer;
        EXPECT_EQ(f.messages.custom_shown[0].buttons,
                  (std::vector<std::string>{"Current Project", "Change Project", "Cancel"}));
        if (c.last == 0) {
            EXPECT_EQ(f.browser->Find(kSimulate), nullptr);
            EXPECT_EQ(f.browser->Find(kSimulateProject), nullptr);
            EXPECT_EQ(f.state.opConfig, -1);
        } else {
            // Button1 runs the whole project and Button2 this drawing. Only the last call is
            // compared, so the calls leading up to it may vary.
            EXPECT_EQ(f.browser->Ids().back(), c.last) << c.answer;
        }
    }
}

TEST(SimulationCommands, ReNetIsHandedOnOnceAndParametersBeforeEveryRun)
{
    SimulationFixture f;
    f.Project("Project :: /tmp/sim/amp.dwg");
    f.state.reNet = true;
    // Starts at 1 so that the browser's answer of false, stored as 0, can be told from a setting
    // nobody touched.
    f.app.Preferences().paramWarn = 1;
    f.browser->answers[kSetParameters] = platform::Variant::fromBool(false);
    f.commands.Simulate("R=1k\n");
    // Empty parameter text: this run skips kSetParameters and goes from the project name straight
    // to the simulation.
    f.commands.Simulate("");
    std::vector<bool> reNets;
    std::vector<platform::DispId> ids;
    for (const auto& call : f.browser->calls) {
        ids.push_back(call.id);
        if (call.id == kSimulate)
            reNets.push_back(call.first.toBool());
    }
    // The flag travels as the first argument of the simulate call. The first run uses it up, so
    // the second sends false although the test never resets it.
    EXPECT_EQ(reNets, (std::vector<bool>{true, false}));
    // The project name is asked for again in each run, so a project changed in between would be
    // noticed.
    EXPECT_EQ(ids,
              (std::vector<platform::DispId>{kGetProjectName, kSetParameters, kSimulate, kGetProjectName, kSimulate}));
    EXPECT_EQ(f.app.Preferences().paramWarn, 0) << "the browser's answer replaces the setting";
}

// Parameters Setup and Tolerance Setup ask the browser for its dialogs.
TEST(SimulationCommands, ParameterAndToleranceSetupOpenTheBrowsersDialogs)
{
    constexpr platform::DispId kShowParamDlg = 96, kShowToleranceDlg = 97;
    const std::pair<int, platform::DispId> cases[] = {{33115, kShowParamDlg}, {33116, kShowToleranceDlg}};
    for (const auto& [command, method] : cases) {
        SimulationFixture f;
        f.commands.SetupDialog(command);
        // Comparing the whole list also shows that nothing else is asked first, not even the
        // project name.
        EXPECT_EQ(f.browser->Ids(), (std::vector<platform::DispId>{method})) << command;
    }
}

TEST(SimulationCommands, SetupNames)
{
    // A newline ends a name, so Hot without one is dropped in the second row. An empty line ends
    // the list: nothing is read after a leading newline, and B is lost after A.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Nominal\nHot\n", {"Nominal", "Hot"}},
        {"Nominal\nHot", {"Nominal"}},
        {"", {}},
        {"\nLost\n", {}},
        {"A\n\nB\n", {"A"}},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(ParseSetupNames(text), names) << text;
    EXPECT_EQ(ProjectPathOf("Project :: /a/b.dwg"), "/a/b.dwg");
    // Without the leading "Project :: " the text is not taken as a project, even if it looks like
    // a path.
    EXPECT_EQ(ProjectPathOf("/a/b.dwg"), "");
}

} // namespace
} // namespace schematic
