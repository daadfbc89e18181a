// The view's characteristics commands over an offscreen view: the "Drawing
// Item Colors" sheet applies its target's record on OK only, the global
// colours reach the preferences, and the drawing-shape menu's "Text Font..."
// waits for a selected label.
#include "schematic/dialogs/ui/characteristics_windows.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/page.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/ui/drav_page_view.h"
#include "testsupport/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace schematic {
namespace {

// Sends numbered commands to a page view and reads the outcome from the document and the
// preferences. A fresh CharsView holds a new drawing, a view over it and one selected rectangle on
// the first page. Where a dialog has to be worked, the test puts a lambda in the view's
// runItemCharsSheet or runGlobalColors; it edits the dialog, closes it and returns 1 after accept
// or 2 after reject. The lambda must be set before OnViewCommand, which calls it.
struct CharsView {
    CharsView()
    {
        drawing.OnNewDocument();
        view = std::make_unique<CDravPageView>(drawing);
        auto owned = std::make_unique<CDravRect>(drawing.Pages().front()->CurrentLayer(), 0, 0, 1000, 500);
        // Taken before the move below: the page then owns the rectangle, and this pointer is good
        // only while the page keeps it.
        rect = owned.get();
        drawing.Pages().front()->AddItemWithUndo(std::move(owned), 0);
        rect->SetSelect(true);
    }
    // Members are destroyed in reverse order, so the view goes before the drawing it refers to,
    // and the drawing before the app.
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    CDravDrawing drawing{app, nullptr};
    std::unique_ptr<CDravPageView> view;
    CDravRect* rect = nullptr;
};

TEST(CharsCommands, ItemColorsApplyOnOkOnly)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CharsView v;
        ASSERT_TRUE(CDravPageView::HandlesViewCommand(32902));
        EXPECT_TRUE(v.view->UpdateViewCommand(32902).enabled);
        v.view->runItemCharsSheet = [&](CItemCharsDlg& sheet) {
            EXPECT_EQ(sheet.Sheet().Target(), kCharsTargetSelected);
            // Both rounds make the same edit before closing, so a difference in the result can
            // come only from accept or reject.
            sheet.Sheet().SetColor(ItemChars::artFillColor, 0x00FF00);
            if (!ok) {
                sheet.reject();
                return 2;
            }
            sheet.accept();
            return 1;
        };
        ASSERT_TRUE(v.view->OnViewCommand(32902));
        if (ok) {
            ASSERT_NE(v.rect->OwnCharacteristics(), nullptr);
            EXPECT_EQ((*v.rect->OwnCharacteristics())[ItemChars::artFillColor], 0x00FF00u);
            EXPECT_TRUE(v.drawing.IsModified());
        } else {
            EXPECT_EQ(v.rect->OwnCharacteristics(), nullptr);
        }
    }
}

TEST(CharsCommands, GlobalColorsReachThePreferences)
{
    CharsView v;
    // Differs from the default 0xC0C0C0, so the click on "default" has a visible effect.
    v.app.Preferences().selectionColor = 0x123456;
    v.view->runGlobalColors = [](QDialog& dialog) {
        auto* def = dialog.findChild<QPushButton*>("default");
        EXPECT_NE(def, nullptr);
        if (def)
            def->click();
        dialog.accept();
        return 1;
    };
    ASSERT_TRUE(v.view->OnViewCommand(32975));
    EXPECT_EQ(v.app.Preferences().selectionColor, 0xC0C0C0u);
    // Set again because the OK round left 0xC0C0C0, which would hide a change made despite Cancel.
    v.app.Preferences().selectionColor = 0x123456;
    v.view->runGlobalColors = [](QDialog& dialog) {
        if (auto* def = dialog.findChild<QPushButton*>("default"))
            def->click();
        dialog.reject();
        return 2;
    };
    v.view->OnViewCommand(32975);
    EXPECT_EQ(v.app.Preferences().selectionColor, 0x123456u) << "Cancel keeps the colours";
}

TEST(CharsCommands, TextFontWaitsForASelectedLabelAndArtCommandsPassToTheDrawing)
{
    CharsView v;
    // The fixture's selection is a rectangle, so having something selected is not enough to enable
    // the command.
    EXPECT_FALSE(v.view->UpdateViewCommand(33158).enabled);
    // No browser object: its tools are greyed; no node in use: no dot size.
    for (int id : {33106, 33107, 33184})
        EXPECT_FALSE(v.view->UpdateViewCommand(id).enabled) << id;
    ASSERT_TRUE(CDravPageView::HandlesViewCommand(33143));
    EXPECT_TRUE(v.view->UpdateViewCommand(33143).enabled);
    // The default shell cancels every dialog: the rectangle stays as it was.
    const std::int32_t fill = v.rect->GetShape()->m_fill;
    ASSERT_TRUE(v.view->OnViewCommand(33144));
    EXPECT_EQ(v.rect->GetShape()->m_fill, fill);
    // A change made and then undone would restore the fill too, but would leave a redo step
    // behind.
    EXPECT_FALSE(v.rect->GetPage()->HasRedo());
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
