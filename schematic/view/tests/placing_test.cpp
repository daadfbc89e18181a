// Placing items at a view's current point over a drawing whose browser
// object is a small fake: what is created and where, the labels the browser
// is told, the refusals and their reports, and undo of a placement.
#include "schematic/view/placing.h"

#include "platform/automation.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/continuation.h"
#include "schematic/model/layer.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

// Answers new part ids with a symbol per letter and records what it is told.
class PlacingBrowser : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override { return m_table; }
    // Part ids are positions in `kinds`, so the first granted id is 0. Ids not listed in the
    // switch get an empty Variant.
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        switch (id) {
        case 8: { // GetNewPartId
            // The request is recorded before the refusal is decided, so a refused letter shows up
            // in `requests` but takes no id. A refusal answers -1 and leaves `kinds` alone, which
            // keeps ids and positions in step.
            const std::string kind = args.at(0).toString();
            requests.push_back(kind + std::to_string(args.at(1).toInt()));
            if (kind == refusedKind)
                return platform::Variant::fromInt(-1);
            kinds.push_back(kind);
            return platform::Variant::fromInt(static_cast<std::int32_t>(kinds.size() - 1));
        }
        case 9: { // GetPartSymbol
            // The path has the form under which the fixture registers its symbols: part 0 of kind
            // "R" answers "*test\R". An id outside `kinds` answers an empty path.
            const int part = args.at(0).toInt();
            return platform::Variant::fromString(part >= 0 && part < static_cast<int>(kinds.size())
                                                     ? "*test\\" + kinds[static_cast<std::size_t>(part)]
                                                     : std::string());
        }
        // A later label for the same part replaces the earlier one, so a test sees the last label
        // told.
        case 51: labels[args.at(0).toInt()] = args.at(1).toString(); return {};
        case 61:
            // The four arguments are flattened into one string, so a test can compare whole calls:
            // 0, "i", -1 and -1 become "0 i -1 -1".
            attachCalls.push_back(std::to_string(args.at(0).toInt()) + " " + args.at(1).toString() + " " +
                                  std::to_string(args.at(2).toInt()) + " " + std::to_string(args.at(3).toInt()));
            return platform::Variant::fromBool(true);
        case 62: { // GetPartKey
            // The key is the character code of the kind's first letter, or 0 for an id that was
            // never granted.
            const int part = args.at(0).toInt();
            return platform::Variant::fromInt(
                part >= 0 && part < static_cast<int>(kinds.size()) ? kinds[static_cast<std::size_t>(part)][0] : 0);
        }
        case 101: // GetRefDes
            // The letter is followed by the part id, not by a count per letter: a resistor with id
            // 0 is "R0", and an "X" with id 1 is "X1". Unlike the cases above, an unknown id
            // throws here, because of at().
            return platform::Variant::fromString(kinds.at(static_cast<std::size_t>(args.at(0).toInt())) +
                                                 std::to_string(args.at(0).toInt()));
        default: return {};
        }
    }
    // Indexed by part id. A test may fill it directly to have a part exist without a request for a
    // new id.
    std::vector<std::string> kinds;
    // Letter and second argument joined, such as "R4" for letter "R" with 4.
    std::vector<std::string> requests;
    std::map<int, std::string> labels;
    std::vector<std::string> attachCalls;
    // Empty by default, which refuses no letter; a test sets it to the one letter to be refused.
    std::string refusedKind;

private:
    platform::DispatchTable m_table;
};

// A pane over the drawing's first page at a zoom.
class PlacingTestView : public CDravView {
public:
    // The page is borrowed from the drawing; the fixture sets it once the drawing has pages.
    CDravPage* GetPage() const override { return page; }
    double GetZoom() const override { return zoom; }
    // Only counts the calls, so a test can tell that a placement asked for a redraw without any
    // window being there.
    void InvalidateItemInAllPanes(CDravDrwgItem&) override { ++invalidated; }
    CDravPage* page = nullptr;
    double zoom = 1;
    int invalidated = 0;
};

// Symbols with pins along x; the end point is the last pin.
std::unique_ptr<CDravSymbol> PinRow(std::vector<Point32> pins)
{
    auto s = std::make_unique<CDravSymbol>();
    for (const Point32& p : pins)
        s->m_pins.push_back(std::make_unique<symbols::CShapePin>(p));
    // back() needs at least one pin. The end point is what moves the current point on after a
    // part: for {0, 0}, {1000, 0} the step is 1000 along x.
    s->m_endPoint = pins.back();
    s->m_bounds = {-100, 100, pins.back().x + 100, -100};
    s->m_loaded = true;
    return s;
}

