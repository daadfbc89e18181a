// The automation object "Marriks.Application" in process: its members by name
// and by published dispatch id, the circuit properties, the run options and
// the requests it posts.
#include "launcher_test_support.h"

#include "launcher/ui/marriks_automation.h"

using namespace launchertest;
using B = IpcBillboard;
using platform::CallKind;
using platform::Variant;

namespace {

class MarriksAutomationTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        ASSERT_TRUE(launcher::RegisterAutomation(launcher::Launcher(), "Marriks"));
        object = platform::createObject(launcher::kMarriksProgId);
        ASSERT_TRUE(object);
    }
    void TearDown() override
    {
        object.reset();
        launcher::RevokeAutomation(launcher::Launcher());
        LauncherFixture::TearDown();
    }
    std::shared_ptr<platform::Dispatch> object;
};

TEST_F(MarriksAutomationTest, PublishedIdsAndIdentity)
{
    struct Case {
        int id;
        const char* name;
    };
    const Case cases[] = {{0, "Application"},     {4, "Visible"},           {6, "Simulate"},
                          {13, "CircuitName"},    {14, "CircuitFullName"},  {22, "Lots"},
                          {28, "TrovaAdvise"},    {33, "SpiceStartStatus"}, {35, "PreProcess"},
                          {36, "IsTrova5Running"}};
    for (const Case& c : cases)
        EXPECT_EQ(object->idOfName(c.name), c.id) << c.name;
    EXPECT_EQ(object->get("Name").toString(), "Korvalen Marriks");
    EXPECT_EQ(object->get("Version").toString(), "7.51x");
    EXPECT_EQ(object->get("DefaultFilePath").toString(), "d:\\tessaly4\\sm");
    EXPECT_EQ(object->invoke(0, CallKind::PropertyGet).toObject(), object);
}

TEST_F(MarriksAutomationTest, CircuitFullNameMakesTheProjectCurrent)
{
    object->call("Simulate"); // no circuit yet: nothing
    EXPECT_EQ(bill().byte(B::kRequestCode), 0);
    std::string folder = launcher::Launcher().projectFolder;
    object->put("CircuitFullName", Variant::fromString(folder + "amp.cir"));
    EXPECT_EQ(object->get("CircuitName").toString(), "amp.cir");
    EXPECT_EQ(object->get("DefaultFilePath").toString(), folder);
    EXPECT_EQ(bill().text(B::kCircuitName), "amp");
    EXPECT_EQ(bill().text(B::kProjectFolder), folder);
    EXPECT_EQ(bill().byte(B::kEditorCommand), 'i');
    EXPECT_EQ(controller().netlistName, "amp.cir");
    object->call("Simulate");
    EXPECT_EQ(bill().byte(B::kRequestCode), 3);
    object->call("Trova");
    EXPECT_EQ(bill().byte(B::kRequestCode), 4);

    object->put("CircuitName", Variant::fromString("filter.cir"));
    EXPECT_EQ(object->get("CircuitFullName").toString(), folder + "filter.cir");
}

TEST_F(MarriksAutomationTest, OptionPutsAreStoredAndReloaded)
{
    object->put("Lots", Variant::fromInt(-5));
    EXPECT_EQ(object->get("Lots").toInt(), 1);
    object->put("Lots", Variant::fromInt(0));
    EXPECT_EQ(object->get("Lots").toInt(), 0);
    // Counts beyond the dialog's limit are held to it, as the dialog's edits are.
    for (const char* count : {"Lots", "Cases"})
        for (auto [asked, kept] : {std::pair{32000, 32000}, std::pair{32001, 32000}, std::pair{100000, 32000},
                                   std::pair{1000000, 32000}, std::pair{2147483647, 32000}, std::pair{7, 7}}) {
            object->put(count, Variant::fromInt(asked));
            EXPECT_EQ(object->get(count).toInt(), kept) << count << " " << asked;
        }
    EXPECT_EQ(launcher::kMaxMonteCarloCount, 32000);
    // A paused start is the user's choice, taken back as it is given.
    EXPECT_FALSE(controller().simPause);
    object->put("SimPause", Variant::fromBool(true));
    EXPECT_TRUE(controller().simPause);
    object->put("SimPause", Variant::fromBool(false));
    EXPECT_FALSE(controller().simPause);
    object->put("CloseOpenedApps", Variant::fromInt(-1));
    EXPECT_EQ(launcher::Launcher().runOptions.closeOpenedApps, 1);
    EXPECT_EQ(controller().closeOthers, launcher::OtherTools::Close);
    object->put("ParamAfterOpt", Variant::fromBool(true));
    launcher::SimControlModel m;
    m.Load(launcher::Launcher().runOptions);
    EXPECT_EQ(m.Value(launcher::SimControlModel::kParamAfterOpt), 1);
}

