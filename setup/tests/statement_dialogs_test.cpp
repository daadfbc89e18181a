// The statement dialogs under the offscreen platform: fields typed into the
// controls, OK and Cancel pressed, statements and messages checked.
#include "setup/ui/statement_dialogs.h"

#include "setup/statement_checks.h"

#include "platform/message_service.h"

#include "qt_helpers.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>

using namespace setup;
using namespace setup_test;

namespace {

// Drives the statement dialogs through their controls as a user would and checks the statement
// object behind each one. A test makes a statement, builds its dialog on it, calls InitDialog to
// fill the controls, then types, clicks and presses OK or Cancel. The dialogs work on the caller's
// statement, so accepted entries show up in its text and Cancel has to put back what a refused OK
// had already read. The helper pressOk turns the outcome into one string, which lets the tests
// compare success and refusal alike.
class StatementDialogs : public ::testing::Test {
protected:
    // Widgets cannot be created without an application object, so this has to come before a test
    // builds its first dialog.
    void SetUp() override { ensureApplication(); }
    platform::ScopedRecordingMessages messages;

    std::string lastMessage() const { return messages.shown.empty() ? "" : messages.shown.back().text; }
};

// Fills the edits, presses OK; the outcome is the message shown ("" when the
// dialog closed with OK).
std::string pressOk(StatementDialog& dialog, const std::vector<std::pair<int, std::string>>& fields,
                    platform::ScopedRecordingMessages& messages)
{
    // Messages of an earlier press are dropped, so the text returned belongs to this one.
    messages.clear();
    // Controls not listed keep their text, so a second call on the same dialog can correct just
    // the field that was refused.
    for (const auto& [id, value] : fields)
        setText(dialog, id, value);
    dialog.OnOK();
    // QDialog's result starts as Rejected, which marks a dialog that is still open. The value
    // belongs to the dialog and not to this press, so pass one that has not been accepted before.
    if (dialog.result() == QDialog::Accepted)
        return "";
    // A refusal without a message gets its own text, since an empty string would read as success.
    return messages.shown.empty() ? "(refused silently)" : messages.shown.back().text;
}

TEST_F(StatementDialogs, AcDialogChecksItsFieldsInExchangeOrder)
{
    using S = CACStatementDlg;
    struct Case {
        std::string points, start, end;
        std::string message;
    };
    // All fields blank is accepted, but a partly filled set is not. "0" and "1.5" are both valid
    // statement values, so they get past the exchange and fail on the later tests of the points.
    // "1Meg" to "1k" fails as 1000000 is not below 1000, while "{fmax}" is an expression and does
    // not trip that comparison.
    const Case cases[] = {
        {"10", "1", "1Meg", ""},
        {"", "", "", ""},
        {"10", "1", "1 k", kMsgStatementValue}, // the end is read first
        {"1,5", "1x", "1k", kMsgStatementValue},
        {"10", "1x", "1k", kMsgStatementValue},
        {"0", "1", "1k", "The number of data points cannot be 0."},
        {"1.5", "1", "1k", "The number of data points must be a positive integer."},
        {"10", "0u", "1k", "The start frequency must be positive non-zero number."},
        {"10", "1Meg", "1k", "The start frequency must be less than the end frequency."},
        {"10", "1k", "{fmax}", ""},
        {"10", "1", "", "Please enter values for all fields before selecting OK."},
    };
    for (const Case& c : cases) {
        CACStatementDlg statement;
        ACStatementDialog dialog(statement);
        dialog.InitDialog();
        EXPECT_EQ(pressOk(dialog, {{S::kPoints, c.points}, {S::kStart, c.start}, {S::kEnd, c.end}}, messages),
                  c.message)
            << c.points << " " << c.start << " " << c.end;
        // Acceptance alone sets the flag, so the row with blank fields enables the statement too.
        EXPECT_EQ(statement.GetEnabled(), c.message.empty());
    }
}

TEST_F(StatementDialogs, AcRadioGroupAndCancelRestoresTheFields)
{
    using S = CACStatementDlg;
    CACStatementDlg statement;
    // The arguments are start, end, interval and points; interval 1 selects the octave button.
    statement.SetValues("10", "1Meg", 1, "100");
    ACStatementDialog dialog(statement);
    dialog.InitDialog();
    EXPECT_TRUE(checked(dialog, S::kOctave));
    EXPECT_EQ(text(dialog, S::kStart), "10");

    click(dialog, S::kLinear);
    EXPECT_EQ(pressOk(dialog, {{S::kPoints, "5"}}, messages), "");
    EXPECT_EQ(statement.GetStatementText(), ".AC LIN 5 10 1Meg");

    // This dialog opens on the statement as the first one left it, so Cancel goes back to "5" and
    // not to the original "100".
    ACStatementDialog again(statement);
    again.InitDialog();
    setText(again, S::kPoints, "1.5");
    again.OnOK(); // refused, but the fields were already read
    EXPECT_EQ(statement.points, "1.5");
    EXPECT_FALSE(statement.GetEnabled());
    click(again, kIdCancel);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(statement.points, "5");
    EXPECT_FALSE(statement.GetEnabled()); // Cancel leaves the flag as the refused OK left it
}

TEST_F(StatementDialogs, DcDialogSourceChecksAndNestedSweep)
{
    using S = CDCStatementDlg;
    CDCStatementDlg statement;
    DCStatementDialog dialog(statement);
    dialog.InitDialog();
    EXPECT_EQ(pressOk(dialog,
                      {{S::kOuterSource, "R1"}, {S::kOuterStart, "0"}, {S::kOuterEnd, "5"}, {S::kOuterStep, "0.1"}},
                      messages),
              kMsgSourceRefDes);
    // The outer start, end and step are not typed again: 0, 5 and 0.1 are still in the controls
    // from the refused press and end up in the statement text.
    EXPECT_EQ(pressOk(dialog,
                      {{S::kOuterSource, "V1"},
                       {S::kInnerSource, "I2"},
                       {S::kInnerStart, "0"},
                       {S::kInnerEnd, "1m"},
                       {S::kInnerStep, "0.5m"}},
                      messages),
              "");
    EXPECT_EQ(statement.GetStatementText(), ".DC V1 0 5 0.1 I2 0 1m 0.5m");
    EXPECT_TRUE(dialog.Control(S::kInnerSource)->isEnabled());
}

TEST_F(StatementDialogs, TransientOpTempAndTransferFunction)
{
    {
        using S = CTranStatementDlg;
        CTranStatementDlg statement;
        TranStatementDialog dialog(statement);
        dialog.InitDialog();
        // The dialog is never shown, so isVisible would be false for every control; isHidden tells
        // whether this one was hidden explicitly.
        EXPECT_TRUE(dialog.Control(S::kSweepBuffer)->isHidden());
        click(dialog, S::kUic);
        EXPECT_EQ(pressOk(dialog, {{S::kDataStep, "1n"}, {S::kTotalTime, "1u"}}, messages), "");
        EXPECT_EQ(statement.uic, 1);
        EXPECT_TRUE(statement.GetEnabled());
    }
    {
        COPStatementDlg statement;
        OPStatementDialog dialog(statement);
        dialog.InitDialog();
        EXPECT_TRUE(checked(dialog, COPStatementDlg::kNodeVoltages)); // ticked when no flag is set
        // Nothing is typed, so the statement text comes from the state that InitDialog gave the
        // controls.
        EXPECT_EQ(pressOk(dialog, {}, messages), "");
        EXPECT_EQ(statement.GetStatementText(), "*#op");
    }
    {
        CTempStatementDlg statement;
        TempStatementDialog dialog(statement);
        dialog.InitDialog();
        EXPECT_EQ(text(dialog, CTempStatementDlg::kValue), "27");
        EXPECT_EQ(pressOk(dialog, {{CTempStatementDlg::kValue, "abc"}}, messages), kMsgStatementValue);
        // Whatever the refused press read in, Cancel must leave the value at "27".
        click(dialog, kIdCancel);
        EXPECT_EQ(statement.value, "27");
    }
    {
        using S = CTFStatementDlg;
        CTFStatementDlg statement;
        TFStatementDialog dialog(statement);
        dialog.InitDialog();
        // "V1" is a good source name but no output node, which needs parentheses, so the message
        // tells which of the two fields was refused.
        EXPECT_EQ(pressOk(dialog, {{S::kOutput, "V1"}, {S::kInput, "V1"}}, messages), kMsgOutputNode);
        EXPECT_EQ(pressOk(dialog, {{S::kOutput, "V(out)"}, {S::kInput, "V 1"}}, messages), kMsgSourceRefDes);
        EXPECT_EQ(pressOk(dialog, {{S::kOutput, "V(out)"}, {S::kInput, "VIN"}}, messages), "");
        EXPECT_TRUE(statement.GetEnabled());
    }
}

TEST_F(StatementDialogs, NoiseSensFourierAndDistortion)
{
    {
        using S = CNoiseStatementDlg;
        CNoiseStatementDlg statement;
        NoiseStatementDialog dialog(statement);
        dialog.InitDialog();
        EXPECT_FALSE(qobject_cast<QPushButton*>(dialog.Control(kIdOk))->isDefault());
        click(dialog, S::kContributions);
        EXPECT_EQ(
            pressOk(dialog,
                    {{S::kOutput, "V(2)"}, {S::kInput, "V1"}, {S::kPoints, "10"}, {S::kStart, "1"}, {S::kEnd, "1Meg"}},
                    messages),
            "");
        EXPECT_EQ(statement.contributions, 1);
    }
    {
        using S = CSensStatementDlg;
        CSensStatementDlg statement;
        SensStatementDialog dialog(statement);
        dialog.InitDialog();
        // Filling one AC field makes the whole AC group required.
        EXPECT_EQ(pressOk(dialog, {{S::kAcOutput, "V(2)"}}, messages),
                  "Please enter values for all AC sensitivity fields before selecting OK.");
        click(dialog, kIdCancel);
        EXPECT_EQ(statement.acOutput, "");
    }
    {
        using S = CFourStatementDlg;
        CFourStatementDlg statement;
        FourStatementDialog dialog(statement);
        dialog.InitDialog();
        EXPECT_EQ(pressOk(dialog, {{S::kFundamental, "1k"}, {S::kOutputs, "V(1) V(2)"}}, messages), "");
        EXPECT_EQ(statement.GetStatementText(), ".FOUR 1k V(1) V(2)");
        // The second dialog loads the accepted fundamental of 1k, so only the output list has to
        // be typed to reach its check.
        FourStatementDialog again(statement);
        again.InitDialog();
        EXPECT_EQ(pressOk(again, {{S::kOutputs, "V(1) ;V(2)"}}, messages), kMsgOutputNode);
    }
    {
        using S = CDistoStatementDlg;
        CDistoStatementDlg statement;
        DistoStatementDialog dialog(statement);
        dialog.InitDialog();
        EXPECT_EQ(
            pressOk(dialog, {{S::kPoints, "10"}, {S::kStart, "1"}, {S::kStop, "1k"}, {S::kF2OverF1, "1.5"}}, messages),
            "The F2 over F1 parameter must be greater than 0 and less than 1.");
        // Only the ratio is replaced. The sweep fields keep their text, and 0.5 lies inside the
        // open range from 0 to 1.
        EXPECT_EQ(pressOk(dialog, {{S::kF2OverF1, "0.5"}}, messages), "");
        EXPECT_EQ(statement.GetStatementText(), ".DISTO DEC 10 1 1k 0.5");
    }
}

TEST_F(StatementDialogs, SaveDataRadioStateFollowsTheDrawing)
{
    using S = CSaveDataDlg;
    CSaveDataDlg statement;
    // With -1 no radio button is selected and the group is disabled. OK must hand the -1 back
    // unchanged, while the CSDF box works independently of the group.
    statement.radioState = -1;
    {
        SaveDataDialog dialog(statement);
        dialog.InitDialog();
        EXPECT_FALSE(dialog.Control(S::kRadioAll)->isEnabled());
        click(dialog, S::kCsdf);
        EXPECT_EQ(pressOk(dialog, {}, messages), "");
        EXPECT_EQ(statement.radioState, -1);
        EXPECT_EQ(statement.csdf, 1);
    }
    statement.radioState = 1;
    SaveDataDialog dialog(statement);
    dialog.InitDialog();
    EXPECT_TRUE(checked(dialog, S::kRadioTestPoints)); // index 1 of the group 1257, 1259, 1258
    // A different button is selected first, so that the state still being 1 after Cancel proves
    // something.
    click(dialog, S::kRadioNodesAndTestPoints);
    click(dialog, kIdCancel);
    EXPECT_EQ(statement.radioState, 1); // Cancel changes nothing
}

TEST_F(StatementDialogs, OptionsDialogAndItsMoreSheet)
{
    using S = COptionsStatementDlg;
    COptionsStatementDlg statement;
    OptionsStatementDialog dialog(statement);
    dialog.InitDialog();
    EXPECT_TRUE(checked(dialog, S::Info(S::ACCT).checkId));
    EXPECT_EQ(text(dialog, S::Info(S::RELTOL).valueId), "0.001");

    // The box starts unticked, so one click ticks it; emptying the value then leaves a checked
    // option without one.
    click(dialog, S::Info(S::RELTOL).checkId);
    EXPECT_EQ(pressOk(dialog, {{S::Info(S::RELTOL).valueId, ""}}, messages),
              "Please make sure that all checked options are assigned a value.");
    EXPECT_EQ(pressOk(dialog, {{S::Info(S::RELTOL).valueId, "1 0"}}, messages), kMsgStatementValue);
    click(dialog, S::kGear);
    EXPECT_EQ(pressOk(dialog, {{S::Info(S::RELTOL).valueId, ".01"}}, messages), "");
    // Only ticked options are written, so the other default values do not appear. The Gear choice
    // is stored in method but adds nothing to this text.
    EXPECT_EQ(statement.GetStatementText(), ".OPTIONS reltol=.01\r\n.OPTIONS acct");
    EXPECT_EQ(statement.method, 1);

    // The sheet: a checked option without a value keeps its page.
    MoreOptionsDialog sheet(statement.Sheet());
    sheet.InitDialog();
    auto* chgtol = qobject_cast<QAbstractButton*>(sheet.PageControl(0, 1246));
    ASSERT_NE(chgtol, nullptr);
    chgtol->click();
    platform::setControlText(sheet.PageControl(0, 1249), "");
    messages.clear();
    // Changing the tab makes the sheet check the page being left. On a refusal the tab goes back
    // to 0, so the user stays with the faulty entry.
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
    EXPECT_EQ(lastMessage(), "Please make sure that all checked options are assigned a value.");
    platform::setControlText(sheet.PageControl(0, 1249), "1E-14");
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 1);
    qobject_cast<QAbstractButton*>(sheet.PageControl(1, 1230))->click(); // BYPASS
    click(sheet, kIdCancel);                                             // the shown page's entry is dropped
    // Chgtol survives the Cancel because the successful change of tab had already stored page 0.
    // Cancel therefore does not undo the whole sheet, just the page on view.
    EXPECT_EQ(statement.Sheet().GetText(), ".OPTIONS Chgtol=1E-14 \r\n");

