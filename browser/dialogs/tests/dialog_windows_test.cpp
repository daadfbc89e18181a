// The browser's small dialog windows offscreen: OK hands back what was
// entered, Cancel nothing, refusals keep the window open with their message;
// the Net List Errors window and the Net List Editor behind WidgetBrowserUi.
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/edit_subckt_dialog.h"
#include "browser/dialogs/ui/logic_levels_dialog.h"
#include "browser/dialogs/ui/net_list_editor_dialog.h"
#include "browser/dialogs/ui/net_list_errors_dialog.h"
#include "browser/dialogs/ui/prompt_dialogs.h"
#include "browser/parts/model.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/spice_number.h"
#include "platform/qt_text.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace browser;
using namespace browsertest;
using korvalen::FindControl;

namespace {

// Whether OK closed the window (shown first, as a running window is).
bool PressOk(QDialog& dialog)
{
    // accept may refuse and leave the window open, which isVisible then shows. The result is
    // checked too, so that a window closed in some other way does not count as OK.
    dialog.show();
    dialog.accept();
    return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
}

// Runs act on the modal window of type W that opens while run runs; the
// test fails when none opens.
template <class W>
void WhileModal(const std::function<void()>& run, const std::function<void(W&)>& act)
{
    bool reached = false;
    // The timer is set before run starts, because run blocks in the window's own event loop. A
    // timer of zero length fires when that loop turns, with the window open.
    QTimer::singleShot(0, [&] {
        auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        reached = true;
        act(*w);
        // act may have closed the window itself. If not, rejecting it ends its event loop, without
        // which run would never return; so an act that only types amounts to Cancel.
        if (w->isVisible())
            w->reject();
    });
    run();
    // Expectations inside act count for nothing if act never ran, so this must hold as well.
    EXPECT_TRUE(reached);
}

class PromptWindows : public ::testing::Test {
protected:
    platform::ScopedRecordingMessages messages;
};

TEST_F(PromptWindows, ModelNameRefusesANameInUseAndTakesANewOne)
{
    CModel models;
    models.FindOrAddModel("D1N4148");
    CModelNameDlg dialog("D1N4148", &models);
    // The field starts with the name that is already in the table, so pressing OK without a change
    // has to be refused.
    auto& field = WindowControl<QLineEdit>(dialog, CModelNameDlg::kNameField);
    EXPECT_EQ(field.text(), "D1N4148");
    EXPECT_FALSE(PressOk(dialog));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Name is not unique");
    // The refusal left the same window open, and it is used again with a new name.
    field.setText("_D1N4148");
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(dialog.name(), "_D1N4148");

    std::string name = "kept";
    // act does nothing, so WhileModal cancels the window. The call returns 2 and leaves the
    // caller's string as it was.
    WhileModal<CModelNameDlg>([&] { EXPECT_EQ(RunModelNameDialog(name, &models), 2); }, [](CModelNameDlg&) {});
    EXPECT_EQ(name, "kept");
}

TEST_F(PromptWindows, ParameterValueIsPrefilledSelectedAndHandedBackWhenClosed)
{
    CParameterValueDlg dialog("RS=10");
    auto& field = WindowControl<QLineEdit>(dialog, CParameterValueDlg::kValueField);
    EXPECT_EQ(field.text(), "10");
    // The suggestion is selected, so the first key typed replaces it.
    EXPECT_EQ(field.selectedText(), "10");
    EXPECT_EQ(WindowControl<QLineEdit>(dialog, CParameterValueDlg::kPromptField).text(), "RS=10");
    // The close box leaves the suggested value.
    WhileModal<CParameterValueDlg>(
        [&] { EXPECT_EQ(RunParameterValueDialog("RS=10"), "10"); },
        [](CParameterValueDlg& w) { WindowControl<QLineEdit>(w, CParameterValueDlg::kValueField).setText("99"); });
    // Thirteen characters are one over the limit. The single message counted below also shows that
    // the "99" of the cancelled window brought none.
    field.setText("1234567890123");
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ(messages.shown.size(), 1u);
    field.setText("22");
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(dialog.value(), "22");
}

TEST_F(PromptWindows, EnterTextOffersTheWholeTextSelected)
{
    CEnterTextDlg data(CEnterTextDlg::Kind::Data, "10k");
    EXPECT_EQ(data.windowTitle(), "Enter Data");
    // Control 1028 is the entry field for both kinds of the window.
    EXPECT_EQ(WindowControl<QLineEdit>(data, 1028).selectedText(), "10k");
    CEnterTextDlg expression(CEnterTextDlg::Kind::Expression, "a*b");
    EXPECT_EQ(expression.windowTitle(), "Enter Expression");
    WindowControl<QLineEdit>(expression, 1028).setText("c");
    EXPECT_EQ(expression.text(), "c");
}

TEST_F(PromptWindows, DeleteSelectionsHandsBackTheSelectedRowsOnly)
{
    const std::vector<std::string> rows = {"R2 R", "C1 C", "R10 R", "Q1 BF"};
    CDeleteSelectionsDlg dialog(rows);
    auto& list = WindowControl<QListWidget>(dialog, CDeleteSelectionsDlg::kList);
    ASSERT_EQ(list.count(), 4);
    // The window sorts the rows for display: C1, Q1, R2, R10. What it hands back are positions in
    // the caller's vector, so item 0 stands for row 1 and item 3 for row 2.
    EXPECT_EQ(list.item(0)->text(), "C1 C");
    EXPECT_EQ(list.item(3)->text(), "R10 R");
    list.item(0)->setSelected(true); // C1 C, row 1
    list.item(3)->setSelected(true); // R10 R, row 2
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(dialog.rowsToDelete(), (std::vector<std::size_t>{1, 2}));

    // The vector starts with a stray 7 to show that a cancelled run empties it, even though a row
    // was selected in the window.
    std::vector<std::size_t> chosen{7};
    WhileModal<CDeleteSelectionsDlg>(
        [&] { EXPECT_EQ(RunDeleteSelectionsDialog(rows, chosen), 2); },
        [](CDeleteSelectionsDlg& w) {
            WindowControl<QListWidget>(w, CDeleteSelectionsDlg::kList).item(0)->setSelected(true);
        });
    EXPECT_TRUE(chosen.empty());
}

TEST_F(PromptWindows, EditSubcircuitTypingMakesTheCopyAndCancelKeepsTheFields)
{
    // The private copy is empty and unused, so the part starts on the library listing.
    const PartSheetService::EditSubcktFields fields{".SUBCKT A 1\r\nR1 1 0 1k\r\n.ENDS\r\n", "", ".SUBCKT A",
                                                    ".SUBCKT A_1", false};
    CEditSubcktDlg dialog(fields);
    auto& text = WindowControl<QPlainTextEdit>(dialog, CEditSubcktDlg::kText);
    auto& title = WindowControl<QLineEdit>(dialog, CEditSubcktDlg::kTitle);
    EXPECT_EQ(title.text(), ".SUBCKT A");
    // The fields separate lines with CrLf while the text widget uses a bare line feed. The dialog
    // converts on the way in and back again on the way out.
    EXPECT_EQ(text.toPlainText(), QStringLiteral(".SUBCKT A 1\nR1 1 0 1k\n.ENDS\n"));
    // Revert without a change shows the (empty) copy; again, the library.
    WindowControl<QPushButton>(dialog, CEditSubcktDlg::kRevert).click();
    EXPECT_EQ(title.text(), ".SUBCKT A_1");
    WindowControl<QPushButton>(dialog, CEditSubcktDlg::kRevert).click();
    EXPECT_EQ(title.text(), ".SUBCKT A");
    // Replacing the text counts as typing. On OK the two blanks at the end are cut, each line feed
    // becomes CrLf and one is added after .ENDS.
    text.setPlainText(".SUBCKT A\nR1 1 0 2k\n.ENDS  ");
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_TRUE(dialog.fields().usePrivate);
    EXPECT_EQ(dialog.fields().privateText, ".SUBCKT A\r\nR1 1 0 2k\r\n.ENDS\r\n");

    Part* none = nullptr;
    // The function takes the fields by reference, so it gets a copy here. After Cancel the "x"
    // typed in the window must not appear in it.
    auto kept = fields;
    WhileModal<CEditSubcktDlg>(
        [&] { EXPECT_EQ(RunEditSubcktDialog(*none, kept), 2); },
        [](CEditSubcktDlg& w) { WindowControl<QPlainTextEdit>(w, CEditSubcktDlg::kText).setPlainText("x"); });
    EXPECT_FALSE(kept.usePrivate);
    EXPECT_EQ(kept.privateText, "");
}

TEST_F(PromptWindows, LogicLevelsTakeSpiceValuesAndRefuseOthers)
{
    std::array<double, 12> levels{};
    levels[0] = 0.6;
    CLogicLevelsDlg dialog(levels);
    // Control 1381 edits entry 0 and 1382 edits entry 11; the ids do not follow the order of the
    // table.
    auto& ttlIn0 = WindowControl<QLineEdit>(dialog, 1381);
    double shown = 0.0;
    // The shown text is read back as a number, so the test does not depend on how 0.6 is written
    // out.
    ASSERT_EQ(ReadSpiceValueText(platform::fromQString(ttlIn0.text()), shown), 1);
    EXPECT_DOUBLE_EQ(shown, 0.6);
    ttlIn0.setText("4.5");
    // The field accepts SPICE suffixes: "2m" is 2 thousandths, hence the 0.002 expected in entry
    // 11.
    WindowControl<QLineEdit>(dialog, 1382).setText("2m");
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_DOUBLE_EQ(dialog.levels()[0], 4.5);
    EXPECT_DOUBLE_EQ(dialog.levels()[11], 0.002);
    EXPECT_TRUE(messages.shown.empty());

    CLogicLevelsDlg refusing(levels);
    // One unreadable field is enough to refuse OK. The window stays open and none of its levels
    // change.
    WindowControl<QLineEdit>(refusing, 1376).setText("abc");
    EXPECT_FALSE(PressOk(refusing));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Invalid Spice Value");
    EXPECT_EQ(refusing.levels(), levels);
}

// ---- the document's windows -------------------------------------------------------------

class DocumentWindows : public DialogDoc {
protected:
    WidgetBrowserUi ui;
    int r1 = -1, r2 = -1, r3 = -1;
    void SetUp() override
    {
        DialogDoc::SetUp();
        app.SetUi(&ui);
        r1 = Resistor("R1", "???");
        r2 = Resistor("R2", "1k");
        r3 = Resistor("R3", "???");
        Feed();
        for (int id : {r1, r3})
            part(id).healthy = 0;
    }
    // ui belongs to this class and app to its base, so ui is destroyed first. The application has
    // to drop its pointer before that.
    void TearDown() override { app.SetUi(nullptr); }
    static QStringList Entries(const CNetListErrorsDlg& w)
    {
        // The names are read from the list widget itself, so the tests see what the user would see
        // and not just the list behind it.
        QStringList names;
        const auto& list = WindowControl<QListWidget>(w, CNetListErrorsDlg::kList);
        for (int i = 0; i < list.count(); ++i)
            names << list.item(i)->text();
        return names;
    }
};

TEST_F(DocumentWindows, ASimulationCheckShowsThePartsInTroubleUntilTheyAreRepaired)
{
    // The document's check before a simulation: two parts still read "???".
    EXPECT_TRUE(d->doc->CheckSetup());
    CNetListErrorsDlg* w = ui.NetListErrorsWindow(*d->doc);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Entries(*w), (QStringList{"R1", "R3"}));
    EXPECT_EQ(messages.tones.size(), 1u);
    // The window is not done while it still has entries; it becomes done further down, when the
    // last one is dropped.
    EXPECT_FALSE(ui.NetListErrorsDone(*d->doc));

