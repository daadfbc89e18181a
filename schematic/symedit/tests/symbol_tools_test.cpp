// The symbol editor's tools driven by presses, moves and releases in view
// units: each drawing tool's shape, clicks that draw nothing, pins and the
// pin-grid questions, markers, polylines and polygons, selecting, dragging
// and the rubber band, arrow-head defaults and new texts.
#include "schematic/symedit/symbol_tools.h"

#include "platform/message_service.h"
#include "platform/recording_dc.h"
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"

#include <gtest/gtest.h>

using namespace symedit;
using symbols::CDravShape;

namespace {

// Presses, moves and releases are fed to a SymbolToolMachine, and the tests then look at the
// symbol in the document, the settings, the recorded messages and what this host was asked to do.
// The host takes the place of the view: it answers with fixed values and notes scrolls and zoom
// bands without applying them. Shapes and selection stay in the document between gestures, so
// later steps of a test build on earlier ones. Questions to the user are answered in advance
// through the recording messages, before the gesture that raises them.
class ToolTestHost : public SymbolToolHost {
public:
    double GetZoom() const override { return zoom; }
    // Stays at the origin even after ScrollViewBy, so the coordinates a test passes keep their
    // meaning while it pans.
    Point32 GetScrollPosition() const override { return {}; }
    std::unique_ptr<platform::DeviceContext> GetClientDC() override
    {
        return std::make_unique<platform::RecordingDC>();
    }
    void InvalidateDeviceRect(const Rect32&, bool) override {}
    bool SnapToGridSetting() const override { return true; }
    // Returns the point unchanged. The snapping seen in these tests therefore follows
    // settings_.snapToGrid and not the host.
    Point32 SnapToGrid(Point32 p) const override { return p; }
    double GridSetting() const override { return 0.254; }
    void RepaintAll() override { ++repaints; }
    // The page runs to the right and downward with negative y, which is why the test points have a
    // positive x and a negative y.
    Rect32 PageExtent() const override { return {0, 0, 72390, -78740}; }
    void ZoomToBand(Point32 a, Point32 c, bool ctrl) override
    {
        zoomBands.push_back({a, c});
        zoomCtrl = ctrl;
    }
    void ScrollViewBy(Point32 d) override { scrolls.push_back(d); }

    double zoom = 1;
    int repaints = 0;
    std::vector<std::pair<Point32, Point32>> zoomBands;
    std::vector<Point32> scrolls;
    bool zoomCtrl = false;
};

// Holds one document with its tool machine, and turns a whole mouse gesture into one call.
class SymbolToolsTest : public ::testing::Test {
protected:
    SymbolToolsTest() : doc_(SymbolDocSettings{}), tools_(doc_, settings_, host_) {}

    // The tool is set anew for each drag, which also ends a text edit that is still open. The same
    // keys go to all three events; a test that needs different keys at the release calls the
    // machine itself.
    void Drag(SymbolTool tool, Point32 from, Point32 to, KeyModifiers keys = {})
    {
        tools_.SetTool(tool);
        tools_.Press(from, keys);
        tools_.Move(to, keys);
        tools_.Release(to, keys);
    }
    // Sends a move to the same point as well, so a click is a drag of length zero.
    void Click(SymbolTool tool, Point32 at, KeyModifiers keys = {}) { Drag(tool, at, at, keys); }
    symbols::CEditSymbol& Symbol() { return doc_.Symbol(); }

