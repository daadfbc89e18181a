// The "Node Name", "Continuation" and "Node Names" windows offscreen: what
// they show, OK and Cancel, and the refusals that keep them open.
#include "schematic/dialogs/ui/naming_windows.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/name_rules.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

// Nodes: 0 ground, 1 OUT (two continuations), 2 IN, 3 DATA.3, 4 BIAS.
struct Nodes : NamingNodes {
    // The index is the node number, so the order matters: the tests pass 2 for "IN" and 3 for
    // "DATA.3", and NodeCount() follows the size of this vector.
    std::vector<std::string> names{"0", "OUT", "IN", "DATA.3", "BIAS"};
    std::string NodeName(std::int32_t n) const override
    {
        // A number outside the list gives an empty name instead of reading past the vector. The
        // pin table test relies on this range check when it passes -1 for an unconnected pin.
        return n >= 0 && n < NodeCount() ? names[static_cast<std::size_t>(n)] : std::string();
    }
    // Compares names without regard to case and returns the first match, or -1 when there is none.
    // Thus "out" finds node 1 although the list spells it "OUT".
    std::int32_t FindNodeByName(const std::string& name) const override
    {
        for (int n = 0; n < NodeCount(); ++n) {
            const std::string& have = names[static_cast<std::size_t>(n)];
            // The sizes are compared first because std::equal takes only the start of the second
            // range and would otherwise read beyond a shorter name.
            if (have.size() == name.size() && std::equal(have.begin(), have.end(), name.begin(), [](char a, char b) {
                    // tolower is undefined for negative values other than EOF, so a char that may
                    // be signed is widened through unsigned char.
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                return n;
        }
        return -1;
    }
    std::int32_t CountNodePins(std::int32_t) const override { return 1; }
    // Only OUT reports continuations, which is what puts it beside the window's own node in the
    // continuation list; BIAS and DATA.3 stay out of it.
    std::int32_t CountContinuations(std::int32_t n) const override { return n == 1 ? 2 : 0; }
    bool NodeDisplayable(std::int32_t n) const override { return CanShowNodeName(NodeName(n)); }
    std::int32_t NodeCount() const override { return static_cast<std::int32_t>(names.size()); }
};

// Each test gets a fresh recorder, so an index into messages.shown counts from the start of that
// test. Refusals land there as text and can be compared.
class NamingWindows : public ::testing::Test {
protected:
    Nodes nodes;
    platform::ScopedRecordingMessages messages;
};

// A name typed with another prefix is completed to the bus of the node being named: "X.4" on node
// DATA.3 keeps the index 4 and takes the prefix DATA.
TEST_F(NamingWindows, NodeNameCompletesBusNamesWhileTyping)
{
    CNodeNameDlg dialog(nodes, 3, true, false, true);
    dialog.show();
    EXPECT_EQ(dialog.NameField()->text(), "DATA.3");
    EXPECT_TRUE(dialog.HideBox()->isChecked());
    dialog.NameField()->setText("X.4");
    // setText() does not emit textEdited, which Qt keeps for changes made by the user, so the
    // signal is sent by hand to stand for typing.
    Q_EMIT dialog.NameField()->textEdited("X.4");
    EXPECT_EQ(dialog.NameField()->text(), "DATA.4");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Form().Name(), "DATA.4");
    EXPECT_TRUE(messages.shown.empty());
}

// Node 2 is not ground, so the name "0" is refused: the window stays open with one message, and
// after Cancel the form still holds the old name.
TEST_F(NamingWindows, NodeNameRefusesGroundAndCancels)
{
    CNodeNameDlg dialog(nodes, 2, false, false, false);
    dialog.show();
    EXPECT_FALSE(dialog.HideBox()->isVisible());
    dialog.NameField()->setText("0");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Only a grounded node can be named '0'!");
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Form().Name(), "IN");
}

// Covers both kinds of the window: the editable one, where a typed name is looked up among the
// nodes, and the select-only one, opened here on the ground node.
TEST_F(NamingWindows, ContinuationSelectsAListedNodeByName)
{
    CContinuationNameDlg dialog(CContinuationNameDlg::kEditable, nodes, 2, false, false);
    dialog.show();
    ASSERT_EQ(dialog.NameBox()->count(), 2); // IN (its own) and OUT
    EXPECT_TRUE(dialog.NameBox()->isEditable());
    EXPECT_EQ(dialog.NameBox()->currentText(), "IN"); // no continuation waits for its mate
    // A refused name leaves the window open, so the same dialog can go on to the accepted name
    // below.
    dialog.NameBox()->setEditText("a b");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.shown.at(0).text, "The name may not contain spaces.");
    dialog.NameBox()->setEditText("out");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Form().ChosenNode(), 1);
    // The form takes the spelling of the node that was found, not the typed "out".
    EXPECT_EQ(dialog.Form().Name(), "OUT");

    // Node 0 is ground. Choosing OUT for it is refused, and after Cancel the chosen node is still
    // 0.
    CContinuationNameDlg selectOnly(CContinuationNameDlg::kSelectOnly, nodes, 0, true, false);
    selectOnly.show();
    EXPECT_FALSE(selectOnly.NameBox()->isEditable());
    selectOnly.NameBox()->setCurrentText("OUT");
    selectOnly.accept();
    // The recorder still holds the message about spaces from the first dialog, so the newest entry
    // is read.
    EXPECT_EQ(messages.shown.back().text, "You cannot reset this node because it is grounded!");
    selectOnly.reject();
    EXPECT_EQ(selectOnly.Form().ChosenNode(), 0);
}