// The members are built in declaration order before the constructor's body runs and are destroyed
// in reverse. The drawing takes the app and the browser, so it must stay below both, and
// `messages` stands first so that it is recording throughout their lives.
struct PlacingFixture {
    PlacingFixture()
    {
        platform::setInstallRoot(root);
        // The new document must come first, since the page taken on the next line is the front of
        // the drawing's page list.
        drawing->OnNewDocument();
        view.page = drawing->Pages().front().get();
        // Letters missing from this list have no symbol in the drawing; the refusal test relies on
        // that for "D".
        for (const char* letter : {"R", "C", "Y", "O", "W"})
            drawing->AddLibrarySymbol(std::string("*test\\") + letter, PinRow({{0, 0}, {1000, 0}}));
        // The pins of "X" are 1000 apart in y instead of x, so parts placed one after another
        // stack in a column.
        drawing->AddLibrarySymbol("*test\\X", PinRow({{0, 0}, {0, 1000}}));
        ground = drawing->AddLibrarySymbol(BuiltinSymbolPath(kGroundSymbolName), PinRow({{0, 0}}));
        // Variant 3 is the one ground variant registered; asking for another, such as 2, exercises
        // the fallback to the plain symbol.
        ground3 = drawing->AddLibrarySymbol(BuiltinVariantPath(kGroundSymbolName, 3), PinRow({{0, 0}}));
        continuation = drawing->AddLibrarySymbol(BuiltinSymbolPath(kContinuationSymbolName), PinRow({{0, 0}}));
    }
    // The install root is a process-wide setting, so it is cleared for the tests that run
    // afterwards.
    ~PlacingFixture() { platform::setInstallRoot(""); }
    CDravPage& Page() const { return *view.page; }
    // The site is returned by value and its `place` moves as parts are placed. A test therefore
    // keeps one site across placements and sets `place` again when it needs a given spot.
    PlacementSite Site(Point32 place) { return PlacementSite{*drawing, view, extent, place}; }

    // A root without symbol libraries, which no earlier run made.
    std::string root = (std::filesystem::temp_directory_path() / "no-install-root").string();
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::shared_ptr<PlacingBrowser> browser = std::make_shared<PlacingBrowser>();
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, browser);
    PlacingTestView view;
    // y runs downwards into negative values, so the bottom edge is -80000 and a point such as
    // (30000, -20000) lies inside.
    Rect32 extent{0, 0, 100000, -80000};
    CDravSymbol* ground = nullptr;
    CDravSymbol* ground3 = nullptr;
    CDravSymbol* continuation = nullptr;
};

// The right and bottom edges are already outside: with an extent of 1000 by 800, x = 999 is in and
// x = 1000 is out, y = -799 is in and y = -800 is out.
TEST(Placing, ExtentHoldsLeftAndTopOnly)
{
    const Rect32 e{0, 0, 1000, -800};
    struct Row {
        Point32 p;
        bool inside;
    };
    const std::vector<Row> rows = {{{0, 0}, true},       {{999, -799}, true}, {{1000, -400}, false},
                                   {{500, -800}, false}, {{-1, -400}, false}, {{500, 1}, false}};
    for (const Row& r : rows)
        EXPECT_EQ(PlaceInsideExtent(r.p, e), r.inside) << r.p.x << "," << r.p.y;
}

