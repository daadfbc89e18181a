// The settings windows offscreen: OK hands back the edited values, Cancel
// nothing, and a refused value keeps the window open with its message.
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/digits_dialog.h"
#include "schematic/dialogs/ui/grid_size_dialog.h"
#include "schematic/dialogs/ui/line_width_dialog.h"
#include "schematic/dialogs/ui/page_size_dialog.h"
#include "schematic/dialogs/ui/zoom_scale_dialog.h"

#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace schematic {
namespace {

// Finds a control by its id and type. Radio buttons are the default, so a call without a type
// fails on an id that belongs to another kind of widget. Callers that go on to use a field check
// the pointer themselves.
template <typename Widget = QRadioButton>
Widget* Control(const QWidget& dialog, int id)
{
    Widget* widget = FindControl<Widget>(dialog, id);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot stand
    // in a function that returns one.
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Types into a field as the user would: the text changes, then the field
// says it was edited.
void Type(QLineEdit& field, const QString& text)
{
    field.setText(text);
    // setText alone does not emit textEdited, which Qt keeps for changes made by the user, so the
    // signal is sent by hand.
    Q_EMIT field.textEdited(text);
}

// Whether OK closed the window (it was shown, as a running window is).
bool PressOk(QDialog& dialog)
{
    // Without this the window would never be visible, and a refused OK could not be told from one
    // that closed it by looking at isVisible().
    dialog.show();
    dialog.accept();
    return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
}

class SettingsWindows : public ::testing::Test {
protected:
    // Records messages in place of showing them. The test framework builds a new fixture for each
    // test, so counts start at zero, but within one test they add up.
    platform::ScopedRecordingMessages messages;
};

TEST_F(SettingsWindows, PageSizeKeepsItsSheetAcrossUnitsAndCancelIsNoChoice)
{
    // Sizes are in hundredths of a millimetre: 29700 x 21000 is A4 lying on its side. The list
    // still names the sheet upright, 8.268 x 11.69 inches, which is 210 / 25.4 by 297 / 25.4.
    CPageSizeDlg dialog({29700, 21000}, kLandscapeButton, SheetUnits::Inches);
    auto* sizes = Control<QComboBox>(dialog, CPageSizeDlg::kSizeList);
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->currentIndex(), 6 + 1); // A4 turned
    EXPECT_EQ(sizes->currentText(), QStringLiteral("A4     (8.268 x 11.69)"));
    Control(dialog, CPageSizeDlg::kMillimetres)->click();
    EXPECT_EQ(sizes->currentText(), QStringLiteral("A4     (210 x 297)"));
    sizes->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends for a choice made by the user, so
    // the test emits it.
    Q_EMIT sizes->activated(2);
    Control(dialog, kPortraitButton)->click();
    ASSERT_TRUE(PressOk(dialog));
    // 43180 x 55880 is 17 x 22 inches, with the short side first because portrait was clicked. The
    // sheet was chosen while the list showed millimetres, and the units come back separately.
    EXPECT_EQ(dialog.Choice().PageSize(), (SheetSize{43180, 55880}));
    EXPECT_EQ(dialog.Choice().Units(), SheetUnits::Millimetres);

    CPageSizeDlg cancelled({21590, 27940}, kPortraitButton, SheetUnits::Inches);
    cancelled.show();
    cancelled.reject();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(SettingsWindows, LineWidthCustomFieldRefusesAWidthAboveTheLimit)
{
    CLineWidthDlg dialog(63, kLineUnitsPoints, "Wire Line Width");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Wire Line Width"));
    EXPECT_TRUE(Control(dialog, 1091)->isChecked());
    EXPECT_EQ(Control(dialog, 1091)->text(), QStringLiteral("2 Points"));
    auto* field = Control<QLineEdit>(dialog, CLineWidthDlg::kCustomField);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isEnabled());

    Control(dialog, kLineWidthCustomButton)->click();
    EXPECT_TRUE(field->isEnabled());
    Type(*field, QStringLiteral("8"));
    // Widths are whole hundredths of a millimetre. 8 points are 8 / 72 inch, or 282.2, stored as
    // 282.
    EXPECT_EQ(dialog.Choice().Width(), 282);
    Type(*field, QStringLiteral("20"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The maximum width is 19 points.");
    // The refused 20 is replaced by the last accepted text, so field and stored width agree again.
    EXPECT_EQ(field->text(), QStringLiteral("8"));
    Control(dialog, kLineUnitsMillimetres)->click();
    // The text is made from the stored 282 and not from the 8 typed, which would give 2.822.
    // Changing units therefore leaves the width as it was, and OK below still returns 282.
    EXPECT_EQ(field->text(), QStringLiteral("2.820"));
    EXPECT_EQ(Control<QLabel>(dialog, CLineWidthDlg::kUnitLabel)->text(), QStringLiteral("mm"));
    EXPECT_EQ(Control(dialog, 1090)->text(), QStringLiteral("0.25 mm"));
    ASSERT_TRUE(PressOk(dialog));
    EXPECT_EQ(dialog.Choice().Width(), 282);
    EXPECT_EQ(dialog.Choice().Units(), kLineUnitsMillimetres);
}

TEST_F(SettingsWindows, RunLineWidthDialogAnswersOkAndCancel)
{
    const auto run = [](const std::function<void(QDialog&)>& close) {
        // RunLineWidthDialog does not return until its window closes, so the clicks are queued
        // beforehand and run inside the window's own event loop. Capturing close by reference
        // works because the callback runs before this lambda returns.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Picks a width before closing in both runs, so the empty answer after Cancel shows
            // that a changed choice is dropped too.
            Control(*dialog, 1094)->click();
            close(*dialog);
        });
        return RunLineWidthDialog(nullptr, 0, kLineUnitsInches);
    };
    const std::optional<LineWidthAnswer> ok = run([](QDialog& d) { d.accept(); });
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->width, 254);
    EXPECT_EQ(ok->unitsButton, kLineUnitsInches);
    EXPECT_FALSE(run([](QDialog& d) { d.reject(); }).has_value());
}

