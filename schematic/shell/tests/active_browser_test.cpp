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

    // Which drawing's browser object answers a call to what is served under
    // "QeBrowser": the one whose mailbox work count goes up; null when
    // nothing is served.
    static const test::CountingBrowser* Answering(std::initializer_list<const TestDrawing*> drawings)
    {
        if (!platform::isObjectRunning(kActiveBrowserProgId))
            return nullptr;
        std::vector<int> before;
        for (const TestDrawing* d : drawings)
            before.push_back(d->DoIpcCalls());
        platform::getActiveObject(kActiveBrowserProgId)->invoke(test::kDoIpc, platform::CallKind::Method);
        std::size_t i = 0;
        for (const TestDrawing* d : drawings)
            if (d->DoIpcCalls() != before[i++])
                return d->browser.get();
        return nullptr;
    }

    schematic::CDravApp app;
};

TEST_F(ActiveBrowserTest, FollowsTheActiveDrawing)
{
    TestDrawing first(app), second(app);
    ActiveBrowserPublisher publisher;
    EXPECT_EQ(Answering({&first, &second}), nullptr) << "nothing before the first drawing";

    struct Step {
        TestDrawing* active;
        const test::CountingBrowser* expected;
    };
    const Step steps[] = {
        {&first, first.browser.get()},   {&second, second.browser.get()},
        {&second, second.browser.get()},                     // activated again: stays
        {&first, first.browser.get()},   {nullptr, nullptr}, // the last drawing closed
        {&second, second.browser.get()},
    };
    for (const Step& step : steps) {
        publisher.SetActiveDrawing(step.active ? step.active->drawing.get() : nullptr);
        EXPECT_EQ(Answering({&first, &second}), step.expected)
            << "after activating " << (step.active == &first ? "first" : "second");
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
    ASSERT_NE(Answering({&withBrowser}), nullptr);
    publisher.SetActiveDrawing(without.drawing.get());
    EXPECT_EQ(Answering({&withBrowser}), nullptr);
    EXPECT_EQ(publisher.ActiveDrawing(), without.drawing.get());
}

TEST_F(ActiveBrowserTest, TheSameDrawingWithANewObjectIsPublishedAgain)
{
    TestDrawing drawing(app);
    ActiveBrowserPublisher publisher;
    publisher.SetActiveDrawing(drawing.drawing.get());
    TestDrawing later(app);
    drawing.drawing->Browser().AttachDispatch(later.browser);
    publisher.SetActiveDrawing(drawing.drawing.get());
    EXPECT_EQ(Answering({&drawing, &later}), later.browser.get());
}

TEST_F(ActiveBrowserTest, GoingAwayWithdrawsTheObject)
{
    TestDrawing drawing(app);
    {
        ActiveBrowserPublisher publisher;
        publisher.SetActiveDrawing(drawing.drawing.get());
        ASSERT_NE(Answering({&drawing}), nullptr);
    }
    EXPECT_EQ(Answering({&drawing}), nullptr);
}

// The bus keeps what it served; the browser object must still go with its
// drawing, and a client that calls afterwards is told it is gone.
TEST_F(ActiveBrowserTest, TheServedObjectDoesNotKeepTheBrowserAlive)
{
    TestDrawing drawing(app);
    ActiveBrowserPublisher publisher;
    publisher.SetActiveDrawing(drawing.drawing.get());
    auto served = platform::getActiveObject(kActiveBrowserProgId);
    std::weak_ptr<test::CountingBrowser> browser = drawing.browser;
    drawing.drawing->Browser().ReleaseDispatch();
    drawing.browser.reset();
    EXPECT_TRUE(browser.expired());
    try {
        served->invoke(test::kDoIpc, platform::CallKind::Method);
        ADD_FAILURE() << "a call reached a browser object that is gone";
    } catch (const platform::DispatchError& e) {
        EXPECT_EQ(e.status(), platform::DispatchStatus::ObjectNotRunning);
    }
}

} // namespace
} // namespace drav5
