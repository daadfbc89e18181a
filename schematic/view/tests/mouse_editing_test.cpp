// Mouse editing: the wire shapes and their segments, the Shift constraint,
// and gestures over a page — first through the gesture logic with exact
// view units, then as mouse events on a page view (offscreen): wires, click
// and box selection, a move with its undo and redo, art shapes and corner
// drags, the Probe tool's click.
#include "schematic/model/art_shapes.h"
#include "schematic/model/bus.h"
#include "schematic/view/mouse_editing.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "symbols/shape_polygon.h"
#include "symbols/versioned_archive.h"

#include "platform/byte_stream.h"
#include "testsupport/test_main.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <vector>

namespace schematic {
namespace {

// ---- rules without a page ----

struct SegmentCase {
    // One call of WireSegments from a fixed anchor: the shape, the end point, whether it is a bus,
    // and the pieces expected in drawing order.
    int mode;
    Point32 end;
    bool bus;
    std::vector<WireSegment> expected;
};

// A bent wire has two legs, and a wire's leg of 200 units or less is dropped on its own. From
// (1000,-1000) to (1150,-500), horizontal first, the run of 150 goes and the rise of 500 stays at
// x 1150, so the wire does not start at the anchor. Vertical first keeps the same rise at x 1000,
// because there it comes before the run. An undecided shape makes nothing, whatever the distance.
TEST(WireRules, SegmentsByModeAndLength)
{
    const Point32 a{1000, -1000};
    const std::vector<SegmentCase> cases = {
        // Horizontal first: the 150 across is too short, only the rise is made.
        {kWireHorizontalFirst, {1150, -500}, false, {{{1150, -1000}, {1150, -500}}}},
        {kWireHorizontalFirst, {1500, -850}, false, {{{1000, -1000}, {1500, -1000}}}},
        {kWireHorizontalFirst, {1500, -500}, false, {{{1000, -1000}, {1500, -1000}}, {{1500, -1000}, {1500, -500}}}},
        // Vertical first: the corner lies on the anchor's column.
        {kWireVerticalFirst, {1150, -500}, false, {{{1000, -1000}, {1000, -500}}}},
        {kWireVerticalFirst, {1500, -500}, false, {{{1000, -1000}, {1000, -500}}, {{1000, -500}, {1500, -500}}}},
        // Straight: one diagonal unless both distances are 200 or less.
        {kWireStraight, {1150, -500}, false, {{{1000, -1000}, {1150, -500}}}},
        {kWireStraight, {1150, -850}, false, {}},
        // 200 is not longer than the minimum; 201 is.
        {kWireHorizontalFirst, {1200, -1000}, false, {}},
        {kWireHorizontalFirst, {1201, -1000}, false, {{{1000, -1000}, {1201, -1000}}}},
        // A bus takes any length.
        {kWireHorizontalFirst, {1001, -1000}, true, {{{1000, -1000}, {1001, -1000}}}},
        {kWireStraight, {1001, -999}, true, {{{1000, -1000}, {1001, -999}}}},
        {kWireUndecided, {1500, -500}, false, {}},
    };
    for (const SegmentCase& c : cases) {
        const std::vector<WireSegment> made = WireSegments(c.mode, a, c.end, c.bus);
        // The count is asserted, not just expected, because the loop below indexes both lists by
        // the number of pieces made.
        ASSERT_EQ(made.size(), c.expected.size()) << "mode " << c.mode << " to " << c.end.x << "," << c.end.y;
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].from, c.expected[i].from) << "mode " << c.mode << " segment " << i;
            EXPECT_EQ(made[i].to, c.expected[i].to) << "mode " << c.mode << " segment " << i;
        }
    }
}

// The longer of the two distances, taken without sign, picks the first leg, and the last argument
// overrides that with a straight wire: (10,-300) is vertical first without it and straight with
// it.
TEST(WireRules, FirstMovementDecidesTheShape)
{
    const Point32 a{0, 0};
    EXPECT_EQ(DecideWireMode(a, {300, 10}, false), kWireHorizontalFirst);
    EXPECT_EQ(DecideWireMode(a, {10, -300}, false), kWireVerticalFirst);
    // Equal distances go horizontal first.
    EXPECT_EQ(DecideWireMode(a, {-300, 300}, false), kWireHorizontalFirst);
    EXPECT_EQ(DecideWireMode(a, {10, -300}, true), kWireStraight);
    // WirePath gives the corner points and applies no minimum length: the legs of 100 and 50 are
    // both kept here, though WireSegments would drop them for a wire.
    EXPECT_EQ(WirePath(kWireHorizontalFirst, a, {100, 50}), (std::vector<Point32>{a, {100, 0}, {100, 50}}));
    EXPECT_EQ(WirePath(kWireVerticalFirst, a, {100, 50}), (std::vector<Point32>{a, {0, 50}, {100, 50}}));
    EXPECT_TRUE(WirePath(kWireUndecided, a, {100, 50}).empty());
}

// Both drag and expected are distances from the press point, not drawing positions.
struct ConstrainCase {
    int tool;
    Point32 drag;
    Point32 expected;
};

