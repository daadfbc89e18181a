#include "schematic/shell/child_frame_rules.h"
#include "schematic/shell/resize_tracking.h"
#include "schematic/shell/special_splitter.h"

#include "common/ipc_billboard.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <optional>

namespace schematic {
namespace {

using platform::Rect32;

TEST(ToolCommands, EnabledAndChecked)
{
    struct Case {
        int tool;
        int current;
        bool linkUp;
        CommandState state;
    } cases[] = {
        {ID_TOOL_WIRE, ID_TOOL_BUS, false, {true, true}},      {ID_TOOL_BUS, ID_TOOL_BUS, false, {true, true}},
        {ID_TOOL_BUS, ID_TOOL_WIRE, false, {true, false}},     {ID_TOOL_PROBE, ID_TOOL_PROBE, false, {false, true}},
        {ID_TOOL_ALTER, ID_TOOL_NORMAL, true, {true, false}},  {ID_TOOL_ELLIPSE, ID_TOOL_NORMAL, false, {true, false}},
        {ID_TOOL_NORMAL, ID_TOOL_NORMAL, false, {true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolCommandState(c.tool, c.current, c.linkUp), c.state) << c.tool << " " << c.current;
    EXPECT_TRUE(IsToolCommand(ID_TOOL_BUS));
    EXPECT_FALSE(IsToolCommand(ID_ANALYSIS_AC));
    EXPECT_EQ(AnalysisOfCommand(ID_ANALYSIS_OP), kOp);
    EXPECT_EQ(AnalysisOfCommand(ID_TOOL_WIRE), -1);
}

TEST(SimulationLink, NeedsEveryMailboxByteAndTheLauncher)
{
    struct Case {
        std::uint8_t present, running, busy;
        bool attached;
        bool up;
    } cases[] = {
        {1, 1, 0, true, true},  {0, 1, 0, true, false},  {1, 0, 0, true, false},
        {1, 1, 1, true, false}, {1, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, IpcBillboard::kSize> block{};
        IpcBillboard b(block);
        b.setByte(IpcBillboard::kLauncherPresent, c.present);
        b.setByte(IpcBillboard::kSimulatorRunning, c.running);
        b.setByte(IpcBillboard::kSimulatorBusy, c.busy);
        EXPECT_EQ(SimulationLinkUp(&b, c.attached), c.up)
            << int(c.present) << int(c.running) << int(c.busy) << c.attached;
    }
    EXPECT_FALSE(SimulationLinkUp(nullptr, true));
}

TEST(UndoKey, BeepsWhenNothingCanBeUndoneOrRedone)
{
    struct Case {
        bool redo, busy, canUndo, canRedo, beeps;
    } cases[] = {
        {false, false, true, false, false}, {false, false, false, true, true}, {true, false, false, true, false},
        {true, false, true, false, true},   {false, true, true, true, true},   {true, true, true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UndoKeyBeeps(c.redo, c.busy, c.canUndo, c.canRedo), c.beeps)
            << c.redo << c.busy << c.canUndo << c.canRedo;
}

TEST(ViewArea, LeavesRoomForBarsAndShownRulers)
{
    const Rect32 client{0, 0, 500, 400};
    EXPECT_EQ(ViewArea(client, 30, 25, true), (Rect32{30, 25, 480, 380}));
    EXPECT_EQ(ViewArea(client, 30, 25, false), (Rect32{0, 0, 480, 380}));
}

// A stored drawing window that would be a sliver or lie off the frame's
// area is not used (it is placed as a new window); a usable one fits the
// area.
TEST(ChildPlacement, StoredWindowsAreUsableInsideTheArea)
{
    const platform::Size32 area{800, 500};
    struct Case {
        Rect32 stored;
        std::optional<Rect32> placed;
    } cases[] = {
        {{10, 20, 410, 320}, Rect32{10, 20, 410, 320}},
        {{0, 0, 0, 0}, std::nullopt},
        {{0, 0, 4, 300}, std::nullopt},      // a sliver at the frame's edge
        {{790, 0, 1190, 300}, std::nullopt}, // 10 pixels of it inside
        {{0, 0, 500, 20}, std::nullopt},     // too flat
        {{2000, 10, 2400, 310}, std::nullopt},
        {{10, -900, 410, -600}, std::nullopt},
        {{400, 50, 900, 350}, Rect32{300, 50, 800, 350}}, // moved in from the right
        {{100, -50, 500, 300}, Rect32{100, 0, 500, 350}}, // and down from the top
        {{-10, -10, 2000, 1500}, Rect32{0, 0, 800, 500}}, // larger than the area
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Rect32{0, 0, 800, 500}},
        {{INT_MAX - 10, 0, INT_MAX, 300}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Rect32> r = UsableChildPlacement(c.stored, area);
        EXPECT_EQ(r, c.placed) << c.stored.left << "," << c.stored.top << "," << c.stored.right << ","
                               << c.stored.bottom;
    }
    // In an area smaller than a usable window, the window keeps the usable size.
    EXPECT_EQ(UsableChildPlacement({0, 0, 400, 300}, {100, 80}), (Rect32{0, 0, 200, 120}));
    EXPECT_EQ(UsableChildPlacement({0, 0, 10, 10}, {100, 80}), std::nullopt);
    // A small window that is still usable stays as it was.
    EXPECT_EQ(UsableChildPlacement({10, 20, 310, 220}, area), (Rect32{10, 20, 310, 220}));
    EXPECT_EQ(NewChildSize({800, 500}), (platform::Size32{600, 375}));
    EXPECT_EQ(NewChildSize({100, 80}), (platform::Size32{320, 200}));
}

TEST(PictureZoom, FitShowsTheExtentWithinRange)
{
    // Two inches wide, one high, at 100 pixels per inch in 400 x 400: the
    // width decides.
    EXPECT_DOUBLE_EQ(FitZoom({0, 2540, 5080, 0}, 400, 400, 100, 100), 2);
    EXPECT_DOUBLE_EQ(FitZoom({0, 0, 5080, -2540}, 400, 100, 100, 100), 1) << "either orientation";
    EXPECT_DOUBLE_EQ(FitZoom({0, 0, 0, 0}, 400, 400, 100, 100), 1);
    EXPECT_DOUBLE_EQ(FitZoom({0, 2540, 5080, 0}, 0, 400, 100, 100), 1);
    // The widest extent does not overflow.
    EXPECT_DOUBLE_EQ(FitZoom({INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}, 400, 400, 100, 100), 1.0 / 64);
    EXPECT_DOUBLE_EQ(FitZoom({0, 10, 10, 0}, 4000, 4000, 100, 100), 16) << "at most 16";
}

TEST(SpecialSplitter, BarsShowOnlyWhileTheStripLeavesTheMinimum)
{
    struct Case {
        Rect32 strip;
        bool vertical;
        int length, minimum, splitBox;
        bool ownBorder;
        SpecialBarPlace place;
    } cases[] = {
        // Layer bar, room enough: it takes the strip's start.
        {{0, 300, 400, 316}, false, 150, 10, 0, true, {true, {0, 300, 150, 316}, {150, 300, 400, 316}}},
        // A split box first, and no border of its own: one pixel up and left.
        {{0, 300, 400, 316}, false, 150, 10, 8, false, {true, {7, 299, 157, 315}, {158, 300, 400, 316}}},
        // Too narrow: hidden, the strip keeps its length.
        {{0, 300, 160, 316}, false, 150, 10, 0, true, {false, {}, {0, 300, 160, 316}}},
        // The palette down the vertical strip.
        {{384, 0, 400, 300}, true, 221, 10, 0, true, {true, {384, 0, 400, 221}, {384, 221, 400, 300}}},
        {{384, 0, 400, 230}, true, 221, 10, 0, true, {false, {}, {384, 0, 400, 230}}},
        // No bar at all.
        {{0, 300, 400, 316}, false, 0, 10, 0, true, {false, {}, {0, 300, 400, 316}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceSpecialBar(c.strip, c.vertical, c.length, c.minimum, c.splitBox, c.ownBorder), c.place)
            << c.strip.right << " " << c.length;
    }
    const int items[] = {150, 8, 23};
    EXPECT_EQ(SpecialBarLength(items, 3, 2), 181 - 6 - 2);
}

TEST(SpecialSplitter, BarIsPlacedAgainOnlyWhenItsConditionsChange)
{
    SpecialBarMemory memory;
    EXPECT_TRUE(memory.NeedsPlacing(false, true));
    EXPECT_FALSE(memory.NeedsPlacing(false, true));
    EXPECT_TRUE(memory.NeedsPlacing(true, true));
    EXPECT_TRUE(memory.NeedsPlacing(true, false));
    memory.Forget();
    EXPECT_TRUE(memory.NeedsPlacing(true, false));
}

TEST(FloatingWindow, KeepsToTheDesktopOfAllMonitors)
{
    const Rect32 twoMonitors{0, 0, 3840, 1080};
    const Rect32 before{2000, 100, 2200, 250};
    struct Case {
        Rect32 next;
        Rect32 desktop;
        Rect32 kept;
    } cases[] = {
        {{2000, 100, 2400, 250}, twoMonitors, {2000, 100, 2400, 250}}, // on the second monitor
        {{3800, 100, 4000, 250}, twoMonitors, {3800, 100, 4000, 250}}, // partly off
        {{3840, 100, 4040, 250}, twoMonitors, before},                 // wholly off, edges touching
        {{-500, -300, -1, -1}, twoMonitors, before},
        {{9000, 0, 9100, 50}, {}, {9000, 0, 9100, 50}}, // no desktop known
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptOnDesktop(before, c.next, c.desktop), c.kept) << c.next.left << "," << c.next.top;
}

} // namespace
} // namespace schematic
