// The failure dialogs: which parts and modes Select Failure Mode offers and
// what its choice hands back (fault text, caption, the part's active mode),
// the numbers of Failure Parameters, and the sorting and selection of Fault
// Simulation Status; then the three windows offscreen.
#include "browser/dialogs/failure_dialogs.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/failure_dialogs.h"
#include "browser/netlist/test_records.h"
#include "browser/parts/part_document.h"
#include "browser/parts/resistor.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace browser;
using korvalen::FindControl;

namespace {

// Property row that FailureResistor fills with the resistor's value; a "1k" put here ends the
// netlist line "R5 5_open 0 1k" checked further down.
constexpr int kValueRow = 1;

// A resistor of the document (it comes with its "Open" mode and can fail).
Part& FailureResistor(BasicPartDocument& doc, const std::string& refDes, bool canFail = true)
{
    // Ownership goes to the document with the unique_ptr. The reference handed back is kept by
    // callers while they add further parts.
    Part& r = doc.Add(std::make_unique<Resistor>());
    r.SetRefDes(refDes);
    r.SetNodes({"1", "2"}, 0);
    r.SetProperty(kValueRow, "1k");
    // This switch alone makes a part "steady": the resistor keeps its "Open" mode either way, but
    // with 0 the chooser offers none of its modes.
    r.faultsOn = canFail ? 1 : 0;
    return r;
}

// Appends a mode record that has a name and nothing else set. A resistor already holds "Open" at
// index 0, so the first mode added here gets index 1 and shows in row 2 of the net list types,
// where row 0 is "Normal".
void AddMode(Part& part, const std::string& name)
{
    part.failures.push_back(std::make_unique<Failure>());
    part.failures.back()->name = name;
}

// Keeps the order in which the chooser offers the parts, so one comparison checks both which parts
// are there and how they are sorted.
std::vector<std::string> PartNames(const FailureModeChooser& chooser)
{
    std::vector<std::string> names;
    for (const auto& item : chooser.Parts())
        names.push_back(item.name);
    return names;
}

} // namespace

TEST(SelectFailureMode, OffersThePartsThatCanFailInNaturalOrderAndTheStartingPart)
{
    BasicPartDocument doc;
    // Added out of order and in mixed case on purpose. Bytewise "R10" would come before "r2",
    // since '1' is less than '2' and 'R' less than 'r'; natural order compares 2 with 10 and
    // ignores the case.
    FailureResistor(doc, "R10");
    FailureResistor(doc, "r2");
    const int steady = FailureResistor(doc, "R3", false).partId;
    // A part without a reference designator is still offered, under the name "unknown". The clear
    // makes sure the text is empty whatever SetRefDes did with "".
    FailureResistor(doc, "").refDes.clear();
    // R1 can fail and would head the list; only its deleted state keeps it out of both expected
    // lists.
    FailureResistor(doc, "R1").deletedState = 1;

    // Part 0 is R10, the first part added. It stands in row 1 because r2 sorts before it, so part
    // ids and list rows must not be mixed up.
    const FailureModeChooser fromFailing(doc, 0, 0);
    EXPECT_EQ(PartNames(fromFailing), (std::vector<std::string>{"r2", "R10", "unknown"}));
    EXPECT_EQ(fromFailing.CurrentPartRow(), 1);

    const FailureModeChooser fromSteady(doc, steady, 0);
    EXPECT_EQ(PartNames(fromSteady), (std::vector<std::string>{"r2", "R3", "R10", "unknown"}))
        << "a part that cannot fail is offered when the dialog starts on it";
    // R3 takes its natural place between r2 and R10 rather than being put at the front or the end.
    EXPECT_EQ(fromSteady.Parts()[1].part, steady);
}

