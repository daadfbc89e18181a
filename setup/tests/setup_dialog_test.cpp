// The main set-up dialog and the configuration dialogs under the offscreen
// platform; the statement dialogs they open are answered from inside their
// modal loops.
#include "setup/ui/setup_dialog.h"

#include "setup/edit_controls.h"
#include "setup/ui/config_dialogs.h"
#include "setup/ui/statement_dialogs.h"
#include "setup/ui/widget_dialog_runner.h"

#include "platform/message_service.h"

#include "qt_helpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHelpEvent>
#include <QListWidget>
#include <QPlainTextEdit>

using namespace setup;
using namespace setup_test;

namespace {

// Gives each test its own message recorder and a set-up with one active configuration, Setup1. The
// set-up is built without a server, so nothing links it to a drawing.
class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt requires the application object before any widget is created, so this comes ahead of
        // the dialogs that the tests build.
        ensureApplication();
        setup.SelectConfiguration("");
    }

    // Finds the check box id through the same table that StatementRows offers, so the tests do not
    // repeat ids. A kind without a row gives 0.
    int box(StatementKind kind) const
    {
        for (const auto& row : StatementRows())
            if (row.kind == kind)
                return row.checkId;
        return 0;
    }
    int button(StatementKind kind) const
    {
        for (const auto& row : StatementRows())
            if (row.kind == kind)
                return row.buttonId;
        return 0;
    }
    // Asks the set-up at each use instead of keeping a reference, because selecting, renaming or
    // deleting can change which configuration is active.
    CConfiguration& active() { return *setup.Active(); }

    platform::ScopedRecordingMessages messages;
    CSimSetupDlg setup;
};

