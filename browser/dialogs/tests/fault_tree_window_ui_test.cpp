// The fault-tree design window offscreen on a drawing with 12 failures:
// the controls follow the designer's commands (Auto Build fills the tree,
// choosing a step shows its text, Delete empties it), "Fault Tree" refuses
// a bad NoFault weight and keeps the window open, "Save" asks for its
// reports first and Done remembers the list and the window's place.
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/fault_tree_window.h"
#include "browser/netlist/spice_doc.h"
#include "browser/tests/fault_tree_fixture.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

// Drives a CFaultTreeDesignDlg through its own controls and compares what they show with what the
// designer and the document hold. An FtuWindow carries the recorded messages, the document, the
// remembered settings and the window. Dialogs that the window opens go to the `answer` function
// instead of a modal loop. It runs inside the click, so a test sets it before clicking. The last
// test borrows the document from FtuWindow but lets WidgetBrowserUi build the window.
KORVALEN_TEST_APPLICATION(QApplication);

using namespace browser;
using korvalen::FindControl;

namespace {

using faulttreefixture::FaultTreeFixture;

// The runModal hook keeps `this`, so an FtuWindow has to stay at the address where it was built.
struct FtuWindow {
    platform::ScopedRecordingMessages messages;
    FaultTreeFixture fx;
    FaultTreeWindowMemory memory;
    // What each small dialog does when it runs: answers its result.
    std::function<int(QDialog&)> answer = [](QDialog&) { return QDialog::Rejected; };
    // Titles in the order the dialogs opened, recorded even when the answer is Cancel.
    std::vector<std::string> dialogsRun;
    // Declared last so that it is destroyed first, while the document, the memory and the members
    // used by the hook still exist.
    std::unique_ptr<CFaultTreeDesignDlg> window;

    // The list goes into the document and the settings into the memory before the window is built,
    // because the constructor receives both.
    FtuWindow()
    {
        auto list = std::make_unique<FaultList>();
        list->name = "Output stage";
        // The two vectors run in parallel by index, so both grow in the same pass. Giving each
        // test the number 1 makes "1" the sequence shown at opening.
        for (CTest* t : fx.tests) {
            list->tests.push_back(t);
            list->sequenceNumbers.push_back(1);
        }
        fx.doc().faultLists.push_back(std::move(list));
        memory.settings.guardBandFraction = 0.0;
        CFaultTreeDesignDlg::Hooks hooks;
        // Reads `answer` at the time of the call, so a test can replace it between two clicks on
        // the same window.
        hooks.runModal = [this](QDialog& d) {
            dialogsRun.push_back(platform::fromQString(d.windowTitle()));
            return answer(d);
        };
        window = std::make_unique<CFaultTreeDesignDlg>(fx.doc(), memory, std::move(hooks));
    }
    void Click(int id) { browsertest::WindowControl<QPushButton>(*window, id).click(); }
    QTreeWidget& Tree() { return browsertest::WindowControl<QTreeWidget>(*window, CFaultTreeDesignDlg::kTree); }
    // The iterator visits children as well as roots, whereas topLevelItemCount() would miss the
    // nested steps.
    int TreeCount()
    {
        int count = 0;
        for (QTreeWidgetItemIterator it(&Tree()); *it; ++it)
            ++count;
        return count;
    }
};

} // namespace