TEST(SelectFailureMode, NetListTypesFollowThePartAndSetItsActiveMode)
{
    BasicPartDocument doc;
    Part& two = FailureResistor(doc, "R1");
    AddMode(two, "drift");
    // The null entry sits at index 2 and is listed as "failure 3": a mode without a record is
    // named by its number counted from 1. Code that walks the modes has to expect such null
    // entries.
    two.failures.push_back(nullptr); // a mode whose record is not made yet
    Part& steady = FailureResistor(doc, "R2", false);
    Part& none = FailureResistor(doc, "R3");
    // R3 may fail but has no mode left, which must lead to the same single type as R2, which has a
    // mode but may not fail.
    none.failures.clear();

    // The last argument is a row of the type list, not a mode index. Row 0 is "Normal", so row 2
    // is failures[1], here "drift".
    FailureModeChooser chooser(doc, two.partId, 2);
    EXPECT_EQ(chooser.NetListTypes(), (std::vector<std::string>{"Normal", "Open", "drift", "failure 3"}));
    EXPECT_EQ(chooser.CurrentType(), 2);
    // runIndex takes the row as well: 0 is "Normal", 1 is "Open" and 2 is "drift". The constructor
    // already writes it, before any Choose call.
    EXPECT_EQ(two.runIndex, 2) << "the part writes the mode chosen";
    EXPECT_EQ(two.failures[2], nullptr) << "listing makes no record";

    // Row 1 becomes the remembered row. The loop below visits two parts that cannot show it, and
    // the last check expects it back.
    chooser.ChooseType(1);
    EXPECT_EQ(two.runIndex, 1);
    struct Case {
        Part* part;
        std::size_t types;
    };
    for (const Case& c : {Case{&steady, 1}, Case{&none, 1}}) {
        ASSERT_TRUE(chooser.ChoosePart(c.part->partId));
        EXPECT_EQ(chooser.NetListTypes().size(), c.types) << c.part->refDes;
        EXPECT_EQ(chooser.CurrentType(), 0) << "fewer types: Normal";
        EXPECT_EQ(c.part->runIndex, 0);
        // Accepting "Normal" gives the same kind of result as Don't Fail: part -1, the "(none)"
        // caption and no text. Callers can therefore test the part id alone.
        const FaultChoice choice = chooser.Accept();
        EXPECT_EQ(choice.part, -1) << "Normal does not fail";
        EXPECT_EQ(choice.caption, "Fault: (none)");
        EXPECT_TRUE(choice.faultText.empty());
    }
    // An id that belongs to no part is refused by the return value.
    EXPECT_FALSE(chooser.ChoosePart(99));
    ASSERT_TRUE(chooser.ChoosePart(two.partId));
    EXPECT_EQ(chooser.CurrentType(), 1) << "the remembered row comes back for a part that has it";
}

TEST(SelectFailureMode, TheRememberedRowSurvivesBetweenUses)
{
    BasicPartDocument doc;
    Part& r1 = FailureResistor(doc, "R1");
    AddMode(r1, "drift");
    Part& r2 = FailureResistor(doc, "R2");

    FaultChoice kept;
    {
        // The block ends the first chooser before the second is made, so only the returned choice
        // and what was written to the part can carry the row over.
        FailureModeChooser first(doc, r1.partId, kept.netListType);
        first.ChooseType(2);
        kept = first.Accept();
        EXPECT_EQ(kept.netListType, 2);
    }
    FailureModeChooser second(doc, r1.partId, kept.netListType);
    EXPECT_EQ(second.CurrentType(), 2);
    // R2 has only "Normal" and "Open", so row 2 is out of range and the chooser shows row 0
    // instead.
    FailureModeChooser onShorter(doc, r2.partId, kept.netListType);
    EXPECT_EQ(onShorter.CurrentType(), 0);
    // The choice carries the remembered row 2, not the row 0 on show. Returning the shown row
    // would lose the user's mode after one visit to a part with fewer types.
    EXPECT_EQ(onShorter.DontFail().netListType, 2) << "falling back does not forget";
}

