// The document's mouse and key handlers on a drawn graph: what a press hits
// and selects, the drags (pan, trace move and scale, cursors, labels), their
// undo groups, the right button, the double click and the shortcuts.
#include "doc_fixture.h"

#include "platform/recording_dc.h"

#include <cfloat>
#include <cmath>

namespace graphdoc_test {
namespace {

using graphdoc::PointerShape;
using platform::Point32;

// A view over a fixed client area that keeps what the document asked of it.
class FakeView : public graph::LabelView {
public:
    // Must match the rectangle that MouseTest::draw() uses, or the pixels the tests press would
    // not belong to the drawn layout.
    platform::Rect32 ClientRect() const override { return {0, 0, 800, 600}; }
    void InvalidateRect(const platform::Rect32&, bool) override { ++invalidations; }
    // What the view hands the handlers.
    graphdoc::MouseInput input()
    {
        // The handlers get a function that makes a device context when they need one, and each
        // call gives them a new one to own.
        return {ClientRect(), zoom, this, [] { return std::make_unique<platform::RecordingDC>(); }};
    }
    // What a handler's response asks of the view.
    void take(const graphdoc::MouseResponse& response)
    {
        if (response.capture)
            ++captures;
        if (response.release)
            ++releases;
        // The shape is optional, and a response without one leaves the list alone. shapes.back()
        // is therefore the last shape that was asked for, which may date from an earlier event.
        if (response.pointer_shape)
            shapes.push_back(*response.pointer_shape);
    }

    std::vector<PointerShape> shapes;
    int captures = 0, releases = 0, invalidations = 0;
    bool zoom = false;
};

class MouseTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // looked for here before the document is used.
        if (HasFatalFailure())
            return;
        // At x = 0..3, v1 follows y = x and v2 follows y = 3 - x. They cross at x = 1.5, so
        // presses aimed at one curve use x = 0.5, where the two are 2 units apart.
        v1 = add("Plot1", "v1", {0, 1, 2, 3});
        v2 = add("Plot1", "v2", {3, 2, 1, 0});
        ASSERT_TRUE(v1 && v2);
        plot = doc().GetPlotByName("Plot1", false);
        // The labels these tests make carry absolute font heights.
        doc().auto_scale_labels_ = 0;
        // Drawing fills in positions that the tests read back, such as drawn_tag_x. A test that
        // changes the current trace, an axis type or the labels draws again before it aims at a
        // pixel.
        draw();
    }
    void draw()
    {
        platform::RecordingDC dc;
        doc().Draw(dc, {0, 0, 800, 600}, false);
    }
    // The pixel of a trace's sample.
    static Point32 at(const CGraphTrace& t, double x, double y)
    {
        Point32 p;
        t.ValueToPoint(x, y, p.x, p.y);
        return p;
    }
    // A point of the plot's body that no curve passes (above the middle).
    Point32 empty_spot() const { return {plot->left + plot->width / 2, plot->bottom - plot->height + 3}; }
    // The handler is passed 0 for its flags: the modifiers reach it through the program's
    // input_modifiers. They stay set after the press, so the moves of a drag see them too.
    void press(Point32 p, bool shift = false, bool ctrl = false, bool alt = false)
    {
        program().input_modifiers = {shift, ctrl, alt};
        view.take(doc().OnLButtonDown(0, p, view.input()));
    }
    void release(Point32 p)
    {
        view.take(doc().OnLButtonUp(0, p, view.input()));
        // Cleared only after the handler has run, so the release still sees the modifiers of its
        // press.
        program().input_modifiers = {};
    }
    void drag(Point32 from, Point32 to, bool shift = false, bool ctrl = false, bool alt = false)
    {
        press(from, shift, ctrl, alt);
        // The stop halfway gives two moves per drag. Handlers that decide something on the first
        // move are thus also seen on a later one, and one undo step has to cover both.
        view.take(doc().OnMouseMove(0, {(from.x + to.x) / 2, (from.y + to.y) / 2}, view.input()));
        view.take(doc().OnMouseMove(0, to, view.input()));
        release(to);
    }
    graphdoc::ViewerProgram& program() { return doc().Program(); }
    std::vector<std::string> selected() const
    {
        std::vector<std::string> names;
        for (const CGraphTrace* t : plot->Traces())
            if (t->IsSelected())
                names.push_back(t->GetVectorName(1));
        // Sorted, so the expected lists do not depend on the order of the traces in the plot.
        std::sort(names.begin(), names.end());
        return names;
    }

