// Which mnemonic table Edit and Delete work on: no question for none or one
// fitting table, the Select Mnemonic Table dialog for several (sorted, the
// first selected, OK takes the shown name, Cancel ends the command).
#include "viewer/digital/mnemonic_select.h"
#include "viewer/digital/ui/mnemonic_select_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace digital {
namespace {

// At namespace scope because QApplication goes on using argc and argv for as long as it exists.
int mnemonic_argc = 1;
char mnemonic_arg0[] = "mnemonic_select_test";
char* mnemonic_argv[] = {mnemonic_arg0, nullptr};

TEST(MnemonicSelect, AskOnlyWhenSeveralTablesFit)
{
    // One row of the decision table: the names that fit, the user's answer if asked, and what must
    // come out.
    struct Case {
        const char* what;
        std::vector<std::string> fitting;
        std::optional<std::string> picked; // what the user picks when asked
        std::optional<std::string> want;
        bool asked;
    };
    // The first two rows give answers that differ from the wanted result, which would show if the
    // picker were consulted. "Z" is not among the offered names, so it counts as no choice.
    const Case cases[] = {
        {"none fits", {}, "X", std::nullopt, false},
        {"one fits", {"STATES"}, std::nullopt, "STATES", false},
        {"several, one picked", {"b", "A", "c"}, "c", "c", true},
        {"several, cancelled", {"b", "A"}, std::nullopt, std::nullopt, true},
        {"several, a name not offered", {"b", "A"}, "Z", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> offered;
        bool asked = false;
        // Stands in for the dialog: it records that it was asked and with which names, then gives
        // the prepared answer.
        const auto chosen = ChooseFittingTable(c.fitting, [&](const std::vector<std::string>& names) {
            asked = true;
            offered = names;
            return c.picked;
        });
        EXPECT_EQ(chosen, c.want);
        EXPECT_EQ(asked, c.asked);
        // Without a question there is no offered list to compare; with one, the names must arrive
        // already sorted.
        if (c.asked) {
            EXPECT_EQ(offered, SelectableTables(c.fitting));
        }
    }
}

TEST(MnemonicSelect, NamesAreOfferedInTheViewersOrderOnce)
{
    // Letter case does not separate op from alu, and digits compare as numbers, so 2 comes before
    // 10. Op2 and op2 differ only in case and both stay, while an exact duplicate such as "b" is
    // offered once.
    EXPECT_EQ(SelectableTables({"op10", "Op2", "alu", "op2"}), (std::vector<std::string>{"alu", "Op2", "op2", "op10"}));
    EXPECT_EQ(SelectableTables({"b", "a", "b"}), (std::vector<std::string>{"a", "b"}));
}

// Only the dialog tests need a QApplication; the choice logic above runs without one.
class SelectDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QApplication::instance())
            app = std::make_unique<QApplication>(mnemonic_argc, mnemonic_argv);
    }
    std::unique_ptr<QApplication> app;
};

TEST_F(SelectDialogTest, ListsSortedSelectsTheFirstAndOkTakesTheShownName)
{
    // Given out of order on purpose: sorted without regard to case the list is alu, Codes, STATES.
    // Plain byte order would put alu last.
    CMnemonicSelectDlg dialog({"STATES", "alu", "Codes"});
    EXPECT_EQ(dialog.windowTitle(), "Select Mnemonic Table");
    auto* list = dialog.findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), "alu");
    EXPECT_EQ(list->itemText(2), "STATES");
    EXPECT_EQ(list->currentText(), "alu");
    EXPECT_NE(dialog.findChild<QLabel*>(), nullptr);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_NE(buttons->button(QDialogButtonBox::Help), nullptr);

    // Moves off the preselected entry, so that the result proves OK takes the shown name and not
    // just the first.
    list->setCurrentIndex(1);
    // click() runs the connected slots before it returns, so the result can be read without an
    // event loop.
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Chosen(), "Codes");
}

TEST_F(SelectDialogTest, CancelChoosesNothing)
{
    CMnemonicSelectDlg dialog({"a", "b"});
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // An empty name is how the dialog reports that nothing was chosen, even though an entry was
    // selected in the list.
    EXPECT_TRUE(dialog.Chosen().empty());
}

} // namespace
} // namespace digital
