// "Border and Title Block..." run from a page view: OK stores the border
// record and the unit, Cancel and an unchanged OK leave the drawing as it
// was, a border switched off keeps its other settings.
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/view/tests/view_command_fixture.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/ui/border_dialog.h"
#include "schematic/view/ui/drav_page_view.h"

#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace schematic {
namespace {

constexpr int kBorderCommand = 33031;

// The drawing, the view, the app and the shell that the tests read after the dialog has closed
// come from the base fixture.
class BorderCommandTest : public test::ViewCommandTest {
protected:
    // change works on the controls of the open dialog before it closes; accept is true for OK and
    // false for Cancel.
    void RunCommand(const std::function<void(CBorderDlg&)>& change, bool accept)
    {
        RunDialogCommand<CBorderDlg>(kBorderCommand, change, accept);
    }
    // Reads the four stored words back as one record, so a single comparison covers the line
    // width, the distance and both switches.
    BorderRecord Stored() const { return BorderRecord::FromWords(drawing->m_border); }
};

TEST_F(BorderCommandTest, OkStoresTheBorderAndTheUnit)
{
    EXPECT_TRUE(CDravPageView::HandlesViewCommand(kBorderCommand));
    EXPECT_TRUE(view->UpdateViewCommand(kBorderCommand).enabled);
    // The switches are set before the unit changes: they stay set.
    RunCommand(
        [](CBorderDlg& d) {
            static_cast<QCheckBox*>(d.Control(CBorderDlg::kShowBorder))->setChecked(true);
            static_cast<QCheckBox*>(d.Control(CBorderDlg::kShowCoordinates))->setChecked(true);
            static_cast<QRadioButton*>(d.Control(CBorderDlg::kCentimetres))->click();
            // Typed after the unit button, because a click that changes the unit rewrites this
            // field from the stored distance. 2 centimetres are 20 mm, stored as 2000.
            static_cast<QLineEdit*>(d.Control(CBorderDlg::kDistance))->setText("2");
            static_cast<QLineEdit*>(d.Control(CBorderDlg::kLineWidth))->setText("2");
        },
        true);
    EXPECT_EQ(Stored(), (BorderRecord{LineWidthOfPoints(2), 2000, true, true}));
    EXPECT_TRUE(drawing->IsModified());
    // Unit 1 is centimetres. The unit is a preference of the application and no part of the border
    // record, so the shell's count of unit changes is checked as well.
    EXPECT_EQ(app.Preferences().units, 1);
    EXPECT_EQ(shell.unitsChanges, 1);
}

TEST_F(BorderCommandTest, CancelAndUnchangedOkLeaveTheDrawing)
{
    const BorderRecord before = Stored();
    RunCommand([](CBorderDlg& d) { static_cast<QCheckBox*>(d.Control(CBorderDlg::kShowBorder))->setChecked(true); },
               false);
    EXPECT_EQ(Stored(), before);
    // OK with nothing touched, on the same drawing as the cancelled run, so the modified flag
    // checked below covers both runs.
    RunCommand([](CBorderDlg&) {}, true);
    EXPECT_EQ(Stored(), before);
    EXPECT_FALSE(drawing->IsModified());
    EXPECT_EQ(shell.unitsChanges, 0);
}

TEST_F(BorderCommandTest, SwitchingTheBorderOffKeepsItsSettings)
{
    // The words go straight into the drawing, past the command, in the order line width, distance,
    // border, coordinates. The modified flag at the end is therefore the command's doing.
    drawing->m_border[0] = 70;
    drawing->m_border[1] = 2540;
    drawing->m_border[2] = 1;
    drawing->m_border[3] = 1;
    RunCommand([](CBorderDlg& d) { static_cast<QCheckBox*>(d.Control(CBorderDlg::kShowBorder))->setChecked(false); },
               true);
    EXPECT_EQ(Stored(), (BorderRecord{70, 2540, false, true}));
    EXPECT_TRUE(drawing->IsModified());
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
