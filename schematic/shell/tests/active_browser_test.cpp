// The current drawing's browser object on the session bus under "QeBrowser":
// it follows the drawing made active, goes when no drawing is active, and a
// drawing without a browser object publishes nothing.
#include "schematic/shell/active_browser.h"

#include "platform/automation_bus.h"
#include "schematic/shell/tests/shell_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace drav5 {
namespace {

using test::TestDrawing;

class ActiveBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "active_browser_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void SetUp() override
    {
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
    }

    // What another program finds: null when nothing is published.
    static platform::Dispatch* Published()
    {
        if (!platform::isObjectRunning(kActiveBrowserProgId))
            return nullptr;
        return platform::getActiveObject(kActiveBrowserProgId).get();
    }

    schematic::CDravApp app;
};

TEST_F(ActiveBrowserTest, FollowsTheActiveDrawing)
{
    TestDrawing first(app), second(app);
    ActiveBrowserPublisher publisher;
    EXPECT_EQ(Published(), nullptr) << "nothing before the first drawing";

    struct Step {
        TestDrawing* active;
        platform::Dispatch* expected;
    };
    const Step steps[] = {
        {&first, first.browser.get()},
        {&second, second.browser.get()},
        {&second, second.browser.get()}, // activated again: stays
        {&first, first.browser.get()},
        {nullptr, nullptr}, // the last drawing closed
        {&second, second.browser.get()},
    };
    for (const Step& step : steps) {
        publisher.SetActiveDrawing(step.active ? step.active->drawing.get() : nullptr);
        EXPECT_EQ(Published(), step.expected) << "after activating " << (step.active == &first ? "first" : "second");
        EXPECT_EQ(publisher.Published(), step.expected != nullptr);
    }
}

TEST_F(ActiveBrowserTest, TheObjectAnswersCallsFromTheBus)
{
    TestDrawing drawing(app);
    ActiveBrowserPublisher publisher;
    publisher.SetActiveDrawing(drawing.drawing.get());
    ASSERT_TRUE(platform::isObjectRunning(kActiveBrowserProgId));
    // The object as a client in another program sees it: through its bus
    // reference, not the in-process shortcut.
    const platform::BusObjectRef ref{platform::busNameForProgId(kActiveBrowserProgId),
                                     platform::activeObjectPathForProgId(kActiveBrowserProgId)};
    platform::BusDispatchProxy proxy(ref);
    EXPECT_NO_THROW(proxy.invoke(test::kDoIpc, platform::CallKind::Method));
    EXPECT_EQ(drawing.DoIpcCalls(), 1);
}

TEST_F(ActiveBrowserTest, ADrawingWithoutBrowserWithdrawsThePrevious)
{
    TestDrawing withBrowser(app), without(app, false);
    ActiveBrowserPublisher publisher;
    publisher.SetActiveDrawing(withBrowser.drawing.get());
    ASSERT_NE(Published(), nullptr);
    publisher.SetActiveDrawing(without.drawing.get());
    EXPECT_EQ(Published(), nullptr);
    EXPECT_EQ(publisher.ActiveDrawing(), without.drawing.get());
}

TEST_F(ActiveBrowserTest, TheSameDrawingWithANewObjectIsPublishedAgain)
{
    TestDrawing drawing(app);
    ActiveBrowserPublisher publisher;
    publisher.SetActiveDrawing(drawing.drawing.get());
    auto replacement = std::make_shared<test::CountingBrowser>();
    drawing.drawing->Browser().AttachDispatch(replacement);
    publisher.SetActiveDrawing(drawing.drawing.get());
    EXPECT_EQ(Published(), replacement.get());
}

TEST_F(ActiveBrowserTest, GoingAwayWithdrawsTheObject)
{
    TestDrawing drawing(app);
    {
        ActiveBrowserPublisher publisher;
        publisher.SetActiveDrawing(drawing.drawing.get());
        ASSERT_NE(Published(), nullptr);
    }
    EXPECT_EQ(Published(), nullptr);
}

} // namespace
} // namespace drav5