    // Declared first, so it is in place before the document and the tools are built and outlives
    // them.
    platform::ScopedRecordingMessages messages_;
    SymbolEditorSettings settings_;
    ToolTestHost host_;
    CSymbolDoc doc_;
    // Keeps references to the document, the settings and the host, so it must be declared after
    // them: members are built in this order and destroyed in reverse.
    SymbolToolMachine tools_;
};

TEST_F(SymbolToolsTest, EachDrawingToolMakesItsShapeFromTheSnappedDrag)
{
    struct Case {
        SymbolTool tool;
        bool (*isKind)(const CDravShape*);
    };
    const Case cases[] = {
        {SymbolTool::Line, [](const CDravShape* s) { return dynamic_cast<const symbols::CShapeLine*>(s) != nullptr; }},
        {SymbolTool::Rectangle,
         [](const CDravShape* s) {
             // The second cast makes the row fail if the tool produces a round rectangle that also
             // passes as a CShapeRect.
             return dynamic_cast<const symbols::CShapeRect*>(s) != nullptr &&
                    dynamic_cast<const symbols::CShapeRoundRect*>(s) == nullptr;
         }},
        {SymbolTool::RoundRectangle,
         [](const CDravShape* s) { return dynamic_cast<const symbols::CShapeRoundRect*>(s) != nullptr; }},
        {SymbolTool::Ellipse,
         [](const CDravShape* s) { return dynamic_cast<const symbols::CShapeOval*>(s) != nullptr; }},
        {SymbolTool::QuarterEllipse,
         [](const CDravShape* s) { return dynamic_cast<const symbols::CShapeArc*>(s) != nullptr; }},
        {SymbolTool::HalfEllipse,
         [](const CDravShape* s) { return dynamic_cast<const symbols::CShapeHalfEllipse*>(s) != nullptr; }},
        {SymbolTool::Bezier,
         [](const CDravShape* s) { return dynamic_cast<const symbols::CShapeBezier*>(s) != nullptr; }},
    };
    for (const Case& c : cases) {
        // The shapes of earlier rows stay in the symbol, so the count is compared with the one
        // before this drag.
        const std::size_t before = Symbol().m_shapes.size();
        // 30000,-30000 snaps to 29972,-29972 and 31000,-31100 to 30988,-30988 on the 254 grid.
        Drag(c.tool, {30000, -30000}, {31000, -31100});
        ASSERT_EQ(Symbol().m_shapes.size(), before + 1) << static_cast<int>(c.tool);
        const CDravShape& shape = *Symbol().m_shapes.back();
        EXPECT_TRUE(c.isKind(&shape)) << static_cast<int>(c.tool);
        EXPECT_TRUE(shape.m_selected) << static_cast<int>(c.tool);
        // Just the grid is checked here, as the kinds may place their origin differently; the
        // line's exact points follow after the loop.
        EXPECT_EQ(shape.m_origin.x % 254, 0) << static_cast<int>(c.tool) << " starts on the grid";
        EXPECT_EQ(tools_.CurrentShape(), nullptr) << "released after drawing";
    }
    EXPECT_TRUE(doc_.IsModified());

    // The front shape is the line, because the Line row runs first.
    const auto* line = dynamic_cast<const symbols::CShapeLine*>(Symbol().m_shapes.front().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_origin, (Point32{29972, -29972}));
    EXPECT_EQ(line->End(), (Point32{30988, -30988}));
}

TEST_F(SymbolToolsTest, ClicksDrawNothingButPlacePins)
{
    for (SymbolTool tool : {SymbolTool::Line, SymbolTool::Rectangle, SymbolTool::Ellipse, SymbolTool::Bezier,
                            SymbolTool::Polyline, SymbolTool::Reserved})
        Click(tool, {30480, -30480});
    EXPECT_TRUE(Symbol().m_shapes.empty());
    Click(SymbolTool::Pin, {30500, -30470});
    ASSERT_EQ(Symbol().m_pins.size(), 1u);
    EXPECT_EQ(Symbol().m_pins[0]->m_origin, (Point32{30480, -30480}));
    EXPECT_TRUE(messages_.shown.empty()) << "on the 0.1 in grid no question is asked";
}

TEST_F(SymbolToolsTest, ShiftConstrainsTheDrag)
{
    // With snapping on, the 100 unit drag would be rounded to the 254 grid and hide the effect of
    // Shift.
    settings_.snapToGrid = false;
    // The first key flag is Shift, the second Ctrl. The 30 units of height are less than half of
    // the 100 units of width, so the line becomes horizontal.
    Drag(SymbolTool::Line, {30000, -30000}, {30100, -29970}, {true, false});
    ASSERT_EQ(Symbol().m_shapes.size(), 1u);
    const auto& line = dynamic_cast<const symbols::CShapeLine&>(*Symbol().m_shapes[0]);
    EXPECT_EQ(line.End(), (Point32{30100, -30000}));
    Drag(SymbolTool::Ellipse, {30000, -30000}, {30100, -30040}, {true, false});
    // The larger side, 100, is used for both, and the height keeps its downward direction.
    EXPECT_EQ(Symbol().m_shapes.back()->GetBoundingRect(), (Rect32{30000, -30000, 30100, -30100}));
}

TEST_F(SymbolToolsTest, PinsAlreadyThereBeepOrAreRenumbered)
{
    Click(SymbolTool::Pin, {30480, -30480});
    Click(SymbolTool::Pin, {30480, -30988});
    // The place is already taken by the first pin: the click beeps and the count stays at two.
    Click(SymbolTool::Pin, {30480, -30480});
    EXPECT_EQ(Symbol().m_pins.size(), 2u);
    EXPECT_EQ(messages_.beeps.size(), 1u);

    // Renumber: the second pin first, then the first.
    Click(SymbolTool::RenumberPins, {30480, -30988});
    // The order of m_pins is the numbering. Each click takes the next number for the pin it hits,
    // so clicking the second pin first swaps the two.
    Click(SymbolTool::RenumberPins, {30480, -30480});
    ASSERT_EQ(Symbol().m_pins.size(), 2u);
    EXPECT_EQ(Symbol().m_pins[0]->m_origin, (Point32{30480, -30988}));
    EXPECT_EQ(Symbol().m_pins[1]->m_origin, (Point32{30480, -30480}));
}

TEST_F(SymbolToolsTest, PinGridQuestionAnswers)
{
    struct Case {
        int answer;
        std::size_t pins;
        bool flagSet;
        Point32 at;
    };
    // Yes turns snapping on and puts the pin on the grid at 30480,-30480. No leaves it where it
    // was clicked and sets the flag that stops further questions. Cancel places nothing and leaves
    // both settings alone.
    const Case cases[] = {
        {platform::id::Yes, 1, false, {30480, -30480}},
        {platform::id::No, 1, true, {30500, -30470}},
        {platform::id::Cancel, 0, false, {}},
    };
    for (const Case& c : cases) {
        // The answer changes the snap setting and the question flag, so each row needs its own
        // settings, document and machine.
        SymbolEditorSettings settings;
        settings.snapToGrid = false;
        ToolTestHost host;
        CSymbolDoc doc{SymbolDocSettings{}};
        SymbolToolMachine tools(doc, settings, host);
        messages_.clear();
        // The question is raised inside the gesture, so its answer has to be waiting before the
        // press.
        messages_.answer(c.answer);
        tools.SetTool(SymbolTool::Pin);
        tools.Press({30500, -30470}, {});
        tools.Release({30500, -30470}, {});
        ASSERT_EQ(messages_.shown.size(), 1u) << c.answer;
        EXPECT_EQ(messages_.shown[0].caption, "Place Pin");
        // A search that may only match at position 0 tests the beginning of the text, so the
        // wording after it is free to change.
        EXPECT_EQ(messages_.shown[0].text.rfind("If pin spacing is not an exact multiple of 0.1 inch,", 0), 0u);
        ASSERT_EQ(doc.Symbol().m_pins.size(), c.pins) << c.answer;
        EXPECT_EQ(tools.m_noPinGridQuestion, c.flagSet) << c.answer;
        // After Cancel there is no pin to look at.
        if (c.pins) {
            EXPECT_EQ(doc.Symbol().m_pins[0]->m_origin, c.at) << c.answer;
        }
        EXPECT_EQ(settings.snapToGrid, c.answer == platform::id::Yes);
    }
}

TEST_F(SymbolToolsTest, MarkersLeadFromStartToEndToSelect)
{
    Click(SymbolTool::StartPoint, {30480, -30480});
    // The click on the start point changes the tool by itself; Click then sets the same tool again
    // without effect on the result.
    EXPECT_EQ(tools_.Tool(), SymbolTool::EndPoint);
    Click(SymbolTool::EndPoint, {31496, -30480});
    EXPECT_EQ(tools_.Tool(), SymbolTool::Select);
    ASSERT_TRUE(Symbol().m_startMarker);
    ASSERT_TRUE(Symbol().m_endMarker);
    EXPECT_EQ(Symbol().m_startMarker->m_origin, (Point32{30480, -30480}));
    EXPECT_EQ(Symbol().m_endMarker->m_origin, (Point32{31496, -30480}));
    EXPECT_TRUE(Symbol().m_endMarker->m_selected);
}

TEST_F(SymbolToolsTest, PolylinesAndPolygonsSpanSeveralClicks)
{
    // The drag supplies the first two vertices and the next click the third. The double click at
    // that same place ends the polyline without adding a fourth.
    Drag(SymbolTool::Polyline, {30480, -30480}, {31496, -30480});
    tools_.Press({31496, -31496}, {});
    tools_.Release({31496, -31496}, {});
    tools_.DoubleClick({31496, -31496});
    ASSERT_EQ(Symbol().m_shapes.size(), 1u);
    const auto* polyline = dynamic_cast<const symbols::CShapePolyLn*>(Symbol().m_shapes[0].get());
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(polyline->m_vertices.size(), 3u);
    EXPECT_EQ(tools_.CurrentShape(), nullptr);

    Drag(SymbolTool::Polygon, {30480, -30480}, {31496, -30480});
    // The last click is 50 off the start on both axes, less than half of the 254 pitch. It closes
    // the figure and adds no vertex, which leaves three.
    for (Point32 p : {Point32{31496, -31496}, Point32{30480 + 50, -30480 - 50}}) {
        tools_.Press(p, {});
        tools_.Release(p, {});
    }
    ASSERT_EQ(Symbol().m_shapes.size(), 2u);
    const auto* polygon = dynamic_cast<const symbols::CShapePolyGn*>(Symbol().m_shapes[1].get());
    ASSERT_NE(polygon, nullptr);
    EXPECT_TRUE(polygon->m_closed) << "a click near the start closes the polygon";
    EXPECT_EQ(polygon->m_vertices.size(), 3u);
    EXPECT_EQ(tools_.CurrentShape(), nullptr);
}

TEST_F(SymbolToolsTest, SelectDragAndRubberBand)
{
    Drag(SymbolTool::Rectangle, {30480, -30480}, {31496, -31496});
    Drag(SymbolTool::Rectangle, {35560, -30480}, {36576, -31496});
    // A new shape is selected when it is drawn, so the selection is cleared to let the press below
    // show its own effect.
    Symbol().SelectAll(false, &host_);
    // Drawing has set the flag; clearing it makes the later check speak for the move alone.
    doc_.SetModifiedFlag(false);

    // A press on the first rectangle's edge selects it; the drag moves it.
    Drag(SymbolTool::Select, {30480, -30980}, {30480 + 1016, -30980 - 508});
    EXPECT_TRUE(Symbol().m_shapes[0]->m_selected);
    EXPECT_FALSE(Symbol().m_shapes[1]->m_selected);
    EXPECT_EQ(Symbol().m_shapes[0]->GetBoundingRect(), (Rect32{31496, -30988, 32512, -32004}));
    EXPECT_TRUE(doc_.IsModified());

    // A band around the second rectangle only.
    Drag(SymbolTool::Select, {35000, -30000}, {37000, -32000});
    EXPECT_FALSE(Symbol().m_shapes[0]->m_selected);
    EXPECT_TRUE(Symbol().m_shapes[1]->m_selected);
    // Shift+press on a selected item removes it from the selection.
    Click(SymbolTool::Select, {35560, -30980}, {true, false});
    EXPECT_FALSE(Symbol().m_shapes[1]->m_selected);
}

TEST_F(SymbolToolsTest, DraggingAPinOffTheGridAsksAndMovesNothing)
{
    Click(SymbolTool::Pin, {30480, -30480});
    // Turned off after the pin is placed on the grid, so the drag is the first action that could
    // take it off.
    settings_.snapToGrid = false;
    messages_.answer(platform::id::Yes);
    Drag(SymbolTool::Select, {30480, -30480}, {30600, -30600});
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].caption, "Dravmont Warning");
    EXPECT_EQ(Symbol().m_pins[0]->m_origin, (Point32{30480, -30480})) << "whatever the answer, nothing moves";
    EXPECT_TRUE(settings_.snapToGrid);
    // The target x 30980 snaps to 122 * 254 = 30988. The message count stays at one, as the pin
    // can no longer leave the grid.
    Drag(SymbolTool::Select, {30480, -30480}, {30480 + 500, -30480});
    EXPECT_EQ(Symbol().m_pins[0]->m_origin, (Point32{30988, -30480})) << "after Yes the pin moves on the grid";
    EXPECT_EQ(messages_.shown.size(), 1u);
}

