// A wire pasted beside another wire (offscreen drawing windows): an end that
// lands on the other wire's middle joins it there and cuts it, as a drawn
// wire's end does (within the pin tolerance of 2 mm across the wire); a
// paste that only comes near, or lies along the other wire, cuts nothing.
#include "schematic/view/tests/view_window_fixture.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace schematic {
namespace {

using namespace test::edit_commands;

// A rail from (10000, -10000) to (20000, -10000) with a wire up from each
// end, so that it carries a node.
struct RailWindow : test::RecordedViewWindow {
    RailWindow()
    {
        NewDrawing();
        Show();
        rail = Finished(AddWire({10000, -10000}, {10000, 0}));
        Finished(AddWire({10000, -10000}, {0, 3000}));
        Finished(AddWire({20000, -10000}, {0, 3000}));
    }
    CDravWire* Finished(CDravWire* wire)
    {
        Page().FinishWire(wire, false);
        return wire;
    }
    CDravWire* rail = nullptr;
};

TEST(PasteJoining, OnlyAnEndOnTheMiddleCutsTheWire)
{
    struct Case {
        const char* what;
        Point32 run;        // of the copied wire
        Point32 at;         // where it is pasted
        std::size_t wires;  // on the page afterwards (three before)
        std::size_t onNode; // of them on the rail's node
    };
    const Case cases[] = {
        {"an end on the middle", {0, -2000}, {15000, -10000}, 5, 5},
        {"an end 1 mm beside the middle", {0, 2000}, {15000, -9900}, 5, 5},
        {"an end 3 mm beside the middle", {0, 2000}, {15000, -9700}, 4, 3},
        {"crossing the middle", {0, 2000}, {15000, -11000}, 4, 3},
        {"lying on the middle (the two become one)", {2000, 0}, {12000, -10000}, 3, 3},
        {"along it 1 mm away (the two become one)", {2000, 0}, {12000, -9900}, 3, 3},
        {"along it 3 mm away", {2000, 0}, {12000, -9700}, 4, 3},
    };
    for (const Case& c : cases) {
        QGuiApplication::clipboard()->clear();
        test::ViewWindow from;
        from.NewDrawing();
        from.Show();
        from.AddWire({40000, -40000}, c.run)->SetSelect(true);
        from.view->OnViewCommand(kCopy);
        RailWindow to;
        const std::int32_t node = to.rail->GetPinNode(0, false);
        ASSERT_GE(node, 0);
        to.view->SetPastePoint(c.at);
        to.view->OnViewCommand(kPaste);
        const std::vector<CDravWire*> wires = to.Wires();
        EXPECT_EQ(wires.size(), c.wires) << c.what;
        std::size_t onNode = 0;
        for (const CDravWire* w : wires)
            onNode += w->GetPinNode(0, false) == node ? 1 : 0;
        EXPECT_EQ(onNode, c.onNode) << c.what;
        EXPECT_TRUE(to.messages.shown.empty()) << c.what;
    }
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