TEST(SelectFailureMode, OkGivesTheFaultedTextTheCaptionAndTheMode)
{
    BasicPartDocument doc;
    // R7 comes first so that the part under test is not the document's first one, and a choice
    // that fell back to part 0 would be noticed.
    FailureResistor(doc, "R7");
    Part& r = FailureResistor(doc, "R5");
    r.SetRefDesText("5", 1);
    // Node "5" is the one the "Open" mode cuts: the faulted line has to use "5_open" in its place.
    r.SetNodes({"5", "0"}, 0);
    AddMode(r, "hot");
    // Mode 2 overrides a model row: the part writes a model of its own.
    auto* item = r.NewFailureItem(*r.failures[1], 0);
    item->kind = fkind::ParamChange;
    // Item keys run on from the instance rows into the model rows, so the number of instance rows
    // is itself the key of the first model row.
    item->key = r.instanceRowCount; // the first model row
    item->text2 = "2";

    FailureModeChooser chooser(doc, r.partId, 1);
    const FaultChoice open = chooser.Accept();
    EXPECT_EQ(open.part, r.partId);
    // The mode is the row less one: row 1, "Open", gives mode 0, an index into the part's
    // failures.
    EXPECT_EQ(open.mode, 0) << "modes count from 0";
    EXPECT_EQ(open.caption, "Faults: R5:Open");
    EXPECT_NE(open.faultText.find("R5 5_open 0 1k"), std::string::npos) << open.faultText;
    // The open is modelled by an added 100Meg resistor between the renamed node and the old one,
    // so node 5 keeps a path to the part.
    EXPECT_NE(open.faultText.find("Ropen_5   5_open   5   100Meg"), std::string::npos) << open.faultText;
    EXPECT_EQ(open.faultText.find(".MODEL"), std::string::npos) << "no \"Fail\": no model text";

    chooser.ChooseType(2);
    const FaultChoice hot = chooser.Accept();
    EXPECT_EQ(hot.mode, 1);
    EXPECT_EQ(hot.caption, "Faults: R5:hot");
    // The faulted line has to name the model "R5_Fail" and the text has to define it too; a
    // reference without its .MODEL line would leave the netlist incomplete.
    ASSERT_NE(hot.faultText.find("R5_Fail"), std::string::npos) << hot.faultText;
    EXPECT_NE(hot.faultText.find(".MODEL R5_Fail"), std::string::npos) << "the model text follows: " << hot.faultText;

    // Don't Fail gives no fault although row 2, "hot", is still the type chosen. The mode is -1
    // here because 0 already means the first mode.
    const FaultChoice none = chooser.DontFail();
    EXPECT_EQ(none.part, -1);
    EXPECT_EQ(none.mode, -1);
    EXPECT_EQ(none.caption, "Fault: (none)");
}

TEST(FailureParameters, NumbersAreReadAndWrittenAsSpiceValues)
{
    // One row holds the four texts as typed, the numbers they must give, and the open resistance
    // as it is written back.
    struct Case {
        const char* open;
        const char* shortR;
        const char* stuck;
        const char* weight;
        double openValue, shortValue, stuckValue, weightValue;
        const char* writtenOpen;
    };
    // Suffixes follow SPICE: "1m" is 0.001, and mega is spelled "Meg". Empty, blank and unreadable
    // texts all end in the same defaults, without an error from From itself.
    const Case cases[] = {
        {"1G", "1m", "47", "2.5", 1e9, 1e-3, 47, 2.5, "1.000G"},
        {"", " ", "", "", 100e6, 0.1, 10, 1, "100.0Meg"},           // a new mode's numbers; no weight weighs 1
        {"ten", "x", "-x", "heavy", 100e6, 0.1, 10, 1, "100.0Meg"}, // refused texts
    };
    for (const Case& c : cases) {
        pages::FailureParameters texts;
        texts.openResistance = c.open;
        texts.shortResistance = c.shortR;
        texts.stuckResistance = c.stuck;
        texts.weight = c.weight;
        const FailureParameterNumbers numbers = FailureParameterNumbers::From(texts);
        EXPECT_DOUBLE_EQ(numbers.openResistance, c.openValue) << c.open;
        EXPECT_DOUBLE_EQ(numbers.shortResistance, c.shortValue) << c.shortR;
        EXPECT_DOUBLE_EQ(numbers.stuckResistance, c.stuckValue) << c.stuck;
        EXPECT_DOUBLE_EQ(numbers.weight, c.weightValue) << c.weight;
        // Writes over the same texts, so refused input is replaced too: "ten" becomes "100.0Meg".
        numbers.WriteTo(texts);
        EXPECT_EQ(texts.openResistance, c.writtenOpen);
        // Written texts have four digits, which is enough for the values used here to come back
        // unchanged.
        const FailureParameterNumbers again = FailureParameterNumbers::From(texts);
        EXPECT_DOUBLE_EQ(again.shortResistance, numbers.shortResistance) << "written texts read back";
        EXPECT_DOUBLE_EQ(again.weight, numbers.weight);
    }
}

