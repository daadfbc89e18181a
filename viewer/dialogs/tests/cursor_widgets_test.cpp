// The cursor dialogs' and the cursor bar's widgets (offscreen): what the
// lists show and enable, the delete question, and the bar's buttons, typed
// positions and highlighted fields.
#include "viewer/dialogs/ui/cursor_bar.h"
#include "viewer/dialogs/ui/cursor_dialogs.h"

#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/tests/doc_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace viewerdlg {
namespace {

QStringList texts(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

TEST(SelectCursorsDialogTest, ListsShowThePairAndDeleteFollowsTheCount)
{
    std::vector<unsigned> ids{0, 1, 2, 5};
    CSelectCursorsDlg dialog(nullptr, ids, 5, 2, nullptr);
    EXPECT_EQ(dialog.FirstList()->currentItem()->text(), "2");
    EXPECT_EQ(dialog.SecondList()->currentItem()->text(), "5");
    EXPECT_EQ(texts(*dialog.FirstList()), (QStringList{"0", "1", "2"}));

    std::vector<unsigned> two{0, 1};
    // The callback returns the number it is asked about, so the added cursor is 2. The caller's
    // vector receives it and has to outlive the dialog.
    CSelectCursorsDlg small(nullptr, two, -1, -1, [](unsigned from) { return from; });
    EXPECT_FALSE(small.DeleteButton()->isEnabled());
    small.AddCursor();
    EXPECT_TRUE(small.DeleteButton()->isEnabled());
    EXPECT_EQ(texts(*small.SecondList()), (QStringList{"1", "2"}));
    // Choosing 2 in the first list takes it out of the second.
    small.FirstList()->setCurrentRow(1);
    // Row 1 of the first list was 2, as that list showed 0 and 2 without the second's 1. Once 2 is
    // chosen there, 0 is free again and returns here.
    EXPECT_EQ(texts(*small.SecondList()), (QStringList{"0", "1"}));
    small.accept();
    EXPECT_EQ(small.result(), QDialog::Accepted);
    EXPECT_EQ(small.First(), 2);
    EXPECT_EQ(two, (std::vector<unsigned>{0, 1, 2})) << "the added number goes back to the caller";
}

TEST(DeleteCursorDialogTest, AsksAndStaysOpenOnNo)
{
    // Must exist before accept is called: the recorder takes the question and gives the prepared
    // answer, so no message box waits for a user.
    platform::ScopedRecordingMessages messages;
    std::vector<unsigned> ids{0, 1, 4, 9};
    CDeleteCursorDlg dialog(nullptr, ids);
    // 0 and 1 are not offered for deletion, so the rows are 4 and 9 and row 1 is cursor 9.
    dialog.List()->setCurrentRow(1);
    messages.answer(platform::id::No);
    // No leaves the numbers untouched and the dialog unaccepted, so the same dialog can be asked
    // again below.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ids.size(), 4u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure you want to delete cursor 9?");
    EXPECT_EQ(messages.shown[0].caption, "Delete Cursor");
    EXPECT_EQ(messages.shown[0].style, platform::mb::IconQuestion | platform::mb::YesNo);
    messages.answer(platform::id::Yes);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ids, (std::vector<unsigned>{0, 1, 4}));
}

// The bar is given the program alone, so the document is made active there for the bar to work on.
// Refill runs once the cursors stand at 1 and 3. The bar is the last member and so is destroyed
// before the document and the program it uses.
class CursorBarWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        doc_ = std::make_unique<graphdoc::CTrovaDoc>(program_);
        ASSERT_TRUE(doc_->OnNewDocument());
        doc_->Bridge()->Activate(true);
        program_.SetActiveDocument(doc_.get());
        plot_ = graphdoc_test::show_in_new_plot(
            *doc_, graphdoc_test::time_trace(*doc_, "v1", {0, 1, 2, 3, 4}, {0, 10, 20, 30, 40}));
        ASSERT_NE(plot_, nullptr);
        plot_->SetCursor(0, 1.0, false);
        plot_->SetCursor(1, 3.0, false);
        bar_ = std::make_unique<CCursorBar>(program_);
        bar_->Refill();
    }
    // The cast is unchecked: id must belong to an edit field, not to a button such as
    // kBarToggleHigh.
    QLineEdit* field(int id) const { return static_cast<QLineEdit*>(bar_->Control(id)); }
    bool highlighted(int id) const
    {
        return bar_->Control(id)->palette().color(QPalette::Base) == CCursorBar::HighlightColour();
    }

    testsupport::TemporaryHive hive_;
    graphdoc::RecordingViewerShell shell_;
    graphdoc::ViewerProgram program_{&shell_};
    std::unique_ptr<graphdoc::CTrovaDoc> doc_;
    graph::CGraphPlot* plot_ = nullptr;
    std::unique_ptr<CCursorBar> bar_;
};

TEST_F(CursorBarWidgetTest, ShowsThePairAndMovesItFromTheAccumulator)
{
    EXPECT_EQ(field(kBarXLow)->text(), "1.00");
    EXPECT_EQ(field(kBarDeltaX)->text(), "2.00");
    EXPECT_EQ(static_cast<QPushButton*>(bar_->Control(kBarToggleHigh))->text(), "Cur. 1");
    EXPECT_EQ(bar_->Control(kBarSelect)->toolTip(), "Select Cursors");
    bar_->SetAccumulator("2");
    // Press also brings the fields up to date: the test calls no Refill, yet the position reads
    // 2.00 afterwards.
    bar_->Press(kBarToXLow);
    EXPECT_DOUBLE_EQ(plot_->GetCursorX(0, false), 2.0);
    EXPECT_EQ(field(kBarXLow)->text(), "2.00");
}

TEST_F(CursorBarWidgetTest, ANonNumberTypedIntoAPositionIsRefused)
{
    field(kBarXLow)->setText("abc");
    // setText does not make a QLineEdit report a finished edit, so the test hands the field over
    // itself.
    bar_->TakeField(kBarXLow);
    EXPECT_EQ(shell_.messages, std::vector<std::string>{kNotANumberMessage});
    EXPECT_DOUBLE_EQ(plot_->GetCursorX(0, false), 1.0);
    EXPECT_EQ(field(kBarXLow)->text(), "1.00") << "the field shows the cursor again";
}

TEST_F(CursorBarWidgetTest, OnlyTheMovedCursorsFieldsAndAMessageAreHighlighted)
{
    bar_->SetActiveCursor(program_.SecondCursor);
    EXPECT_TRUE(highlighted(kBarXHigh));
    EXPECT_TRUE(highlighted(kBarYHigh));
    EXPECT_FALSE(highlighted(kBarXLow));
    EXPECT_FALSE(highlighted(kBarAccumulator));
    // The message mark is separate from the moved cursor's: it lights the accumulator and has its
    // own call to clear it.
    bar_->ShowMessage("OK to Move");
    EXPECT_TRUE(highlighted(kBarAccumulator));
    bar_->ClearMessageMark();
    EXPECT_FALSE(highlighted(kBarAccumulator));
}

TEST_F(CursorBarWidgetTest, DragShowsTheDraggedPosition)
{
    // The difference uses the dragged low position against the high cursor's: 3 - 2 = 1.
    bar_->ShowDrag(0, 2.0, 20.0);
    EXPECT_EQ(field(kBarXLow)->text(), "2.00");
    EXPECT_EQ(field(kBarDeltaX)->text(), "1.00");
}

} // namespace
} // namespace viewerdlg

// Qt widgets can only be created once a QApplication exists, so a core application would not do
// here.
KORVALEN_TEST_APPLICATION(QApplication);