    // A click selects the part in the drawing.
    WindowControl<QListWidget>(*w, CNetListErrorsDlg::kList).setCurrentRow(1);
    EXPECT_EQ(d->fake->found.back(), r3);
    // The double click opens the sheet, where the user repairs R3; coming
    // back to the window drops it.
    sheets.during = [](Part& p) { p.SetProperty(1, "3k"); };
    // The call takes the place of the double click on the current row, R3. The hook runs while the
    // sheet is open, so the value is already "3k" when the sheet returns.
    w->OpenCurrent();
    EXPECT_EQ(sheets.parts, std::vector<int>{r3});
    // The activation is sent by hand, as no user switches windows here. The window rechecks its
    // parts on this event, and R3 stays listed until it arrives.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    EXPECT_EQ(Entries(*w), QStringList{"R1"});
    part(r1).SetProperty(1, "1k");
    QApplication::sendEvent(w, &activate);
    EXPECT_TRUE(Entries(*w).isEmpty());
    EXPECT_TRUE(ui.NetListErrorsDone(*d->doc));
    // Hiding does not destroy the window, so w remains valid and can be checked again below.
    ui.HideNetListErrors(*d->doc);
    EXPECT_FALSE(w->isVisible());
    // Close hides the window, which stays the document's.
    part(r1).SetProperty(1, "???");
    part(r1).healthy = 0;
    ui.ShowNetListErrors(*d->doc, {r1});
    // The same window comes back with new entries; a second one is not created.
    EXPECT_EQ(ui.NetListErrorsWindow(*d->doc), w);
    EXPECT_TRUE(w->isVisible());
    WindowControl<QPushButton>(*w, CNetListErrorsDlg::kClose).click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(DocumentWindows, AClosedDocumentTakesItsWindowAndANewOneStartsWithout)
{
    ui.ShowNetListErrors(*d->doc, {r1, r3});
    // QPointer becomes null when its object is destroyed. It can therefore prove that the window
    // went with the document, where a plain pointer would be left dangling.
    const QPointer<CNetListErrorsDlg> old = ui.NetListErrorsWindow(*d->doc);
    ASSERT_FALSE(old.isNull());
    d.reset();
    EXPECT_TRUE(old.isNull());

    // A document made at once (the same address is likely) has no window
    // until its own check shows one with its own parts.
    d = std::make_unique<Drawing>(app);
    EXPECT_EQ(ui.NetListErrorsWindow(*d->doc), nullptr);
    const int r9 = Resistor("R9", "???");
    Feed();
    part(r9).healthy = 0;
    EXPECT_TRUE(d->doc->CheckSetup());
    CNetListErrorsDlg* w = ui.NetListErrorsWindow(*d->doc);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Entries(*w), QStringList{"R9"});
    // The window must work on the new document, so the old window's list may not be carried over
    // to it.
    EXPECT_EQ(w->list().document(), d->doc.get());
}