namespace {

// Each row is text, status, part name and selected flag. The rows come unsorted, two share the
// status "done" so that ties are tested, and one has no status at all.
std::vector<FaultStatusRow> StatusRows()
{
    return {{"R2::Open", "done", "R2", false},
            {"R10::Short", "failed", "R10", false},
            {"C1::Open", "done", "C1", false},
            {"a1::Open", "", "a1", false}};
}

std::vector<std::string> FirstColumn(const FaultStatusList& list)
{
    std::vector<std::string> texts;
    for (const auto& row : list.Rows())
        texts.push_back(row.text);
    return texts;
}

} // namespace

TEST(FaultSimulationStatus, RowsSortByPartNameOrByStatusBytewise)
{
    // The constructor already sorts by the first column. This order is bytewise, so "R10" stands
    // before "R2", unlike the natural order of the parts in Select Failure Mode.
    FaultStatusList list(StatusRows());
    EXPECT_EQ(FirstColumn(list), (std::vector<std::string>{"C1::Open", "R10::Short", "R2::Open", "a1::Open"}))
        << "byte order: digits before letters, capitals before small letters";
    // An empty status sorts before "done", and "done" before "failed". C1 and R2 tie on "done" and
    // fall back to their names.
    list.SortByColumn(1);
    EXPECT_EQ(FirstColumn(list), (std::vector<std::string>{"a1::Open", "C1::Open", "R2::Open", "R10::Short"}))
        << "status first, equal status by part name";
    list.SortByColumn(0);
    EXPECT_EQ(list.Rows()[0].text, "C1::Open");
}

TEST(FaultSimulationStatus, SimulateNeedsASelectionAndGivesItInListOrder)
{
    FaultStatusList list(StatusRows());
    std::vector<std::string> texts;
    std::string message;
    EXPECT_EQ(list.FirstSelectedRow(), -1);
    // A refused call fills the message and leaves the texts alone, so the caller can show the one
    // and ignore the other.
    EXPECT_FALSE(list.Simulate(texts, message));
    EXPECT_EQ(message, "You must select at least one item \nin order to perform a simulation.");
    EXPECT_TRUE(texts.empty());

    // Row numbers count in the sorted list, so row 0 is C1::Open and not R2::Open, the first row
    // passed in.
    list.SetSelected(0, true);
    ASSERT_TRUE(list.Simulate(texts, message));
    EXPECT_EQ(texts, std::vector<std::string>{"C1::Open"}) << "one selected row, the first of the list";

    // Row 3 is a1::Open while the list is sorted by name. Sorting by status moves it to row 0 and
    // C1::Open to row 1, and both flags have to move along.
    list.SetSelected(3, true);
    list.SortByColumn(1);
    EXPECT_EQ(list.FirstSelectedRow(), 0);
    // Emptied so that the comparison sees the second call's texts alone.
    texts.clear();
    ASSERT_TRUE(list.Simulate(texts, message));
    EXPECT_EQ(texts, (std::vector<std::string>{"a1::Open", "C1::Open"})) << "selection follows the rows";
}

// ---- the windows ----------------------------------------------------------

namespace {

// The weight is left empty so that the window has to supply the 1 itself, and the resistances are
// not yet in the written form, so "100Meg" has to show as "100.0Meg".
pages::FailureParameters OpenModeTexts()
{
    return {"Open", "pin 1 lifts", ".1", "100Meg", "10", "V=0", ""};
}

} // namespace

