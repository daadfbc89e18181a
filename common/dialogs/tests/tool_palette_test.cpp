// The tool palette bar: which buttons wrap for a column count, where they
// stand, and the bar offscreen.
#include "common/dialogs/tool_palette.h"
#include "common/dialogs/ui/tool_palette_bar.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>

#include <memory>
#include <set>

namespace korvalen {
namespace {

// Checks the palette arithmetic without a window first: wrap flags from a button count and a
// column count, then cells from wrap flags. The same rules are then read back from a live bar
// inside a parent widget, through the positions its buttons really take. Events are processed
// after a show or a column change and before geometry is read. The last test destroys the parent
// to see what the bar reports on its way out.
TEST(ToolPaletteRules, ButtonsWrapAtEveryMultipleOfTheColumnCount)
{
    struct Case {
        std::size_t count;
        int columns;
        std::vector<bool> wraps;
    } cases[] = {
        {7, 2, {false, true, false, true, false, true, false}}, // after the 2nd, 4th and 6th
        {7, 3, {false, false, true, false, false, true, false}},
        {4, 1, {true, true, true, true}},
        {3, 0, {true, true, true}}, // no columns count as one
        {3, -2, {true, true, true}},
        {3, 5, {false, false, false}},
        {0, 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteWraps(c.count, c.columns), c.wraps) << c.count << " buttons, " << c.columns << " columns";
}

TEST(ToolPaletteRules, AWrappedButtonEndsItsRow)
{
    EXPECT_EQ(PaletteCells({false, true, false, true, false}),
              (std::vector<PaletteCell>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}));
    // Rows may differ in length. A wrap on button 0 gives a row of one, the wrap on button 3
    // closes a row of three, and the wrap on the last button adds no cell. Each cell is row, then
    // column.
    EXPECT_EQ(PaletteCells({true, false, false, true, true}),
              (std::vector<PaletteCell>{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}}));
}

// The distinct left edges and top edges of the bar's buttons.
std::pair<std::set<int>, std::set<int>> edges(const CToolPaletteBar& bar)
{
    std::set<int> lefts, tops;
    for (const QToolButton* button : bar.findChildren<QToolButton*>()) {
        lefts.insert(button->geometry().left());
        tops.insert(button->geometry().top());
    }
    return {lefts, tops};
}

TEST(ToolPaletteBar, StandsItsButtonsInTheColumnsAskedFor)
{
    QWidget frame;
    auto* bar = new CToolPaletteBar(&frame);
    std::vector<std::uint32_t> clicked;
    bar->SetCommandHandler([&](std::uint32_t id) { clicked.push_back(id); });
    for (std::uint32_t id = 100; id < 107; ++id)
        bar->AddButton(id, QIcon(), QString("tool %1").arg(id));
    frame.show();
    QApplication::processEvents();

    EXPECT_EQ(bar->Columns(), 2);
    auto [lefts, tops] = edges(*bar);
    EXPECT_EQ(lefts.size(), 2u);
    // Seven buttons in two columns need four rows, the last holding one button.
    EXPECT_EQ(tops.size(), 4u);
    EXPECT_EQ(*lefts.begin(), kToolPaletteBorder);
    EXPECT_EQ(*tops.begin(), kToolPaletteBorder);
    const int two_wide = bar->sizeHint().width();

    bar->SetColumns(3);
    QApplication::processEvents();
    std::tie(lefts, tops) = edges(*bar);
    EXPECT_EQ(lefts.size(), 3u);
    EXPECT_EQ(tops.size(), 3u);
    EXPECT_GT(bar->sizeHint().width(), two_wide);
    EXPECT_EQ(bar->Wraps(), PaletteWraps(7, 3));

    bar->Button(104)->click();
    bar->Button(100)->click();
    EXPECT_EQ(clicked, (std::vector<std::uint32_t>{104, 100}));
    EXPECT_EQ(bar->Button(999), nullptr);
}

TEST(ToolPaletteBar, TellsWhereItsWindowStoodWhenDestroyed)
{
    auto frame = std::make_unique<QWidget>();
    frame->move(123, 45);
    auto* bar = new CToolPaletteBar(frame.get());
    bar->AddButton(1, QIcon(), "one");
    std::vector<QPoint> recorded;
    bar->SetPlaceRecorder([&](QPoint p) { recorded.push_back(p); });
    frame->show();
    QApplication::processEvents();
    // Reads the position back instead of expecting 123, 45, since the window system may place the
    // frame elsewhere.
    const QPoint stood = frame->pos();
    // The bar is a child of the frame, so Qt deletes it here; the recorder must run exactly once.
    frame.reset();
    EXPECT_EQ(recorded, (std::vector<QPoint>{stood}));
}

} // namespace
} // namespace korvalen

KORVALEN_TEST_APPLICATION(QApplication);
