// The part-number wizard window offscreen: every wizard opens with its
// caption, groups and preset choices; OK hands back what the buttons show
// (-1 for a group left without a choice), Cancel what the window started
// from; inert groups keep their preset; read-only values stay as given.
#include "browser/dialogs/ui/part_number_wizard_dialog.h"
#include "testsupport/test_main.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace browser;
namespace cmp = browser::components;

namespace {

using M = cmp::WizardMember;
using F = cmp::PartFamily;

// Looks up a family's form and throws when there is none, so a missing form ends the test with a
// message instead of a null dereference in the caller.
const cmp::WizardForm& Form(F family)
{
    const cmp::WizardForm* form = cmp::FindWizardForm(family);
    if (!form)
        throw std::runtime_error("no wizard");
    return *form;
}

TEST(PartNumberWizardWindow, EveryWizardShowsItsGroupsWithTheStartingChoices)
{
    // Runs over the whole table of forms, so a form added there is checked without a change here.
    // The trace names the caption of the one that fails.
    for (const cmp::WizardForm& form : cmp::AllWizardForms()) {
        SCOPED_TRACE(std::string(form.caption));
        cmp::WizardChoices start = cmp::StartChoices(form, {});
        // Set for each form, including those whose value is read-only: the field must show the
        // given text whether or not it can be edited.
        start.value = "4.7k";
        CPartNumberWizardDlg wizard(form, start);
        EXPECT_EQ(wizard.windowTitle().toStdString(), form.caption);
        EXPECT_EQ(wizard.valueField()->text(), "4.7k");
        EXPECT_EQ(wizard.valueField()->isReadOnly(), form.valueReadOnly);
        const QList<QGroupBox*> boxes = wizard.findChildren<QGroupBox*>();
        // One group box per group of the form, so a group box added to the window for anything
        // else would break this count.
        ASSERT_EQ(boxes.size(), static_cast<qsizetype>(form.groups.size()));
        for (const cmp::WizardGroup& group : form.groups) {
            const int count = cmp::ButtonCount(group);
            // button() returns null for the index just past the last button. This proves that the
            // window has no surplus button, and the loop in the next test relies on it to stop.
            ASSERT_EQ(wizard.button(group.member, count), nullptr) << group.title;
            for (int index = 0; index < count; ++index) {
                const QRadioButton* button = wizard.button(group.member, index);
                ASSERT_NE(button, nullptr) << group.title << " " << index;
                EXPECT_EQ(button->isChecked(), index == group.defaultIndex) << group.title << " " << index;
                // The buttons of an inert group are disabled but still show their default choice.
                EXPECT_EQ(button->isEnabled(), !group.inert) << group.title;
            }
        }
        wizard.accept();
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        EXPECT_EQ(wizard.choices().index, start.index) << "OK without a change hands back the start";
    }
}

TEST(PartNumberWizardWindow, OkTakesTheButtonsAndCancelKeepsTheStart)
{
    // Each case puts preset into the start choices, opens the window, perhaps clicks one button,
    // closes it and reads the member back. An out-of-range preset is not preserved: 7 for the Rlr
    // tolerance comes back as -1, because no button is checked when OK reads the group.
    const struct {
        const char* what;
        F family;
        M member;
        int preset;
        int click;   // -1: no click
        int afterOk; // the member after OK
        bool cancel; // close with Cancel instead
    } cases[] = {
        {"a click chooses", F::Cks, M::Voltage, 1, 2, 2, false},
        {"a preset of -1 shows no choice and stays -1", F::RmChip, M::Lead, -1, -1, -1, false},
        {"a preset past the last button shows none", F::Rlr, M::Tolerance, 7, -1, -1, false},
        {"equal texts keep their own indices", F::Rwr, M::Terminals, 0, 2, 2, false},
        {"failure rates in M, R, S, P order", F::CdrChip, M::FailureRate, 1, 3, 3, false},
        {"the inert schematic keeps its preset", F::Rz, M::Schematic, 2, 0, 2, false},
        {"Cancel keeps the start", F::Ccr, M::Envelope, 3, 5, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const cmp::WizardForm& form = Form(c.family);
        cmp::WizardChoices start = cmp::StartChoices(form, {});
        start[c.member] = c.preset;
        CPartNumberWizardDlg wizard(form, start);
        wizard.show();
        // With a preset outside 0 to count - 1 no button may be checked, not even the first as a
        // fallback.
        if (c.preset < 0 || c.preset >= cmp::ButtonCount(*cmp::GroupOf(form, c.member))) {
            for (int i = 0; wizard.button(c.member, i); ++i)
                EXPECT_FALSE(wizard.button(c.member, i)->isChecked());
        }
        // click() does nothing on a disabled button. For the inert schematic the click on 0 is
        // therefore ignored and the preset 2 survives.
        if (c.click >= 0)
            wizard.button(c.member, c.click)->click();
        if (c.cancel)
            wizard.reject();
        else
            wizard.accept();
        // In the Cancel case button 5 was clicked over a preset of 3, and 3 comes back: clicks do
        // not reach the choices until OK.
        EXPECT_EQ(wizard.choices()[c.member], c.afterOk);
    }
}

TEST(PartNumberWizardWindow, ValueTextTravelsUnchangedAndLabelsTakeNoIndex)
{
    const cmp::WizardForm& rn = Form(F::Rn);
    cmp::WizardChoices start = cmp::StartChoices(rn, {});
    CPartNumberWizardDlg wizard(rn, start);
    // The blanks around the text are deliberate; they must come back untrimmed.
    wizard.valueField()->setText(" 4k7 ");
    // The sixth button of the characteristic group stands after two labels.
    wizard.button(M::Characteristic, 5)->click();
    // toStdString yields UTF-8, which the ± and ° of the literal have to match.
    EXPECT_EQ(wizard.button(M::Characteristic, 5)->text().toStdString(), "±25ppm/°C");
    wizard.accept();
    EXPECT_EQ(wizard.choices().value, " 4k7 ");
    EXPECT_EQ(wizard.choices()[M::Characteristic], 5);
    QStringList labels;
    // findChildren searches the whole widget tree, so labels inside the group boxes are found as
    // well.
    for (const QLabel* label : wizard.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Nonhermetic"));
    EXPECT_TRUE(labels.contains("Hermetic"));
    EXPECT_TRUE(labels.contains("RNC90 Only"));

    const cmp::WizardForm& g8 = Form(F::G311P813);
    CPartNumberWizardDlg options(g8, cmp::StartChoices(g8, {}));
    // The line break is part of the button's text, giving a caption of two lines.
    EXPECT_EQ(options.button(M::Options, 0)->text(), "Current Noise,\nVoltage Coefficient");
}

} // namespace

#include <QApplication>
KORVALEN_TEST_APPLICATION(QApplication);