TEST(FailureParametersWindow, ShowsTheModeAndOkHandsBackNumbersAsSpiceValues)
{
    // Declared before the dialog and so destroyed after it: it records messages for as long as the
    // dialog lives.
    platform::ScopedRecordingMessages messages;
    CFailureParamsDlg dialog(OpenModeTexts());
    EXPECT_EQ(WindowControl<QLineEdit>(dialog, CFailureParamsDlg::kName).text(), "Open");
    EXPECT_EQ(WindowControl<QPlainTextEdit>(dialog, CFailureParamsDlg::kDescription).toPlainText(), "pin 1 lifts");
    EXPECT_EQ(WindowControl<QLineEdit>(dialog, CFailureParamsDlg::kWeight).text(), "1.000") << "no weight shows 1";
    EXPECT_EQ(WindowControl<QLineEdit>(dialog, CFailureParamsDlg::kOpenResistance).text(), "100.0Meg");

    // QLineEdit::setText does not emit textEdited, so none of these changes counts as typed by the
    // user. OK has to read the boxes itself.
    WindowControl<QLineEdit>(dialog, CFailureParamsDlg::kName).setText("blown");
    WindowControl<QPlainTextEdit>(dialog, CFailureParamsDlg::kDescription).setPlainText("line 1\nline 2");
    WindowControl<QLineEdit>(dialog, CFailureParamsDlg::kShortResistance).setText("2m");
    WindowControl<QLineEdit>(dialog, CFailureParamsDlg::kStuckExpression).setText("V=5");
    WindowControl<QLineEdit>(dialog, CFailureParamsDlg::kWeight).setText("3");
    dialog.show();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown.empty());
    const pages::FailureParameters& p = dialog.parameters();
    EXPECT_EQ(p.name, "blown");
    EXPECT_EQ(p.description, "line 1\nline 2");
    // OK rewrites each number in the four-digit form, "2m" as "2.000m", while texts such as the
    // name and the stuck expression stay as typed.
    EXPECT_EQ(p.shortResistance, "2.000m");
    EXPECT_EQ(p.openResistance, "100.0Meg");
    EXPECT_EQ(p.stuckExpression, "V=5");
    EXPECT_EQ(p.weight, "3.000");
}

TEST(FailureParametersWindow, AnInvalidNumberIsToldAtOnceAndKeepsTheWindowOpen)
{
    platform::ScopedRecordingMessages messages;
    CFailureParamsDlg dialog(OpenModeTexts());
    dialog.show();
    auto& stuck = WindowControl<QLineEdit>(dialog, CFailureParamsDlg::kStuckResistance);
    stuck.setText("ten");
    // Emitted by hand to stand for typing, since setText sends no such signal. It marks the box as
    // edited, and only then does editingFinished read it.
    emit stuck.textEdited("ten");
    emit stuck.editingFinished();
    ASSERT_EQ(messages.shown.size(), 1u) << "leaving the edited box reads it";
    EXPECT_EQ(messages.shown[0].text, "Invalid Spice Value");
    EXPECT_EQ(stuck.text(), "10.00") << "the old value comes back";
    emit stuck.editingFinished();
    EXPECT_EQ(messages.shown.size(), 1u) << "an unedited box is not read again";

    // No signal is sent this time, so the bad weight is first met by OK, which has to refuse it
    // and leave the window open.
    WindowControl<QLineEdit>(dialog, CFailureParamsDlg::kWeight).setText("heavy");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.shown.size(), 2u);
    // The parameters still hold the empty text passed in, not the "1.000" the box showed at first.
    EXPECT_EQ(dialog.parameters().weight, "") << "nothing is taken from a refused OK";
    dialog.reject();
}

// Adds nothing to DialogDoc; it gives the tests that need a document and its drawing their own
// suite name.
class FailureDialogsOnDoc : public browsertest::DialogDoc {};