// The label is "V" and the node's name or number, except that a name already starting with v or V
// stays as it is. Variant 2 adds "_" and the second node: a named one without a "V" ("Vin_out"), a
// numbered one with it ("Vin_V8"), and a missing one leaves the "_" at the end.
TEST(Placing, VoltageTestPointLabels)
{
    struct Row {
        const char* name;
        ProbedNode first;
        int variant;
        ProbedNode second;
        const char* label;
    };
    const std::vector<Row> rows = {
        {"unnamed node 5", {5, "5", false}, 0, {}, "V5"},
        {"named out", {7, "out", true}, 0, {}, "Vout"},
        {"named vcc stays", {7, "vcc", true}, 0, {}, "vcc"},
        {"named Vdd stays", {7, "Vdd", true}, 0, {}, "Vdd"},
        {"digits only, short: the number", {5, "12", false}, 0, {}, "V5"},
        {"digits, four long: the name", {5, "1234", true}, 0, {}, "V1234"},
        {"no node", {-1, "", false}, 0, {}, ""},
        {"differential from 3 to out", {3, "3", false}, 2, {9, "out", true}, "V3_out"},
        {"differential from in to out", {4, "in", true}, 2, {9, "out", true}, "Vin_out"},
        {"differential to a numbered node", {4, "in", true}, 2, {8, "8", false}, "Vin_V8"},
        {"differential without a second node", {4, "in", true}, 2, {-1, "", false}, "Vin_"},
        {"variant 1 ignores the second pin", {4, "in", true}, 1, {9, "out", true}, "Vin"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(VoltageTestPointLabel(r.first, r.variant, r.second), r.label) << r.name;
}

// The match is on a case-sensitive prefix that includes the colon: "WF:" alone is enough, while
// "OP" without its colon is an ordinary layer name.
TEST(Placing, ReservedLayerPurposes)
{
    EXPECT_EQ(ReservedLayerPurpose("OP: values"), "operating point labels");
    EXPECT_EQ(ReservedLayerPurpose("WF:"), "waveform plots");
    EXPECT_EQ(ReservedLayerPurpose("op: lower case"), "");
    EXPECT_EQ(ReservedLayerPurpose("OP"), "");
    EXPECT_EQ(ReservedLayerPurpose("Layer 1"), "");
}

TEST(Placing, GroundAtThePointAndUndoRestoresThePage)
{
    PlacingFixture f;
    PlacementSite site = f.Site({30000, -20000});
    CDravDrwgItem* g = PlaceGround(site, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_symbol, f.ground);
    EXPECT_EQ(g->m_x, 30000);
    EXPECT_EQ(g->m_y, -20000);
    EXPECT_TRUE(g->m_selected);
    EXPECT_EQ(f.app.LastPlacedItem(), g);
    EXPECT_EQ(site.place.x, 30000) << "a ground leaves the current point";
    EXPECT_EQ(f.drawing->SymbolUseCount(f.ground), 1);
    EXPECT_EQ(f.Page().ItemCount(), 1u);
    // Just some redraw is required; the exact number of invalidations is left open.
    EXPECT_GT(f.view.invalidated, 0);

    ASSERT_TRUE(f.Page().Undo(&f.view));
    EXPECT_EQ(f.Page().ItemCount(), 0u);
    // Undo must give back the symbol use as well as remove the item, or the count would stay at 1
    // with no ground on the page.
    EXPECT_EQ(f.drawing->SymbolUseCount(f.ground), 0);
    EXPECT_FALSE(f.Page().HasUndo()) << "one placement is one undo group";
    ASSERT_TRUE(f.Page().Redo(&f.view));
    EXPECT_EQ(f.Page().ItemCount(), 1u);
}

TEST(Placing, GroundVariants)
{
    PlacingFixture f;
    PlacementSite site = f.Site({30000, -20000});
    // A variant is a suffix on the symbol's name, and variant 0 adds none.
    EXPECT_EQ(BuiltinVariantPath("ground", 3), BuiltinSymbolPath("ground.3"));
    EXPECT_EQ(BuiltinVariantPath("ground", 0), BuiltinSymbolPath("ground"));
    CDravDrwgItem* g3 = PlaceGround(site, 3);
    ASSERT_NE(g3, nullptr);
    EXPECT_EQ(g3->m_symbol, f.ground3);
    // A variant the library lacks is drawn with the plain symbol.
    CDravDrwgItem* g2 = PlaceGround(site, 2);
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->m_symbol, f.ground);
    EXPECT_FALSE(g3->m_selected) << "placing deselects what was selected";
}

TEST(Placing, PartsLineUpAndTellTheBrowserTheirLabels)
{
    PlacingFixture f;
    PlacementSite site = f.Site({30000, -20000});
    CDravDrwgItem* r1 = PlacePart(site, "R", 0);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(site.place.x, 31000) << "the current point moves on by the symbol's end point";
    CDravDrwgItem* r2 = PlacePart(site, "R", 4);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->m_x, 31000);
    EXPECT_EQ(r2->m_y, -20000);
    // The variant number reaches the browser as the second argument of the request, hence "R0" and
    // then "R4".
    EXPECT_EQ(f.browser->requests, (std::vector<std::string>{"R0", "R4"}));
    EXPECT_EQ(f.browser->labels.at(r1->m_partId), "");
    EXPECT_TRUE(r2->m_selected);
    EXPECT_FALSE(r1->m_selected);
    // At zoom 2 the step is twice as long in view units.
    f.view.zoom = 2;
    site.place = {60000, -40000};
    ASSERT_NE(PlacePart(site, "C", 0), nullptr);
    EXPECT_EQ(site.place.x, 62000);
}