    FakeView view;
    CGraphTrace* v1 = nullptr;
    CGraphTrace* v2 = nullptr;
    CGraphPlot* plot = nullptr;
};

// ---------------------------------------------------------------------------
// Selection by pressing a curve

struct SelectCase {
    // v1 is selected and current before the press in all of the cases; v2_selected_before tells
    // whether v2 is selected as well.
    const char* name;
    bool v2_selected_before;
    bool shift;
    std::vector<std::string> selected_after;
    const char* current_after;
};

class CurvePressTest : public MouseTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(CurvePressTest, PressOnCurveSelectsAsTheModifierSays)
{
    const SelectCase& c = GetParam();
    plot->SelectAllTraces(false);
    plot->SetCurrentTrace(v1);
    v1->SetSelected(true);
    v2->SetSelected(c.v2_selected_before);
    // The point (0.5, 2.5) lies on v2, since 3 - 0.5 = 2.5, and v1 is at 0.5 there, so the press
    // can only mean v2.
    press(at(*v2, 0.5, 2.5), c.shift);
    EXPECT_EQ(selected(), c.selected_after);
    EXPECT_EQ(plot->GetCurrentTrace()->GetVectorName(1), c.current_after);
    EXPECT_TRUE(doc().GetMouseState().curve_press);
    EXPECT_EQ(shell.status_texts.back(), graphdoc::kHintCurvePress);
    release(at(*v2, 0.5, 2.5));
    EXPECT_FALSE(doc().GetMouseState().curve_press);
}

