// Mouse gestures on a drawn graph as a user makes them: a pan moves the
// axes by whole divisions, a Shift drag of a trace's tag scales its y axis,
// and a cursor dragged past an end of the x axis lands on that end.
#include "doc_fixture.h"

#include "platform/recording_dc.h"

#include <cmath>

namespace graphdoc_test {
namespace {

using platform::Point32;

// Plays mouse gestures through the document's button and move handlers and checks where the axes
// and cursors end up. The fixture makes one plot with v1 as its current and selected trace and
// draws it before any input, since the places to press are worked out from the laid-out plot and
// the drawn tag. Pans and tag drags go through drag, which sends a press, two moves and a release;
// the cursor test sends its own events so that it can check the pick in between.
class GestureTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        v1 = add("Plot1", "v1", {0, 1, 2, 3});
        ASSERT_TRUE(v1);
        plot = doc().GetPlotByName("Plot1", false);
        plot->SetCurrentTrace(v1);
        // Clears the whole selection first, which leaves v1 as the one selected trace.
        plot->SelectAllTraces(false);
        v1->SetSelected(true);
        draw();
    }
    void draw()
    {
        // The recording is thrown away; the drawing is wanted for the layout it leaves in the plot
        // and trace.
        platform::RecordingDC dc;
        doc().Draw(dc, {0, 0, 800, 600}, false);
    }
    void drag(Point32 from, Point32 to, bool shift = false)
    {
        // Set before the press and cleared after the release, so Shift covers the whole gesture
        // and does not leak into the next.
        doc().Program().input_modifiers = {shift, false, false};
        doc().OnLButtonDown(0, from, view.input());
        doc().OnMouseMove(0, {(from.x + to.x) / 2, (from.y + to.y) / 2}, view.input());
        doc().OnMouseMove(0, to, view.input());
        doc().OnLButtonUp(0, to, view.input());
        doc().Program().input_modifiers = {};
    }
    // Halfway across the plot and 3 pixels below its top edge, as y grows downwards.
    Point32 body() const { return {plot->left + plot->width / 2, plot->bottom - plot->height + 3}; }
    Point32 tag() const
    {
        Point32 p;
        v1->ValueToPoint(v1->drawn_tag_x, v1->drawn_tag_y, p.x, p.y);
        return {p.x + 2, p.y};
    }

    QuietView view;
    CGraphTrace* v1 = nullptr;
    CGraphPlot* plot = nullptr;
};

// Pixel offsets of the drag and the axis it should move, 0 for x and 1 for y. The few pixels
// across the main direction imitate an unsteady hand.
struct PanCase {
    const char* name;
    int dx, dy;
    int axis;
};

class PanDivisionTest : public GestureTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(PanDivisionTest, PanMovesTheAxisByWholeDivisionsAndKeepsItsSpan)
{
    const PanCase& c = GetParam();
    const double low = v1->GetAxisMin(c.axis, true), high = v1->GetAxisMax(c.axis, true);
    const double division = (high - low) / v1->GetMajorDivisions(c.axis);
    const Point32 from = body();
    drag(from, {from.x + c.dx, from.y + c.dy});
    const double moved = (v1->GetAxisMin(c.axis, true) - low) / division;
    // Zero is a whole number too, so without this a pan that did nothing would pass the next
    // check.
    EXPECT_NE(std::lround(moved), 0);
    EXPECT_NEAR(moved, std::round(moved), 1e-9);
    EXPECT_NEAR(v1->GetAxisMax(c.axis, true) - v1->GetAxisMin(c.axis, true), high - low, 1e-9 * (high - low));
}

// The case names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Directions, PanDivisionTest,
                         ::testing::Values(PanCase{"Left", -250, 2, 0}, PanCase{"Right", 260, -3, 0},
                                           PanCase{"Down", 1, 200, 1}, PanCase{"Up", -2, -190, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(GestureTest, ShiftDragOfATagScalesTheYAxisAndUndoesAsOneStep)
{
    const std::string before = snapshot();
    const double span = v1->GetAxisMax(1, true) - v1->GetAxisMin(1, true);
    const Point32 from = tag();
    // As far as the plot's height allows, away from the tag's half.
    const int top = plot->bottom - plot->height + 2, bottom = plot->bottom - 2;
    // Picks the end farther from the tag. With top 102, bottom 498 and the tag at 200, the
    // distances are 98 and 298, so the drag goes to the bottom.
    drag(from, {from.x, from.y - top > bottom - from.y ? top : bottom}, true);
    const double scaled = v1->GetAxisMax(1, true) - v1->GetAxisMin(1, true);
    EXPECT_GT(std::fabs(scaled - span), 1e-9 * span);
    EXPECT_DOUBLE_EQ(v1->GetAxisMin(0, true), 0) << "the x axis stays";
    // One undo must restore the full snapshot, although the drag sent two moves.
    doc().OnEditUndo();
    EXPECT_EQ(snapshot(), before);
}

struct SnapCase {
    const char* name;
    int beyond; // pixels past the right (positive) or the left (negative) edge
    bool right;
};

class CursorSnapTest : public GestureTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(CursorSnapTest, ACursorDraggedPastAnEndLandsOnIt)
{
    const SnapCase& c = GetParam();
    plot->SetCursor(0, 1.0, false);
    const int s = plot->CursorBoxSize();
    // The cursor's box sits on the plot's top edge, so half its size above that edge is its
    // middle.
    const Point32 box{plot->ValueToPixel(0, 1.0, v1, false), plot->bottom - plot->height - s / 2};
    doc().OnLButtonDown(0, box, view.input());
    // Stops here if the press missed the box, as the drag would then prove nothing about the
    // cursor.
    ASSERT_EQ(doc().GetMouseState().picked_cursor, 0);
    // With 0 beyond, the drag ends exactly on the edge; with 40 or -40 it ends outside the plot,
    // and the cursor must still stop at the axis end.
    const int edge = c.right ? plot->left + plot->width : plot->left;
    const Point32 to{edge + c.beyond, box.y};
    doc().OnMouseMove(0, to, view.input());
    doc().OnLButtonUp(0, to, view.input());
    const double end = c.right ? plot->GetXMax() : plot->GetXMin();
    EXPECT_NEAR(plot->GetCursorX(0, false), end, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Ends, CursorSnapTest,
                         ::testing::Values(SnapCase{"RightEdge", 0, true}, SnapCase{"PastRight", 40, true},
                                           SnapCase{"LeftEdge", 0, false}, SnapCase{"PastLeft", -40, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
} // namespace graphdoc_test
