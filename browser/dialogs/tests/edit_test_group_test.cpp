// The "Edit Test Group" rules and window: which script editors a test kind
// allows, how a long user name is shown and stored, which stores change
// what the tree lists, scripts that follow a renamed part, and the window
// offscreen handing back what was typed with the stored line breaks.
#include "browser/dialogs/edit_test_group.h"
#include "browser/dialogs/ui/edit_test_group_dialog.h"
#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/test_records.h"
#include "browser/tests/fake_drawing.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace browser;
using namespace browsertest;

namespace {

// A drawing with R1 between "in" and "out" and R2 from "out" to ground,
// and the vector list of its configuration.
struct TestGroupDrawing {
    // The part ids below are initialised by adding parts to this drawing, so it has to be declared
    // before them.
    Drawing d;
    int r1 = AddPart(d, "R", "1k", {"in", "out"});
    int r2 = AddPart(d, "R", "1k", {"out", "0"});
    // Points at a list obtained from the document, not at a copy. It can be null, so each test
    // checks it before dereferencing.
    VectorList* vectors = nullptr;

    TestGroupDrawing()
    {
        // The configuration is made current before its vector list is asked for.
        d.doc->SelectConfig(0);
        vectors = d.doc->VectorListOf(0);
    }
};

} // namespace

TEST(EditTestGroupRules, ScriptEditorsFollowTheTestKind)
{
    struct Case {
        int kind;
        bool cursor, measurement;
    };
    // Three groups show up here: kinds 0 and 1 allow neither script, kind 2 allows both, and
    // functions allow the cursor script alone.
    const Case cases[] = {
        {0, false, false}, // none
        {1, false, false}, // operating point
        {2, true, true},   // script
        {4, true, false},  // RMS, a function
        {14, true, false}, // the last function
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CursorScriptEditable(c.kind), c.cursor) << c.kind;
        EXPECT_EQ(MeasurementScriptEditable(c.kind), c.measurement) << c.kind;
    }
}

TEST(EditTestGroupRules, LongUserNamesAreShownAndStoredCut)
{
    TestGroupDrawing g;
    ASSERT_NE(g.vectors, nullptr);
    struct Case {
        std::size_t length;
        std::size_t shown;
    };
    // The limit and the length after cutting differ: a name of 128 characters is kept whole, but
    // one of 129 drops to 64 and not to 128.
    const Case cases[] = {{0, 0}, {64, 64}, {128, 128}, {129, 64}, {200, 64}};
    for (const Case& c : cases) {
        CTest test;
        test.userName = std::string(c.length, 'n');
        const TestGroupFields fields = LoadTestGroup(test, *g.vectors, g.d.doc.get());
        EXPECT_EQ(fields.userName.size(), c.shown) << c.length;
        // The test name shown is the user name after cutting, not the stored long one.
        EXPECT_EQ(fields.testName, fields.userName) << c.length;
        // OK without touching the name stores what was shown.
        const TestGroupChange change = StoreTestGroup(test, fields, *g.vectors, g.d.doc.get());
        EXPECT_EQ(test.userName, std::string(c.shown, 'n')) << c.length;
        // Storing a name of 129 characters untouched writes back 64, which differs from what was
        // stored and so counts as a new user name. An uncut name reports Contents, even though
        // nothing was edited.
        EXPECT_EQ(change, c.shown == c.length ? TestGroupChange::Contents : TestGroupChange::UserName) << c.length;
    }
}

TEST(EditTestGroupRules, OnlyANewUserNameChangesWhatTheTreeLists)
{
    TestGroupDrawing g;
    ASSERT_NE(g.vectors, nullptr);
    CTest test;
    test.kind = 2;
    test.userName = "rise";
    test.description = "old";
    TestGroupFields fields = LoadTestGroup(test, *g.vectors, g.d.doc.get());
    EXPECT_FALSE(fields.reportAlarm);
    // The user name is left as loaded, so storing a new description and alarm reports Contents and
    // the tree's list can stay as it is.
    fields.description = "the rise time at the output";
    fields.reportAlarm = true;
    EXPECT_EQ(StoreTestGroup(test, fields, *g.vectors, g.d.doc.get()), TestGroupChange::Contents);
    EXPECT_EQ(test.description, "the rise time at the output");
    // The fields hold the alarm as a bool, the test record as 1 or 0.
    EXPECT_EQ(test.reportAlarm, 1);
    EXPECT_EQ(test.userName, "rise");
    fields.userName = "rise at out";
    // The same fields are stored again. Only the name now differs from the record, and that alone
    // turns the answer into UserName.
    EXPECT_EQ(StoreTestGroup(test, fields, *g.vectors, g.d.doc.get()), TestGroupChange::UserName);
    EXPECT_EQ(test.userName, "rise at out");
    fields.reportAlarm = false;
    StoreTestGroup(test, fields, *g.vectors, g.d.doc.get());
    EXPECT_EQ(test.reportAlarm, 0);
    // The description outlives the two later stores, because each of them writes back the complete
    // set of fields.
    EXPECT_EQ(LoadTestGroup(test, *g.vectors, g.d.doc.get()).description, "the rise time at the output");
}