TEST_F(SymbolToolsTest, ArrowHeadDefaultsNeedTheStartHead)
{
    struct Case {
        std::int32_t start, end, ends;
    };
    // An end head alone is ignored, a start head alone gives 1, and both give 3.
    const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {1, 1, 3}};
    for (const Case& c : cases) {
        // The machine works on this same settings object, so the change holds for the next line
        // drawn.
        settings_.arrowStart = c.start;
        settings_.arrowEnd = c.end;
        Drag(SymbolTool::Line, {30480, -30480}, {31496, -30480});
        const auto& line = dynamic_cast<const symbols::CShapeLine&>(*Symbol().m_shapes.back());
        EXPECT_EQ(line.m_arrowEnds, c.ends) << c.start << "," << c.end;
    }
}

TEST_F(SymbolToolsTest, NewTextsAreAddedOnlyWithText)
{
    Click(SymbolTool::Text, {30480, -30480});
    ASSERT_TRUE(tools_.IsEditingText());
    // The text being edited is kept apart from the symbol's shapes until the editing ends.
    ASSERT_NE(tools_.PendingText(), nullptr);
    tools_.EndTextEdit();
    EXPECT_TRUE(Symbol().m_shapes.empty()) << "an empty text is discarded";

    Click(SymbolTool::Text, {30480, -30480});
    ASSERT_NE(tools_.PendingText(), nullptr);
    // Stands for typing: the text is put straight into the pending shape.
    tools_.PendingText()->m_text = "VCC";
    tools_.SetTool(SymbolTool::Select); // a tool change ends the editing
    EXPECT_FALSE(tools_.IsEditingText());
    ASSERT_EQ(Symbol().m_shapes.size(), 1u);
    EXPECT_TRUE(doc_.IsModified());

    // A click on the page extent's right edge starts nothing.
    Click(SymbolTool::Text, {72390, -30480});
    EXPECT_FALSE(tools_.IsEditingText());
}

