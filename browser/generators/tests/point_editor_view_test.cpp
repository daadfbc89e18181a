// Mouse and key scripts on the PWL point editor, offscreen: adding and
// replacing points, selecting and dragging within the neighbours' bounds,
// deleting, undo and redo, and plots whose scale has no extent.
#include "browser/generators/point_editor.h"
#include "browser/generators/ui/point_editor_view.h"

#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace browser::generators;

namespace {

// With the default scale in a 440 by 260 view the plot spans x 40..420 (38
// pixels a tenth of t max) and y 240..10 (23 pixels a tenth of the values).
constexpr int kLeft = 40;
// Pixel y grows downwards, so a value is a distance subtracted from the bottom: kBottom - 46 is 46
// / 230 = 0.2 of the value range.
constexpr int kBottom = 240;
constexpr int kColumn = 38;

// Drives a shown view with made-up mouse and key events and checks the page's text afterwards.
// Each event is followed by a paint, because undo and redo step through painted states; without it
// several edits could fall into one step.
class PointEditorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setMessageService(&messages);
        view.resize(440, 260);
        view.show();
        Paint();
    }
    // The service is a global pointer to a member of this fixture, so it is cleared before the
    // member is destroyed.
    void TearDown() override { platform::setMessageService(nullptr); }

    // Renders the view as a paint would (also before the window is exposed).
    void Paint() { view.grab(); }
    void Send(QEvent::Type type, QPoint p)
    {
        // Qt reports the buttons still held after the event, so a release carries none while a
        // press and a move carry the left one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(p), view.mapToGlobal(QPointF(p)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        Paint();
    }
    void Click(QPoint p)
    {
        Send(QEvent::MouseButtonPress, p);
        Send(QEvent::MouseButtonRelease, p);
    }
    void DragFromTo(QPoint from, QPoint to)
    {
        Send(QEvent::MouseButtonPress, from);
        Send(QEvent::MouseMove, to);
        Send(QEvent::MouseButtonRelease, to);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view, &event);
        Paint();
    }
    // The points are read back from the page's text rather than from the editor, so the checks
    // cover what an edit really wrote.
    std::vector<double> Times() const { return ReadPoints(page.points).times; }
    std::vector<double> Values() const { return ReadPoints(page.points).values; }

    platform::RecordingMessageService messages;
    // The view is built on the page, so the page must be declared first; it is then also destroyed
    // after the view.
    PwlPage page;
    PointEditorView view{page, nullptr};
};

TEST_F(PointEditorViewTest, ClickAddsAboveTheCornerAndReplacesNearTimes)
{
    Click({kLeft, kBottom});
    EXPECT_EQ(page.points, "");
    // One pixel above the corner is enough for a point, and its time is exactly 0.
    Click({kLeft, kBottom - 1});
    ASSERT_EQ(Times(), std::vector<double>{0.0});

    // Five columns are 190 of 380 pixels, so half of t max. The second click has the same time and
    // replaces the value 0.5 with 46 / 230 = 0.2, which leaves two points.
    Click({kLeft + 5 * kColumn, kBottom - 115});
    Click({kLeft + 5 * kColumn, kBottom - 46});
    ASSERT_EQ(Times().size(), 2u);
    EXPECT_NEAR(Values()[1], 0.2, 1e-9);

    // Left of the last point: inserted in time order.
    Click({kLeft + 2 * kColumn, kBottom - 23});
    ASSERT_EQ(Times().size(), 3u);
    EXPECT_NEAR(Times()[1], 0.2e-6, 1e-15);
    EXPECT_NEAR(Times()[2], 0.5e-6, 1e-15);
}

TEST_F(PointEditorViewTest, DraggedSelectionStopsAtItsNeighboursButMovesFreelyUpAndDown)
{
    page.points = "200n\t0.5\r\n500n\t0.5\r\n800n\t0.5\r\n";
    Paint();
    const int middleX = kLeft + 5 * kColumn;
    // The three points are drawn at x 116, 230 and 344, all at y 125. The drag starts on empty
    // ground and spans x 210 to 250, so it selects the middle point alone.
    DragFromTo({middleX - 20, 100}, {middleX + 20, 150});
    ASSERT_TRUE(view.editor().selectionPresent());
    EXPECT_EQ(page.points, "200n\t0.5\r\n500n\t0.5\r\n800n\t0.5\r\n");

    // This press lands inside the selection, so the drag moves the point. The target x of 530 is
    // far beyond the right neighbour, and y 2 is above the plot's top edge at 10.
    Send(QEvent::MouseButtonPress, {middleX, 125});
    Send(QEvent::MouseMove, {middleX + 300, 2});
    Send(QEvent::MouseButtonRelease, {middleX + 300, 2});
    const std::vector<double> times = Times();
    ASSERT_EQ(times.size(), 3u);
    // The neighbour's time is an inclusive bound: the point stops at 0.8u, equal to the next time,
    // and both points remain. The value has no such bound and rises above y max.
    EXPECT_NEAR(times[1], times[2], 1e-15);
    EXPECT_NEAR(times[1], 0.8e-6, 1e-15);
    EXPECT_GT(Values()[1], 1.0);
    EXPECT_FALSE(view.editor().selectionPresent());
    EXPECT_FALSE(view.editor().dragging());

    // A click outside a selection only removes the selection.
    DragFromTo({kLeft + 1, 100}, {kLeft + 100, 150});
    ASSERT_TRUE(view.editor().selectionPresent());
    const std::string before = page.points;
    Click({400, 30});
    EXPECT_FALSE(view.editor().selectionPresent());
    EXPECT_EQ(page.points, before);
}