TEST(EditTestGroupRules, ScriptsAreStoredAsReferencesAndFollowARenamedPart)
{
    TestGroupDrawing g;
    ASSERT_NE(g.vectors, nullptr);
    CTest test;
    // Kind 2 is the one that allows both scripts, so both can be followed through storing and
    // loading.
    test.kind = 2;
    TestGroupFields fields = LoadTestGroup(test, *g.vectors, g.d.doc.get());
    fields.cursorScript = "homeCursors(V(out))";
    fields.measurementScript = "print V(out) @R1[i]";
    StoreTestGroup(test, fields, *g.vectors, g.d.doc.get());
    // The stored text must no longer contain the names as typed. If it did, the rename below could
    // not reach the script.
    EXPECT_EQ(test.cursorScript.text.find("V(out)"), std::string::npos) << test.cursorScript.text;
    EXPECT_EQ(test.measurementScript.text.find("@R1"), std::string::npos) << test.measurementScript.text;
    // The part id stays the same while its designator changes, so loading turns the stored
    // reference into "@R7". The node was not renamed and still reads V(out).
    g.d.doc->partAt(g.r1)->SetRefDes("R7");
    const TestGroupFields again = LoadTestGroup(test, *g.vectors, g.d.doc.get());
    // The script was typed without a line end and comes back with one added.
    EXPECT_EQ(again.cursorScript, "homeCursors(V(out))\r\n");
    EXPECT_EQ(again.measurementScript, "print V(out) @R7[i]\r\n");
}

TEST(EditTestGroupWindow, EditorsFollowTheKindAndOkHandsBackTheEdits)
{
    TestGroupFields shown;
    // A function kind, so the window should enable the cursor script and lock the measurement
    // script, as the rules above say.
    shown.kind = 4;
    shown.cursorScript = "homeCursors(V(out))\r\nsetCursor(1)\r\n";
    shown.userName = "gain";
    shown.testName = "gain";
    shown.description = "line one\r\nline two";
    CEditTestGroupDlg dialog(shown);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Test Group"));
    auto* cursor = korvalen::FindControl<QPlainTextEdit>(dialog, CEditTestGroupDlg::kCursorScript);
    auto* measurement = korvalen::FindControl<QPlainTextEdit>(dialog, CEditTestGroupDlg::kMeasurementScript);
    auto* user = korvalen::FindControl<QLineEdit>(dialog, CEditTestGroupDlg::kUserName);
    auto* testName = korvalen::FindControl<QLineEdit>(dialog, CEditTestGroupDlg::kTestName);
    auto* description = korvalen::FindControl<QPlainTextEdit>(dialog, CEditTestGroupDlg::kDescription);
    auto* alarm = korvalen::FindControl<QCheckBox>(dialog, CEditTestGroupDlg::kReportAlarm);
    ASSERT_TRUE(cursor && measurement && user && testName && description && alarm);
    EXPECT_TRUE(cursor->isEnabled());
    EXPECT_FALSE(measurement->isEnabled());
    EXPECT_TRUE(testName->isReadOnly());
    // The editor works with plain line feeds, whereas the fields use carriage return and line
    // feed. The final line end is kept as well.
    EXPECT_EQ(cursor->toPlainText(), QStringLiteral("homeCursors(V(out))\nsetCursor(1)\n"));
    EXPECT_FALSE(alarm->isChecked());

    // Untouched, the window hands back what it was given.
    TestGroupFields same = dialog.fields();
    EXPECT_EQ(same.cursorScript, shown.cursorScript);
    EXPECT_EQ(same.description, shown.description);
    EXPECT_EQ(same.userName, "gain");
    // None of the controls looked up here shows the kind; it still has to come back unchanged for
    // the fields to be stored correctly.
    EXPECT_EQ(same.kind, 4);

    description->setPlainText(QStringLiteral("first\nsecond"));
    user->setText(QStringLiteral("gain at 1k"));
    alarm->setChecked(true);
    const TestGroupFields edited = dialog.fields();
    // Text typed with a bare line feed leaves the window with the stored kind of line break.
    EXPECT_EQ(edited.description, "first\r\nsecond");
    EXPECT_EQ(edited.userName, "gain at 1k");
    // The read-only test name does not follow typing in the user name; it keeps the value the
    // window was opened with.
    EXPECT_EQ(edited.testName, "gain");
    EXPECT_TRUE(edited.reportAlarm);

    // The kind is given when the window is built, so each further kind needs a window of its own.
    // Locking the scripts must leave the user name editable.
    shown.kind = 1;
    CEditTestGroupDlg operatingPoint(shown);
    EXPECT_FALSE(korvalen::FindControl<QPlainTextEdit>(operatingPoint, CEditTestGroupDlg::kCursorScript)->isEnabled());
    EXPECT_FALSE(
        korvalen::FindControl<QPlainTextEdit>(operatingPoint, CEditTestGroupDlg::kMeasurementScript)->isEnabled());
    EXPECT_TRUE(korvalen::FindControl<QLineEdit>(operatingPoint, CEditTestGroupDlg::kUserName)->isEnabled());
    shown.kind = 2;
    CEditTestGroupDlg script(shown);
    EXPECT_TRUE(korvalen::FindControl<QPlainTextEdit>(script, CEditTestGroupDlg::kMeasurementScript)->isEnabled());
}

KORVALEN_TEST_APPLICATION(QApplication);