TEST_F(FailureDialogsOnDoc, ChoosingSelectsThePartAndOkEndsWithTheChoice)
{
    // Inside the fixture this name finds DialogDoc's helper, not the part class. It returns the
    // new part's id.
    const int r1 = Resistor("R1", "1k");
    const int r2 = Resistor("R2", "2k");
    part(r1).faultsOn = part(r2).faultsOn = 1;
    AddMode(part(r2), "hot");
    // Goes in as the part to start on and comes back as the part the dialog ended on.
    int shown = r1;
    FaultChoice choice;
    // The callback takes the place of the modal loop: it gets the finished dialog, works its
    // controls and returns the result that SelectFailureMode acts on.
    const bool ok = SelectFailureMode(nullptr, *d->doc, shown, choice, [&](QDialog& dialog) {
        auto& parts = WindowControl<QComboBox>(dialog, CSelectFailureModeDlg::kPart);
        auto& types = WindowControl<QComboBox>(dialog, CSelectFailureModeDlg::kNetListType);
        EXPECT_EQ(parts.currentText(), "R1");
        EXPECT_EQ(types.count(), part(r1).failures.size() + 1);
        const int row = parts.findText("R2");
        // Setting the index from code does not emit QComboBox::activated, so the signal that a
        // user's pick would send is emitted next.
        parts.setCurrentIndex(row);
        emit parts.activated(row);
        EXPECT_EQ(types.itemText(2), "hot");
        types.setCurrentIndex(2);
        emit types.activated(2);
        dialog.accept();
        return dialog.result();
    });
    ASSERT_TRUE(ok);
    // Exactly one selection: opening the dialog on R1 selects nothing, only the later change of
    // part does.
    EXPECT_EQ(d->fake->selections, std::vector<int>{r2}) << "the drawing selects the part chosen";
    EXPECT_EQ(d->fake->selectionAdds, std::vector<bool>{false});
    EXPECT_EQ(shown, r2);
    EXPECT_EQ(choice.part, r2);
    EXPECT_EQ(choice.mode, 1);
    EXPECT_EQ(choice.caption, "Faults: R2:hot");
    EXPECT_FALSE(choice.faultText.empty());

    // The next use offers the same row; Don't Fail ends with no fault.
    const bool dontFail = SelectFailureMode(nullptr, *d->doc, shown, choice, [&](QDialog& dialog) {
        EXPECT_EQ(WindowControl<QComboBox>(dialog, CSelectFailureModeDlg::kNetListType).currentText(), "hot");
        WindowControl<QPushButton>(dialog, CSelectFailureModeDlg::kDontFail).click();
        return dialog.result();
    });
    // Don't Fail counts as an answer and returns true. The caller learns from part -1, not from
    // the return value, that nothing fails.
    EXPECT_TRUE(dontFail);
    EXPECT_EQ(choice.part, -1);
    EXPECT_EQ(choice.caption, "Fault: (none)");
    EXPECT_EQ(choice.netListType, 2);

    // Put back to a text that differs from "Fault: (none)", so that a Cancel that wrote its own
    // choice would show.
    choice.caption = "Faults: R2:hot";
    const bool cancelled = SelectFailureMode(nullptr, *d->doc, shown, choice, [&](QDialog& dialog) {
        auto& parts = WindowControl<QComboBox>(dialog, CSelectFailureModeDlg::kPart);
        const int row = parts.findText("R1");
        parts.setCurrentIndex(row);
        emit parts.activated(row);
        dialog.reject();
        return dialog.result();
    });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(shown, r1) << "the part it ended on, also on Cancel";
    EXPECT_EQ(choice.caption, "Faults: R2:hot") << "Cancel leaves the choice";
}