// The ratio of across to up decides. For lines, the change from 45 degrees to horizontal lies
// between 2.22 and 2.44, and the change to vertical between 0.45 and 0.40. A 45 degree result
// gives both distances the longer length and keeps each sign, so (-100,60) becomes (-100,100).
// Boxes differ on the flat side: (100,30) becomes a square of 100 instead of collapsing to a line.
// A distance of zero must work too, as in (100,0) and (0,100).
TEST(ShiftConstraint, DragDirectionsTable)
{
    const Point32 a{5000, -5000};
    const std::vector<ConstrainCase> cases = {
        {kEditLine, {100, 30}, {100, 0}},     // flat: horizontal
        {kEditLine, {100, 60}, {100, 100}},   // 45 degrees through x
        {kEditLine, {60, 100}, {100, 100}},   // 45 degrees through y
        {kEditLine, {30, 100}, {0, 100}},     // steep: vertical
        {kEditLine, {-100, 60}, {-100, 100}}, // up and left
        {kEditLine, {100, -60}, {100, -100}}, // down and right
        {kEditLine, {-60, -100}, {-100, -100}},
        {kEditLine, {100, 0}, {100, 0}},
        {kEditPolygon, {0, 100}, {0, 100}},
        {kEditBezier, {100, 45}, {100, 100}}, // ratio 2.22: still 45 degrees
        {kEditPolyline, {100, 41}, {100, 0}}, // ratio 2.44: horizontal
        {kEditLine, {45, 100}, {100, 100}},   // ratio 0.45: still 45 degrees
        {kEditLine, {40, 100}, {0, 100}},     // ratio 0.40: vertical
        {kEditRectangle, {45, 100}, {100, 100}},
        {kEditRectangle, {40, 100}, {40, 100}},
        {kEditRectangle, {100, 30}, {100, 100}}, // boxes become squares
        {kEditEllipse, {60, 100}, {100, 100}},
        {kEditRoundRect, {30, 100}, {30, 100}}, // steep boxes stay as they are
        {kEditRectangle, {-100, 60}, {-100, 100}},
        {kEditWire, {100, 30}, {100, 30}}, // not an art tool: untouched
        {kEditNormal, {100, 60}, {100, 60}},
    };
    for (const ConstrainCase& c : cases) {
        const Point32 got = ConstrainPoint(c.tool, a, {a.x + c.drag.x, a.y + c.drag.y});
        EXPECT_EQ(got, (Point32{a.x + c.expected.x, a.y + c.expected.y}))
            << "tool " << c.tool << " drag " << c.drag.x << "," << c.drag.y;
    }
}

