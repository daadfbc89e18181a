// The listing window decides which rows it paints, which row a click picks
// and when a drag scrolls by itself.
#include "viewer/digital/ui/digital_view.h"

#include "testsupport/event_wait.h"
#include "viewer/document/tests/doc_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace digital {
namespace {

// Sends the event synchronously, so its effect can be checked as soon as the call returns. A move
// names no button as its cause but reports the left one as held, which makes it a drag; a release
// reports none held.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = {})
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, mods);
    QApplication::sendEvent(w, &event);
}

// Press and release fall on the same point, so no drag is left running. The drag test sends the
// two separately.
void click(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = {})
{
    mouse(w, QEvent::MouseButtonPress, at, mods);
    mouse(w, QEvent::MouseButtonRelease, at, mods);
}

void key(QWidget* w, int code, Qt::KeyboardModifiers mods = {})
{
    QKeyEvent event(QEvent::KeyPress, code, mods);
    QApplication::sendEvent(w, &event);
}

// QApplication keeps referring to argc and argv, so they live at namespace scope and outlast it.
int view_argc = 1;
char view_arg0[] = "digital_view_test";
char* view_argv[] = {view_arg0, nullptr};

// Holds a document, a viewer built on it and a visible window on both. The window and the viewer
// are constructed with references to the objects before them, which fixes the order of creation
// and destruction.
class DigitalViewWidgetTest : public graphdoc_test::DocumentTest {
protected:
    void SetUp() override
    {
        if (!QApplication::instance())
            app = std::make_unique<QApplication>(view_argc, view_argv);
        DocumentTest::SetUp();
        // A clock of 200 rising edges over 0..400 s; the plot's trace spans it.
        std::vector<double> time, clock, ys;
        // Odd seconds are 5 V and even ones 0 V, so the clock rises from 0 to 1 s, from 2 to 3 s
        // and so on up to 398 to 399 s: 200 edges and thus 200 rows.
        for (int i = 0; i <= 400; ++i) {
            time.push_back(i);
            clock.push_back(i % 2 ? 5.0 : 0.0);
        }
        times = time;
        clocks = clock;
        add("tran", "v(clk)", {0, 1, 2, 3});
        doc().CurrentPlot()->GetCurrentTrace()->GetVector(0)->ComputeLimits();
        DigitalSetup s;
        s.clock_node = "clk";
        s.buses[0].name = "CLK";
        s.buses[0].nodes = {"clk"};
        viewer = std::make_unique<DigitalViewer>(doc());
        viewer->StoreSetup(s);
        // Answers every request with the same pair, so the bus on node clk carries the clock's own
        // waveform.
        const auto read = [this](const std::string&, const std::string&) {
            return std::make_optional(std::make_pair(times, clocks));
        };
        ASSERT_TRUE(viewer->Build(read).empty());
        view = std::make_unique<CDigiView>(*viewer, doc());
        view->resize(400, 200);
        view->show();
    }
    // Goes against the order of creation: the window refers to the viewer, and the viewer to the
    // document that the base class takes down.
    void TearDown() override
    {
        view.reset();
        viewer.reset();
        DocumentTest::TearDown();
    }
    // Row 1 starts two line heights below the top of the unscrolled listing; the 2 extra pixels
    // put the point inside the row instead of on its border.
    QPoint row_point(int row) const { return {10, (row + 1) * view->LineHeight() + 2}; }

    std::unique_ptr<QApplication> app;
    std::vector<double> times, clocks;
    std::unique_ptr<DigitalViewer> viewer;
    std::unique_ptr<CDigiView> view;
};

TEST_F(DigitalViewWidgetTest, PaintsOnlyTheRowsInSight)
{
    ASSERT_EQ(viewer->RowCount(), 200);
    const auto [first, last] = view->VisibleRows();
    EXPECT_EQ(first, 1);
    EXPECT_LT(last, 20);
    // Row 49 starts at (49 + 1) line heights, exactly the distance scrolled, so it becomes the
    // first row in sight.
    view->verticalScrollBar()->setValue(50 * view->LineHeight());
    EXPECT_EQ(view->VisibleRows().first, 49);
}

TEST_F(DigitalViewWidgetTest, ClickPicksARowAndMovesCursorOne)
{
    click(view->viewport(), row_point(3));
    EXPECT_EQ(viewer->CurrentRow(), 3);
    EXPECT_DOUBLE_EQ(doc().CurrentPlot()->GetCursorX(1, false), viewer->Table()->SampleAt(3));
    // Below the last row nothing changes.
    view->resize(400, 20000);
    // The window was made tall enough for this point to lie inside it, yet the listing ends at row
    // 200.
    click(view->viewport(), row_point(300));
    EXPECT_EQ(viewer->CurrentRow(), 3);
    // Shift-click extends from the current row.
    click(view->viewport(), row_point(6), Qt::ShiftModifier);
    EXPECT_EQ(viewer->AnchorRow(), 3);
    EXPECT_EQ(viewer->CurrentRow(), 6);
}

TEST_F(DigitalViewWidgetTest, DraggingBelowTheWindowStartsScrollingAndReleaseStopsIt)
{
    mouse(view->viewport(), QEvent::MouseButtonPress, row_point(2));
    // The window is 200 pixels high, so y = 400 lies well below it while the button is still held.
    mouse(view->viewport(), QEvent::MouseMove, QPoint(10, 400));
    EXPECT_EQ(view->Autoscroll(), 2);
    // Each tick of the scrolling timer steps the current row down.
    EXPECT_TRUE(korvalen::test::WaitForEvent([&] { return viewer->CurrentRow() > 3; }))
        << "the drag scrolled no further than row " << viewer->CurrentRow();
    mouse(view->viewport(), QEvent::MouseButtonRelease, QPoint(10, 400));
    EXPECT_EQ(view->Autoscroll(), 0);
}

TEST_F(DigitalViewWidgetTest, ArrowKeysStepRowsWithinTheListing)
{
    click(view->viewport(), row_point(1));
    // Row 1 is the top of the listing, so Up must leave it current instead of stepping to 0.
    key(view.get(), Qt::Key_Up);
    EXPECT_EQ(viewer->CurrentRow(), 1);
    key(view.get(), Qt::Key_Down);
    EXPECT_EQ(viewer->CurrentRow(), 2);
    int selected_all = 0;
    // The view hands Ctrl+A to this callback, and the counter shows that it was called exactly
    // once.
    view->on_select_all = [&] { ++selected_all; };
    key(view.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected_all, 1);
}

TEST_F(DigitalViewWidgetTest, ClosingTheFrameOnlyHidesIt)
{
    CDigiFrame frame(*viewer, doc(), "rc");
    EXPECT_EQ(frame.windowTitle(), "rc Digital-Data Viewer");
    frame.show();
    frame.close();
    EXPECT_FALSE(frame.isVisible());
    // Closing must not destroy the listing inside, so that the frame can be shown again.
    EXPECT_NE(frame.View(), nullptr);
}

} // namespace
} // namespace digital