TEST_F(SettingsWindows, GridSizeShowsNoButtonForTheFinestSpacing)
{
    // None of the four buttons stands for 0.0127, so all stay unchecked until one is clicked. The
    // false argument selects the sparse dots.
    CGridSizeDlg dialog(0.0127, kGridUnitsInches, false);
    for (int id = 1090; id <= 1093; ++id)
        EXPECT_FALSE(Control(dialog, id)->isChecked()) << id;
    EXPECT_TRUE(Control(dialog, CGridSizeDlg::kSparseDots)->isChecked());
    Control(dialog, kGridUnitsMillimetres)->click();
    EXPECT_EQ(Control(dialog, 1091)->text(), QStringLiteral("1.270 mm"));
    Control(dialog, 1091)->click();
    EXPECT_TRUE(Control(dialog, 1091)->isChecked());
    Control(dialog, 1092)->click();
    EXPECT_FALSE(Control(dialog, 1091)->isChecked());
    Control(dialog, CGridSizeDlg::kAllDots)->click();
    EXPECT_FALSE(Control(dialog, CGridSizeDlg::kSparseDots)->isChecked());
    ASSERT_TRUE(PressOk(dialog));
    // Button 1092 was clicked last and so decides the spacing: 40 subdivisions of 0.0635 make
    // 2.54. The later click on the dots leaves it alone, since spacing, units and dots are
    // separate choices.
    EXPECT_DOUBLE_EQ(dialog.Choice().Pitch(), 0.0635);
    EXPECT_EQ(dialog.Choice().Subdivisions(), 40);
    EXPECT_EQ(dialog.Choice().UnitsButton(), kGridUnitsMillimetres);
    EXPECT_TRUE(dialog.Choice().AllDots());
}

TEST_F(SettingsWindows, ScaleFactorRefusesAFactorOutOfRange)
{
    // 1.5 has no button of its own, so the custom one is checked and the field shows the factor
    // with two decimals.
    CScaleFactorDlg dialog(1.5);
    EXPECT_TRUE(Control(dialog, CScaleFactorDlg::kCustomScale)->isChecked());
    auto* field = Control<QLineEdit>(dialog, CScaleFactorDlg::kCustomField);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("1.50"));
    // Here setText is enough without the edited signal: the number is judged on OK. 0.2 lies below
    // 0.25, so the window stays open and the factor remains 1.5.
    field->setText(QStringLiteral("0.2"));
    EXPECT_FALSE(PressOk(dialog));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Please enter a number between 0.25 and 4.");
    EXPECT_EQ(dialog.Factor(), 1.5);
    field->setText(QStringLiteral("3"));
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(dialog.Factor(), 3.0);

    CScaleFactorDlg twice(1.0);
    // 1.0 does not select the custom button, so its field is disabled.
    EXPECT_FALSE(Control<QLineEdit>(twice, CScaleFactorDlg::kCustomField)->isEnabled());
    Control(twice, CScaleFactorDlg::kDoubleScale)->click();
    EXPECT_TRUE(PressOk(twice));
    EXPECT_EQ(twice.Factor(), 2.0);
}

TEST_F(SettingsWindows, DigitsAndMinimumPrintWidthRefuseNumbersOutOfRange)
{
    CSigDigitsDlg digits(3);
    auto* spin = Control<QSpinBox>(digits, CSigDigitsDlg::kDigitsField);
    ASSERT_NE(spin, nullptr);
    // The spin box itself lets 9 through; the refusal comes from OK, whose range ends at 8.
    spin->setValue(9);
    EXPECT_FALSE(PressOk(digits));
    spin->setValue(6);
    EXPECT_TRUE(PressOk(digits));
    EXPECT_EQ(digits.Digits(), 6);

    CMinPrintWidthDlg width(25);
    auto* field = Control<QLineEdit>(width, CMinPrintWidthDlg::kWidthField);
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("501"));
    EXPECT_FALSE(PressOk(width));
    // A refused 501 leaves the width at its starting 25, and the same window then accepts 40.
    EXPECT_EQ(width.Width(), 25);
    // Both windows report to the one recorder, so two messages are expected, in the order of the
    // refusals. The accepted 6 added none.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Please enter an integer between 3 and 8.");
    EXPECT_EQ(messages.shown[1].text, "Please enter an integer between 0 and 500.");
    field->setText(QStringLiteral("40"));
    EXPECT_TRUE(PressOk(width));
    EXPECT_EQ(width.Width(), 40);

    CSigDigitsDlg cancelled(4);
    cancelled.show();
    cancelled.reject();
    EXPECT_EQ(cancelled.Digits(), 4);
}

} // namespace
} // namespace schematic

// Widgets need a QApplication, and one must exist before the first window is built.
KORVALEN_TEST_APPLICATION(QApplication);