// The two kinds number their handles differently. A label's run from 1 to 4 and are diagonal; an
// embedded object's run from 0 to 7, with 0 to 3 diagonal and 4 to 7 straight. Handle 1 therefore
// means DiagonalDown on a label but DiagonalUp on an object, and a number outside the range, such
// as -1, gives the plain arrow.
TEST(SizingCursor, HandlesOfLabelsAndEmbeddedObjects)
{
    struct Case {
        bool label;
        int handle;
        SizingCursor expected;
    };
    const std::vector<Case> cases = {
        {true, 1, SizingCursor::DiagonalDown},  {true, 2, SizingCursor::DiagonalDown},
        {true, 3, SizingCursor::DiagonalUp},    {true, 4, SizingCursor::DiagonalUp},
        {true, 0, SizingCursor::Arrow},         {true, -1, SizingCursor::Arrow},
        {false, 0, SizingCursor::DiagonalDown}, {false, 2, SizingCursor::DiagonalDown},
        {false, 1, SizingCursor::DiagonalUp},   {false, 3, SizingCursor::DiagonalUp},
        {false, 4, SizingCursor::Vertical},     {false, 6, SizingCursor::Vertical},
        {false, 5, SizingCursor::Horizontal},   {false, 7, SizingCursor::Horizontal},
        {false, 8, SizingCursor::Arrow},        {false, -1, SizingCursor::Arrow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizingCursorFor(c.label, c.handle), c.expected) << "label " << c.label << " handle " << c.handle;
}

// ---- the gesture logic over a page, exact view units at zoom 1 ----

std::vector<std::uint8_t> PageBytes(CDravDrawing& drawing, const CDravPage& page)
{
    // Stores the page in memory so that two states can be compared byte for byte, which also
    // catches changes in fields a test does not name. The comparison covers what the page writes,
    // so state that is not stored does not show up.
    platform::MemoryStream ms;
    {
        // The inner block closes the archive and ends both the archive's life and the active
        // drawing scope before the stream's bytes are read. The version is set before the first
        // object is written.
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar.version = kCurrentFileVersion;
        ActiveDrawingScope scope(&drawing);
        ar.mapObject(&drawing);
        ar.writeObject(&page);
        ar.close();
    }
    return ms.data();
}

using test::ItemsOf;

// A view without a window that does no more than name its page, for calls that want a CDravView,
// such as Undo and Redo. It does not own the page; the fixture sets the pointer.
class PageOnlyView : public CDravView {
public:
    CDravPage* GetPage() const override { return page; }
    CDravPage* page = nullptr;
};

// Serves as the host that MouseEditor calls back, so a test controls what a window would decide:
// zoom 1, the snapping, the click slack and the result of a probe. Coordinates passed to the
// editor are then exact drawing units with no rounding from pixels. Tests drive the editor
// directly and read the page, or the values recorded here, afterwards.
struct LogicFixture : MouseEditHost {
    LogicFixture()
    {
        // The new document has to come first: Page() takes the front of the page list, which needs
        // a page in it.
        drawing->OnNewDocument();
        view.page = &Page();
    }
    CDravPage& Page() const { return *drawing->Pages().front(); }
    CDravPage* EditPage() const override { return &Page(); }
    CDravView& EditView() override { return view; }
    double EditZoom() const override { return 1.0; }
    // Snapping follows the fixture's own flag, not the program's grid preference, so a test that
    // also needs the preference sets both.
    Point32 SnapForTool(Point32 p, bool) const override { return snap ? SnapToGrid(p, 254) : p; }
    Rect32 SnapRectForTool(const Rect32& r, bool) const override { return r; }
    // Drawing y runs downwards into negative numbers, so the bottom edge is -200000 and moving
    // down lowers y.
    Rect32 EditExtent() const override { return {0, 0, 200000, -200000}; }
    // Plays the part of the frame: the request is noted and then handed back to the editor, which
    // is how its tool really changes. Tests that call editor.SetTool directly leave chosen at 0,
    // so a value there means the editor itself asked for the change.
    void ChooseTool(int tool) override
    {
        chosen = tool;
        editor.SetTool(tool);
    }
    void SetPlacePoint(Point32 p) override { place = p; }
    bool CanPan() const override { return true; }
    std::int32_t ClickSlack() const override { return slack; }
    ProbeOutcome ProbeClick(Point32 p, bool) override
    {
        probedAt.push_back(p);
        return probeOutcome;
    }

    // A wire is stored as a start and a distance, so the end point is turned into one:
    // (50800,-50800) to (53340,-50800) becomes a distance of (2540,0). The page owns the wire; the
    // returned pointer is taken before the move and stays usable while the page keeps the item.
    // FinishWire runs after the wire has been added to the page.
    CDravWire* AddWire(Point32 from, Point32 to)
    {
        auto w = std::make_unique<CDravWire>(Page().CurrentLayer(), from.x, from.y, to.x - from.x, to.y - from.y);
        CDravWire* raw = w.get();
        Page().AddItemWithUndo(std::move(w), 0);
        Page().FinishWire(raw, false);
        return raw;
    }
    CDravRect* AddBox(Point32 a, Point32 b)
    {
        auto r = std::make_unique<CDravRect>(Page().CurrentLayer(), a.x, a.y, b.x, b.y);
        CDravRect* raw = r.get();
        Page().AddItemWithUndo(std::move(r), 0);
        return raw;
    }
    // A left-button drag through the points.
    void Drag(std::vector<Point32> points, MouseKeys keys = {})
    {
        // The list must not be empty. A single point skips the loop and gives a press and release
        // on the spot, which is a click. With more points, the last one is sent as a move and
        // again as the release. The same keys go with every step.
        editor.Press(points.front(), keys);
        for (std::size_t i = 1; i < points.size(); ++i)
            editor.Move(points[i], keys);
        editor.Release(points.back(), keys);
    }

    // Declared first, so messages are recorded from before the application and drawing are built
    // until after they are destroyed. The members below also depend on order: the drawing is built
    // from app, and the editor, which refers back to this fixture, is destroyed before the
    // drawing.
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    PageOnlyView view;
    MouseEditor editor{*this};
    bool snap = false;
    int chosen = 0;
    Point32 place;
    // With 0, a move of any size leaves the slack; the test of trembling clicks raises it to 50.
    std::int32_t slack = 0;
    ProbeOutcome probeOutcome = ProbeOutcome::Nothing;
    std::vector<Point32> probedAt;
};

struct WireDragCase {
    const char* name;
    int tool;
    std::vector<Point32> moves; // relative to the press
    // The three flags are Shift, Ctrl and Alt, in that order.
    MouseKeys keys;
    std::vector<WireSegment> expected; // relative to the press
};

// The first move fixes the shape and later moves do not reopen the choice. In the first case the
// move (300,0) makes it horizontal first; the end (150,500) would have chosen vertical first by
// itself. The run of 150 is then too short for a wire, so a single rise of 500 at 150 across
// remains.
TEST(MouseEditing, WireDragsByMode)
{
    const std::vector<WireDragCase> cases = {
        {"first move across, end 150 by 500: only the rise",
         kEditWire,
         {{300, 0}, {150, 500}},
         {},
         {{{150, 0}, {150, 500}}}},
        {"first move up, end 150 by 500: only the rise at the press",
         kEditWire,
         {{0, 300}, {150, 500}},
         {},
         {{{0, 0}, {0, 500}}}},
        {"Ctrl: one diagonal", kEditWire, {{150, 500}}, {false, true, false}, {{{0, 0}, {150, 500}}}},
        {"corner after the run across",
         kEditWire,
         {{600, 10}, {600, -400}},
         {},
         {{{0, 0}, {600, 0}}, {{600, 0}, {600, -400}}}},
        {"bus of one unit", kEditBus, {{1, 0}}, {}, {{{0, 0}, {1, 0}}}},
    };
    const Point32 a{50800, -50800};
    for (const WireDragCase& c : cases) {
        LogicFixture f;
        f.app.Preferences().penWidth = 141; // new wires take the program's wire width
        f.editor.SetTool(c.tool);
        std::vector<Point32> points{a};
        for (const Point32& m : c.moves)
            points.push_back({a.x + m.x, a.y + m.y});
        f.Drag(points, c.keys);
        // Wires and buses are both collected through CDravCktPath, so the same check serves both
        // tools; the order on the page is the order in which the segments were made.
        std::vector<CDravCktPath*> made;
        for (CDravDrwgItem* i : f.Page().AllItems())
            if (auto* p = platform::objectCast<CDravCktPath>(i))
                made.push_back(p);
        ASSERT_EQ(made.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < made.size(); ++i) {
            const WireSegment& e = c.expected[i];
            EXPECT_EQ((Point32{made[i]->m_x, made[i]->m_y}), (Point32{a.x + e.from.x, a.y + e.from.y})) << c.name;
            EXPECT_EQ((Point32{made[i]->m_dx, made[i]->m_dy}), (Point32{e.to.x - e.from.x, e.to.y - e.from.y}))
                << c.name;
        }
        // Comparing the two truths checks both directions: the Bus tool must make a bus, and the
        // Wire tool must not.
        EXPECT_EQ(c.tool == kEditBus, platform::objectCast<CDravBus>(made.back()) != nullptr) << c.name;
        for (CDravWire* wire : ItemsOf<CDravWire>(f.Page()))
            EXPECT_EQ(wire->m_lineWidth, 141) << c.name;
        // The last segment is selected and the current point is its end.
        EXPECT_TRUE(made.back()->m_selected) << c.name;
        EXPECT_EQ(f.place, points.back()) << c.name;
        // The shape is forgotten at the release, so that the next drag's first movement can decide
        // again.
        EXPECT_EQ(f.editor.WireModeNow(), kWireUndecided) << c.name;
    }
}

TEST(MouseEditing, WireOrBusClickGoesBackToNormal)
{
    for (const int tool : {kEditWire, kEditBus}) {
        LogicFixture f;
        f.editor.SetTool(tool);
        EXPECT_EQ(f.editor.BusMode(), tool == kEditBus);
        // The second point repeats the press, so the editor also gets a move of no distance; this
        // still has to count as a click.
        f.Drag({{50800, -50800}, {50800, -50800}});
        EXPECT_EQ(f.chosen, kEditNormal);
        EXPECT_EQ(f.editor.Tool(), kEditNormal);
        EXPECT_FALSE(f.editor.BusMode());
        EXPECT_EQ(f.Page().ItemCount(), 0u);
    }
}

TEST(MouseEditing, BoxSelectsOnlyItemsWhollyInside)
{
    LogicFixture f;
    CDravRect* inside = f.AddBox({40000, -40000}, {41000, -41000});
    CDravWire* insideWire = f.AddWire({40000, -43000}, {42000, -43000});
    // Reaches from x 44000 to 47000, while the selection box ends at 45000: overlapping the box is
    // not enough. The wire above ends at 42000 and lies wholly inside.
    CDravRect* across = f.AddBox({44000, -40000}, {47000, -41000});
    CDravRect* outside = f.AddBox({60000, -60000}, {61000, -61000});
    f.editor.SetTool(kEditNormal);
    // The press lands on nothing; the drag draws the box.
    f.Drag({{39000, -39000}, {42000, -42000}, {45000, -44000}});
    EXPECT_TRUE(inside->m_selected);
    EXPECT_TRUE(insideWire->m_selected);
    EXPECT_FALSE(across->m_selected);
    EXPECT_FALSE(outside->m_selected);
    EXPECT_EQ(f.Page().CountSelected(), 2);
}

TEST(MouseEditing, MoveThenUndoAndRedoRestoreThePageBytes)
{
    LogicFixture f;
    f.snap = true;
    CDravRect* box = f.AddBox({40640, -40640}, {41656, -41656});
    CDravRect* other = f.AddBox({60960, -60960}, {61976, -61976});
    box->SetSelect(true);
    // Starts a new undo group so that the Undo below takes back the move alone and not the boxes
    // added before it.
    f.Page().StartGroup();
    const std::vector<std::uint8_t> before = PageBytes(*f.drawing, f.Page());
    f.editor.SetTool(kEditNormal);
    // Grab the selected box at its edge and drag 2540 right and 1270 down.
    f.Drag({{40640, -41000}, {41000, -41500}, {43180, -42270}});
    EXPECT_EQ(box->m_x, 40640 + 2540);
    EXPECT_EQ(box->m_y, -40640 - 1270);
    EXPECT_EQ(other->m_x, 60960);
    const std::vector<std::uint8_t> after = PageBytes(*f.drawing, f.Page());
    // Without this check, a drag that changed nothing would let the undo and redo comparisons
    // pass.
    ASSERT_NE(after, before);
    ASSERT_TRUE(f.Page().Undo(&f.view));
    EXPECT_EQ(PageBytes(*f.drawing, f.Page()), before);
    ASSERT_TRUE(f.Page().Redo(&f.view));
    EXPECT_EQ(PageBytes(*f.drawing, f.Page()), after);
}

TEST(MouseEditing, AltAtTheReleaseLeavesAttachedWiresBehind)
{
    for (const bool alt : {false, true}) {
        LogicFixture f;
        f.snap = true;
        // The two wires share the point (53340,-50800). Dragging the first one up by 2540 either
        // takes the second one's end along or, with Alt, separates them.
        CDravWire* moved = f.AddWire({50800, -50800}, {53340, -50800});
        CDravWire* attached = f.AddWire({53340, -50800}, {53340, -55880});
        moved->SetSelect(true);
        f.editor.SetTool(kEditNormal);
        const MouseKeys keys{false, false, alt};
        f.Drag({{52070, -50800}, {52070, -50000}, {52070, -48260}}, keys);
        EXPECT_EQ(moved->GetPinPoint(0, false), (Point32{50800, -48260})) << "alt " << alt;
        // ContainsItem comes first on purpose: when it is false, the pin points are not read, so a
        // wire that has left the page is not touched.
        const bool attachedStayed = f.Page().ContainsItem(attached) &&
                                    attached->GetPinPoint(0, false) == Point32{53340, -50800} &&
                                    attached->GetPinPoint(1, false) == Point32{53340, -55880};
        const std::size_t wires = ItemsOf<CDravWire>(f.Page()).size();
        if (alt) {
            EXPECT_TRUE(attachedStayed);
            EXPECT_EQ(wires, 2u);
        } else {
            // Without Alt the test does not fix how the wire follows: a changed end, a replaced
            // wire or a different number of wires will do.
            EXPECT_FALSE(attachedStayed && wires == 2u) << "the attached wire should follow";
        }
    }
}

TEST(MouseEditing, ArrowKeysMoveByPitchOrPixel)
{
    {
        // A wire with "SnapToGrid": one grid pitch.
        LogicFixture f;
        f.snap = true;
        f.app.Preferences().snapToGrid = true;
        // A grid size of 0.254 gives a step of 254 units, so the right arrow takes x from 50800 to
        // 51054. The pixel size of 26 passed with the key must play no part while the grid
        // applies.
        f.app.Preferences().gridDivSize = 0.254;
        CDravWire* wire = f.AddWire({50800, -50800}, {53340, -50800});
        wire->SetSelect(true);
        ASSERT_TRUE(f.editor.MoveSelectionByKey(1, 0, {26, 26}));
        EXPECT_EQ(wire->m_x, 50800 + 254);
        ASSERT_TRUE(f.editor.MoveSelectionByKey(0, -1, {26, 26}));
        EXPECT_EQ(wire->m_y, -50800 - 254);
        ASSERT_TRUE(f.Page().Undo(&f.view));
        EXPECT_EQ(wire->m_y, -50800);
    }
    {
        // Art only with "ArtSnapToGrid" clear: one screen pixel.
        LogicFixture f;
        f.app.Preferences().snapToGrid = true;
        f.app.Preferences().artSnapToGrid = 0;
        CDravRect* box = f.AddBox({40000, -40000}, {41000, -41000});
        box->SetSelect(true);
        // The pixel is given as 26 wide and 27 high so that mixing up the axes would show: the
        // vertical key moves by 27 and the horizontal one by 26.
        ASSERT_TRUE(f.editor.MoveSelectionByKey(0, 1, {26, 27}));
        EXPECT_EQ(box->m_y, -40000 + 27);
        ASSERT_TRUE(f.editor.MoveSelectionByKey(-1, 0, {26, 27}));
        EXPECT_EQ(box->m_x, 40000 - 26);
        // Nothing selected: a beep and no move.
        box->SetSelect(false);
        EXPECT_FALSE(f.editor.MoveSelectionByKey(-1, 0, {26, 27}));
        EXPECT_EQ(box->m_x, 40000 - 26);
        EXPECT_EQ(f.messages.beeps, (std::vector<std::uint32_t>{platform::mb::IconError}));
    }
}

TEST(MouseEditing, PressHeldStillSelectsAndGrabsOrPans)
{
    LogicFixture f;
    CDravRect* box = f.AddBox({40000, -40000}, {41000, -41000});
    f.editor.SetTool(kEditNormal);
    f.editor.Press({40000, -40500}, {});
    EXPECT_TRUE(f.editor.ClickPending());
    // The timer decides a press that is still pending. The pointer is 10 units off, within the
    // slack of 50, so the press selects the box and takes hold of it.
    f.editor.ClickTimerElapsed({40010, -40500}, 50);
    EXPECT_TRUE(box->m_selected);
    EXPECT_FALSE(f.editor.Panning());
    f.editor.Move({42000, -42500}, {});
    f.editor.Release({42000, -42500}, {});
    // The move is measured from the press at x 40000, not from the timer's point at 40010: 42000 -
    // 40000 = 2000, which puts the box at 42000 and not at 41990.
    EXPECT_EQ(box->m_x, 42000);
    EXPECT_EQ(box->m_y, -42000);

    // Held still on empty space: panning; moved beyond the slack: nothing.
    f.editor.Press({70000, -70000}, {});
    f.editor.ClickTimerElapsed({70000, -70000}, 50);
    EXPECT_TRUE(f.editor.Panning());
    f.editor.Release({70000, -70000}, {});
    EXPECT_FALSE(f.editor.Panning());
    f.editor.Press({70000, -70000}, {});
    // 100 units off is more than the slack of 50, so this press is already a drag and must not
    // turn into panning.
    f.editor.ClickTimerElapsed({70100, -70000}, 50);
    EXPECT_FALSE(f.editor.Panning());
    f.editor.Release({70100, -70000}, {});
}

TEST(MouseEditing, ShiftClickTogglesTheSelection)
{
    LogicFixture f;
    CDravRect* a = f.AddBox({40000, -40000}, {41000, -41000});
    CDravRect* b = f.AddBox({50000, -40000}, {51000, -41000});
    a->SetSelect(true);
    f.editor.SetTool(kEditNormal);
    const MouseKeys shift{true, false, false};
    f.Drag({{50000, -40500}}, shift);
    EXPECT_TRUE(a->m_selected);
    EXPECT_TRUE(b->m_selected);
    // The item just added to the selection becomes the application's current one, although the
    // other box is still selected.
    EXPECT_EQ(f.app.CurrentItem(), b);
    f.Drag({{40000, -40500}}, shift);
    EXPECT_FALSE(a->m_selected);
    EXPECT_TRUE(b->m_selected);
}

// A click (press and release without a drag beyond the slack) with the
// Normal tool leaves the item under it the only one selected; Shift-click
// keeps its own toggling rule.
TEST(MouseEditing, ClickSelectsTheItemUnderItAlone)
{
    // The slack is 50 for these cases: moves of 40 and 30 still count as a click, even when the
    // pointer returns to the press, and 80 does not. The 80 unit drag starts on a box that is not
    // selected, so it neither moves nor selects it; it draws a selection box too thin to hold
    // anything.
    struct Case {
        const char* name;
        std::vector<bool> selectedBefore; // boxes a, b
        std::vector<Point32> gesture;     // press, moves, release
        std::vector<bool> selectedAfter;
    };
    const Point32 onA{40000, -40200}, onB{50000, -40200}, empty{70000, -70000};
    const std::vector<Case> cases = {
        {"unselected item", {true, false}, {onB, onB}, {false, true}},
        {"one of two selected", {true, true}, {onA, onA}, {true, false}},
        {"the only selected", {true, false}, {onA, onA}, {true, false}},
        {"empty space", {true, true}, {empty, empty}, {false, false}},
        {"trembling hand", {false, false}, {onB, {onB.x + 40, onB.y - 30}, {onB.x + 40, onB.y - 30}}, {false, true}},
        {"tremble that comes back", {false, false}, {onB, {onB.x + 40, onB.y}, onB}, {false, true}},
        {"drag beyond the slack", {false, false}, {onB, {onB.x + 80, onB.y}, {onB.x + 80, onB.y}}, {false, false}},
    };
    for (const Case& c : cases) {
        LogicFixture f;
        f.slack = 50;
        CDravRect* a = f.AddBox({40000, -40000}, {41000, -41000});
        CDravRect* b = f.AddBox({50000, -40000}, {51000, -41000});
        a->SetSelect(c.selectedBefore[0]);
        b->SetSelect(c.selectedBefore[1]);
        f.editor.SetTool(kEditNormal);
        f.Drag(c.gesture);
        EXPECT_EQ(a->m_selected, c.selectedAfter[0]) << c.name;
        EXPECT_EQ(b->m_selected, c.selectedAfter[1]) << c.name;
        EXPECT_EQ(a->m_x, 40000) << c.name << ": nothing moves";
        EXPECT_EQ(b->m_x, 50000) << c.name << ": nothing moves";
        if (c.selectedAfter[1] && !c.selectedAfter[0]) {
            EXPECT_EQ(f.app.CurrentItem(), b) << c.name;
        }
    }
}

TEST(MouseEditing, ClickSelectsAWireAndAClickAfterItSelectsAnother)
{
    LogicFixture f;
    CDravWire* wire = f.AddWire({40000, -43000}, {42000, -43000});
    CDravRect* box = f.AddBox({50000, -40000}, {51000, -41000});
    f.editor.SetTool(kEditNormal);
    f.Drag({{41000, -43000}});
    EXPECT_TRUE(wire->m_selected);
    EXPECT_FALSE(box->m_selected);
    // Without Shift the second click replaces the selection, across kinds of item: the wire is
    // dropped when the box is picked.
    f.Drag({{50000, -40500}});
    EXPECT_FALSE(wire->m_selected);
    EXPECT_TRUE(box->m_selected);
    EXPECT_EQ(f.Page().CountSelected(), 1);
}

// A double click on an item ends the press's gesture before the item
// answers (a part's modal sheet takes the release), so the next press
// starts a gesture of its own.
TEST(MouseEditing, DoubleClickOnAnItemEndsTheGesture)
{
    LogicFixture f;
    CDravRect* a = f.AddBox({40000, -40000}, {41000, -41000});
    CDravRect* b = f.AddBox({50000, -40000}, {51000, -41000});
    f.editor.SetTool(kEditNormal);
    f.Drag({{40000, -40200}});
    f.editor.Press({40000, -40200}, {});
    // No Release follows this call, so the editor has to end the gesture itself; the drag after it
    // would otherwise begin in the middle of an old one.
    f.editor.DoubleClick({40000, -40200});
    EXPECT_FALSE(f.editor.Tracking());
    EXPECT_TRUE(a->m_selected);
    f.Drag({{50000, -40200}});
    EXPECT_FALSE(a->m_selected);
    EXPECT_TRUE(b->m_selected);
}

// The Probe tool hands the mouse back to Normal at the release of a click
// that probed, so that the next double click opens a part; a held first
// point of a two-point probe, or nothing to probe, keeps it.
TEST(MouseEditing, ProbeClickGoesBackToNormalOnlyAfterAProbe)
{
    const struct {
        ProbeOutcome outcome;
        int toolAfter;
    } cases[] = {
        {ProbeOutcome::Probed, kEditNormal},
        {ProbeOutcome::FirstPointHeld, kEditProbe},
        {ProbeOutcome::Nothing, kEditProbe},
    };
    for (const auto& c : cases) {
        LogicFixture f;
        CDravRect* box = f.AddBox({40000, -40000}, {41000, -41000});
        f.editor.SetTool(kEditProbe);
        f.probeOutcome = c.outcome;
        f.editor.Press({40000, -40500}, {});
        // The probe takes place at the press, while the change of tool waits for the release, so
        // the release is still handled by the tool that began the gesture.
        EXPECT_EQ(f.probedAt, (std::vector<Point32>{{40000, -40500}}));
        EXPECT_EQ(f.editor.Tool(), kEditProbe) << "the press's gesture stays the Probe tool's";
        f.editor.Release({40000, -40500}, {});
        EXPECT_EQ(f.editor.Tool(), c.toolAfter) << static_cast<int>(c.outcome);
        // A 0 here means that ChooseTool was not called at all, which is what a kept Probe tool
        // requires.
        EXPECT_EQ(f.chosen, c.toolAfter == kEditNormal ? kEditNormal : 0) << "through the frame's tool command";
        EXPECT_FALSE(box->m_selected);
        // The rule is also a function of its own and must agree with what the gesture did.
        EXPECT_EQ(ToolAfterProbe(c.outcome), c.toolAfter);
    }
    // A right click with the Probe tool (its menu) probes nothing and keeps it.
    LogicFixture f;
    f.editor.SetTool(kEditProbe);
    f.probeOutcome = ProbeOutcome::Probed;
    f.editor.RightPress({40000, -40500}, {});
    f.editor.RightRelease({40000, -40500}, {});
    EXPECT_EQ(f.editor.Tool(), kEditProbe);
    EXPECT_TRUE(f.probedAt.empty());
}

TEST(MouseEditing, ArtShapesPolygonClosesAndClickGoesBackToNormal)
{
    LogicFixture f;
    f.editor.SetTool(kEditRectangle);
    f.Drag({{40000, -40000}, {43000, -42000}});
    ASSERT_EQ(ItemsOf<CDravRect>(f.Page()).size(), 1u);
    EXPECT_TRUE(ItemsOf<CDravRect>(f.Page()).front()->m_selected);

    f.editor.SetTool(kEditPolygon);
    // The first drag gives the polygon two vertices, and the shape stays open after the release so
    // that further drags can extend it.
    f.Drag({{50000, -50000}, {53000, -50000}});
    ASSERT_NE(f.editor.OpenShape(), nullptr);
    f.Drag({{53000, -50000}, {53000, -53000}});
    // The end is 50 units off the first vertex in both directions and still closes the polygon,
    // though the fixture's slack is 0. The closing point is not stored: three drags leave three
    // vertices and the closed flag.
    f.Drag({{53000, -53000}, {50050, -50050}}); // back on the first vertex
    EXPECT_EQ(f.editor.OpenShape(), nullptr);
    const std::vector<CDravPolyGn*> polygons = ItemsOf<CDravPolyGn>(f.Page());
    ASSERT_EQ(polygons.size(), 1u);
    auto* shape = dynamic_cast<symbols::CShapePolyGn*>(polygons.front()->GetShape());
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->m_closed);
    EXPECT_EQ(shape->m_vertices.size(), 3u);

    f.editor.SetTool(kEditEllipse);
    // A shape of no size counts as a click: nothing is added and the editor asks for the Normal
    // tool.
    f.Drag({{60000, -60000}, {60000, -60000}});
    EXPECT_EQ(f.chosen, kEditNormal);
    EXPECT_TRUE(ItemsOf<CDravOval>(f.Page()).empty());
}