TEST_F(DocumentWindows, NetListEditorWindowStepsAndEndsWithTheChosenPart)
{
    NetListEditorMemory memory;
    CNetListEditorDlg dialog(*d->doc, memory, r1);
    auto& parts = WindowControl<QComboBox>(dialog, CNetListEditorDlg::kPartList);
    auto& text = WindowControl<QPlainTextEdit>(dialog, CNetListEditorDlg::kText);
    EXPECT_EQ(parts.count(), 3);
    EXPECT_EQ(parts.currentText(), "R1");
    EXPECT_EQ(WindowControl<QComboBox>(dialog, CNetListEditorDlg::kTypeList).currentText(), "Normal");
    EXPECT_TRUE(text.toPlainText().contains("???"));
    WindowControl<QPushButton>(dialog, CNetListEditorDlg::kNextPart).click();
    EXPECT_EQ(parts.currentText(), "R2");
    EXPECT_TRUE(text.toPlainText().contains("1k"));
    // The window has to be visible first, or the check that the button closed it would pass
    // without proving anything.
    dialog.show();
    WindowControl<QPushButton>(dialog, CNetListEditorDlg::kPartProperties).click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.code(), 100 + r2);
    // The code for R2, 100 plus its id, doubles as the dialog's result, which is how the part
    // reaches the code that ran the window.
    EXPECT_EQ(dialog.result(), 100 + r2);
}