TEST(Placing, PartByIdTakesAnEmptyLabel)
{
    PlacingFixture f;
    // Part 0 is put into the fake directly, standing for a part the browser already knows.
    f.browser->kinds = {"R"};
    PlacementSite site = f.Site({30000, -20000});
    ASSERT_NE(PlacePartById(site, 0), nullptr);
    EXPECT_EQ(f.browser->labels.at(0), "");
}

TEST(Placing, VoltageTestPointOnAPartsNode)
{
    PlacingFixture f;
    PlacementSite site = f.Site({30000, -20000});
    CDravDrwgItem* r = PlacePart(site, "R", 0);
    ASSERT_NE(r, nullptr);
    // A second resistor in line joins the first one's second pin, where the
    // test point then stands.
    ASSERT_NE(PlacePart(site, "R", 0), nullptr);
    // The first resistor has its pins at x = 30000 and 31000 and the second starts at 31000, so
    // pin 1 of the first lies on the shared node.
    const std::int32_t node = r->GetPinNode(1, false);
    ASSERT_GE(node, 0);
    // The second resistor moved the current point on to 32000, so it is set back to the joint.
    site.place = {31000, -20000};
    CDravDrwgItem* y = PlacePart(site, "Y", 0);
    ASSERT_NE(y, nullptr);
    ASSERT_EQ(y->GetPinNode(0, false), node);
    EXPECT_EQ(f.browser->labels.at(y->m_partId), "V" + std::to_string(node));
    f.drawing->RenameNode(node, "out");
    // The first test point moved the current point as well, so it is set again to probe the same
    // node, now under its new name.
    site.place = {31000, -20000};
    CDravDrwgItem* named = PlacePart(site, "Y", 0);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(f.browser->labels.at(named->m_partId), "Vout");
}

TEST(Placing, CurrentTestPointOnAPart)
{
    PlacingFixture f;
    PlacementSite site = f.Site({30000, -20000});
    CDravDrwgItem* r = PlacePart(site, "R", 0);
    ASSERT_NE(r, nullptr);
    // Halfway between the resistor's pins at 30000 and 31000, so the point hits the part's body
    // and neither pin.
    site.place = {30500, -20000};
    CDravDrwgItem* tp = PlaceTestPoint(site, 3);
    ASSERT_NE(tp, nullptr);
    // "I" followed by the browser's designator "R0" for part 0, which is also the target in the
    // attach call below.
    EXPECT_EQ(f.browser->labels.at(tp->m_partId), "IR0");
    EXPECT_EQ(f.browser->attachCalls, (std::vector<std::string>{"0 i -1 -1"}));
    EXPECT_EQ(f.app.LastPlacedItem(), tp);
    // Nothing under the point: no target and an empty label.
    site.place = {50000, -50000};
    CDravDrwgItem* free = PlaceTestPoint(site, 4);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(f.browser->labels.at(free->m_partId), "");
    EXPECT_EQ(f.browser->attachCalls.size(), 1u);
}

TEST(Placing, RefusalsAndTheirReports)
{
    PlacingFixture f;
    // Outside the extent: a warning beep.
    PlacementSite outside = f.Site({100000, -20000});
    EXPECT_EQ(PlaceGround(outside, 0), nullptr);
    EXPECT_EQ(PlacePart(outside, "R", 0), nullptr);
    EXPECT_EQ(f.messages.beeps, (std::vector<std::uint32_t>{platform::mb::IconWarning, platform::mb::IconWarning}));
    EXPECT_TRUE(f.browser->requests.empty()) << "the browser is not asked";
    // The browser refuses the letter.
    f.messages.clear();
    f.browser->refusedKind = "Q";
    PlacementSite site = f.Site({30000, -20000});
    EXPECT_EQ(PlacePart(site, "Q", 0), nullptr);
    EXPECT_EQ(f.messages.beeps.size(), 1u);
    // A letter without a symbol places nothing, silently.
    f.messages.clear();
    // The browser does grant an id for "D"; the placement ends later, because neither the drawing
    // nor the install root has a symbol for "*test\D".
    EXPECT_EQ(PlacePart(site, "D", 0), nullptr);
    EXPECT_TRUE(f.messages.beeps.empty());
    EXPECT_EQ(f.Page().ItemCount(), 0u);
    // A reserved layer: the message, nothing placed.
    std::vector<std::string> names = f.drawing->LayerNames();
    // The layer's number is the index of its name. LayerNames() is taken as a copy here, so the
    // changed list has to be set back to take effect.
    names.at(static_cast<std::size_t>(f.Page().CurrentLayer()->m_number)) = "OP: values";
    f.drawing->SetLayerNames(names);
    EXPECT_EQ(PlaceGround(site, 0), nullptr);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "The current layer may only be used for operating point labels.\n"
                                        "You must change to a different layer before placing anything.");
    EXPECT_EQ(f.messages.shown[0].caption, "Dravmont");
    EXPECT_EQ(f.Page().ItemCount(), 0u);
}