TEST(MouseEditing, DoubleClickEndsAnOpenPolyline)
{
    LogicFixture f;
    f.editor.SetTool(kEditPolyline);
    f.Drag({{50000, -50000}, {53000, -50000}});
    f.Drag({{53000, -50000}, {53000, -52000}});
    ASSERT_NE(f.editor.OpenShape(), nullptr);
    // The double click falls on the last vertex. It finishes the shape without closing it, and
    // both drags end up in one polyline item.
    f.editor.DoubleClick({53000, -52000});
    EXPECT_EQ(f.editor.OpenShape(), nullptr);
    EXPECT_EQ(ItemsOf<CDravPolyLn>(f.Page()).size(), 1u);
}

TEST(MouseEditing, CtrlDragBendsAWireOrMovesASharedCorner)
{
    const MouseKeys ctrl{false, true, false};
    {
        // Inside one wire: it bends into two wires on one node.
        LogicFixture f;
        f.snap = true;
        f.AddWire({50800, -50800}, {55880, -50800})->m_lineWidth = 212;
        f.editor.SetTool(kEditNormal);
        // The press is halfway along the wire and the release 2540 above it. The original wire
        // keeps its start and now ends at the bend; a second wire runs from the bend to the old
        // end. One Undo has to reverse both changes, leaving a single wire with its old end point.
        f.Drag({{53340, -50800}, {53340, -49530}, {53340, -48260}}, ctrl);
        const std::vector<CDravWire*> wires = ItemsOf<CDravWire>(f.Page());
        ASSERT_EQ(wires.size(), 2u);
        EXPECT_EQ(wires[1]->m_lineWidth, 212); // the bent-off part keeps the wire's width
        EXPECT_EQ(wires[0]->GetPinPoint(0, false), (Point32{50800, -50800}));
        EXPECT_EQ(wires[0]->GetPinPoint(1, false), (Point32{53340, -48260}));
        EXPECT_EQ(wires[1]->GetPinPoint(0, false), (Point32{53340, -48260}));
        EXPECT_EQ(wires[1]->GetPinPoint(1, false), (Point32{55880, -50800}));
        EXPECT_EQ(wires[0]->m_node, wires[1]->m_node);
        ASSERT_TRUE(f.Page().Undo(&f.view));
        ASSERT_EQ(ItemsOf<CDravWire>(f.Page()).size(), 1u);
        EXPECT_EQ(ItemsOf<CDravWire>(f.Page()).front()->GetPinPoint(1, false), (Point32{55880, -50800}));
    }
    {
        // Where two wire ends meet: the corner moves, the far ends stay.
        LogicFixture f;
        f.snap = true;
        CDravWire* across = f.AddWire({50800, -50800}, {55880, -50800});
        CDravWire* down = f.AddWire({55880, -50800}, {55880, -55880});
        f.editor.SetTool(kEditNormal);
        // Both ends that meet at (55880,-50800) move by (2540,2540) to the release point. The
        // middle point is off the grid and must leave no trace in the result.
        f.Drag({{55880, -50800}, {57000, -50000}, {58420, -48260}}, ctrl);
        EXPECT_EQ(across->GetPinPoint(0, false), (Point32{50800, -50800}));
        EXPECT_EQ(across->GetPinPoint(1, false), (Point32{58420, -48260}));
        EXPECT_EQ(down->GetPinPoint(0, false), (Point32{58420, -48260}));
        EXPECT_EQ(down->GetPinPoint(1, false), (Point32{55880, -55880}));
    }
    {
        // Three wire ends at the corner: nothing happens.
        LogicFixture f;
        f.snap = true;
        f.AddWire({50800, -50800}, {55880, -50800});
        f.AddWire({55880, -50800}, {55880, -55880});
        f.AddWire({55880, -50800}, {58420, -48260});
        const std::vector<std::uint8_t> before = PageBytes(*f.drawing, f.Page());
        f.editor.SetTool(kEditNormal);
        f.Drag({{55880, -50800}, {57000, -50000}, {58420, -48260}}, ctrl);
        // Equal bytes rule out a partial change, such as one of the three ends moved or a wire
        // split.
        EXPECT_EQ(PageBytes(*f.drawing, f.Page()), before);
    }
}

