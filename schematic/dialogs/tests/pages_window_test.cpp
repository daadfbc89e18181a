// The Pages window offscreen: renumbering by clicks through its small
// window, the buttons refused meanwhile, OK applying the list and Cancel
// leaving the drawing as it was.
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/pages_dialog.h"

#include "common/dialogs/ui/my_list_ctrl.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace schematic {
namespace {

// Opens the window over a drawing with three pages. The hook records the page numbers the window
// asks to show, so no view is needed.
class PagesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        drawing->OnNewDocument();
        for (std::int32_t n : {2, 3})
            drawing->InsertPage(std::make_unique<CDravPage>(drawing.get(), n));
        for (const auto& p : drawing->Pages())
            pages.push_back(p.get());
        // Has to be set before Open(), which passes the hooks to the dialog's constructor.
        hooks.showPage = [this](std::int32_t n) { shown.push_back(n); };
    }
    std::unique_ptr<CPagesDlg> Open()
    {
        auto dialog = std::make_unique<CPagesDlg>(*drawing, nullptr, hooks);
        dialog->show();
        return dialog;
    }
    // Looks a page up by its original number, because the rows are sorted again when renumbering
    // ends.
    static int RowOfOriginal(const CPagesDlg& dialog, std::int32_t page)
    {
        const auto& rows = dialog.List().Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].original == page)
                return static_cast<int>(i);
        return -1;
    }
    // Column 1 holds the revised number as text, such as "Page 2".
    static QString RevisedText(const CPagesDlg& dialog, int row)
    {
        return FindControl<QTreeWidget>(dialog, CPagesDlg::kPageList)->topLevelItem(row)->text(1);
    }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    // Declared after the app it refers to, so it is destroyed first.
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    std::vector<CDravPage*> pages;
    std::vector<std::int32_t> shown;
    PageWindowHooks hooks;
};

// Follows a whole renumbering: the button opens the small window, three clicks give the numbers,
// the last click closes that window, and OK passes the result to the drawing.
TEST_F(PagesWindow, RenumberingThreeOneTwoAndTheWindowIsReleased)
{
    auto dialog = Open();
    FindControl<QPushButton>(*dialog, CPagesDlg::kRenumber)->click();
    CRenumberPagesDlg* open = dialog->RenumberWindow();
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    // A QPointer turns null when its object is destroyed, so it can show later that the window was
    // really deleted; a plain pointer could not.
    QPointer<CRenumberPagesDlg> window = open;
    // Meanwhile the other buttons and OK only beep.
    FindControl<QPushButton>(*dialog, CPagesDlg::kNew)->click();
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    // One beep for New and one for OK. The refused New also left the list at three rows.
    EXPECT_EQ(messages.beeps.size(), 2u);
    EXPECT_EQ(dialog->List().Rows().size(), 3u);

    for (std::int32_t page : {3, 1, 2})
        dialog->OnRowClicked(RowOfOriginal(*dialog, page));
    EXPECT_FALSE(dialog->List().Renumbering());
    // No event loop runs here, so a deletion requested with deleteLater() would stay pending; this
    // call carries it out at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(RevisedText(*dialog, 0), QStringLiteral("Page 1"));

    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    // The former page 3 was clicked first and is now 1; the former pages 1 and 2 follow as 2 and
    // 3.
    EXPECT_EQ(pages[2]->m_number, 1);
    EXPECT_EQ(pages[0]->m_number, 2);
    EXPECT_EQ(pages[1]->m_number, 3);
    EXPECT_FALSE(dialog->ParentViewClosed());
}

TEST_F(PagesWindow, DoneEndsRenumberingAndADoubleClickShowsTheRowsOwnPage)
{
    auto dialog = Open();
    FindControl<QPushButton>(*dialog, CPagesDlg::kRenumber)->click();
    CRenumberPagesDlg* open = dialog->RenumberWindow();
    ASSERT_NE(open, nullptr);
    QPointer<CRenumberPagesDlg> window = open;
    dialog->OnRowClicked(RowOfOriginal(*dialog, 2)); // page 2 becomes 1
    // Ends the mode after a single click. Page 2 holds number 1 by then, so page 1 is left with 2.
    FindControl<QPushButton>(*open, CRenumberPagesDlg::kDone)->click();
    EXPECT_FALSE(dialog->List().Renumbering());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    const int row = RowOfOriginal(*dialog, 2);
    EXPECT_EQ(RevisedText(*dialog, row), QStringLiteral("Page 1"));
    dialog->OnRowDoubleClicked(row);
    // The row reads "Page 1", yet page 2 is shown: the drawing is not renumbered before OK, so the
    // page is still found under its original number.
    EXPECT_EQ(shown, std::vector<std::int32_t>{2});
    EXPECT_TRUE(dialog->isVisible());

    // Cancel: nothing was applied.
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(pages[1]->m_number, 2);
    EXPECT_EQ(pages[0]->m_number, 1);
}

TEST_F(PagesWindow, TheOnlyPageCannotBeDeleted)
{
    // Takes the drawing down to one page before the window reads it; the two pointers must not be
    // used after this.
    drawing->RemovePage(pages[2]);
    drawing->RemovePage(pages[1]);
    auto dialog = Open();
    auto* list = FindControl<QTreeWidget>(*dialog, CPagesDlg::kPageList);
    // Delete works on the selected row, so the row is made current first.
    list->setCurrentItem(list->topLevelItem(0));
    FindControl<QPushButton>(*dialog, CPagesDlg::kDelete)->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, " You cannot delete the only page in the drawing.");
    EXPECT_TRUE(dialog->isVisible());
    FindControl<QPushButton>(*dialog, CPagesDlg::kNew)->click();
    EXPECT_EQ(RevisedText(*dialog, 1), QStringLiteral("Page 2"));
    // A double click on the new page's row acts as OK.
    dialog->OnRowDoubleClicked(1);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(drawing->Pages().size(), 2u);
    // The list was applied by the double click: the drawing has gained a page with the lowest free
    // number.
    EXPECT_EQ(drawing->Pages()[1]->m_number, 2);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
