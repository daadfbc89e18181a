// The Scaling window and the small plot dialogs as widgets (offscreen): a
// refused typed value keeps the focus, the mode radios relabel the fields,
// spins show their text, a plot without current trace greys the window; the
// grid boxes grey what cannot be combined; margins stay within 0..50; Rename
// Plot keeps an edit across choosing another plot.
#include "viewer/dialogs/ui/plot_dialogs.h"
#include "viewer/dialogs/ui/scaling_dlg.h"

#include "testsupport/test_main.h"
#include "viewer/dialogs/tests/scaling_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace viewerdlg {
namespace {

class ScalingWidgetTest : public viewerdlg_test::ScalingFixture {
protected:
    // Pending show and layout events are handled before the load, so UpdateFromPlot meets the
    // dialog at its shown size.
    void show(CScalingDlg& dlg)
    {
        dlg.show();
        QApplication::processEvents();
        dlg.UpdateFromPlot(true);
    }
};

// The check runs when the field loses the focus. With Ok as the answer the dialog gives the focus
// back and selects the whole text, so that typing replaces it.
TEST_F(ScalingWidgetTest, ARefusedValueKeepsTheFocusInItsField)
{
    make_plot({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 0, 10);
    CScalingDlg dlg(nullptr, [this] { return doc_.get(); });
    show(dlg);
    QLineEdit* offset = dlg.Field(kXSecond);
    messages_.answer(platform::id::Ok);
    offset->setFocus();
    offset->setText("abc");
    dlg.Field(kYSecond)->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, "'abc' is not a valid value.");
    EXPECT_TRUE(offset->hasFocus());
    EXPECT_EQ(offset->selectedText(), "abc");
}

TEST_F(ScalingWidgetTest, ModeRadiosRelabelAndSpinsShowTheirText)
{
    make_plot({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 0, 10);
    CScalingDlg dlg(nullptr, [this] { return doc_.get(); });
    show(dlg);
    EXPECT_EQ(dlg.Label(0)->text(), "x scale");
    dlg.MinMaxButton()->click();
    EXPECT_EQ(dlg.Label(0)->text(), "x minimum");
    EXPECT_EQ(dlg.Label(3)->text(), "y maximum");
    dlg.Spin(kXSecond, +1);
    EXPECT_DOUBLE_EQ(num(dlg.Field(kXSecond)->text().toStdString()), 20);
    dlg.ApplyButton()->click();
    EXPECT_DOUBLE_EQ(v1_->GetAxisMax(0, true), 20);
}

void send_mouse(QWidget* w, QEvent::Type type, QPoint p)
{
    // The release carries no held button, as Qt reports the buttons as they are after the event.
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(ScalingWidgetTest, DraggingTheViewBoxRewritesTheFieldsAndApplyWritesThem)
{
    make_plot({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 0, 10);
    CScalingDlg dlg(nullptr, [this] { return doc_.get(); });
    show(dlg);
    const platform::Rect32 box = dlg.Model().Preview().ViewBox();
    const int grid = box.width() / 10;
    // The preview's size comes from the layout, and the integer division can lose 0.9 pixel per
    // division. With a grid of 2, a box 29 wide would see 4 pixels as 1.38 divisions and snap to
    // one; from 3 up, two grids still round to two, as in 6 / 3.9 = 1.54.
    ASSERT_GT(grid, 2);
    const QPoint start((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    send_mouse(dlg.Preview(), QEvent::MouseButtonPress, start);
    send_mouse(dlg.Preview(), QEvent::MouseMove, start + QPoint(2 * grid, 0));
    send_mouse(dlg.Preview(), QEvent::MouseButtonRelease, start + QPoint(2 * grid, 0));
    EXPECT_DOUBLE_EQ(num(dlg.Field(kXSecond)->text().toStdString()), 7); // offset 5 + 2 divisions
    dlg.ApplyButton()->click();
    EXPECT_DOUBLE_EQ(v1_->GetAxisMin(0, true), 2);
    EXPECT_DOUBLE_EQ(v2_->GetAxisMax(0, true), 12);
}

// A key pressed in a field stays there as typing. With standard intervals on the fields take no
// typing, so F5 then goes to shortcut_key, while Tab on a button does not.
TEST_F(ScalingWidgetTest, KeysReachTheFrameUnlessTypedIntoAField)
{
    make_plot({0, 1, 2}, false, 0, 2);
    CScalingDlg dlg(nullptr, [this] { return doc_.get(); });
    std::vector<int> keys;
    dlg.shortcut_key = [&keys](int key, Qt::KeyboardModifiers) {
        keys.push_back(key);
        return true;
    };
    show(dlg);
    const auto press = [](QWidget* w, int key, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &e);
    };
    dlg.Field(kXFirst)->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(dlg.Field(kXFirst)->hasFocus());
    press(dlg.Field(kXFirst), Qt::Key_F5, {});
    press(dlg.Field(kXFirst), Qt::Key_A, "a");
    EXPECT_TRUE(keys.empty()); // typing into a field
    dlg.SetStandardIntervals(true);
    press(dlg.Field(kXFirst), Qt::Key_F5, {});
    press(dlg.ApplyButton(), Qt::Key_Tab, {});
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_F5});
}

TEST_F(ScalingWidgetTest, WithoutCurrentTraceTheFieldsAndApplyAreGreyed)
{
    make_plot({0, 1, 2}, false, 0, 2);
    plot_->SetCurrentTrace(nullptr);
    CScalingDlg dlg(nullptr, [this] { return doc_.get(); });
    show(dlg);
    EXPECT_FALSE(dlg.ApplyButton()->isEnabled());
    EXPECT_FALSE(dlg.Field(kXFirst)->isEnabled());
    EXPECT_TRUE(dlg.Field(kXFirst)->text().isEmpty());
}

// Box 0 is for major lines, box 1 for minor lines and box 2 for tick marks. Minor lines and tick
// marks shut each other out, and minor lines go when major lines go. The order of the clicks
// matters, because a click on a greyed box has no effect.
TEST_F(ScalingWidgetTest, GridBoxesGreyWhatCannotBeCombined)
{
    make_plot({0, 1, 2}, false, 0, 2);
    plot_->grid_style = 1;
    CGridDlg dlg(nullptr, GridModel(*doc_, {}, 0xFFFFFF));
    EXPECT_FALSE(dlg.Box(1)->isEnabled()); // minor lines beside tick marks
    dlg.Box(2)->click();                   // tick marks off
    EXPECT_TRUE(dlg.Box(1)->isEnabled());
    dlg.Box(1)->click(); // minor lines on
    EXPECT_FALSE(dlg.Box(2)->isEnabled());
    EXPECT_EQ(dlg.Model().GetGridStyle(), 2);
    dlg.Box(0)->click(); // major lines off
    EXPECT_FALSE(dlg.Box(1)->isChecked());
    EXPECT_EQ(dlg.Model().GetGridStyle(), 0);
}

// Left starts at the upper end, 50, and top at the lower, 0, so a step outwards is cut off in
// both; right goes from 7 to 0 by its button and bottom is left alone.
TEST_F(ScalingWidgetTest, MarginSpinsStayWithinTheRangeAndSetToZero)
{
    CMarginsDlg dlg(nullptr, {50, 0, 7, 3});
    dlg.Spin(kMarginLeft)->stepUp();
    dlg.Spin(kMarginTop)->stepDown();
    dlg.ZeroButton(kMarginRight)->click();
    dlg.accept();
    EXPECT_EQ(dlg.Model().Margins(), (std::array<int, 4>{50, 0, 0, 3}));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(ScalingWidgetTest, RenamePlotKeepsAnEditWhenAnotherPlotIsChosen)
{
    make_plot({0, 1, 2}, false, 0, 2);
    const std::string first = plot_->GetName();
    CRenamePlotDlg dlg(nullptr, *doc_);
    dlg.Combo()->lineEdit()->setText("Renamed");
    // Opening and closing the list chooses no item, so activated is emitted by hand to stand for
    // the user's choice. The typed text must by then be stored in the list as item 0.
    dlg.Combo()->showPopup();
    dlg.Combo()->hidePopup();
    emit dlg.Combo()->activated(0);
    EXPECT_EQ(dlg.Combo()->itemText(0), "Renamed");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(plot_->GetName(), "Renamed");
    // Rules out that the plot had the new name from the start, which would leave the check above
    // without meaning.
    EXPECT_NE(first, "Renamed");
}

} // namespace
} // namespace viewerdlg

// Widgets can be built only while a QApplication exists, so a plain core application would not do
// for these tests.
KORVALEN_TEST_APPLICATION(QApplication);