// Returns the entries in display order and keeps duplicates, which the test of equal names relies
// on.
std::vector<std::string> comboItems(const SimSetupDialog& dialog)
{
    auto* combo = qobject_cast<QComboBox*>(dialog.Control(SimSetupDialog::kCombo));
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

TEST_F(SetupDialog, OpeningEnablesOptionsAndShowsTheBoxes)
{
    // The order of the values is start, end, sweep kind, points. Kind 0 is written as DEC, so such
    // a call with 1, 1Meg, 0 and 10 reads .AC DEC 10 1 1Meg.
    active().ac.SetValues("1", "1Meg", 0, "10");
    active().tran.SetValues("1n", "1u", "", "", 0);
    active().tran.SetEnabled(false);
    active().userStatements = "*one\r\n*two";
    SimSetupDialog dialog(setup);
    // The dialog is not run modally here, so the controls are filled by calling InitDialog by
    // hand. It also changes the set-up: it switches the options statement on.
    dialog.InitDialog();
    EXPECT_TRUE(active().options.GetEnabled());
    EXPECT_TRUE(checked(dialog, box(StatementKind::AC)));
    // A checked box needs a statement that is both filled and enabled. The transient has its
    // values but its flag is off, so the box stays clear.
    EXPECT_FALSE(checked(dialog, box(StatementKind::Tran)));   // disabled
    EXPECT_TRUE(checked(dialog, box(StatementKind::Options))); // ACCT is checked from the start
    EXPECT_EQ(text(dialog, SimSetupDialog::kUserText), "*one\n*two");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Simtrel4 Simulation Setup");

    dialog.ShowStatement(active().tran);
    EXPECT_EQ(text(dialog, SimSetupDialog::kSyntax), active().tran.GetSyntaxLine());
    // A disabled statement is still shown, with a prefix, so its values can be seen before it is
    // switched on again. An empty one gets a fixed sentence instead.
    EXPECT_EQ(text(dialog, SimSetupDialog::kStatementText), "(Disabled)  -  .TRAN 1n 1u");
    dialog.ShowStatement(active().dc);
    EXPECT_EQ(text(dialog, SimSetupDialog::kStatementText), "Currently no statement set.");

    // Done keeps the user statements with the netlist's line ends.
    platform::setControlText(dialog.Control(SimSetupDialog::kUserText), "*three\n*four");
    click(dialog, kIdOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(active().userStatements, "*three\r\n*four");
}

TEST_F(SetupDialog, CheckingAnEmptyStatementOpensItsDialog)
{
    SimSetupDialog dialog(setup);
    dialog.InitDialog();
    // The answer has to be arranged before the click, because the click does not return until the
    // modal loop it opens has ended. The main dialog is passed as the exception so that it is not
    // itself taken for the one to answer.
    onNextModal([](QDialog& d) { as<IdDialog>(d).Button(kIdCancel)->click(); }, &dialog);
    click(dialog, box(StatementKind::AC));
    // After Cancel the statement is still empty, so the box is cleared although the enabled flag
    // stays set. Box and flag can therefore differ, and code must not read one for the other.
    EXPECT_FALSE(checked(dialog, box(StatementKind::AC)));
    EXPECT_TRUE(active().ac.GetEnabled()); // the box set the flag; Cancel left it

    onNextModal(
        [](QDialog& d) {
            auto& ac = as<IdDialog>(d);
            setText(ac, CACStatementDlg::kPoints, "10");
            setText(ac, CACStatementDlg::kStart, "1");
            setText(ac, CACStatementDlg::kEnd, "1Meg");
            ac.Button(kIdOk)->click();
        },
        &dialog);
    // This goes through the button and not the box. Filling the statement is enough to check the
    // box, as the flag was left set by the cancelled attempt.
    click(dialog, button(StatementKind::AC));
    EXPECT_TRUE(checked(dialog, box(StatementKind::AC)));
    EXPECT_EQ(text(dialog, SimSetupDialog::kStatementText), ".AC DEC 10 1 1Meg");

    // Clearing the box of a filled statement only disables it.
    click(dialog, box(StatementKind::AC));
    EXPECT_FALSE(active().ac.GetEnabled());
    EXPECT_EQ(text(dialog, SimSetupDialog::kStatementText), "(Disabled)  -  .AC DEC 10 1 1Meg");
    // The disabled AC statement is left out of the built text. What remains is the options
    // statement, which opening the dialog had enabled.
    EXPECT_EQ(setup.BuildStatementText(""), active().options.GetStatementText() + "\r\n");
}

TEST_F(SetupDialog, TemperatureAndOptionsKeepEachOther)
{
    SimSetupDialog dialog(setup);
    dialog.InitDialog();
    // The temperature statement is never empty: its box only switches it.
    click(dialog, box(StatementKind::Temp));
    EXPECT_TRUE(active().temp.GetEnabled());
    EXPECT_TRUE(active().options.GetEnabled());

    onNextModal(
        [](QDialog& d) {
            auto& temp = as<IdDialog>(d);
            setText(temp, CTempStatementDlg::kValue, "85");
            temp.Button(kIdOk)->click();
        },
        &dialog);
    click(dialog, button(StatementKind::Temp));
    // OK in the temperature dialog also writes the value into the options statement and sets its
    // copy flag to 1, so the two statements have to be changed together.
    EXPECT_EQ(active().options.GetTemperatureCopy(), "85");
    EXPECT_EQ(active().options.TemperatureCopyFlag(), 1);

    // Clearing the options box disables the temperature too.
    click(dialog, box(StatementKind::Options));
    EXPECT_FALSE(active().options.GetEnabled());
    EXPECT_FALSE(active().temp.GetEnabled());
    EXPECT_FALSE(checked(dialog, box(StatementKind::Temp)));

    // OK in the options dialog hands the copy back to the temperature.
    active().options.SetTemperatureCopy("0", 0);
    onNextModal([](QDialog& d) { as<IdDialog>(d).Button(kIdOk)->click(); }, &dialog);
    click(dialog, button(StatementKind::Options));
    EXPECT_EQ(active().temp.value, "85");
    // OK enables the options statement again but not the temperature, although clearing the
    // options box had disabled both.
    EXPECT_FALSE(active().temp.GetEnabled());
    EXPECT_TRUE(active().options.GetEnabled());
}

TEST_F(SetupDialog, SaveDataAsksAndTellsTheDrawing)
{
    // Without a server the radio state is -1 and the radio group is off.
    SimSetupDialog dialog(setup);
    dialog.InitDialog();
    // Starts as true so that the false expected below can only come from the action having run
    // inside the save dialog.
    bool radioEnabled = true;
    onNextModal(
        [&](QDialog& d) {
            auto& save = as<IdDialog>(d);
            radioEnabled = save.Control(CSaveDataDlg::kRadioAll)->isEnabled();
            // Choosing the node voltages gives the statement some content; the box in the main
            // dialog is checked only for a filled statement.
            save.Button(CSaveDataDlg::kNodeVoltages)->click();
            save.Button(kIdOk)->click();
        },
        &dialog);
    click(dialog, button(StatementKind::Save));
    EXPECT_FALSE(radioEnabled);
    EXPECT_TRUE(checked(dialog, box(StatementKind::Save)));
    // With the radio group off, OK leaves the state at -1, so the value for no drawing survives
    // the dialog.
    EXPECT_EQ(active().save.radioState, -1);
}

TEST_F(SetupDialog, ToolTipOfAButtonShowsItsStatement)
{
    // The last four values are left empty, and the statement then ends after the first sweep: .DC
    // V1 0 5 0.1.
    active().dc.SetValues("V1", "0", "5", "0.1", "", "", "", "");
    SimSetupDialog dialog(setup);
    dialog.InitDialog();
    QWidget* dcButton = dialog.Control(button(StatementKind::DC));
    // The event is sent straight to the button and handled before sendEvent returns, so the test
    // needs no hover time. The same event sets the tip and fills the syntax and statement fields.
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), dcButton->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(dcButton, &help);
    EXPECT_EQ(dcButton->toolTip().toStdString(), active().dc.GetPrompt());
    EXPECT_EQ(text(dialog, SimSetupDialog::kSyntax), active().dc.GetSyntaxLine());
    EXPECT_EQ(text(dialog, SimSetupDialog::kStatementText), ".DC V1 0 5 0.1");
}

TEST_F(SetupDialog, ComboSelectsTheFirstOfEqualNames)
{
    setup.SelectConfiguration("x"); // Setup2
    // The name is set directly on the configuration, because the rename dialog would refuse one
    // that is already taken.
    setup.Configurations()[1]->name = "Setup1";
    setup.Configurations()[1]->userStatements = "*second";
    setup.SetActive(setup.Configurations()[1].get());
    SimSetupDialog dialog(setup);
    dialog.InitDialog();
    EXPECT_EQ(comboItems(dialog), (std::vector<std::string>{"Setup1", "Setup1"}));
    auto* combo = qobject_cast<QComboBox*>(dialog.Control(SimSetupDialog::kCombo));
    combo->setCurrentIndex(1);
    // The handler looks the configuration up by its name and not by its row. Row 1 reads Setup1,
    // the first match is configuration 0, and so that one becomes active; its user text is empty,
    // where the second would have shown *second.
    dialog.OnConfigSelected();
    EXPECT_EQ(setup.Active(), setup.Configurations()[0].get());
    EXPECT_EQ(text(dialog, SimSetupDialog::kUserText), "");
}

TEST_F(SetupDialog, ViewAllControlsShowsBothHeaders)
{
    CViewAllControlsDlg empty("", "");
    // Both headers appear even when neither part has text. Text() keeps the netlist's line ends,
    // while the edit control further down gives single line feeds.
    EXPECT_EQ(empty.Text(), "* User statements:\r\n* Control statements entered using dialogs:\r\n");
    active().userStatements = ".include a.lib";
    active().tran.SetValues("1n", "1u", "", "", 0);
    // The dialog part holds only the transient. The options statement is missing because no main
    // dialog was opened in this test to enable it.
    CViewAllControlsDlg full(setup.BuildStatementText("User"), setup.BuildStatementText("Dialog"));
    EXPECT_EQ(full.Text(), "* User statements:\r\n.include a.lib\r\n* Control statements entered using "
                           "dialogs:\r\n.TRAN 1n 1u\r\n");
    EXPECT_EQ(text(full, CViewAllControlsDlg::kText),
              "* User statements:\n.include a.lib\n* Control statements entered using dialogs:\n.TRAN 1n 1u\n");
}

TEST_F(SetupDialog, ConfigurationManagerNewDeleteAndClose)
{
    active().description = "first";
    active().ac.SetValues("1", "1k", 0, "10");
    active().userStatements = "*mine";
    CConfigManagerDlg manager(setup, setup.Active());
    manager.InitDialog();
    EXPECT_EQ(text(manager, CConfigManagerDlg::kDescription), "first");

    // The only configuration cannot go.
    messages.clear();
    // The last configuration is refused with an error before any question is asked, so exactly one
    // message is recorded.
    click(manager, CConfigManagerDlg::kDelete);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "You cannot delete the last configuration.");
    EXPECT_EQ(messages.shown[0].style, platform::mb::Ok | platform::mb::IconError);

    // New based on Setup1, then a plain new one: each proposes the next id.
    std::string proposed;
    onNextModal(
        [&](QDialog& d) {
            auto& nd = as<CNewConfigDlg>(d);
            proposed = text(nd, CNewConfigDlg::kName);
            auto* combo = qobject_cast<QComboBox*>(nd.Control(CNewConfigDlg::kBase));
            EXPECT_EQ(combo->currentText().toStdString(), "New -Empty-");
            // The list offers an empty start first and the existing configurations by name, so the
            // base is found by its text and not by a fixed row.
            combo->setCurrentIndex(combo->findText("Setup1"));
            nd.Button(kIdOk)->click();
        },
        &manager);
    click(manager, CConfigManagerDlg::kNew);
    EXPECT_EQ(proposed, "Setup2");
    ASSERT_EQ(setup.Configurations().size(), 2u);
    // The list owns its configurations through pointers, so this reference stays valid when the
    // next one is appended.
    CConfiguration& based = *setup.Configurations()[1];
    EXPECT_EQ(based.description, "first");
    EXPECT_EQ(based.ac.GetStatementText(), ".AC DEC 10 1 1k");
    // Description and dialog statements are taken over from the base, but the user statements are
    // not: *mine stays with Setup1 alone.
    EXPECT_EQ(based.userStatements, "");
    EXPECT_EQ(based.id, 1);
    EXPECT_EQ(manager.selected, &based);

    onNextModal(
        [&](QDialog& d) {
            proposed = text(as<IdDialog>(d), CNewConfigDlg::kName);
            as<IdDialog>(d).Button(kIdOk)->click();
        },
        &manager);
    click(manager, CConfigManagerDlg::kNew);
    EXPECT_EQ(proposed, "Setup3");

    // Delete the selected one (Setup3) after the question; Close still
    // makes the first configuration active in the main dialog.
    messages.answer(platform::id::Ok);
    click(manager, CConfigManagerDlg::kDelete);
    EXPECT_EQ(messages.shown.back().text, "Are you sure you want to delete \"Setup3\"?");
    EXPECT_TRUE(manager.deleted);
    EXPECT_EQ(setup.Configurations().size(), 2u);
    EXPECT_EQ(manager.selected, setup.Configurations()[0].get());
    click(manager, kIdCancel);
    // Close ends the manager with Rejected even after a deletion, so the result alone does not
    // tell a caller that the list has changed; the deleted flag does.
    EXPECT_EQ(manager.result(), QDialog::Rejected);

    // Cancel of the question keeps the configuration.
    CConfigManagerDlg second(setup, setup.Configurations()[1].get());
    second.InitDialog();
    messages.answer(platform::id::Cancel);
    click(second, CConfigManagerDlg::kDelete);
    EXPECT_EQ(setup.Configurations().size(), 2u);
    EXPECT_FALSE(second.deleted);
}