TEST(FaultTreeWindowUi, ControlsFollowTheCommands)
{
    FtuWindow w;
    auto& candidates = browsertest::WindowControl<QTreeWidget>(*w.window, CFaultTreeDesignDlg::kCandidates);
    auto& sequence = browsertest::WindowControl<QComboBox>(*w.window, CFaultTreeDesignDlg::kSequence);
    EXPECT_EQ(sequence.currentText(), "1");
    EXPECT_EQ(candidates.topLevelItemCount(), static_cast<int>(w.window->designer().CandidateRows().size()));
    EXPECT_GT(candidates.topLevelItemCount(), 1);
    EXPECT_EQ(w.TreeCount(), 0);
    EXPECT_FALSE(browsertest::WindowControl<QPushButton>(*w.window, CFaultTreeDesignDlg::kDelete).isEnabled());

    w.Click(CFaultTreeDesignDlg::kAutoBuild);
    const int steps = static_cast<int>(w.window->designer().TreeItems().size());
    EXPECT_GT(steps, 1);
    EXPECT_EQ(w.TreeCount(), steps);
    EXPECT_FALSE(browsertest::WindowControl<QLineEdit>(*w.window, CFaultTreeDesignDlg::kSummaryLine).text().isEmpty());

    // Choosing the last step shows its text.
    QTreeWidgetItem* last = nullptr;
    // Parents come before their children in this walk, so `last` ends on the bottom row of the
    // tree.
    for (QTreeWidgetItemIterator it(&w.Tree()); *it; ++it)
        last = *it;
    ASSERT_NE(last, nullptr);
    // Copied before the selection, and currentItem() is read afresh below, so the checks hold even
    // if selecting makes the window refill its tree.
    const QString lastText = last->text(0);
    w.Tree().setCurrentItem(last);
    // Asks the designer rather than the widget, which shows that the selection reached the command
    // side.
    const FaultTreeNode* chosen = w.window->designer().CurrentNode();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(platform::toQString(chosen->description), lastText);
    ASSERT_NE(w.Tree().currentItem(), nullptr);
    EXPECT_EQ(w.Tree().currentItem()->text(0), lastText);
    const QString stepText =
        browsertest::WindowControl<QPlainTextEdit>(*w.window, CFaultTreeDesignDlg::kTestDescription).toPlainText();
    // The first line must be the step number alone: step 3 needs "Step 3" followed by a line
    // break.
    EXPECT_TRUE(stepText.startsWith(QStringLiteral("Step %1\n").arg(chosen->stepNumber))) << stepText.toStdString();

    // "Summary" shows the whole text in a box.
    w.Click(CFaultTreeDesignDlg::kSummary);
    // The count also shows that Auto Build and the selection put up no message before this one.
    ASSERT_EQ(w.messages.shown.size(), 1u);
    EXPECT_NE(w.messages.shown[0].text.find("Group Size"), std::string::npos);

    // Delete on the root empties the tree.
    w.Tree().setCurrentItem(w.Tree().topLevelItem(0));
    // Removing the root takes its descendants with it, hence a count of zero and not just one
    // less.
    w.Click(CFaultTreeDesignDlg::kDelete);
    EXPECT_EQ(w.TreeCount(), 0);
}

TEST(FaultTreeWindowUi, FaultTreeDialogRefusesABadWeightAndNewMakesAList)
{
    FtuWindow w;
    // The first answer types a weight out of range: OK is refused and the
    // dialog stays; then a good one is taken.
    w.answer = [&](QDialog& d) {
        auto& name = browsertest::WindowControl<QLineEdit>(d, CFaultListDlg::kName);
        auto& weight = browsertest::WindowControl<QLineEdit>(d, CFaultListDlg::kNoFaultWeight);
        EXPECT_FALSE(browsertest::WindowControl<QPushButton>(d, CFaultListDlg::kHelp).isEnabled());
        name.setText(QStringLiteral("Input stage"));
        weight.setText(QStringLiteral("1e40"));
        // Without show() isVisible() would be false from the start, and the check after the
        // refused OK could not tell the two outcomes apart.
        d.show();
        d.accept();
        EXPECT_TRUE(d.isVisible());
        weight.setText(QStringLiteral("0.5"));
        d.accept();
        EXPECT_FALSE(d.isVisible());
        return d.result();
    };
    w.Click(CFaultTreeDesignDlg::kNew);
    ASSERT_EQ(w.messages.shown.size(), 1u);
    // 1e40 fits in a double, so it is the range check that refuses it: the upper limit is 1e+32.
    // The later 0.5 adds no second message.
    EXPECT_EQ(w.messages.shown[0].text, "Please enter a number between 0 and 1e+32.");
    EXPECT_EQ(w.messages.shown[0].caption, "");
    // The new list is appended after "Output stage", at index 1, and becomes the current one in
    // the combo.
    ASSERT_EQ(w.fx.doc().faultLists.size(), 2u);
    EXPECT_EQ(w.fx.doc().faultLists[1]->name, "Input stage");
    EXPECT_EQ(w.fx.doc().faultLists[1]->noFaultWeight, 0.5);
    auto& lists = browsertest::WindowControl<QComboBox>(*w.window, CFaultTreeDesignDlg::kFaultTrees);
    EXPECT_EQ(lists.count(), 2);
    EXPECT_EQ(lists.currentText(), "Input stage");

    // Cancel changes nothing.
    w.answer = [](QDialog&) { return QDialog::Rejected; };
    w.Click(CFaultTreeDesignDlg::kEdit);
    EXPECT_EQ(w.fx.doc().faultLists[1]->name, "Input stage");
    // The second title proves that Edit did open its dialog, so the unchanged name comes from
    // Cancel and not from a click without effect.
    EXPECT_EQ(w.dialogsRun, (std::vector<std::string>{"Fault Tree", "Fault Tree"}));
}