TEST_F(MarriksAutomationTest, AnObjectServesTheLauncherItWasMadeFor)
{
    // An object of another launcher state: what it is told lands in that
    // state, never in the registered launcher's.
    launcher::LauncherState other;
    launcher::CMarriksAutoObject foreign(other);
    foreign.put("Lots", Variant::fromInt(7));
    foreign.put("RemoteSpice", Variant::fromInt(3));
    EXPECT_EQ(other.runOptions.lots, 7);
    EXPECT_EQ(other.remoteSpice, 3);
    EXPECT_EQ(launcher::Launcher().runOptions.lots, 0);
    EXPECT_EQ(launcher::Launcher().remoteSpice, 0);
    EXPECT_EQ(object->get("Lots").toInt(), 0);
}

TEST_F(MarriksAutomationTest, StatusAndAdvise)
{
    EXPECT_EQ(object->get("SpiceStartStatus").toInt(), 0);
    bill().setByte(B::kSimulatorStarted, 1);
    EXPECT_EQ(object->get("SpiceStartStatus").toInt(), 1);
    bill().setByte(B::kCompletionStatus, 'e');
    EXPECT_EQ(object->get("SpiceStartStatus").toInt(), 2);
    EXPECT_EQ(object->get("IsTrova5Running").toInt(), 0);
    bill().setByte(B::kViewerGeneration, 4);
    bill().setByte(B::kViewerPresent, 1);
    EXPECT_EQ(object->get("IsTrova5Running").toInt(), 1);

    object->put("SpiceAdvise", Variant::fromObject(object));
    EXPECT_EQ(object->get("SpiceAdvise").toObject(), object);
    object->call("ReleaseSpiceAdvise");
    EXPECT_EQ(object->get("SpiceAdvise").toObject(), nullptr);
    object->put("TrovaAdvise", Variant::fromObject(object));
    launcher::ExitLauncher(launcher::Launcher()); // the close sequence lets the viewer's object go
    EXPECT_EQ(object->get("TrovaAdvise").toObject(), nullptr);
}

// Quit always leaves a close sequence running that ends the launcher: a
// second Quit (the editor's browser quits the launcher when its drawing
// closes, and a client may too) or a Quit during a close sequence that
// another program asked for never cancels it, as the user's Exit does.
TEST_F(MarriksAutomationTest, QuitNeverCancelsTheCloseSequence)
{
    struct Case {
        const char* name;
        std::uint8_t runningBefore; // a close sequence without exit already runs
        int quits;
    } cases[] = {{"one Quit", 0, 1}, {"two Quits", 0, 2}, {"three Quits", 0, 3}, {"Quit while closing", 1, 1}};
    for (const Case& c : cases) {
        controller().closeRequested = c.runningBefore;
        controller().exitAfterClose = 0;
        for (int i = 0; i < c.quits; ++i)
            object->call("Quit");
        EXPECT_EQ(controller().closeRequested, 1) << c.name;
        EXPECT_EQ(controller().exitAfterClose, 1) << c.name;
        EXPECT_EQ(bill().byte(B::kLauncherServing), 0) << c.name;
    }
    // The user's Exit still cancels a close sequence that runs.
    launcher::ExitLauncher(launcher::Launcher());
    EXPECT_EQ(controller().closeRequested, 0);
}

TEST_F(MarriksAutomationTest, HelpForDevice)
{
    EXPECT_EQ(launcher::HelpContextForDevice("R1"), 2);
    EXPECT_EQ(launcher::HelpContextForDevice("A1"), 0);
    EXPECT_EQ(launcher::HelpContextForDevice("v1"), 105);
    EXPECT_EQ(launcher::HelpContextForDevice(""), 0);
    EXPECT_THROW(object->call("HelpForDevice", {Variant::fromString("R1")}), platform::DispatchError);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Help File Not Found");
    EXPECT_EQ(messages.shown[0].text, launcher::Launcher().launcherFolder + "help\\qesyntax.chm");
}

} // namespace