// Adds the two callbacks the Text tool needs. Typing is recorded instead of opening a text box,
// and refuse makes the host turn down the layer.
struct TypingHost : LogicFixture {
    void BeginLabelTyping(const TextLabelStart& start) override { starts.push_back(start); }
    bool RefuseReservedLayer() override { return refuse; }
    std::vector<TextLabelStart> starts;
    bool refuse = false;
};

TEST(MouseEditing, TextToolStartsTypingWhereTheReleaseSays)
{
    TypingHost f;
    f.snap = true;
    f.editor.SetTool(kEditText);
    // A click: a point label at the snapped point.
    f.Drag({{50900, -50900}});
    // 50900 is 100 past the grid line at 50800 (200 x 254) and 154 short of the next, so the point
    // goes to 50800.
    ASSERT_EQ(f.starts.size(), 1u);
    EXPECT_EQ(f.starts[0].kind, TextLabelStart::Kind::NewPoint);
    EXPECT_EQ(f.starts[0].at, (Point32{50800, -50800}));
    // A drag: a box label over the dragged box.
    f.Drag({{50000, -50000}, {52000, -51000}});
    ASSERT_EQ(f.starts.size(), 2u);
    EXPECT_EQ(f.starts[1].kind, TextLabelStart::Kind::NewBox);
    // The box keeps its dragged corners although snapping is on, because this fixture's
    // SnapRectForTool returns the rectangle as it came; 50000 is not a multiple of 254.
    EXPECT_EQ(f.starts[1].box, (Rect32{50000, -50000, 52000, -51000}));
    // A click on the extent's right edge, or on a reserved layer: nothing.
    f.Drag({{200000, -50000}});
    f.refuse = true;
    f.Drag({{60000, -60000}});
    EXPECT_EQ(f.starts.size(), 2u);
}