// A plain press on an unselected curve replaces the selection, but on a selected one it keeps the
// others selected too. When shift takes v2 out of the selection, the current trace has to be v1,
// which is still selected. The names become part of the test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CurvePressTest,
                         ::testing::Values(SelectCase{"plain", false, false, {"v2"}, "v2"},
                                           SelectCase{"shift_adds", false, true, {"v1", "v2"}, "v2"},
                                           SelectCase{"shift_removes_selected", true, true, {"v1"}, "v1"},
                                           SelectCase{
                                               "plain_on_selected_keeps_selection", true, false, {"v1", "v2"}, "v2"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MouseTest, MovingAPressedCurveStartsATraceDragOnce)
{
    const Point32 p = at(*v1, 0.5, 0.5);
    press(p);
    view.take(doc().OnMouseMove(0, p, view.input()));
    EXPECT_EQ(shell.trace_drags, 0) << "no movement yet";
    view.take(doc().OnMouseMove(0, {p.x + 4, p.y}, view.input()));
    // The drag was already started by the move before this one, so the count must stay at 1.
    view.take(doc().OnMouseMove(0, {p.x + 8, p.y}, view.input()));
    EXPECT_EQ(shell.trace_drags, 1);
    release({p.x + 8, p.y});
}

// ---------------------------------------------------------------------------
// Pans

struct MousePanCase {
    const char* name;
    int dx, dy;
    bool horizontal;
};

class PanTest : public MouseTest, public ::testing::WithParamInterface<MousePanCase> {};

TEST_P(PanTest, FirstMoveFixesTheDirection)
{
    const MousePanCase& c = GetParam();
    const Point32 from = empty_spot();
    // Taken before the press. Afterwards exactly one of the two minima may differ, which shows the
    // axis that was panned.
    const double x0 = v1->AxisMinimum(0), y0 = v1->AxisMinimum(1);
    press(from);
    EXPECT_TRUE(doc().GetMouseState().pan);
    EXPECT_EQ(program().resting_status_text, graphdoc::kHintPan);
    view.take(doc().OnMouseMove(0, {from.x + c.dx, from.y + c.dy}, view.input()));
    EXPECT_EQ(view.shapes.back(), c.horizontal ? PointerShape::PanHorizontal : PointerShape::PanVertical);
    // Further moves stay on that axis whatever their direction.
    // A later move across the fixed direction pans along it only.
    const Point32 to{from.x + 8 * c.dx + (c.horizontal ? 0 : 60), from.y + 8 * c.dy + (c.horizontal ? 60 : 0)};
    // The second move adds 60 pixels across the fixed direction. In the diagonal case that makes
    // 220 sideways against 160 down, so a direction chosen anew on each move would turn horizontal
    // here.
    view.take(doc().OnMouseMove(0, to, view.input()));
    release(to);
    EXPECT_EQ(v1->AxisMinimum(0) != x0, c.horizontal);
    EXPECT_EQ(v1->AxisMinimum(1) != y0, !c.horizontal);
    // The mouse is captured once at the start and let go once at the end, however many moves come
    // between.
    EXPECT_EQ(view.captures, 1);
    EXPECT_EQ(view.releases, 1);
}

// With equal distances, 20 and 20, the pan is vertical: sideways has to be the strictly larger
// movement.
INSTANTIATE_TEST_SUITE_P(Cases, PanTest,
                         ::testing::Values(MousePanCase{"sideways", 30, 5, true},
                                           MousePanCase{"downwards", 5, 30, false},
                                           MousePanCase{"diagonal_is_vertical", 20, 20, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MouseTest, PanIsOneUndoGroup)
{
    const std::string before = snapshot();
    const Point32 from = empty_spot();
    drag(from, {from.x, from.y + 250});
    // Makes sure that the pan changed something, as otherwise the undo below would prove nothing.
    ASSERT_NE(snapshot(), before);
    EXPECT_TRUE(doc().OnKeyDown('Z', 1, graphdoc::kMouseControlKey));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MouseTest, ZoomCursorOnAPlotBodyDoesNotPan)
{
    view.zoom = true;
    press(empty_spot());
    EXPECT_FALSE(doc().GetMouseState().pan);
    release(empty_spot());
}

// A pan earlier made its hint the resting one; the zoom cursor's drag ends
// on the zoom hint, and without the zoom cursor the pan hint returns.
TEST_F(MouseTest, TheHintADragEndsOnFollowsTheZoomCursor)
{
    const Point32 from = empty_spot();
    drag(from, {from.x + 40, from.y});
    ASSERT_EQ(shell.status_texts.back(), graphdoc::kHintPan);
    // Taken after the first pan, so it is the baseline for the zoom drag alone.
    const std::string before = snapshot();
    view.zoom = true;
    drag(from, {from.x + 40, from.y + 40});
    EXPECT_EQ(shell.status_texts.back(), graphdoc::kHintZoom);
    EXPECT_EQ(snapshot(), before) << "the document's drag neither pans nor zooms: the view zooms";
    view.zoom = false;
    press(from);
    release(from);
    EXPECT_EQ(shell.status_texts.back(), graphdoc::kHintPan);
}

// ---------------------------------------------------------------------------
// Trace tags: move, scale, tag outline

TEST_F(MouseTest, DraggingATagMovesTheSelectedTracesAndUndoesAsOneGroup)
{
    plot->SetCurrentTrace(v1);
    plot->SelectAllTraces(false);
    v1->SetSelected(true);
    // The tag's position is recorded while drawing, so the current trace and the selection have to
    // be set before this.
    draw();
    const std::string before = snapshot();
    Point32 tag;
    // The tag's place is kept in axis values and is turned into pixels here. The press then goes 2
    // pixels to the right of it to land on the tag.
    v1->ValueToPoint(v1->drawn_tag_x, v1->drawn_tag_y, tag.x, tag.y);
    const Point32 from{tag.x + 2, tag.y};
    press(from);
    ASSERT_TRUE(doc().GetMouseState().trace_drag);
    EXPECT_EQ(view.shapes.back(), PointerShape::SizeNorthSouth);
    // Both minima are read after the press and before the first move, so a difference comes from
    // the drag.
    const double v2_low = v2->AxisMinimum(1), v1_low = v1->AxisMinimum(1);
    view.take(doc().OnMouseMove(0, {from.x, from.y + 120}, view.input()));
    release({from.x, from.y + 120});
    EXPECT_NE(v1->AxisMinimum(1), v1_low);
    EXPECT_EQ(v2->AxisMinimum(1), v2_low) << "an unselected trace stays";
    // There must be an undo record before Ctrl+Z is sent.
    ASSERT_GE(top_kind(), 0);
    doc().OnKeyDown('Z', 1, graphdoc::kMouseControlKey);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MouseTest, ShiftDragOfALogarithmicTraceDoesNothing)
{
    plot->SetCurrentTrace(v1);
    v1->SetSelected(true);
    v1->SetAxisLog(1, true);
    draw();
    Point32 tag;
    v1->ValueToPoint(v1->drawn_tag_x, v1->drawn_tag_y, tag.x, tag.y);
    // Both limits are kept because scaling could move either one. They are compared exactly, as
    // the drag must not touch them at all.
    const double low = v1->AxisMinimum(1), high = v1->AxisMaximum(1);
    drag({tag.x + 2, tag.y}, {tag.x + 2, tag.y + 150}, true);
    EXPECT_EQ(v1->AxisMinimum(1), low);
    EXPECT_EQ(v1->AxisMaximum(1), high);
}

TEST_F(MouseTest, AltDragMovesTheIdTag)
{
    plot->SetCurrentTrace(v1);
    v1->SetSelected(true);
    draw();
    Point32 tag;
    v1->ValueToPoint(v1->drawn_tag_x, v1->drawn_tag_y, tag.x, tag.y);
    const Point32 target = at(*v1, 1.0, 1.0);
    drag({tag.x + 2, tag.y}, target, false, false, true);
    // The tag was gripped 2 pixels beside its own position, so its new x is only required to be
    // nearer to 1 than to the samples on either side.
    EXPECT_LT(v1->TagX(), 1.5);
    EXPECT_GT(v1->TagX(), 0.5);
    // A left edge of -1 means that no tag outline is showing, so the release has cleared it.
    EXPECT_EQ(doc().GetMouseState().tag_ellipse.left, -1);
}

// ---------------------------------------------------------------------------
// Cursors

TEST_F(MouseTest, DraggingACursorBoxMovesItsLine)
{
    plot->SetCurrentTrace(v1);
    plot->SetCursor(0, 1.0, false);
    const int s = plot->CursorBoxSize();
    // Pixel y grows downwards, so bottom - height is the top edge of the plot. The cursor's box
    // sits just above that edge, and half its size further up is its middle.
    const Point32 box{plot->ValueToPixel(0, 1.0, v1, false), plot->bottom - plot->height - s / 2};
    press(box);
    ASSERT_EQ(doc().GetMouseState().picked_cursor, 0);
    const Point32 to = at(*v1, 2.0, 0);
    // Only x changes; the pointer stays at the height of the box, outside the plot's body, and the
    // cursor still has to follow it.
    view.take(doc().OnMouseMove(0, {to.x, box.y}, view.input()));
    release({to.x, box.y});
    EXPECT_DOUBLE_EQ(plot->GetCursorX(0, false), 2.0);
    ASSERT_FALSE(shell.cursor_bar_drags.empty());
    EXPECT_EQ(shell.cursor_bar_drags.back().first, 0);
    EXPECT_GE(shell.cursor_bar_refills, 1);
    // -1 means that no cursor is held, since 0 is a valid cursor number.
    EXPECT_EQ(doc().GetMouseState().picked_cursor, -1);
}

TEST_F(MouseTest, AMarkerDraggedMostlySidewaysMovesTheLine)
{
    plot->SetCurrentTrace(v1);
    plot->SetCursor(0, 1.0, false);
    const Point32 marker = at(*v1, 1.0, 1.0);
    press(marker);
    ASSERT_EQ(doc().GetMouseState().picked_cursor, 0);
    // Marks that the press took hold of the marker on the curve and not of the cursor's line or
    // box.
    ASSERT_TRUE(doc().GetMouseState().cursor_marker);
    const Point32 to = at(*v1, 2.0, 1.0);
    // Far to the side and only 3 pixels down. This turns the marker drag into a drag of the line,
    // so the flag falls while the cursor stays picked.
    view.take(doc().OnMouseMove(0, {to.x, marker.y + 3}, view.input()));
    EXPECT_FALSE(doc().GetMouseState().cursor_marker);
    EXPECT_EQ(view.shapes.back(), PointerShape::SizeWestEast);
    release({to.x, marker.y + 3});
    EXPECT_DOUBLE_EQ(plot->GetCursorX(0, false), 2.0);
}

// ---------------------------------------------------------------------------
// Labels

TEST_F(MouseTest, PressOnASelectedLabelKeepsTheSelectionUnlessShiftIsHeld)
{
    graph::CTextLabel* a = add_label("first", 1000, 1000);
    graph::CTextLabel* b = add_label("second", 5000, 1000);
    draw();
    a->selected = b->selected = true;
    // The box is read after drawing, and its middle is a point that surely hits the label.
    const platform::Rect32 box = a->GetBoxRect();
    const Point32 inside{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    press(inside);
    EXPECT_TRUE(a->selected && b->selected);
    release(inside);
    // With shift the press takes only the label under it out of the selection and leaves the other
    // one selected.
    press(inside, true);
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(b->selected);
    release(inside);
}

TEST_F(MouseTest, DraggingALabelMovesItWithOneUndoRecord)
{
    graph::CTextLabel* a = add_label("first", 1000, 1000);
    draw();
    const platform::Rect32 box = a->GetBoxRect();
    const Point32 inside{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const Point32 before = a->position;
    // The drag makes two moves but may add only one record, so that a single undo brings the label
    // back to where it started.
    const std::size_t records = doc().GetUndoChain().Records().size();
    drag(inside, {inside.x + 100, inside.y + 50});
    EXPECT_GT(a->position.x, before.x);
    EXPECT_GT(a->position.y, before.y);
    EXPECT_EQ(doc().GetUndoChain().Records().size(), records + 1);
    EXPECT_EQ(top_kind(), 10);
    EXPECT_TRUE(doc().IsModified());
    doc().OnEditUndo();
    EXPECT_EQ(a->position, before);
}

TEST_F(MouseTest, ALabelDeletedDuringItsDragLeavesTheDrag)
{
    graph::CTextLabel* a = add_label("first", 1000, 1000);
    draw();
    const platform::Rect32 box = a->GetBoxRect();
    const Point32 inside{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    press(inside);
    ASSERT_EQ(doc().GetMouseState().picked_label, a);
    // The label goes away while the document holds it as the picked one. The move and the release
    // that follow must find that pointer cleared and do nothing, without a message.
    ASSERT_TRUE(doc().DeleteLabel(a));
    view.take(doc().OnMouseMove(0, {inside.x + 40, inside.y}, view.input()));
    release({inside.x + 40, inside.y});
    EXPECT_EQ(doc().GetMouseState().picked_label, nullptr);
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(MouseTest, ALabelDraggedOffTheViewStopsAtItsEdge)
{
    graph::CTextLabel* a = add_label("first", 1000, 1000);
    draw();
    const platform::Rect32 box = a->GetBoxRect();
    const Point32 inside{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    // The target lies far beyond the top left corner of the 800 by 600 view, so neither coordinate
    // may become negative.
    drag(inside, {inside.x - 5000, inside.y - 5000});
    EXPECT_GE(a->position.x, 0);
    EXPECT_GE(a->position.y, 0);
}

// ---------------------------------------------------------------------------
// Right button, double click, drop points

TEST_F(MouseTest, RightClickInTheLegendBetweenEntriesTakesTheFirstPlot)
{
    CGraphTrace* w = add("Plot2", "w1", {1, 1, 1, 1});
    ASSERT_TRUE(w);
    CGraphPlot* second = doc().GetPlotByName("Plot2", false);
    // The second plot is made current so that the click has something to change when it falls back
    // to the first plot.
    doc().SetCurrentPlot(second);
    draw();
    plot->SelectAllTraces(true);
    plot->SetCurrentTrace(v2);
    // Set after the last draw. The legend is a strip over the bottom 10 pixels, and with the list
    // of entry rectangles emptied the click at (400, 595) lands in the legend but on no entry.
    doc().id_legend_rect_ = {0, 590, 800, 600};
    doc().legend_rects_.clear();
    program().input_modifiers = {};
    doc().OnRButtonDown(0, {400, 595});
    EXPECT_EQ(doc().CurrentPlot(), plot);
    // Of the two selected traces only the plot's current one, v2, stays selected.
    EXPECT_EQ(selected(), std::vector<std::string>{"v2"});
    EXPECT_GE(shell.view_updates, 1);
}

TEST_F(MouseTest, DoubleClickOnATagTogglesItsTraceAndOnACurveOpensColours)
{
    plot->SetCurrentTrace(v1);
    draw();
    Point32 tag;
    v1->ValueToPoint(v1->drawn_tag_x, v1->drawn_tag_y, tag.x, tag.y);
    doc().OnLButtonDblClk(0, {tag.x + 2, tag.y});
    EXPECT_FALSE(v1->IsVisible());
    EXPECT_EQ(plot->GetCurrentTrace(), v2) << "a visible trace becomes current";
    doc().OnLButtonDblClk(0, at(*v2, 0.5, 2.5));
    // The list holds exactly one command, so the double click on the tag before it must have sent
    // none.
    EXPECT_EQ(shell.commands, std::vector<int>{graphdoc::kCommandTraceColorsAndStyles});
}

TEST_F(MouseTest, DropPointGivesThePlotOrTheInsertionIndex)
{
    add("Plot2", "w1", {1, 1, 1, 1});
    draw();
    CGraphPlot* second = doc().GetPlotByName("Plot2", false);
    // A point inside a plot's body picks that plot and leaves the insertion index at -1. Outside
    // the plots the index counts positions from the top: 0 is above the first plot and 1 is
    // between the first and the second.
    doc().SelectPlotAtPoint({second->left + 5, second->bottom - 5});
    EXPECT_EQ(doc().CurrentPlot(), second);
    EXPECT_EQ(doc().GetMouseState().insertion_index, -1);
    // Left of both plots, at the lower half of the first one: below it.
    doc().SelectPlotAtPoint({0, plot->bottom - 2});
    EXPECT_EQ(doc().GetMouseState().insertion_index, 1);
    doc().SelectPlotAtPoint({0, plot->bottom - plot->height + 2});
    EXPECT_EQ(doc().GetMouseState().insertion_index, 0);
}

// ---------------------------------------------------------------------------
// Zoom gestures

TEST_F(MouseTest, ZoomClickShowsAllDataOnceThenReportsNoChange)
{
    const Point32 a = at(*v1, 1.0, 1.0), b = at(*v1, 2.0, 2.0);
    // The band is given as left, top, right, bottom. The larger value lies higher on the screen,
    // so its pixel b.y is the top edge and a.y the bottom one.
    doc().ZoomToBand({a.x, b.y, b.x, a.y}, false);
    EXPECT_GT(v1->AxisMinimum(0), 0.5);
    EXPECT_TRUE(doc().ZoomClick(false));
    EXPECT_DOUBLE_EQ(v1->AxisMinimum(0), 0.0);
    // Now showing all of the data: a second click changes nothing.
    const double low = v1->AxisMinimum(1);
    // The return value tells whether the view changed, so a click on a plot that already shows all
    // of its data answers false.
    EXPECT_FALSE(doc().ZoomClick(false));
    EXPECT_EQ(v1->AxisMinimum(1), low);
}

// The wheel's zoom: the plot under the point becomes current and zooms
// about it; a point outside every plot zooms the current plot about its
// middle.
TEST_F(MouseTest, ZoomAtAPointScalesThePlotUnderItAboutIt)
{
    const Point32 p = at(*v1, 1.0, 1.0);
    // Read back from the pixel rather than taken as 1.0, because the pixel is rounded. These are
    // the values that have to stay under the pointer.
    const double x_at = v1->PixelToValue(0, p.x), y_at = v1->PixelToValue(1, p.y);
    const double x_span = v1->AxisMaximum(0) - v1->AxisMinimum(0);
    // The factor applies to the visible span: 0.5 halves it, and the later call with 2 brings back
    // the full width.
    EXPECT_TRUE(doc().ZoomAtPoint(p, 0.5));
    EXPECT_DOUBLE_EQ(v1->AxisMaximum(0) - v1->AxisMinimum(0), x_span / 2);
    EXPECT_DOUBLE_EQ(v1->PixelToValue(0, p.x), x_at);
    EXPECT_DOUBLE_EQ(v1->PixelToValue(1, p.y), y_at);
    EXPECT_TRUE(doc().ZoomAtPoint(p, 2));
    EXPECT_DOUBLE_EQ(v1->AxisMaximum(0) - v1->AxisMinimum(0), x_span);

    const double middle_x = (v1->AxisMinimum(0) + v1->AxisMaximum(0)) / 2;
    // The point (-1, -1) is outside every plot. The current plot's middle is allowed to shift by
    // up to one pixel's worth of x, which is x_span / width.
    EXPECT_TRUE(doc().ZoomAtPoint({-1, -1}, 0.5));
    EXPECT_EQ(doc().CurrentPlot(), plot);
    EXPECT_NEAR((v1->AxisMinimum(0) + v1->AxisMaximum(0)) / 2, middle_x, x_span / plot->width);
    EXPECT_NEAR(v1->AxisMaximum(0) - v1->AxisMinimum(0), x_span / 2, 1e-12);
}

// ---------------------------------------------------------------------------
// Keys

struct KeyCase {
    // The expected commands and hot keys are complete lists. An empty one means that the shell
    // must not have been called in that way at all.
    const char* name;
    int key;
    unsigned flags;
    bool handled;
    std::vector<int> commands;
    std::vector<int> hot_keys;
};

class KeyTest : public MouseTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, KeysRunTheirCommands)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(doc().OnKeyDown(c.key, 1, c.flags), c.handled);
    EXPECT_EQ(shell.commands, c.commands);
    EXPECT_EQ(shell.hot_keys, c.hot_keys);
}

// Keys take their modifiers from the flags argument, unlike the mouse handlers, which are given
// them through input_modifiers.
constexpr unsigned kCtrl = graphdoc::kMouseControlKey, kShift = graphdoc::kMouseShiftKey;
// A Ctrl letter with no command of its own still counts as handled. Modifier keys alone are
// neither handled nor passed on. Other keys without a command go to the shell as hot keys, and
// shift makes a hot key even of F4 and the left arrow. Function keys are counted from kKeyF1, so
// F3 is kKeyF1 + 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyTest,
    ::testing::Values(KeyCase{"ctrl_alone", graphdoc::kKeyControl, kCtrl, false, {}, {}},
                      KeyCase{"shift_alone", graphdoc::kKeyShift, kShift, false, {}, {}},
                      KeyCase{"ctrl_c", 'C', kCtrl, true, {graphdoc::kCommandCopy}, {}},
                      KeyCase{"ctrl_v", 'V', kCtrl, true, {graphdoc::kCommandPaste}, {}},
                      KeyCase{"ctrl_x", 'X', kCtrl, true, {graphdoc::kCommandCut}, {}},
                      KeyCase{"ctrl_r", 'R', kCtrl, true, {graphdoc::kCommandDoScript}, {}},
                      KeyCase{"ctrl_s", 'S', kCtrl, true, {graphdoc::kCommandFileSave}, {}},
                      KeyCase{"ctrl_p", 'P', kCtrl, true, {graphdoc::kCommandPrintPreview}, {}},
                      KeyCase{"ctrl_other", 'Q', kCtrl, true, {}, {}},
                      KeyCase{"left", graphdoc::kKeyLeft, 0, true, {graphdoc::kCommandCursor1Left}, {}},
                      KeyCase{"right", graphdoc::kKeyRight, 0, true, {graphdoc::kCommandCursor1Right}, {}},
                      KeyCase{"home", graphdoc::kKeyHome, 0, true, {graphdoc::kCommandResetCursors}, {}},
                      KeyCase{"f3", graphdoc::kKeyF1 + 2, 0, true, {graphdoc::kCommandMoveCursor0ToX}, {}},
                      KeyCase{"f4", graphdoc::kKeyF1 + 3, 0, true, {graphdoc::kCommandMoveCursor1ToX}, {}},
                      KeyCase{"f5", graphdoc::kKeyF1 + 4, 0, true, {graphdoc::kCommandGetYCursor0}, {}},
                      KeyCase{"f7", graphdoc::kKeyF1 + 6, 0, true, {graphdoc::kCommandGetXCursor0}, {}},
                      KeyCase{"f10", graphdoc::kKeyF1 + 9, 0, true, {graphdoc::kCommandGetXDelta}, {}},
                      KeyCase{"f12", graphdoc::kKeyF1 + 11, 0, true, {graphdoc::kCommandCursor0Right}, {}},
                      KeyCase{"f2_is_a_hot_key", graphdoc::kKeyF1 + 1, 0, false, {}, {graphdoc::kKeyF1 + 1}},
                      KeyCase{"f13_is_a_hot_key", graphdoc::kKeyF1 + 12, 0, false, {}, {graphdoc::kKeyF1 + 12}},
                      KeyCase{"shift_f4_is_a_hot_key", graphdoc::kKeyF1 + 3, kShift, false, {}, {graphdoc::kKeyF1 + 3}},
                      KeyCase{"page_up_is_a_hot_key", graphdoc::kKeyPageUp, 0, false, {}, {graphdoc::kKeyPageUp}},
                      KeyCase{"shift_left_is_a_hot_key", graphdoc::kKeyLeft, kShift, false, {}, {graphdoc::kKeyLeft}},
                      KeyCase{"letter_is_a_hot_key", 'Q', 0, false, {}, {'Q'}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MouseTest, HotKeyAnswerIsReturned)
{
    // When the shell takes a hot key, its answer becomes the result of OnKeyDown; the table above
    // covers the keys that it declines.
    shell.hot_key_answer = true;
    EXPECT_TRUE(doc().OnKeyDown('Q', 1, 0));
}

TEST_F(MouseTest, CtrlZWithNothingToUndoBeepsAndChangesNothing)
{
    // SetUp's own changes may be undoable, so they are undone first until nothing is left.
    while (doc().OnUpdateEditUndo())
        doc().OnEditUndo();
    const std::string before = snapshot();
    // Read after that loop, so only a beep from the key press itself is counted.
    const int beeps = shell.beeps;
    EXPECT_TRUE(doc().OnKeyDown('Z', 1, kCtrl));
    EXPECT_EQ(shell.beeps, beeps + 1);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MouseTest, CtrlAAndDeleteSelectAndClear)
{
    EXPECT_TRUE(doc().OnKeyDown('A', 1, kCtrl));
    EXPECT_EQ(selected(), (std::vector<std::string>{"v1", "v2"}));
    EXPECT_TRUE(doc().OnKeyDown(graphdoc::kKeyDelete, 1, 0));
    // Deleting both traces may remove the plot as well, so it is looked up again by name instead
    // of through the stored pointer, and a plot that is gone counts as having no traces.
    EXPECT_EQ(doc().GetPlotByName("Plot1", false) ? doc().GetPlotByName("Plot1", false)->GetTraceCount(false) : 0, 0);
}

} // namespace
} // namespace graphdoc_test
