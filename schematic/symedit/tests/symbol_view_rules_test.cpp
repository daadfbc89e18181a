// The symbol view's arithmetic: snapping, the Shift constraints, fitting,
// page extents, arrow-key steps, the coordinate map, Tab selection, printed
// sheets, stored windows brought back onto the screen and the frame title.
#include "schematic/symedit/symbol_view_rules.h"

#include <gtest/gtest.h>

using namespace symedit;

namespace {

// The rules under test are plain functions of numbers and text, so no window, printer or profile
// is needed and each table row stands alone. Coordinates follow the page, with x to the right and
// y negative downward, while stored windows and palettes use screen coordinates with y growing
// downward. The rows gather around the limits where a result changes: half a grid step, the edge
// of a sheet or the screen, the largest zoom.
TEST(SymbolViewRules, SnapRoundsInThePageQuadrantAndTowardZeroOutside)
{
    struct Case {
        Point32 p, expected;
        double pitch;
    };
    // Exactly half a step goes to the nearer line to the origin: 127 gives 0 and 128 gives 254.
    // Points with a negative x or a positive y are cut toward zero, so -200 gives 0 although -254
    // is closer. A pitch of 0 leaves the point alone.
    const Case cases[] = {
        {{126, 0}, {0, 0}, 254},         {{127, 0}, {0, 0}, 254},
        {{128, 0}, {254, 0}, 254},       {{0, -127}, {0, 0}, 254},
        {{0, -128}, {0, -254}, 254},     {{-200, 0}, {0, 0}, 254},
        {{0, 200}, {0, 0}, 254},         {{635, -381}, {508, -254}, 254},
        {{636, -382}, {762, -508}, 254}, {{1000, -1000}, {1016, -1016}, 508 / 2.0 * 2},
        {{37, -11}, {37, -11}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapSymbolPoint(c.p, c.pitch), c.expected) << c.p.x << "," << c.p.y << " pitch " << c.pitch;
    // The spacing is multiplied by 1000 and by the second argument: 0.254 * 1000 * 2 = 508.
    EXPECT_DOUBLE_EQ(SymbolGridPitch(0.254, 1), 254);
    EXPECT_DOUBLE_EQ(SymbolGridPitch(0.254, 2), 508);
}

// The symbol's move that puts its first pin on the grid lands it exactly
// there, for the 0.1 in and the metric grid, on either side of a line.
TEST(SymbolViewRules, FirstPinGridOffsetLandsOnTheGrid)
{
    struct Case {
        Point32 pin;
        double gridSpacing;
        Point32 expected;
    };
    // The result is the move, not the new place: 30500 - 20 = 30480. A pin halfway, at 30607,
    // moves 127 toward zero. The 0.1 spacing has a pitch of 100, so 29449 goes back to 29400 and
    // 29451 on to 29500. No spacing means no move.
    const Case cases[] = {
        {{30500, -30470}, 0.254, {-20, -10}},  {{30480, -30480}, 0.254, {0, 0}}, {{25500, -26900}, 0.254, {-100, -24}},
        {{30607, -30353}, 0.254, {-127, 127}}, {{29400, -26900}, 0.1, {0, 0}},   {{29449, -26951}, 0.1, {-49, -49}},
        {{29451, -26949}, 0.1, {49, 49}},      {{29400, -26900}, 0.0, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstPinGridOffset(c.pin, c.gridSpacing), c.expected)
            << c.pin.x << "," << c.pin.y << " grid " << c.gridSpacing;
}

TEST(SymbolViewRules, ShiftConstraints)
{
    struct Case {
        SymbolTool tool;
        Point32 p;
        int kind;
        Point32 expected;
    };
    // For line-like tools a smaller distance below half of the larger one is dropped, and
    // otherwise raised to it: 100,30 gives 100,0 and 100,60 gives 100,100. Closed shapes become
    // square. Half ellipses keep a ratio of one to two, with kind 1 twice as high as wide and kind
    // 2 twice as wide as high, so 30,100 gives 50,100 or 200,100 in size. Signs are kept, and a
    // pin is not constrained.
    const Case cases[] = {
        {SymbolTool::Line, {100, 30}, 0, {100, 0}},
        {SymbolTool::Line, {100, 60}, 0, {100, 100}},
        {SymbolTool::Line, {30, 100}, 0, {0, 100}},
        {SymbolTool::Line, {70, 100}, 0, {100, 100}},
        {SymbolTool::Polygon, {-100, 60}, 0, {-100, 100}},
        {SymbolTool::Bezier, {100, -60}, 0, {100, -100}},
        {SymbolTool::Polyline, {50, 0}, 0, {50, 0}},
        {SymbolTool::Ellipse, {100, -40}, 0, {100, -100}},
        {SymbolTool::Rectangle, {40, 100}, 0, {100, 100}},
        {SymbolTool::QuarterEllipse, {-40, 100}, 0, {-100, 100}},
        {SymbolTool::HalfEllipse, {100, 30}, 1, {100, 200}},
        {SymbolTool::HalfEllipse, {30, 100}, 1, {50, 100}},
        {SymbolTool::HalfEllipse, {100, 30}, 2, {100, 50}},
        {SymbolTool::HalfEllipse, {30, -100}, 2, {200, -100}},
        {SymbolTool::Pin, {33, 77}, 0, {33, 77}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShiftConstrained(c.tool, {0, 0}, c.p, c.kind), c.expected)
            << static_cast<int>(c.tool) << " at " << c.p.x << "," << c.p.y;
}

TEST(SymbolViewRules, EllipseOrientationIsDecidedOnceTheDragLeavesFourUnits)
{
    struct Case {
        int kind;
        Point32 p;
        int expected;
    };
    // Up to 4 units nothing is decided. Beyond that the longer direction chooses 1 for wide or 2
    // for high, and a tie such as 6,6 stays open. A kind already chosen is kept, so 50,1 does not
    // turn a 2 into a 1.
    const Case cases[] = {{0, {4, 3}, 0}, {0, {5, 3}, 1}, {0, {3, -5}, 2}, {0, {6, 6}, 0}, {2, {50, 1}, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(EllipseOrientation(c.kind, {0, 0}, c.p), c.expected) << c.p.x << "," << c.p.y;
}

TEST(SymbolViewRules, FitToPage)
{
    struct Case {
        const char* what;
        Rect32 bounds;
        Size32 client;
        double zoom;
        Point32 origin;
    };
    // Bounds are grown by 250 on every side before fitting.
    const Case cases[] = {
        {"wide symbol, centred vertically", {250, -250, 750, -250}, {8000, 6000}, 8, {0, 1000}},
        {"at most 16, centred both ways", {250, -250, 750, -250}, {40000, 40000}, 16, {-12000, 16000}},
        {"tall symbol, centred horizontally", {1000, -1000, 1500, -3000}, {4000, 2500}, 1, {750 - 1500, -750}},
    };
    for (const Case& c : cases) {
        const std::optional<FittedView> fit = FitRectangle(c.bounds, c.client, 250);
        // Stops the test before an empty result is dereferenced.
        ASSERT_TRUE(fit) << c.what;
        EXPECT_DOUBLE_EQ(fit->zoom, c.zoom) << c.what;
        EXPECT_EQ(fit->origin, c.origin) << c.what;
    }
    EXPECT_FALSE(FitRectangle({0, 0, 0, 0}, {8000, 6000}, 250)) << "an empty symbol is not fitted";
}

TEST(SymbolViewRules, PageExtentsAndOrientation)
{
    EXPECT_EQ(OrientedPage({21590, 27940}, true), (Size32{27940, 21590}));
    EXPECT_EQ(OrientedPage({21590, 27940}, false), (Size32{21590, 27940}));
    // Each side grows by 50800, which is 25400 at either end, the same margin that the sheet
    // origins below include.
    EXPECT_EQ(PageExtentSize(27940, 21590), (Size32{78740, 72390}));
    struct Case {
        Size32 chosen;
        bool snapping;
        double spacing;
        Size32 page;
    };
    // Each side goes to the nearest grid step: 21000 is 82.7 steps of 254 and becomes 83 * 254 =
    // 21082. At 0.5 the pitch is 500, so 29700 goes down to 29500.
    const Case cases[] = {
        {{21590, 27940}, true, 0.254, {21590, 27940}},
        {{21000, 29700}, true, 0.254, {21082, 29718}},
        {{21000, 29700}, false, 0.254, {21000, 29700}},
        {{21000, 29700}, true, 0.5, {21000, 29500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnappedPageSize(c.chosen, c.snapping, c.spacing), c.page) << c.chosen.cx << " at " << c.spacing;
}

TEST(SymbolViewRules, ArrowKeyStepsAndTheCoordinateMap)
{
    struct Case {
        ArrowKey key;
        bool snapping;
        double spacing, zoom;
        Point32 expected;
    };
    // With snapping, a key moves by one grid step at any zoom. Without it the step is the last
    // argument divided by the zoom, its first number across and its second up and down: 26 at zoom
    // 1, 13 at zoom 2.
    const Case cases[] = {
        {ArrowKey::Up, true, 0.254, 1, {0, 254}},    {ArrowKey::Left, true, 0.254, 1, {-254, 0}},
        {ArrowKey::Down, true, 0.254, 2, {0, -254}}, {ArrowKey::Right, false, 0.254, 1, {26, 0}},
        {ArrowKey::Down, false, 0.254, 1, {0, -27}}, {ArrowKey::Right, false, 0.254, 2, {13, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NudgeStep(c.key, c.snapping, c.spacing, c.zoom, {26, 27}), c.expected)
            << static_cast<int>(c.key) << " zoom " << c.zoom;

    // The last argument is taken off first, then the value is scaled by the second over the third,
    // and the fourth is added: 15 * 100 / 30 + 7 = 57.
    EXPECT_EQ(MapCoordinate(15, 100, 30, 7, 0), 57);
    EXPECT_EQ(MapCoordinate(0, 100, 30, 7, 15), 7 - 50);
    EXPECT_EQ(MapCoordinate(-7, 1, 2, 0, 0), -3) << "the division truncates toward zero";
    EXPECT_EQ(MapCoordinate(5, 5, 0, 9, 0), 9) << "no division by 0";
}

TEST(SymbolViewRules, TabAndShiftTabSelection)
{
    using V = std::vector<bool>;
    struct Case {
        V before, tab, shiftTab;
    };
    // Tab goes on from the first selected shape and wraps from the last one to the first.
    // Shift+Tab keeps what is selected and adds one more. With nothing selected, or no shapes,
    // both leave the list as it is.
    const Case cases[] = {
        {{false, false, false, true}, {true, false, false, false}, {true, false, false, true}},
        {{true, true, false, false}, {false, true, false, false}, {true, true, true, false}},
        {{false, true, false, false}, {false, false, true, false}, {false, true, true, false}},
        {{true, true, true}, {false, true, true}, {true, true, true}},
        {{false, false}, {false, false}, {false, false}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectNextShape(c.before), c.tab);
        EXPECT_EQ(AddNextShape(c.before), c.shiftTab);
    }
}

TEST(SymbolViewRules, PrintedSheets)
{
    const Size32 letter{21590, 27940};
    struct Case {
        Size32 page;
        bool fit;
        int rows, columns;
    };
    // A page of exactly two paper widths needs two columns; one unit more in each direction adds a
    // column and a row. Fitting puts any of these sizes on a single sheet.
    const Case cases[] = {
        {{21590, 27940}, false, 1, 1},
        {{43180, 27940}, false, 1, 2},
        {{43181, 27941}, false, 2, 3},
        {{90000, 90000}, true, 1, 1},
    };
    for (const Case& c : cases) {
        const SheetGrid grid = SheetsFor(c.page, letter, c.fit);
        EXPECT_EQ(grid.rows, c.rows) << c.page.cx;
        EXPECT_EQ(grid.columns, c.columns) << c.page.cx;
    }
    const SheetGrid one = SheetsFor({21590, 27940}, letter, false);
    // A single sheet keeps scale 1 even though 20000 is less than the paper width.
    const SheetPlacement single = PlaceSheet(1, one, letter, {100, 200}, 20000);
    EXPECT_DOUBLE_EQ(single.scale, 1);
    EXPECT_EQ(single.origin, (Point32{100 + 25400, -200 - 25400}));

    const SheetGrid two = SheetsFor({43180, 27940}, letter, false);
    const SheetPlacement second = PlaceSheet(2, two, letter, {0, 0}, 21590 + 100);
    EXPECT_DOUBLE_EQ(second.scale, 1);
    EXPECT_EQ(second.origin, (Point32{21590 + 25400, -25400})) << "sheet 2 starts one paper width across";
    // For two sheets the 100 in the last argument does not count, so the scale is 10795 / 21590 =
    // 0.5. The sheet step and the margin shrink with it, to 10795 and 12700.
    const SheetPlacement shrunk = PlaceSheet(2, two, letter, {0, 0}, 10795 + 100);
    EXPECT_DOUBLE_EQ(shrunk.scale, 0.5);
    EXPECT_EQ(shrunk.origin, (Point32{10795 + 12700, -12700}));

    // Longer names are cut to 31 characters.
    EXPECT_EQ(PrintJobName(std::string(40, 'x')), std::string(31, 'x'));
    EXPECT_EQ(PrintJobName("short"), "short");
}

TEST(SymbolViewRules, StoredWindowsComeBackOntoTheScreen)
{
    const Rect32 screen{0, 0, 1920, 1080};
    struct Case {
        const char* what;
        Rect32 stored, expected;
    };
    // A window moves back with its size unchanged. On the left, 760 of 800 hidden is left alone
    // but 400 of 800 is brought back to 0. At the bottom, 1400 is 320 too low, so the top goes
    // from 800 to 480.
    const Case cases[] = {
        {"inside", {100, 100, 900, 700}, {100, 100, 900, 700}},
        {"200 beyond the right edge", {1320, 100, 2120, 700}, {1120, 100, 1920, 700}},
        {"95 % off to the left stays", {-760, 100, 40, 700}, {-760, 100, 40, 700}},
        {"50 % off to the left comes back", {-400, 100, 400, 700}, {0, 100, 800, 700}},
        {"below the bottom", {100, 800, 900, 1400}, {100, 480, 900, 1080}},
        {"above the top", {100, -50, 900, 550}, {100, 0, 900, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowBackOnScreen(c.stored, screen), c.expected) << c.what;

    EXPECT_EQ(FirstFrameRect({100, 50, 1100, 850}, 23, screen), (Rect32{123, 73, 1123, 873}));
    // The offset would put the right side at 1943; here the window is made smaller instead of
    // being moved back.
    EXPECT_EQ(FirstFrameRect({0, 0, 1920, 1080}, 23, screen), (Rect32{23, 23, 1920, 1080})) << "clipped to the screen";
    EXPECT_EQ(PaletteBackOnScreen({1900, 500}, {60, 300}, screen), (Point32{1860, 500}));
    // Both axes are corrected separately: -30 becomes 0, and 1080 - 300 gives 780.
    EXPECT_EQ(PaletteBackOnScreen({-30, 1000}, {60, 300}, screen), (Point32{0, 780}));
}

TEST(SymbolViewRules, FrameTitleAndSettings)
{
    const std::string frame = "Dravmont Symbol Editor";
    // An empty stream leaves out the backslash, and without a library just the frame's name
    // remains.
    EXPECT_EQ(SymbolFrameTitle("parts.sym", "NPN", frame, true), "parts.sym\\NPN - Dravmont Symbol Editor");
    EXPECT_EQ(SymbolFrameTitle("parts.sym", "", frame, false), "Dravmont Symbol Editor - parts.sym");
    EXPECT_EQ(SymbolFrameTitle("", "", frame, true), frame);

    SymbolEditorSettings settings;
    EXPECT_EQ(settings.textFont.face(), "Arial");
    EXPECT_EQ(settings.textFont.height, -400);
    EXPECT_EQ(settings.textFont.weight, 700);
    EXPECT_TRUE(settings.OnPinGrid());
    // Half of the 0.254 spacing, so grid points now lie between the places meant for pins.
    settings.gridSpacing = 0.127;
    EXPECT_FALSE(settings.OnPinGrid());
    EXPECT_EQ(settings.UnitsLabel(), "in.");
    settings.unitId = kUnitsMetric;
    EXPECT_EQ(settings.UnitsLabel(), "cm");
    // Both ends of the range, 39000 and 39016, belong to it.
    EXPECT_TRUE(IsToolCommand(39000));
    EXPECT_TRUE(IsToolCommand(39016));
    EXPECT_FALSE(IsToolCommand(39017));
}

} // namespace
