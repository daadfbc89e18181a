// Key presses on a page view (offscreen): a ground and a part placed at the
// current point, the wire and bus tools, refused letters, erase, rotate and
// flip from the keyboard, undo of a typed placement, and the placement
// marker's blink on the widget.
#include "platform/paths.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/part.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "testsupport/event_wait.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

// A browser that makes one part per request, all with the symbol "*keys\R".
class PartMaker : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override { return m_table; }
    // Request 8 notes the letter and variant as one text, such as R2, and answers with the index
    // of that entry; request 9 names the symbol, the same for any part. Other ids get an empty
    // value.
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        if (id == 8) {
            requests.push_back(args.at(0).toString() + std::to_string(args.at(1).toInt()));
            // The entry is already in the list, so the size less one is its index: the first part
            // gets 0.
            return platform::Variant::fromInt(static_cast<std::int32_t>(requests.size() - 1));
        }
        // The escaped text holds a single backslash and must match the name under which the
        // fixture adds the two-pin symbol to the drawing.
        if (id == 9)
            return platform::Variant::fromString("*keys\\R");
        return {};
    }
    std::vector<std::string> requests;

private:
    platform::DispatchTable m_table;
};

std::unique_ptr<CDravSymbol> TwoPins()
{
    auto s = std::make_unique<CDravSymbol>();
    s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
    s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{1016, 0}));
    // The end point lies on the second pin, 1016 to the right of the first, and the placement
    // tests expect the current point to advance by this distance.
    s->m_endPoint = {1016, 0};
    s->m_bounds = {-100, 300, 1116, -300};
    // The symbol is built in memory, so it has to be marked as loaded by hand.
    s->m_loaded = true;
    return s;
}

std::unique_ptr<CDravSymbol> OnePin()
{
    auto s = std::make_unique<CDravSymbol>();
    s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
    s->m_bounds = {-254, 0, 254, -406};
    s->m_loaded = true;
    return s;
}

struct KeyFixture : test::RecordedViewWindow {
    KeyFixture()
    {
        // A root without symbol libraries, which no earlier run made.
        platform::setInstallRoot((std::filesystem::temp_directory_path() / "no-install-root").string());
        // The drawing must exist before symbols can be added to it, and both symbols are in place
        // before the window is shown and a key can ask for them.
        UseGrid(true);
        NewDrawing(browser);
        drawing->AddLibrarySymbol("*keys\\R", TwoPins());
        drawing->AddLibrarySymbol(BuiltinSymbolPath(kGroundSymbolName), OnePin());
        Show();
    }
    // The install root is set by a free function and does not belong to the fixture, so it is set
    // again here for the tests that follow.
    ~KeyFixture() { platform::setInstallRoot(""); }
    CDravDrwgItem* OnlyItem() const
    {
        const auto items = Page().AllItems();
        // Both an empty page and one with several items give null, so a non-null result also
        // proves the count.
        return items.size() == 1 ? items.front() : nullptr;
    }

    // Members are initialized before the constructor body runs, so the browser is ready when
    // NewDrawing receives it, although it is declared last. The test keeps its own share to read
    // the requests.
    std::shared_ptr<PartMaker> browser = std::make_shared<PartMaker>();
};

TEST(KeyView, OPlacesAGroundAtTheCurrentPoint)
{
    KeyFixture f;
    // The point is taken before typing and is in view coordinates, while items store drawing
    // coordinates; hence the conversion in the comparison below.
    const Point32 place = f.view->PlacePoint();
    f.Type("o");
    CDravDrwgItem* g = f.OnlyItem();
    ASSERT_NE(g, nullptr);
    EXPECT_NE(platform::objectCast<CDravGround>(g), nullptr);
    EXPECT_EQ(Point32(g->m_x, g->m_y), ViewToDrawing(place, f.view->Zoom()));
    EXPECT_EQ(f.view->PlacePoint(), place) << "a ground leaves the current point";
    // A ground comes from the drawing's built-in symbol, so the parts browser must not be asked.
    EXPECT_TRUE(f.browser->requests.empty());
    // Undo takes the typed ground away again.
    ASSERT_TRUE(f.Page().Undo(f.view.get()));
    EXPECT_EQ(f.Page().ItemCount(), 0u);
}

TEST(KeyView, LettersPlacePartsAndMoveTheCurrentPoint)
{
    KeyFixture f;
    const Point32 start = f.view->PlacePoint();
    f.Type("2r");
    // Two keys make one request: the digit is only remembered, and the lower-case letter reaches
    // the browser as a capital.
    EXPECT_EQ(f.browser->requests, (std::vector<std::string>{"R2"}));
    EXPECT_EQ(f.view->DigitPrefix(), 0);
    // The symbol's width is scaled to view units and its fraction dropped, as the current point
    // holds whole numbers.
    EXPECT_EQ(f.view->PlacePoint().x, start.x + static_cast<std::int32_t>(1016 * f.view->Zoom()));
    EXPECT_EQ(f.view->PlacePoint().y, start.y);
    f.Type("c");
    ASSERT_EQ(f.Page().ItemCount(), 2u);
    EXPECT_EQ(f.browser->requests, (std::vector<std::string>{"R2", "C0"}));
    // The fraction is dropped for each part before doubling: at a zoom of 0.3, for instance, 304.8
    // becomes 304, and two parts advance 608, not 609.
    EXPECT_EQ(f.view->PlacePoint().x, start.x + 2 * static_cast<std::int32_t>(1016 * f.view->Zoom()));
}

