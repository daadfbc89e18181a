// The characteristics, arrow-heads and dot-size windows offscreen: OK
// keeps what the controls chose, Cancel keeps nothing, greyed controls
// refuse.
#include "platform/message_service.h"
#include "schematic/dialogs/ui/arrow_heads_window.h"
#include "schematic/dialogs/ui/characteristics_windows.h"
#include "schematic/dialogs/ui/dot_size_window.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/page.h"
#include "testsupport/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace schematic {
namespace {

using W = ItemChars::Word;

// Controls have their id in decimal as object name, so id 1020 is looked up as "1020". An unknown
// id gives null.
QAbstractButton* CharsButton(QWidget& dialog, int id)
{
    return dialog.findChild<QAbstractButton*>(QString::number(id));
}

// Clicks a control the way a user can: a greyed one does nothing.
void ClickChars(QWidget& dialog, int id)
{
    QAbstractButton* b = CharsButton(dialog, id);
    // ASSERT_NE leaves only this helper, not the calling test, which goes on after the failure.
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

// The rectangle starts unselected; a test that needs a selection makes it before building the
// dialog. The page owns the object, and rect only points to it.
struct DrawingWithRect {
    DrawingWithRect()
    {
        drawing.OnNewDocument();
        auto owned = std::make_unique<CDravRect>(page().CurrentLayer(), 0, 0, 1000, 500);
        rect = owned.get();
        page().AddItemWithUndo(std::move(owned), 0);
    }
    CDravPage& page() const { return *drawing.Pages().front(); }
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    CDravDrawing drawing{app, nullptr};
    CDravRect* rect = nullptr;
};

TEST(ItemCharsWindow, NothingSelectedGreysSelectedItemsAndTheBox)
{
    DrawingWithRect d;
    CItemCharsDlg dialog("Drawing Item Colors", d.drawing, d.page());
    EXPECT_EQ(dialog.windowTitle(), "Drawing Item Colors");
    EXPECT_FALSE(CharsButton(dialog, kCharsTargetSelected)->isEnabled());
    EXPECT_TRUE(CharsButton(dialog, kCharsTargetDrawing)->isChecked());
    auto* box = dialog.findChild<QCheckBox*>("1020");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Use Parent Characteristics");
    EXPECT_FALSE(box->isEnabled());
    ClickChars(dialog, kCharsTargetSelected);
    EXPECT_EQ(dialog.Sheet().Target(), kCharsTargetDrawing) << "a greyed target refuses";
    EXPECT_TRUE(d.messages.shown.empty());
}

TEST(ItemCharsWindow, OkKeepsThePickedColourCancelDropsIt)
{
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        DrawingWithRect d;
        d.rect->SetSelect(true);
        CItemCharsDlg dialog("Drawing Item Colors", d.drawing, d.page());
        // Replaces the colour picker: it hands back green and reports acceptance, so no second
        // modal window waits for a user.
        dialog.chooseColor = [](QWidget*, std::uint32_t& c) {
            c = 0x00FF00;
            return true;
        };
        auto* box = dialog.findChild<QCheckBox*>("1020");
        EXPECT_EQ(box->text(), "Use Layer Characteristics");
        EXPECT_TRUE(box->isChecked());
        ClickChars(dialog, 1054); // Art page, fill colour
        EXPECT_FALSE(box->isChecked()) << "a picked colour unticks the box";
        if (ok)
            dialog.accept();
        else
            dialog.reject();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, ok);
        // The sheet can still be read after the dialog has closed. After Cancel the record is
        // there too, only without the green.
        const ItemChars* record = dialog.Sheet().GetTargetRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ((*record)[W::artFillColor] == 0x00FF00u, ok);
        EXPECT_EQ(d.rect->OwnCharacteristics(), nullptr) << "the window itself changes no item";
    }
}

TEST(ItemCharsWindow, DisplayBoxesGreyOutsideTheDrawingTarget)
{
    DrawingWithRect d;
    CItemCharsDlg dialog("Drawing Item Colors", d.drawing, d.page());
    EXPECT_FALSE(CharsButton(dialog, 1357)->isEnabled()) << "pin numbers are hidden";
    ClickChars(dialog, 1646);
    EXPECT_TRUE(CharsButton(dialog, 1357)->isEnabled());
    // Away from the drawing target some display boxes grey out (1647 and 1651) while 1646 stays
    // usable.
    ClickChars(dialog, kCharsTargetLayer);
    EXPECT_FALSE(CharsButton(dialog, 1647)->isEnabled());
    EXPECT_FALSE(CharsButton(dialog, 1651)->isEnabled());
    EXPECT_TRUE(CharsButton(dialog, 1646)->isEnabled());
    ClickChars(dialog, CItemCharsDlg::kDefaultButton);
    EXPECT_EQ(dialog.Sheet().Shown(), ItemChars::Defaults());
}