TEST_F(SymbolToolsTest, PressAndHoldPansInsteadOfDraggingARectangle)
{
    Drag(SymbolTool::Rectangle, {30480, -30480}, {31496, -31496});
    struct Case {
        Point32 heldAt;
        bool pans;
    };
    // The press is at 40000,-40000 and the tolerance is 2. A cursor 2 away on both axes still
    // counts as held, one 3 away on a single axis does not.
    const Case cases[] = {{{40002, -40002}, true}, {{40003, -40000}, false}};
    for (const Case& c : cases) {
        // The host is shared by both rows, so scrolls of the first must not be counted in the
        // second.
        host_.scrolls.clear();
        tools_.SetTool(SymbolTool::Select);
        tools_.Press({40000, -40000}, {});
        EXPECT_EQ(tools_.StartPanMode(c.heldAt, 2), c.pans) << c.heldAt.x;
        tools_.Move({40500, -40300}, {});
        tools_.Move({29000, -29000}, {});
        tools_.Release({29000, -29000}, {});
        if (c.pans) {
            ASSERT_EQ(host_.scrolls.size(), 2u);
            // The scroll is the press point minus the cursor: 40000 - 40500 = -500 and -40000 +
            // 40300 = 300. It is measured from the press and not from the point where the hold was
            // noticed, which would give -498.
            EXPECT_EQ(host_.scrolls[0], (Point32{-500, 300})) << "the press point follows the cursor";
            EXPECT_FALSE(Symbol().m_shapes[0]->m_selected) << "panning selects nothing";
        } else {
            EXPECT_TRUE(host_.scrolls.empty());
            // When the hold is refused, the same moves draw an ordinary rubber band around the
            // rectangle.
            EXPECT_TRUE(Symbol().m_shapes[0]->m_selected) << "the rectangle from 40000 to 29000 takes it in";
        }
        EXPECT_FALSE(tools_.InPanMode());
    }
}