// ---- the same gestures as mouse events on a page view ----

struct EditingViewFixture : test::RecordedViewWindow {
    // One switch sets the grid and the art snapping together, before the drawing is made and the
    // view shown.
    explicit EditingViewFixture(bool snap)
    {
        UseGrid(snap);
        app.Preferences().artSnapToGrid = snap ? 1 : 0;
        NewDrawing();
        Show(600, 500);
    }
    CDravRect* AddBox(Point32 a, Point32 b)
    {
        auto r = std::make_unique<CDravRect>(Page().CurrentLayer(), a.x, a.y, b.x, b.y);
        CDravRect* raw = r.get();
        Page().AddItemWithUndo(std::move(r), 0);
        return raw;
    }
};

TEST(PageViewMouse, WireDrawnAcrossThenUpGivesOneVerticalSegment)
{
    EditingViewFixture f(false);
    f.view->ChooseEditTool(kEditWire);
    const Point32 a{27940, -27940};
    const QPoint p = f.Pixel(a);
    // First across (mode 1), then to 150 across and 500 up (a pixel is
    // about 26 units here).
    f.Drag({p, p + QPoint(12, 0), f.Pixel({a.x + 150, a.y + 500})});
    const std::vector<CDravWire*> wires = ItemsOf<CDravWire>(f.Page());
    ASSERT_EQ(wires.size(), 1u);
    EXPECT_EQ(wires[0]->m_dx, 0);
    // Each end may lie a pixel off the point asked for.
    EXPECT_NEAR(wires[0]->m_dy, 500, 60);
    EXPECT_NEAR(wires[0]->m_x, a.x + 150, 60);
    // Drawing a wire keeps the Wire tool for the next one; a click without a drag is what returns
    // to Normal.
    EXPECT_EQ(f.view->Tool(), kEditWire);
    EXPECT_FALSE(f.view->Mouse().Tracking());
}