    MoreOptionsDialog again(statement.Sheet());
    again.InitDialog();
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(again.PageControl(0, 1246))->isChecked());
    again.Tabs()->setCurrentIndex(1);
    qobject_cast<QAbstractButton*>(again.PageControl(1, 1230))->click();
    // OK stores the page on view, so Bypass is now written after the Chgtol entry kept from the
    // previous sheet.
    click(again, kIdOk);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(statement.Sheet().GetText(), ".OPTIONS Chgtol=1E-14 \r\n.OPTIONS Bypass=0 \r\n");
}

TEST_F(StatementDialogs, HelpAsksForTheDialogsContext)
{
    std::vector<int> contexts;
    HelpHandler previous = SetHelpHandler([&](int context) { contexts.push_back(context); });
    CACStatementDlg statement;
    ACStatementDialog dialog(statement);
    dialog.InitDialog();
    click(dialog, kIdHelp);
    // The handler captures the local vector by reference, so the previous one must be back before
    // this test ends, or a later help request would write to a dead object.
    SetHelpHandler(previous);
    // The expected context is 131072 + 131 = 131203. Comparing whole vectors also proves that one
    // click asks exactly once.
    EXPECT_EQ(contexts, std::vector<int>{0x20000 + 131});
}

TEST_F(StatementDialogs, EveryKindHasItsDialogWithTheStatementsCaption)
{
    CConfiguration config;
    // The table is written by hand and not compared with the enumeration, so a new kind is tested
    // only after it gets a row here.
    const std::pair<StatementKind, const char*> kinds[] = {
        {StatementKind::AC, "AC Analysis - Bode Plot"},
        {StatementKind::DC, "DC Source Sweep Analysis"},
        {StatementKind::Tran, "Transient Analysis"},
        {StatementKind::OP, "Operating Point Analysis"},
        {StatementKind::Noise, "Noise Analysis"},
        {StatementKind::TF, "DC Transfer Function"},
        {StatementKind::Temp, "Circuit Temperature"},
        {StatementKind::Sens, "DC and AC Sensitivity Analysis"},
        {StatementKind::Four, "Fourier Analysis"},
        {StatementKind::Disto, "Small Signal Distortion Analysis"},
        {StatementKind::Save, "Save"},
        {StatementKind::Options, "Simulation Options"},
    };
    for (const auto& [kind, caption] : kinds) {
        auto dialog = MakeStatementDialog(config, kind);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), caption);
        // Comparing addresses proves that the dialog edits the configuration's own statement and
        // not a copy, so the configuration has to outlive the dialog.
        EXPECT_EQ(&dialog->Statement(), &config.Statement(kind));
    }
}

} // namespace
