// "DSP Test Point Label Preferences" offscreen: units added, renamed and
// deleted in text order, colours chosen, numbers out of range refused, and
// Cancel handing nothing back.
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/dsp_label_dialog.h"

#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace schematic {
namespace {

// "V" comes before "A" here, while the dialog lists "A" first, so each colour has to travel with
// its name when the units are sorted.
DspLabelPrefs Starting()
{
    DspLabelPrefs prefs;
    prefs.unitNames = {"V", "A"};
    prefs.unitColors = {0x0000FF, 0x00FF00};
    return prefs;
}

void Click(QDialog& d, int id)
{
    // The result is used unchecked, so the id must belong to a push button of the dialog.
    FindControl<QPushButton>(d, id)->click();
}

TEST(DspLabelWindow, UnitsAndColoursComeBackInListOrderOnOk)
{
    platform::ScopedRecordingMessages messages;
    CDspLabelPrefsDlg dialog(Starting());
    // Replaces the colour chooser with a fixed answer, so no further window opens and waits for a
    // user.
    dialog.chooseColor = [](platform::ColorRef) { return std::optional<platform::ColorRef>(0x123456); };
    std::optional<UnitColor> answer = UnitColor{"Hz", 7};
    // Captures the answer by reference, so assigning to it later changes what the next Add or Edit
    // receives.
    dialog.editUnit = [&](const UnitColor&) { return answer; };
    auto* list = FindControl<QListWidget>(dialog, CDspLabelPrefsDlg::kUnitList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("A"));
    Click(dialog, CDspLabelPrefsDlg::kAdd);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Hz"));
    // Renaming "A" moves it after "V".
    list->setCurrentRow(0);
    answer = UnitColor{"W", 8};
    Click(dialog, CDspLabelPrefsDlg::kEdit);
    // The list was A, Hz, V; with "A" renamed to "W" it is Hz, V, W, and the selection follows the
    // unit to row 2.
    EXPECT_EQ(list->currentRow(), 2);
    messages.answer(platform::id::Yes);
    list->setCurrentRow(0);
    Click(dialog, CDspLabelPrefsDlg::kDelete); // Hz
    Click(dialog, CDspLabelPrefsDlg::kFill);
    FindControl<QSpinBox>(dialog, CDspLabelPrefsDlg::kDigits)->setValue(5);

    // Shown first, because the check that accept() hid the window would mean nothing for one never
    // shown.
    dialog.show();
    dialog.accept();
    ASSERT_FALSE(dialog.isVisible());
    const DspLabelPrefs& prefs = dialog.Prefs();
    EXPECT_EQ(prefs.unitNames, (std::vector<std::string>{"V", "W"}));
    EXPECT_EQ(prefs.unitColors, (std::vector<platform::ColorRef>{0x0000FF, 8}));
    EXPECT_EQ(prefs.fillColor, 0x123456u);
    EXPECT_EQ(prefs.digits, 5);
}

TEST(DspLabelWindow, NumbersOutOfRangeAreRefused)
{
    platform::ScopedRecordingMessages messages;
    CDspLabelPrefsDlg dialog(Starting());
    // One below the lowest allowed rate.
    FindControl<QSpinBox>(dialog, CDspLabelPrefsDlg::kRefreshRate)->setValue(4);
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Please enter an integer between 5 and 100.");
    // A refused OK stores nothing: the rate is still the starting 10.
    EXPECT_EQ(dialog.Prefs().refreshRate, 10);
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