TEST(KeyView, WireAndBusToolsAndRefusedLetters)
{
    KeyFixture f;
    f.Type("w");
    EXPECT_EQ(f.view->Tool(), kToolWire);
    EXPECT_FALSE(f.view->BusMode());
    f.Type("r");
    EXPECT_EQ(f.Page().ItemCount(), 0u) << "no part under the wire tool";
    // Comparing the whole list shows that choosing the wire tool made no sound and the refused
    // letter made exactly one.
    EXPECT_EQ(f.messages.beeps, (std::vector<std::uint32_t>{platform::mb::IconWarning}));
    f.Press(Qt::Key_Escape);
    EXPECT_EQ(f.view->Tool(), kToolNormal);
    f.Type("2w");
    EXPECT_EQ(f.view->Tool(), kToolWire);
    EXPECT_TRUE(f.view->BusMode());
    f.Press(Qt::Key_Escape);
    // Escape has to clear bus mode as well as the tool.
    EXPECT_FALSE(f.view->BusMode());
    // Ctrl with a letter only beeps and keeps the prefix.
    f.messages.clear();
    f.Type("3");
    f.Press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(f.messages.beeps.size(), 1u);
    EXPECT_EQ(f.view->DigitPrefix(), 3);
    // A build running refuses part letters.
    f.view->partDatabaseBuildRunning = [] { return true; };
    f.Type("r");
    EXPECT_EQ(f.Page().ItemCount(), 0u);
    // The list was last cleared before the Ctrl key, so the count is one beep from there and one
    // from this letter.
    EXPECT_EQ(f.messages.beeps.size(), 2u);
}

TEST(KeyView, RotateFlipAndErase)
{
    KeyFixture f;
    f.Type("r");
    CDravDrwgItem* r = f.OnlyItem();
    ASSERT_NE(r, nullptr);
    // A newly placed part is selected, which is why the keys below act on it without a click.
    ASSERT_TRUE(r->m_selected);
    f.Press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(r->m_orientation, 1);
    f.Press(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(r->m_orientation, 2);
    f.Press(Qt::Key_Equal);
    EXPECT_EQ(r->m_orientation, 2) << "'=' alone does nothing";
    f.Press(Qt::Key_Minus);
    const int flipped = r->m_orientation;
    // The flipped value itself is left open; what matters is that it differs and that a second
    // flip leads back to 2.
    EXPECT_NE(flipped, 2);
    f.Press(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(r->m_orientation, 2) << "flipping twice restores it";
    // The command table, when wired, gets the commands instead.
    std::vector<int> commands;
    // Returning true reports the command as handled, so the view leaves its own action out: Delete
    // below must not remove the part.
    f.view->onViewCommand = [&commands](int id) {
        commands.push_back(id);
        return true;
    };
    f.Press(Qt::Key_Minus);
    f.Press(Qt::Key_Delete);
    f.Type("x");
    // The ids must come in the order of the keys: minus, Delete, X.
    EXPECT_EQ(commands, (std::vector<int>{32970, 57632, 32800}));
    EXPECT_EQ(f.Page().ItemCount(), 1u);
    // Without the handler the view acts by itself again, so Backspace now erases the part. This
    // also drops the reference to the local list.
    f.view->onViewCommand = nullptr;
    f.Press(Qt::Key_Backspace);
    EXPECT_EQ(f.Page().ItemCount(), 0u);
}

TEST(KeyView, PageDownScrolls)
{
    KeyFixture f;
    // Only the direction is checked, since the distance depends on the window's size; a larger
    // value means further down.
    const int before = f.view->verticalScrollBar()->value();
    f.Press(Qt::Key_PageDown);
    EXPECT_GT(f.view->verticalScrollBar()->value(), before);
}

TEST(KeyView, MarkerBlinksAtTheCurrentPoint)
{
    KeyFixture f;
    // The permission alone starts nothing: the run begins with the next paint, and repaint paints
    // before it returns, so the marker can be checked at once.
    f.view->AllowMarkerBlink();
    f.view->viewport()->repaint();
    EXPECT_TRUE(f.view->Marker().Running());
    EXPECT_EQ(f.view->Marker().TicksLeft(), 10);
    // The first tick shows the square at the current point.
    ASSERT_TRUE(korvalen::test::WaitForEvent([&] { return !f.view->Marker().Inverted().empty(); }));
    // Exactly one square may be inverted, and the point is compared in view coordinates without
    // conversion.
    ASSERT_EQ(f.view->Marker().Inverted(), (std::vector<Point32>{f.view->PlacePoint()}));
    EXPECT_LT(f.view->Marker().TicksLeft(), 10) << "its own repaint did not start the run again";
    // A press hides it and keeps blinking off, paints included.
    f.view->OnMouseButtonDown();
    EXPECT_TRUE(f.view->Marker().Inverted().empty());
    f.view->viewport()->repaint();
    EXPECT_TRUE(f.view->Marker().Off());
    // Any count of 0 or less means stopped, so the exact value is left open.
    EXPECT_LE(f.view->Marker().TicksLeft(), 0);
    // Focus brings it back with the next paint.
    f.view->AllowMarkerBlink();
    f.view->viewport()->repaint();
    // A full count of 10 shows that the run starts anew and does not resume where the press cut it
    // off.
    EXPECT_EQ(f.view->Marker().TicksLeft(), 10);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
