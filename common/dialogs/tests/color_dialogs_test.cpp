// The colour and fill type dialogs: their rules headless, the windows
// offscreen.
#include "common/dialogs/color_dialogs.h"
#include "common/dialogs/ui/color_dialogs_ui.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

namespace korvalen {
namespace {

// Three distinct values, so a comparison shows when fields are swapped or one is overwritten by
// mistake.
const GlobalColors kCaller{0x010203, 0x040506, 0x070809};

TEST(GlobalColors, OkWritesTheWorkingCopyBackAndNothingElseDoes)
{
    struct Case {
        bool set, defaults, ok;
        GlobalColors after;
    } cases[] = {
        {true, false, true, {0x010203, 0x123456, 0x070809}},
        {true, false, false, kCaller},
        {false, true, false, kCaller},       // Cancel after "Default"
        {false, true, true, GlobalColors{}}, // the defaults
        {true, true, true, GlobalColors{}},  // "Default" undoes the set colour
    };
    // Each case starts from a fresh record and runs its steps in the fixed order set, Default, Ok.
    // In the first case only the middle field changes, from 0x040506 to 0x123456.
    for (const Case& c : cases) {
        GlobalColors record = kCaller;
        GlobalColorsModel m(&record);
        if (c.set)
            m.SetColor(ColorSlot::Highlighted, 0x123456);
        if (c.defaults)
            m.Default();
        if (c.ok)
            m.Ok();
        EXPECT_EQ(record, c.after);
    }
    EXPECT_EQ(GlobalColors{}.highlighted, 0xC0C0FFu);
    EXPECT_EQ(GlobalColors{}.grid, 0xFF0000u);
}

TEST(FillType, OutOfRangeValuesShowAsFillColor)
{
    // 3 and -1 lie just outside the valid range of 0 to 2; both become 0, not the nearest valid
    // value.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(ValidFillType(stored), shown) << stored;
}

TEST(ColorWindows, SetColorAndCancelKeepTheCallersRecord)
{
    GlobalColors record = kCaller;
    CGlobalColorsDlg dialog(nullptr, &record);
    // This callback takes the place of a colour chooser the user would have to answer. It changes
    // the colour in place, and returning true accepts it.
    dialog.choose_color = [](std::uint32_t& color) {
        EXPECT_EQ(color, 0x070809u); // starts from the swatch's colour
        color = 0x00FF00;
        return true;
    };
    dialog.findChild<QPushButton*>("setColor1203")->click();
    EXPECT_EQ(dialog.model().working().grid, 0x00FF00u);
    dialog.reject();
    EXPECT_EQ(record, kCaller);
    // Accepting after the rejection shows that reject() left the working copy alone: the green
    // picked earlier is still there to be written back.
    dialog.accept();
    EXPECT_EQ(record.grid, 0x00FF00u);
    // Colour values keep red in the lowest byte and blue in the third, so 0xC0C0FF is red 255,
    // green 192, blue 192.
    EXPECT_EQ(ColorOfValue(0xC0C0FF), QColor(255, 192, 192));
    EXPECT_EQ(ValueOfColor(QColor(0, 0, 255)), 0xFF0000u);
}

TEST(ColorWindows, FillTypeShowsAndReturnsTheChoice)
{
    CFillTypeDlg dialog(nullptr, 1);
    EXPECT_EQ(dialog.checked(), 1);
    const auto radios = dialog.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    EXPECT_EQ(radios[1]->text(), "Transparent");
    EXPECT_TRUE(radios[1]->isChecked());
    radios[2]->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.fill_type, LineColor);
    CFillTypeDlg cancelled(nullptr, 1);
    cancelled.findChildren<QRadioButton*>()[0]->setChecked(true);
    cancelled.reject();
    // The first button was checked, yet fill_type still holds the value given to the constructor,
    // because only accept() takes over the choice.
    EXPECT_EQ(cancelled.fill_type, 1);
}

} // namespace
} // namespace korvalen

KORVALEN_TEST_APPLICATION(QApplication);