// The node list, names and hidden flags are parallel, one entry per pin. OK writes the edits back
// into the two vectors, so they have to outlive the dialog.
TEST_F(NamingWindows, NodeNamesShowsRowsAndChecksOnOk)
{
    std::vector<std::string> names{"IN", "OUT", "0", ""};
    std::vector<std::int32_t> hidden{0, 0, 1, 0};
    CPartNodeNameDlg dialog(nodes, {2, 1, 0, -1}, names, hidden);
    dialog.show();
    EXPECT_FALSE(dialog.ScrollBar()->isEnabled());
    // Labels count pins from 1 while control ids count from 0, so the second label reads "2".
    EXPECT_EQ(static_cast<QLabel*>(dialog.Control(CPartNodeNameDlg::kFirstLabel + 1))->text(), "2");
    EXPECT_FALSE(dialog.Control(CPartNodeNameDlg::kFirstName + 2)->isEnabled());  // ground
    EXPECT_FALSE(dialog.Control(CPartNodeNameDlg::kFirstLabel + 3)->isEnabled()); // unconnected
    EXPECT_FALSE(dialog.Control(CPartNodeNameDlg::kFirstName + 4)->isVisible());  // no fifth pin

    auto* first = static_cast<QLineEdit*>(dialog.Control(CPartNodeNameDlg::kFirstName));
    // The name starts with a digit but has a letter in it, so OK is refused; "12" passes the same
    // rule afterwards.
    first->setText("1A2");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "A name beginning with a digit must contain only digits.");
    first->setText("12");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(names[0], "12");
    EXPECT_EQ(hidden[0], 1); // digits only: never shown
}

// Six rows are visible at once, so eight pins leave 8 - 6 = 2 as the highest scroll position.
TEST_F(NamingWindows, NodeNamesScrollsOverManyPins)
{
    std::vector<std::string> names{"IN", "OUT", "BIAS", "IN", "OUT", "BIAS", "IN", "OUT"};
    std::vector<std::int32_t> hidden(8, 0);
    CPartNodeNameDlg dialog(nodes, {2, 1, 4, 2, 1, 4, 2, 1}, names, hidden);
    dialog.show();
    ASSERT_TRUE(dialog.ScrollBar()->isEnabled());
    EXPECT_EQ(dialog.ScrollBar()->maximum(), 2);
    dialog.ScrollBar()->setValue(2);
    EXPECT_EQ(static_cast<QLabel*>(dialog.Control(CPartNodeNameDlg::kFirstLabel))->text(), "3");
    // At position 2 the sixth row shows pin index 2 + 5 = 7, whose name is "OUT"; the first row
    // shows index 2, labelled "3".
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(CPartNodeNameDlg::kFirstName + 5))->text(), "OUT");
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The dialog as the editor runs it for a part: over the drawing's nodes,
// the caller's arrays changed only by OK.
TEST(NamingDialogRunners, PartNodeNamesChangeTheCallersArraysOnlyOnOk)
{
    // Declared ahead of the app and the drawing, so it is destroyed after both of them.
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    auto drawing = std::make_unique<CDravDrawing>(app, nullptr);
    drawing->OnNewDocument();
    const std::int32_t node = drawing->NewNode();
    drawing->RenameNode(node, "OUT");
    ASSERT_EQ(drawing->GetNodeName(node), "OUT");

    // Runs one session of the dialog on fresh arrays, so the Cancel run cannot influence the OK
    // run, and returns the answer together with the first name.
    const auto runTyping = [&](const char* text, bool ok) {
        std::vector<std::string> names{"OUT"};
        std::vector<std::int32_t> hidden{0};
        // The runner blocks in a modal loop, so the typing has to be queued beforehand. The zero
        // timer fires once that loop runs, while the captured locals are still alive.
        QTimer::singleShot(0, [&] {
            // The runner creates the dialog itself, so the only way to reach it from here is as
            // the active modal widget.
            auto* dialog = dynamic_cast<CPartNodeNameDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            static_cast<QLineEdit*>(dialog->Control(CPartNodeNameDlg::kFirstName))->setText(text);
            if (ok)
                dialog->accept();
            else
                dialog->reject();
        });
        const int answer = RunPartNodeNamesDialog(*drawing, {node}, names, hidden, nullptr);
        return std::make_pair(answer, names[0]);
    };
    // The runner answers 2 for Cancel and 1 for OK; the typed "NEW" reaches the array only with
    // the latter.
    EXPECT_EQ(runTyping("NEW", false), std::make_pair(2, std::string("OUT")));
    EXPECT_EQ(runTyping("NEW", true), std::make_pair(1, std::string("NEW")));
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
} // namespace schematic

// The tests create widgets, and Qt needs a QApplication to exist before any widget is made.
KORVALEN_TEST_APPLICATION(QApplication);