TEST_F(PointEditorViewTest, DeleteRemovesTheSelectedPointsOnly)
{
    page.points = "200n\t0.5\r\n500n\t0.5\r\n800n\t0.5\r\n";
    Paint();
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Times().size(), 3u);
    // The box spans x 192 to 382 and so holds the points at 230 and 344, but not the one at 116.
    DragFromTo({kLeft + 4 * kColumn, 100}, {kLeft + 9 * kColumn, 150});
    Key(Qt::Key_Delete);
    EXPECT_EQ(page.points, "200n\t0.5\r\n");
    EXPECT_FALSE(view.editor().selectionPresent());
}

TEST_F(PointEditorViewTest, UndoAndRedoStepThroughWhatWasPainted)
{
    // There is nothing to undo yet, so the key only beeps. The beep counts below build on this
    // one.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(messages.beeps.size(), 1u);

    Click({kLeft + 1 * kColumn, kBottom - 23});
    const std::string one = page.points;
    Click({kLeft + 3 * kColumn, kBottom - 46});
    const std::string two = page.points;
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page.points, one);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page.points, two);
    // The only undone step was redone just before, so this second redo beeps.
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(messages.beeps.size(), 2u);

    // Appending after an undo keeps the redo history; inserting empties it.
    Key(Qt::Key_Z, Qt::ControlModifier);
    Click({kLeft + 6 * kColumn, kBottom - 23});
    EXPECT_EQ(view.editor().redoHistory().size(), 1u);
    Click({kLeft + 2 * kColumn, kBottom - 23});
    EXPECT_TRUE(view.editor().redoHistory().empty());

    // Undo back to nothing empties the points of a page opened without any.
    while (!page.points.empty() && messages.beeps.size() == 2u)
        Key(Qt::Key_Z, Qt::ControlModifier);
    // The loop also ends on a third beep, so this fails if undo runs out of steps before the
    // points are gone.
    EXPECT_EQ(page.points, "");
}

TEST_F(PointEditorViewTest, UndoRightAfterOpeningWithPointsOnlyBeeps)
{
    page.LoadWaveformText("PWL 0 0 1u 1");
    page.ScaleOnFirstShowing();
    // Clearing the histories after loading and scaling makes the loaded points the starting state,
    // so undo cannot go back to an empty page.
    view.editor().ClearHistories();
    Paint();
    const std::string opened = page.points;
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(messages.beeps.size(), 1u);
    EXPECT_EQ(page.points, opened);
}

TEST_F(PointEditorViewTest, PlotsWithoutExtentNeitherDivideByZeroNorLoop)
{
    // The cases cover a t max of 0, equal y limits, both at once with no divisions, and far more
    // divisions than the axis checks accept.
    struct Case {
        const char* tMax;
        const char* yMin;
        const char* yMax;
        int divisions;
    } const cases[] = {{"0", "0", "1", 10}, {"1u", "1", "1", 10}, {"0", "2", "2", 0}, {"1u", "0", "1", 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tMax);
        page.axes = {c.yMax, c.yMin, c.tMax, c.divisions, c.divisions};
        page.points = "0\t1\r\n1u\t2\r\n";
        Paint();
        for (const PlotPoint& p : view.editor().CurvePixels(view.Frame())) {
            EXPECT_GE(p.x, view.Frame().rect().left);
            EXPECT_LE(p.y, view.Frame().rect().bottom);
        }
        // The view is shared by the cases, so the editor's state carries over. A click, a
        // selection and a drag from inside the selected box run on each scale.
        Click({200, 100});
        DragFromTo({kLeft, 20}, {430, 250});
        Send(QEvent::MouseButtonPress, {200, 100});
        Send(QEvent::MouseMove, {300, 50});
        Send(QEvent::MouseButtonRelease, {300, 50});
        // A drag left open here would turn the next case's click into part of a move.
        EXPECT_FALSE(view.editor().dragging());
    }
}

} // namespace

KORVALEN_TEST_APPLICATION(QApplication);