TEST_F(DocumentWindows, NetEditOpensTheSheetOfThePartTheEditorNamesAndComesBack)
{
    // The part selected in the drawing is the one the editor opens on.
    d->fake->selected = r1;
    sheets.answers = {1}; // OK in R2's sheet
    int editors = 0;
    // Declared before it is assigned so that the lambda can call step again from within itself.
    std::function<void()> step;
    step = [&] {
        QTimer::singleShot(0, [&] {
            auto* w = dynamic_cast<CNetListEditorDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            ++editors;
            if (editors == 1) {
                EXPECT_EQ(w->editor().part(), r1);
                WindowControl<QPushButton>(*w, CNetListEditorDlg::kNextPart).click();
                // Set up before the click, because the click ends this editor and the next one
                // blocks in its own event loop.
                step(); // the editor comes back after the sheet
                WindowControl<QPushButton>(*w, CNetListEditorDlg::kPartProperties).click();
            } else {
                // Ends the second editor without asking for another sheet, so netEdit returns and
                // the loop stops at two editors.
                WindowControl<QPushButton>(*w, 1).click();
            }
        });
    };
    step();
    d->doc->netEdit();
    EXPECT_EQ(editors, 2);
    // The sheet opened for R2, where the editor ended, and not for R1, which was selected at the
    // start.
    EXPECT_EQ(sheets.parts, std::vector<int>{r2});
    EXPECT_EQ(d->fake->invalidated, std::vector<int>{r2});
}

} // namespace

// Qt needs a QApplication before the first widget is built; a core application would not do for
// these windows.
KORVALEN_TEST_APPLICATION(QApplication);