TEST(Placing, ContinuationInEmptySpace)
{
    PlacingFixture f;
    PlacementSite site = f.Site({40000, -30000});
    CDravDrwgItem* c = PlaceContinuation(site, 0);
    ASSERT_NE(c, nullptr);
    // PlaceContinuation returns the base item type, so the cast checks that the item really is a
    // continuation and not just an item with its symbol.
    EXPECT_NE(platform::objectCast<CDravContinue>(c), nullptr);
    EXPECT_EQ(c->m_symbol, f.continuation);
    EXPECT_EQ(c->m_x, 40000);
    EXPECT_TRUE(c->m_selected);
    ASSERT_TRUE(f.Page().Undo(&f.view));
    EXPECT_EQ(f.Page().ItemCount(), 0u);
}

// Answers the list pick with a chosen line and keeps the lines it showed.
class PickingDialogs : public DialogServices {
public:
    int ListPick(const std::vector<std::string>& lines) override
    {
        shown = lines;
        // The answer is a zero-based index into the lines, so the default of 1 picks the second.
        return choice;
    }
    std::vector<std::string> shown;
    int choice = 1;
};

TEST(Placing, SubcircuitPinTestPointAsksWhichSubcircuit)
{
    PlacingFixture f;
    PickingDialogs dialogs;
    f.app.SetDialogServices(&dialogs);
    PlacementSite site = f.Site({30000, -20000});
    // Two subcircuits in a column: the first one's pin 1 meets the second's pin 0.
    ASSERT_NE(PlacePart(site, "X", 0), nullptr);
    ASSERT_NE(PlacePart(site, "X", 0), nullptr);
    // The first "X" has pins at y = -20000 and -19000, and the second was placed at the moved-on
    // point y = -19000, so one pin of each lies here.
    site.place = {30000, -19000};
    CDravDrwgItem* tp = PlaceTestPoint(site, 6);
    // Taken back before the checks: a failing ASSERT returns at once, and `dialogs` is destroyed
    // before the app, which would be left holding a dead pointer.
    f.app.SetDialogServices(nullptr);
    ASSERT_NE(tp, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    const std::vector<std::string> both{dialogs.shown[0], dialogs.shown[1]};
    // The order of the two lines is not fixed, so both are accepted and the expected values below
    // follow from the line that came second.
    EXPECT_TRUE((both == std::vector<std::string>{"Subckt: X0, Pin: 1", "Subckt: X1, Pin: 0"}) ||
                (both == std::vector<std::string>{"Subckt: X1, Pin: 0", "Subckt: X0, Pin: 1"}))
        << both[0] << " / " << both[1];
    // The second line was chosen: its part string and pin plus one.
    const bool firstPart = dialogs.shown[1] == "Subckt: X0, Pin: 1";
    // The label counts pins from one while the list and the attach call count from zero: pin 1 of
    // X0 gives "IX0_2", pin 0 of X1 gives "IX1_1".
    EXPECT_EQ(f.browser->labels.at(tp->m_partId), firstPart ? "IX0_2" : "IX1_1");
    const std::string target = firstPart ? "0" : "1";
    const std::string pin = firstPart ? "1" : "0";
    // Two calls are expected for the same target: one with -1 for both numbers, then one naming
    // the test point's part id and the chosen pin.
    EXPECT_EQ(
        f.browser->attachCalls,
        (std::vector<std::string>{target + " x -1 -1", target + " x " + std::to_string(tp->m_partId) + " " + pin}));
}

TEST(Placing, ContinuationNameCancelledLeavesNothing)
{
    PlacingFixture f;
    PlacementSite site = f.Site({30000, -20000});
    ASSERT_NE(PlacePart(site, "R", 0), nullptr);
    ASSERT_NE(PlacePart(site, "R", 0), nullptr);
    // Counted after both resistors stand, so the comparison below sees only what the cancelled
    // continuation might leave behind.
    const std::size_t before = f.Page().ItemCount();
    // On a node the continuation asks for its name; the default dialogs cancel.
    site.place = {31000, -20000};
    EXPECT_EQ(PlaceContinuation(site, 0), nullptr);
    EXPECT_EQ(f.Page().ItemCount(), before);
    // The symbol's use count must be back at zero too; the item count alone would not show a use
    // that was kept.
    EXPECT_EQ(f.drawing->SymbolUseCount(f.continuation), 0);
}

} // namespace
} // namespace schematic