TEST(FaultTreeWindowUi, SaveAsksForTheReportsAndDoneRemembers)
{
    FtuWindow w;
    const faulttreefixture::ReportFolder reports;
    ASSERT_FALSE(reports.path.empty());
    const std::filesystem::path& folder = reports.path;
    // The reports take the drawing's folder and base name: amp.drw leads to amp.TDT and amp.TDF.
    w.fx.drawing.fake->path = (folder / "amp.drw").string();
    w.Click(CFaultTreeDesignDlg::kAutoBuild);

    // Cancel writes nothing; OK with the listing alone writes the listing.
    w.Click(CFaultTreeDesignDlg::kSave);
    // `answer` still has its default here, Rejected.
    EXPECT_FALSE(std::filesystem::exists(folder / "amp.TDT"));
    w.answer = [](QDialog& d) {
        // With this box cleared the listing amp.TDT is written and amp.TDF is not. The choice is
        // then found in the memory.
        browsertest::WindowControl<QCheckBox>(d, CReportOptionsDlg::kFailureReport).setChecked(false);
        return QDialog::Accepted;
    };
    w.Click(CFaultTreeDesignDlg::kSave);
    EXPECT_TRUE(std::filesystem::exists(folder / "amp.TDT"));
    EXPECT_FALSE(std::filesystem::exists(folder / "amp.TDF"));
    EXPECT_FALSE(w.memory.reportOptions.failureReport);

    w.window->show();
    w.Click(CFaultTreeDesignDlg::kDone);
    EXPECT_EQ(w.window->result(), QDialog::Accepted);
    EXPECT_FALSE(w.fx.doc().faultTreeWindowGeometry.empty());
    EXPECT_EQ(w.fx.doc().currentFaultList, 0);
}

TEST(FaultTreeWindowUi, ATypedSequenceNumberJoinsTheSequenceCombo)
{
    FtuWindow w;
    auto& tests = browsertest::WindowControl<QTreeWidget>(*w.window, CFaultTreeDesignDlg::kTestList);
    auto& sequence = browsertest::WindowControl<QComboBox>(*w.window, CFaultTreeDesignDlg::kSequence);
    ASSERT_EQ(tests.topLevelItemCount(), 3);
    // Column 0 holds the sequence number; setting its text stands for typing into the cell.
    tests.topLevelItem(2)->setText(0, QStringLiteral("0"));
    // Lets posted events run before the combo is read, in case the refresh is not done inside the
    // item's change signal.
    QApplication::processEvents();
    QStringList choices;
    for (int i = 0; i < sequence.count(); ++i)
        choices << sequence.itemText(i);
    // The numbers are now 1, 1 and 0. Duplicates collapse and the rest is sorted, with "None" at
    // the end.
    EXPECT_EQ(choices, (QStringList{"0", "1", "None"}));
    EXPECT_EQ(sequence.currentText(), "None");
    EXPECT_EQ(tests.topLevelItem(2)->text(0), "0");
    EXPECT_EQ(w.fx.doc().faultLists[0]->sequenceNumbers[2], 0);
}

TEST(FaultTreeWindowUi, TheBrowserUiRunsTheWindowAndKeepsItsSettings)
{
    FtuWindow w; // a document with one fault list
    WidgetBrowserUi ui;
    struct Case {
        bool done;
        int result;
    };
    // `ui` lives outside the loop, so the second pass opens with the settings left by the first.
    // Done must give 1 and closing by reject 2.
    for (const Case c : {Case{true, 1}, Case{false, 2}}) {
        ui.runModal = [&](QDialog& d) -> int {
            auto* window = dynamic_cast<CFaultTreeDesignDlg*>(&d);
            EXPECT_NE(window, nullptr);
            // ASSERT macros return void and cannot be used in a lambda returning int, so the null
            // case needs its own exit.
            if (!window)
                return QDialog::Rejected;
            EXPECT_EQ(window->designer().CurrentList(), w.fx.doc().faultLists[0].get());
            browsertest::WindowControl<QRadioButton>(d, CFaultTreeDesignDlg::kHistogram).click();
            d.show();
            if (c.done)
                browsertest::WindowControl<QPushButton>(d, CFaultTreeDesignDlg::kDone).click();
            else
                d.reject();
            return d.result();
        };
        EXPECT_EQ(ui.RunFaultTreeDesign(w.fx.doc()), c.result);
        // Holds in both passes: the chosen kind is still there after a reject.
        EXPECT_EQ(ui.faultTreeMemory.settings.kind, FailureStateKind::Histogram);
    }
}
