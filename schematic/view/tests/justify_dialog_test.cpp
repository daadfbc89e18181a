// The Text Justification dialog: the button it opens with, and the id of
// the button chosen.
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/ui/justify_dialog.h"

#include "symbols/shape_text.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace schematic {
namespace {

TEST(TextJustifyDlg, OpensOnTheGivenIdAndAnswersTheChosenOne)
{
    struct Case {
        int given;
        int shown;
    };
    // The last two rows give 0 and 1142 and expect the left button, so a dialog opened with either
    // still has a choice to return.
    const Case cases[] = {{symbols::kJustifyLeft, symbols::kJustifyLeft},
                          {symbols::kJustifyCenter, symbols::kJustifyCenter},
                          {symbols::kJustifyRight, symbols::kJustifyRight},
                          {0, symbols::kJustifyLeft},
                          {1142, symbols::kJustifyLeft}};
    for (const Case& c : cases) {
        // The static function and a dialog built from the same id must agree, because callers can
        // use either to learn the starting choice.
        EXPECT_EQ(CTextJustifyDlg::KnownJustification(c.given), c.shown) << c.given;
        CTextJustifyDlg dialog(c.given);
        EXPECT_EQ(dialog.Justification(), c.shown) << c.given;
        EXPECT_TRUE(dialog.Button(c.shown)->isChecked());
    }
    // A fresh dialog opened on the left button makes the later change to the right one visible.
    CTextJustifyDlg dialog(symbols::kJustifyLeft);
    EXPECT_EQ(dialog.windowTitle(), "Text Justification");
    EXPECT_EQ(dialog.Button(symbols::kJustifyCenter)->text(), "&Center Justified");
    // A click takes the same route as a user's press, and the answer must follow it at once,
    // without the dialog being run or accepted.
    dialog.Button(symbols::kJustifyRight)->click();
    EXPECT_EQ(dialog.Justification(), symbols::kJustifyRight);
    EXPECT_FALSE(dialog.Button(symbols::kJustifyLeft)->isChecked());
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