TEST_F(SetupDialog, RenameRefusesTakenAndEmptyNames)
{
    setup.SelectConfiguration("x"); // Setup2
    // Stays the subject of all cases. An accepted dialog only reports the new name and leaves the
    // configuration as it is, so each case starts from Setup1 again; the combo at the end still
    // lists that name.
    CConfiguration* first = setup.Configurations()[0].get();
    struct Case {
        std::string name;
        std::string message;
        int result;
    };
    const Case cases[] = {
        {"setup2", "The name 'setup2' is already assigned to another configuration.", -1},
        {"", "The name must not be empty.", -1},
        {"Setup1", "", QDialog::Rejected},
        {"SETUP1", "", QDialog::Accepted},
        {"Fast", "", QDialog::Accepted},
    };
    for (const Case& c : cases) {
        CRenameConfigDlg dialog(setup, first);
        dialog.InitDialog();
        messages.clear();
        setText(dialog, CRenameConfigDlg::kNewName, c.name);
        // A new QDialog already has result 0, the same as Rejected. Setting -1 first lets the test
        // tell a dialog that stayed open after a refusal from one that closed with Rejected.
        dialog.setResult(-1);
        click(dialog, kIdOk);
        EXPECT_EQ(messages.shown.empty() ? "" : messages.shown[0].text, c.message) << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(messages.shown[0].caption, "Rename Error");
        }
        EXPECT_EQ(dialog.result(), c.result) << c.name;
    }

    // From the main dialog: the renamed configuration becomes active.
    SimSetupDialog main(setup);
    main.InitDialog();
    onNextModal(
        [](QDialog& d) {
            setText(as<IdDialog>(d), CRenameConfigDlg::kNewName, "Alpha");
            as<IdDialog>(d).Button(kIdOk)->click();
        },
        &main);
    click(main, SimSetupDialog::kRename);
    EXPECT_EQ(setup.Active()->name, "Alpha");
    // The new name takes the old entry's place (inserting does not sort).
    EXPECT_EQ(comboItems(main), (std::vector<std::string>{"Setup1", "Alpha"}));
}

TEST_F(SetupDialog, ServerRunsTheRealDialogs)
{
    // The runner that the server library installs.
    WidgetSetupDialogs widgetDialogs;
    SetupServerContext context;
    context.dialogs = &widgetDialogs;
    CEditControls server(context);
    // No dialog is passed as the exception, since the server opens the main dialog itself and that
    // is the one to answer.
    onNextModal([](QDialog& d) { as<IdDialog>(d).Button(kIdOk)->click(); });
    EXPECT_TRUE(server.InvokeEditControlsDialog("Fast"));
    EXPECT_EQ(server.GetNames(), "Setup1\n");

    onNextModal([](QDialog& d) {
        auto& save = as<IdDialog>(d);
        // The radio group is on here because the server passes a real state, 0, instead of the -1
        // for no drawing. The choice made below comes back as the result, 2.
        EXPECT_TRUE(save.Control(CSaveDataDlg::kRadioAll)->isEnabled());
        save.Button(CSaveDataDlg::kRadioNodesAndTestPoints)->click();
        save.Button(kIdOk)->click();
    });
    EXPECT_EQ(server.InvokeSaveDialog(0), 2);
}

} // namespace