TEST(ItemCharsOneWindow, PartCharacteristics)
{
    const ItemChars parent = ItemChars::Defaults();
    for (bool ok : {true, false}) {
        ItemChars edited = parent;
        int answer = 0;
        // RunItemCharsDialog blocks until its dialog closes, so the steps are queued before the
        // call. The zero timer fires inside the dialog's own event loop, when the dialog is the
        // active modal widget; the locals captured by reference are still alive then.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Part Characteristics");
            EXPECT_FALSE(CharsButton(*dialog, 1383)->isEnabled()) << "pin numbers hidden: no colour";
            ClickChars(*dialog, 1387); // Visible
            EXPECT_TRUE(CharsButton(*dialog, 1383)->isEnabled());
            EXPECT_FALSE(CharsButton(*dialog, 1389)->isChecked());
            if (ok)
                dialog->accept();
            else
                dialog->reject();
        });
        answer = RunItemCharsDialog(nullptr, "Part Characteristics", parent, edited, false);
        // The call returns 1 for OK and 2 for Cancel, and the edit reaches the caller's record
        // only on OK: the pin-number switch is 1 after the first pass and still the default 0
        // after the second.
        EXPECT_EQ(answer, ok ? 1 : 2);
        EXPECT_EQ(edited[W::showPinNumbers], ok ? 1u : 0u);
    }
}

TEST(ItemCharsOneWindow, UseParentTakesTheLayersColours)
{
    ItemChars own = ItemChars::Defaults();
    own[W::wireColor] = 0x0000FF;
    // The defaults serve as the parent and the own record differs in wire colour, so box 1415
    // starts clear. Ticking it makes the working record equal to the parent's.
    CItemCharsOneDlg dialog(SingleItemChars(CharsDialogKind::Wire, ItemChars::Defaults(), &own));
    EXPECT_EQ(dialog.windowTitle(), "Wire Characteristics");
    EXPECT_FALSE(CharsButton(dialog, 1415)->isChecked());
    ClickChars(dialog, 1415);
    EXPECT_EQ(dialog.Model().Working(), ItemChars::Defaults());
}

TEST(ArrowHeadsWindow, OkCancelAndGreyedStyles)
{
    // Type 0 checks 1217 and greys the styles, with 1218 left unchecked. Style 7 is taken as 1,
    // but that shows on 1218 only once 1215 sets a type that has styles. The click on 1220 is
    // refused at first and gives style 2 later.
    CArrowHeadsDlg dialog(0, 7);
    EXPECT_TRUE(CharsButton(dialog, 1217)->isChecked());
    EXPECT_FALSE(CharsButton(dialog, 1218)->isEnabled());
    EXPECT_FALSE(CharsButton(dialog, 1218)->isChecked());
    ClickChars(dialog, 1220); // greyed: refused
    EXPECT_EQ(dialog.Style(), 1);
    ClickChars(dialog, 1215);
    EXPECT_TRUE(CharsButton(dialog, 1218)->isChecked()) << "the stored style, 7 taken as 1";
    ClickChars(dialog, 1220);
    dialog.accept();
    EXPECT_EQ(dialog.Type(), 2);
    EXPECT_EQ(dialog.Style(), 2);

    // Here type 3 checks 1216, and since styles apply to it, style 2 checks 1220 from the start.
    CArrowHeadsDlg cancelled(3, 2);
    EXPECT_TRUE(CharsButton(cancelled, 1216)->isChecked());
    EXPECT_TRUE(CharsButton(cancelled, 1220)->isChecked());
    cancelled.reject();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST(DotSizeWindow, ListAndChoice)
{
    // Eleven rows run from 200% down to 100%, so the factor 1.5 sits halfway, on row 5.
    CDotSizeDlg dialog(1.5);
    auto* list = dialog.findChild<QListWidget*>("1700");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 11);
    EXPECT_EQ(list->item(0)->text(), "200%");
    EXPECT_EQ(list->item(10)->text(), "100% - Normal");
    EXPECT_EQ(list->currentRow(), 5);
    list->setCurrentRow(10);
    dialog.accept();
    EXPECT_DOUBLE_EQ(dialog.Factor(), 1.0);

    // 1.25 matches no row, so nothing is selected; choosing the nearest row instead would change
    // the factor on a plain OK.
    CDotSizeDlg odd(1.25);
    EXPECT_TRUE(odd.findChild<QListWidget*>("1700")->selectedItems().isEmpty());
    odd.accept();
    EXPECT_DOUBLE_EQ(odd.Factor(), 1.25) << "OK without a selection keeps the factor";
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
