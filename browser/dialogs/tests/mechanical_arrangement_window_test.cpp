// The Mechanical Arrangement window offscreen: the part-number list, the
// eight visible slot rows, Move Up/Down and scrolling, and which moves reach
// the caller on OK, on a change of part number and on Cancel.
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/mechanical_arrangement_dialog.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using namespace browser;
using namespace browsertest;
namespace cmp = browser::components;

namespace {

// Components of a part number: each with one instance of slotsEach slots,
// part ids counted from firstPart.
std::vector<cmp::ArrangementRow> ArrangeRows(int components, int slotsEach, int firstPart)
{
    std::vector<cmp::ArrangementRow> rows;
    // Runs on across the components, so each slot gets its own id. With two slots each and a first
    // id of 100, slot A of U3 holds part 104.
    int part = firstPart;
    for (int c = 0; c < components; ++c)
        for (int s = 0; s < slotsEach; ++s) {
            const std::string designator = "U" + std::to_string(c + 1);
            cmp::ArrangementRow row;
            row.componentText = cmp::SlotText(designator, s);
            row.partText = cmp::PartInSlotText(designator, s, "DIP8");
            // Both ids start equal, which marks the part as not moved. A move is found later by
            // comparing where a part started with where it stands.
            row.partId = row.startPartId = part++;
            row.component = c;
            row.slot = s;
            rows.push_back(row);
        }
    return rows;
}

// Opens the window with callbacks that record what it asks for. The two lists are declared before
// the dialog because the callbacks write to them, so they must exist before it is built and
// outlast it.
struct ArrangeWindow {
    std::vector<std::string> loaded;
    // One entry for each call, so an empty list means that the caller was never told of any move.
    std::vector<std::vector<cmp::SlotMove>> applied;
    CMechArrangeDlg dialog;
    explicit ArrangeWindow(const std::string& start)
        : dialog(
              {"LM358", "TL072"}, start,
              [this](const std::string& number) {
                  loaded.push_back(number);
                  // TL072 gives twelve rows, more than the eight visible, so it can scroll. Any
                  // other number gives six, which leaves two visible rows empty.
                  return number == "TL072" ? ArrangeRows(6, 2, 100) : ArrangeRows(3, 2, 0);
              },
              [this](const std::vector<cmp::SlotMove>& moves) { applied.push_back(moves); })
    {
        dialog.show();
    }
    std::string Text(int id) const { return WindowControl<QLineEdit>(dialog, id).text().toStdString(); }
    // The part and component fields alternate in the control ids, so a row's field lies two ids
    // after that of the row above it.
    std::string PartText(int visibleRow) const { return Text(CMechArrangeDlg::kFirstPartText + 2 * visibleRow); }
    std::string ComponentText(int visibleRow) const
    {
        return Text(CMechArrangeDlg::kFirstComponentText + 2 * visibleRow);
    }
    void Click(int id) { WindowControl<QPushButton>(dialog, id).click(); }
    void ChooseRow(int visibleRow)
    {
        WindowControl<QRadioButton>(dialog, CMechArrangeDlg::RowButtonId(visibleRow)).click();
    }
};

class MechanicalArrangementWindow : public ::testing::Test {
protected:
    platform::ScopedRecordingMessages messages;
};

TEST_F(MechanicalArrangementWindow, StartsAtTheGivenPartNumberAndShowsItsSlots)
{
    ArrangeWindow w("tl072");
    EXPECT_EQ(w.loaded, std::vector<std::string>{"TL072"}) << "the start number is found ignoring case";
    EXPECT_EQ(w.ComponentText(0), "U1 Port A");
    // Visible row 7 is the eighth slot. With two slots to a component, that is the second slot of
    // U4.
    EXPECT_EQ(w.PartText(7), "U4B:DIP8");
    auto& scroll = WindowControl<QScrollBar>(w.dialog, CMechArrangeDlg::kScrollBar);
    EXPECT_EQ(scroll.maximum(), 4) << "twelve rows, eight visible";
    scroll.setValue(4);
    EXPECT_EQ(w.ComponentText(0), "U3 Port A");
    // Scrolled by 4, visible row 7 shows row 11, the last of the twelve.
    EXPECT_EQ(w.ComponentText(7), "U6 Port B");

    ArrangeWindow few("unknown number");
    EXPECT_EQ(few.loaded, std::vector<std::string>{"LM358"}) << "an unknown number starts at the first";
    EXPECT_EQ(WindowControl<QScrollBar>(few.dialog, CMechArrangeDlg::kScrollBar).maximum(), 0);
    EXPECT_EQ(few.PartText(5), "U3B:DIP8");
    EXPECT_EQ(few.PartText(6), "") << "rows beyond the slots are empty";
    EXPECT_FALSE(WindowControl<QRadioButton>(few.dialog, CMechArrangeDlg::RowButtonId(6)).isEnabled());
}

TEST_F(MechanicalArrangementWindow, MoveDownExchangesPartsAcrossComponentsAndOkAppliesIt)
{
    ArrangeWindow w("LM358");
    // Row 1 holds part 1 in U1B. Moving down exchanges it with part 2 in U2A, which crosses from
    // one component to the next.
    w.ChooseRow(1);
    w.Click(CMechArrangeDlg::kMoveDown);
    EXPECT_EQ(w.ComponentText(1), "U1 Port B") << "the slot names never move";
    EXPECT_EQ(w.PartText(1), "U2A:DIP8");
    EXPECT_EQ(w.PartText(2), "U1B:DIP8");
    EXPECT_TRUE(WindowControl<QRadioButton>(w.dialog, CMechArrangeDlg::RowButtonId(2)).isChecked())
        << "the current row follows the moved part";
    w.dialog.accept();
    ASSERT_EQ(w.applied.size(), 1u);
    const std::vector<cmp::SlotMove>& moves = w.applied[0];
    // An exchange is reported as two moves, one for each part, each naming the part whose slot it
    // takes.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].fromPartId, 1);
    EXPECT_EQ(moves[0].toPartId, 2);
    EXPECT_EQ(moves[1].fromPartId, 2);
    EXPECT_EQ(moves[1].toPartId, 1);
}

TEST_F(MechanicalArrangementWindow, AChangeOfPartNumberAsksWhetherToApply)
{
    struct Case {
        const char* what;
        int answer;
        std::size_t appliedCount;
    };
    const Case cases[] = {{"Yes applies the move", platform::id::Yes, 1u}, {"No discards it", platform::id::No, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // Queued before the list changes, because the question comes up inside setCurrentRow.
        messages.answer(c.answer);
        ArrangeWindow w("LM358");
        // No row is chosen first, so the move starts from the row that is current when the window
        // opens.
        w.Click(CMechArrangeDlg::kMoveDown);
        WindowControl<QListWidget>(w.dialog, CMechArrangeDlg::kPartNumbers).setCurrentRow(1);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Apply changes");
        EXPECT_EQ(w.applied.size(), c.appliedCount);
        EXPECT_EQ(w.PartText(0), "U1A:DIP8") << "the new number's rows start as they stand";
        // OK with no move pending must not call the caller again. The count stays at 1 after Yes
        // and at 0 after No.
        w.dialog.accept();
        EXPECT_EQ(w.applied.size(), c.appliedCount) << "nothing moved after the change";
    }
}

TEST_F(MechanicalArrangementWindow, MoveDownFromTheLastVisibleRowScrollsAndCancelAppliesNothing)
{
    ArrangeWindow w("TL072");
    w.ChooseRow(7);
    w.Click(CMechArrangeDlg::kMoveDown);
    // The part moves from row 7 to row 8, just below the visible rows, so the window scrolls by
    // one and the part stays on visible row 7.
    EXPECT_EQ(WindowControl<QScrollBar>(w.dialog, CMechArrangeDlg::kScrollBar).value(), 1);
    EXPECT_EQ(w.ComponentText(7), "U5 Port A");
    EXPECT_EQ(w.PartText(7), "U4B:DIP8");
    EXPECT_EQ(w.PartText(6), "U5A:DIP8");
    w.Click(CMechArrangeDlg::kMoveUp);
    w.Click(CMechArrangeDlg::kMoveUp);
    // Two moves up take the part from row 8 to row 6. The window is still scrolled by 1, so it
    // shows on visible row 5.
    EXPECT_EQ(w.PartText(5), "U4B:DIP8");
    w.dialog.reject();
    EXPECT_TRUE(w.applied.empty());
}

} // namespace

// These tests show a real dialog, and Qt needs a QApplication before any widget is made.
KORVALEN_TEST_APPLICATION(QApplication);