TEST(PageViewMouse, WireClickSwitchesToNormal)
{
    EditingViewFixture f(true);
    // The Bus tool is used here, so the click must also clear the bus mode.
    f.view->ChooseEditTool(kEditBus);
    const QPoint p = f.Pixel({27940, -27940});
    f.Drag({p});
    EXPECT_EQ(f.view->Tool(), kEditNormal);
    EXPECT_FALSE(f.view->Mouse().BusMode());
    EXPECT_EQ(f.Page().ItemCount(), 0u);
}

TEST(PageViewMouse, BoxSelectsExactlyTheItemsInside)
{
    EditingViewFixture f(false);
    CDravRect* in1 = f.AddBox({27940, -27940}, {28940, -28940});
    CDravRect* in2 = f.AddBox({30000, -28000}, {31000, -29000});
    CDravRect* partly = f.AddBox({32000, -28000}, {36000, -29000});
    f.view->ChooseEditTool(kEditNormal);
    // The selection box ends at x 33000, inside the third rectangle, which runs from 32000 to
    // 36000 and so stays unselected.
    f.Drag({f.Pixel({27000, -27000}), f.Pixel({29000, -29000}), f.Pixel({33000, -30000})});
    EXPECT_TRUE(in1->m_selected);
    EXPECT_TRUE(in2->m_selected);
    EXPECT_FALSE(partly->m_selected);
    EXPECT_EQ(f.Page().CountSelected(), 2);
}