TEST_F(SymbolToolsTest, DragMoveFollowsTheReferenceAndCtrlMakesHandlesDiagonal)
{
    settings_.snapToGrid = false;
    // The new line stays selected, which the grab of its handle below depends on.
    Drag(SymbolTool::Line, {30000, -30000}, {31000, -30000});
    tools_.SetTool(SymbolTool::Select);
    // The line's end handle: a selected shape's handle is grabbed first.
    tools_.Press({31000, -30000}, {});
    ASSERT_TRUE(tools_.DraggingItem());
    EXPECT_EQ(tools_.Handle(), 2);
    tools_.Move({31300, -29900}, {});
    EXPECT_EQ(tools_.DragMove(false), (Point32{300, 100}));
    // The diagonal takes the smaller of the two distances, 100 instead of 300, for both axes.
    EXPECT_EQ(tools_.DragMove(true), (Point32{100, 100}));
    // Ctrl is given at the release only, although the move came without it, so the keys of the
    // release decide where the handle ends.
    tools_.Release({31300, -29900}, {false, true});
    const auto& line = dynamic_cast<const symbols::CShapeLine&>(*Symbol().m_shapes[0]);
    EXPECT_EQ(line.End(), (Point32{31100, -29900})) << "Ctrl moved the handle along a diagonal";
    EXPECT_FALSE(tools_.DraggingItem());
}

TEST_F(SymbolToolsTest, ZoomToolHandsTheBandToTheView)
{
    Drag(SymbolTool::Zoom, {30000, -30000}, {32000, -31000}, {false, true});
    ASSERT_EQ(host_.zoomBands.size(), 1u);
    // On the 254 grid the start would have become 29972,-29972.
    EXPECT_EQ(host_.zoomBands[0].first, (Point32{30000, -30000})) << "the zoom tool does not snap";
    EXPECT_EQ(host_.zoomBands[0].second, (Point32{32000, -31000}));
    EXPECT_TRUE(host_.zoomCtrl);
}

TEST_F(SymbolToolsTest, ThePinCountWarningComesOncePerEditor)
{
    // Without this flag, placing a pin on the grid shows no message, as the click test expects.
    doc_.m_replaceAllowed = true;
    Click(SymbolTool::Pin, {30480, -30480});
    Click(SymbolTool::Pin, {30480, -30988});
    // Two pins, one message: the warning is not repeated for the second.
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].caption, "Warning!");
}

} // namespace
