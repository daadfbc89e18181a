// The drawing window's tool palette and layer bar: their lengths headless,
// and what the bar itself decides offscreen (placing, tool tips, commands
// without a handler).
#include "schematic/shell/special_tool_bar_rules.h"
#include "schematic/shell/ui/special_tool_bar.h"

#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace schematic {
namespace {

using korvalen::Button;
using korvalen::ListBox;
using korvalen::Separator;

TEST(SpecialToolBarRules, LengthAlongTheScrollBar)
{
    // One button is 17 wide and 15 high, so two of them measure 2 * 15 = 30 down the bar and 2 *
    // 17 = 34 across it.
    korvalen::BarMetrics small;
    small.buttonWidth = 17;
    small.buttonHeight = 15;
    korvalen::BarMetrics bordered = small;
    bordered.sharedBorder = 1;
    struct Case {
        const char* name;
        std::vector<korvalen::ButtonRecord> records;
        // A reference, so both metrics locals have to outlive the table.
        const korvalen::BarMetrics& metrics;
        bool vertical;
        // The list row adds up to 150 + 8 + 17 = 175. The same records with a shared border of 1
        // come to 171.
        int length;
    } const cases[] = {
        {"empty", {}, small, true, 0},
        {"buttons down", {Button(1, 0, 0), Button(2, 0, 1)}, small, true, 30},
        {"buttons across", {Button(1, 0, 0), Button(2, 0, 1)}, small, false, 34},
        {"list, gap, button", {ListBox(2001, 150), Separator(8), Button(3, 0, 1)}, small, false, 175},
        {"shared borders", {ListBox(2001, 150), Separator(8), Button(3, 0, 1)}, bordered, false, 171},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpecialBarLength(c.records, c.metrics, c.vertical), c.length) << c.name;

    EXPECT_EQ(ToolPaletteRecords().size(), 13u);
    EXPECT_EQ(ToolPaletteRecords()[12], Button(33136, 0, 12));
    // The separator is made without a width here; the layer bar's length below shows that it
    // counts as 8.
    EXPECT_EQ(LayerBarRecords(),
              (std::vector<korvalen::ButtonRecord>{ListBox(2001, 150), Separator(), Button(32905, 0, 1)}));
    EXPECT_EQ(SpecialToolBarText(32792), "Wire\nWire");
}

class SpecialToolBarTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no bar is built without the
    // hive.
    void SetUp() override { ASSERT_TRUE(hive.made()); }
    testsupport::TemporaryHive hive;
    QWidget splitter;
};

TEST_F(SpecialToolBarTest, PaletteIsPlacedByItsSplitterAndKeepsUnhandledToolsActive)
{
    // The test owns the bar although the splitter is its parent. The bar dies first and takes
    // itself off the parent's child list, so it is not deleted twice.
    std::unique_ptr<CSpecialToolBar> palette(CreateToolPalette("Drav5", &splitter));
    EXPECT_FALSE(palette->horizontal());
    EXPECT_EQ(palette->GetLength(), 13 * 17);
    EXPECT_EQ(palette->model().itemRects()[0].height(), 17);
    EXPECT_FALSE(palette->Glyph(palette->model().records()[12]).isNull());
    // isVisibleTo asks whether the bar would show if the splitter did, so the splitter itself is
    // never shown.
    EXPECT_FALSE(palette->isVisibleTo(&splitter)) << "hidden until placed";

    palette->PlaceAt(QRect(100, 0, 21, 240));
    EXPECT_TRUE(palette->isVisibleTo(&splitter));
    EXPECT_EQ(palette->geometry(), QRect(100, 0, 21, 240));
    EXPECT_TRUE(palette->toolTipsOn());
    palette->PlaceAt(std::nullopt);
    EXPECT_FALSE(palette->isVisibleTo(&splitter));
    EXPECT_FALSE(palette->toolTipsOn()) << "tips only while shown";

    // A tool whose command has no handler stays active; a main bar greys it.
    std::vector<std::uint32_t> sent;
    palette->SetStateProvider([](std::uint32_t) { return korvalen::CommandState{true, -1, false}; });
    palette->SetCommandHandler([&](std::uint32_t id) { sent.push_back(id); });
    // The bar was hidden just above, so it is placed again before the item rects are read and
    // clicked.
    palette->PlaceAt(QRect(0, 0, 21, 240));
    const korvalen::BarRect& r = palette->model().itemRects()[1];
    // The middle of the second tool, in the bar's own coordinates.
    QPointF at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, palette->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, palette->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(palette.get(), &press);
    // sendEvent returns only after the bar has handled the event, so the list is complete here.
    // Press and release together must send the command once.
    QApplication::sendEvent(palette.get(), &release);
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{32792}));
}

TEST_F(SpecialToolBarTest, LayerBarHoldsTheActiveLayerList)
{
    std::unique_ptr<CSpecialToolBar> layers(CreateLayerBar("Drav5", &splitter));
    EXPECT_TRUE(layers->horizontal());
    QComboBox* list = layers->ListBoxOf(kActiveLayerListId);
    // Fatal, because the list is dereferenced next.
    ASSERT_TRUE(list);
    EXPECT_EQ(list->width(), kActiveLayerListWidth);
    EXPECT_EQ(layers->GetLength(), 150 + 8 + 17);
}

} // namespace
} // namespace schematic

// The fixture holds a QWidget, and Qt needs a QApplication before the first widget is made.
KORVALEN_TEST_APPLICATION(QApplication);