TEST(PageViewMouse, MoveDragThenUndoRedoMatchesTheBytes)
{
    EditingViewFixture f(true);
    CDravPage& page = f.Page();
    CDravRect* raw = f.AddBox({27940, -27940}, {30480, -30480});
    raw->SetSelect(true);
    // Keeps the adding of the box out of the group that Undo reverses, so the earlier bytes can be
    // reached again.
    page.StartGroup();
    const std::vector<std::uint8_t> before = PageBytes(*f.drawing, page);
    f.view->ChooseEditTool(kEditNormal);
    // Grab the box on its left edge and drag an inch right, half an inch
    // down: the grid (254) takes the pixels' rounding back to the pitch.
    f.Drag({f.Pixel({27940, -29000}), f.Pixel({28940, -29500}), f.Pixel({27940 + 2540, -29000 - 1270})});
    EXPECT_EQ(raw->m_x, 27940 + 2540);
    EXPECT_EQ(raw->m_y, -27940 - 1270);
    const std::vector<std::uint8_t> after = PageBytes(*f.drawing, page);
    ASSERT_NE(after, before);
    ASSERT_TRUE(page.Undo(f.view.get()));
    EXPECT_EQ(PageBytes(*f.drawing, page), before);
    ASSERT_TRUE(page.Redo(f.view.get()));
    EXPECT_EQ(PageBytes(*f.drawing, page), after);
}

// Mouse events on the window: a click selects the part under it alone; a
// probe click that probed brings the Normal tool back with its cursor.
TEST(PageViewMouse, ClickSelectsAndAProbeClickBringsNormalBack)
{
    EditingViewFixture f(false);
    CDravRect* first = f.AddBox({27940, -27940}, {30480, -30480});
    CDravRect* second = f.AddBox({35560, -27940}, {38100, -30480});
    first->SetSelect(true);
    f.view->ChooseEditTool(kEditNormal);
    f.Drag({f.Pixel({35560, -29000})});
    EXPECT_FALSE(first->m_selected);
    EXPECT_TRUE(second->m_selected);

    int probes = 0;
    // The hook stands in for the probing and reports success, which is the outcome that sends the
    // tool back to Normal.
    f.view->onProbeClick = [&](Point32, bool) {
        ++probes;
        return ProbeOutcome::Probed;
    };
    f.view->ChooseEditTool(kEditProbe);
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    f.Drag({f.Pixel({27940, -29000})});
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(f.view->Tool(), kEditNormal);
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::ArrowCursor);
    // The next click is the Normal tool's again.
    f.Drag({f.Pixel({27940, -29000})});
    // The count stays at 1: the second click at the same place must select the box and not reach
    // the probe hook.
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(first->m_selected);
    EXPECT_FALSE(second->m_selected);
}

TEST(PageViewMouse, ZoomToolClickAndRightClickHooks)
{
    EditingViewFixture f(false);
    f.view->ChooseEditTool(kEditZoom);
    const double before = f.view->Zoom();
    const QPoint p = f.Pixel({40000, -40000});
    // The gesture is a drag over 40 by 30 pixels, and the view has to zoom in for it.
    f.Drag({p, p + QPoint(40, 30)});
    EXPECT_GT(f.view->Zoom(), before);

    f.view->ChooseEditTool(kEditNormal);
    // The starting value cannot be a real click position, so the test fails if the hook is not
    // called. The hook gets the pixel in the viewport's own coordinates, unchanged.
    QPoint menuAt(-1, -1);
    f.view->onItemContextMenu = [&](QPoint client) { menuAt = client; };
    const QPoint q(100, 100);
    f.Send(QEvent::MouseButtonPress, q, Qt::RightButton);
    f.Send(QEvent::MouseButtonRelease, q, Qt::RightButton);
    EXPECT_EQ(menuAt, q);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