TEST(FaultSimulationStatusWindow, HeaderSortsAndSimulateNeedsASelection)
{
    platform::ScopedRecordingMessages messages;
    auto rows = StatusRows();
    // Marked before the list is sorted: index 2 here becomes row 0 in the window, and the
    // selection has to arrive there with it.
    rows[2].selected = true; // C1
    // An entry already present shows that the chosen texts are appended, and that the returned
    // count covers the new ones alone.
    std::vector<std::string> texts{"kept"};
    const int count = RunFaultSimulationStatus(rows, texts, nullptr, [&](QDialog& dialog) {
        auto& list = WindowControl<QTableWidget>(dialog, CFaultSimStatusDlg::kList);
        EXPECT_EQ(list.horizontalHeaderItem(0)->text(), "Fault Simulations");
        EXPECT_EQ(list.item(0, 0)->text(), "C1::Open");
        EXPECT_TRUE(list.item(0, 0)->isSelected());
        list.clearSelection();
        dialog.accept();
        // QDialog starts with the result 0, which is Rejected, so this value means that accept did
        // not finish the dialog.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << "no selection: the window stays";
        emit list.horizontalHeader()->sectionClicked(1);
        EXPECT_EQ(list.item(0, 0)->text(), "a1::Open");
        // In status order "failed" comes last, so row 3 is R10::Short. Sorting by name then moves
        // it to row 1, after C1::Open.
        list.selectRow(3); // R10::Short, "failed"
        emit list.horizontalHeader()->sectionClicked(0);
        EXPECT_TRUE(list.item(1, 0)->isSelected()) << "the selection stays with its row";
        dialog.accept();
        return dialog.result();
    });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, FaultStatusList::kNothingSelected);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"kept", "R10::Short"}));
}

TEST_F(FailureDialogsOnDoc, FaultSimulationStatusChoosesTheCurrentConfigurationsFailures)
{
    WidgetBrowserUi ui;
    const int r1 = Resistor("R1", "1k");
    const int r2 = Resistor("R2", "2k");
    AddMode(part(r2), "hot");
    Feed();
    // With no current configuration the user gets a message and the call returns Cancel. No modal
    // hook is set yet, so the dialog must not be run here.
    EXPECT_EQ(ui.RunDialog(*d->doc, WidgetBrowserUi::kFaultSimulationStatusDialog, -1), platform::id::Cancel);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kNoTestConfiguration);

    auto configuration = std::make_unique<Simulation>();
    auto test = std::make_unique<CTest>();
    test->measurements.push_back(std::make_unique<CMeasure>());
    // One stored result, for mode 0 of R2, is what makes that single failure "Simulated"; the
    // other two have none.
    test->measurements[0]->SetFailureResult(MakeFailureId(r2, 0, true), 1.5, 0);
    configuration->GetRun(0)->tests.push_back(std::move(test));
    // Taken before the pointer is moved into the document. The object itself does not move, so the
    // reference stays good.
    Simulation& chosen = *configuration;
    // An empty configuration fills index 0, so the dialog has to follow currentSimulation instead
    // of taking the first one.
    d->doc->simulations.push_back(std::make_unique<Simulation>());
    d->doc->simulations.push_back(std::move(configuration));
    d->doc->currentSimulation = 1;
    const int dirtyBefore = d->fake->dirtyMarks;
    ui.runModal = [&](QDialog& dialog) {
        auto& list = WindowControl<QTableWidget>(dialog, CFaultSimStatusDlg::kList);
        std::vector<std::string> shown;
        for (int row = 0; row < list.rowCount(); ++row)
            shown.push_back(list.item(row, 0)->text().toStdString() + " " + list.item(row, 1)->text().toStdString() +
                            (list.item(row, 0)->isSelected() ? " *" : ""));
        EXPECT_EQ(shown, (std::vector<std::string>{"R1::Open Not simulated *", "R2::Open Simulated *",
                                                   "R2::hot Not simulated *"}))
            << "a new failure comes selected";
        list.clearSelection();
        list.selectRow(2);
        dialog.accept();
        return dialog.result();
    };
    EXPECT_EQ(ui.RunDialog(*d->doc, WidgetBrowserUi::kFaultSimulationStatusDialog, -1), platform::id::Ok);
    // Every failure is stored, not just the chosen one; the last argument of MakeFailureId tells
    // whether it was selected. Only R2's mode 1, "hot", carries true.
    EXPECT_EQ(chosen.faultSelection,
              (std::vector<std::int32_t>{MakeFailureId(r1, 0, false), MakeFailureId(r2, 0, false),
                                         MakeFailureId(r2, 1, true)}));
    EXPECT_GT(d->fake->dirtyMarks, dirtyBefore);
}

// Qt widgets can exist only while there is a QApplication, so the test program is started with
// that class.
KORVALEN_TEST_APPLICATION(QApplication);
