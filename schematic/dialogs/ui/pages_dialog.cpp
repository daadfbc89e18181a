/*
 * Runs a dialog over a list of page numbers that is edited apart from the drawing. Every edit goes
 * to m_list, and FillList rebuilds the tree widget from it; the drawing is handed to ApplyPageList
 * in accept(). Renumbering is a mode held in m_list: while it is on, a small window floats above
 * the dialog, row clicks go to ClickWhileRenumbering, and the other commands return early. The
 * mode can end from a row click or from the small window, and both paths meet in EndRenumbering.
 */
#include "schematic/dialogs/ui/pages_dialog.h"

#include "common/dialogs/ui/my_list_ctrl.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace schematic {

namespace {

std::vector<std::int32_t> PageNumbers(const CDravDrawing& drawing)
{
    std::vector<std::int32_t> numbers;
    for (const auto& page : drawing.Pages())
        numbers.push_back(page->m_number);
    return numbers;
}

std::int32_t ShownPage(const CDravView* view)
{
    // Without a view, or with a view that has no page, the number handed to the list is 0.
    const CDravPage* page = view ? view->GetPage() : nullptr;
    return page ? page->m_number : 0;
}

} // namespace

CRenumberPagesDlg::CRenumberPagesDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Renumber Pages"));
    // The parent dialog must go on receiving row clicks while this window is up, and a modal child
    // would block them.
    setModal(false);
    // Closing destroys the object, which is why CPagesDlg holds it through a QPointer that turns
    // null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* done = NamedControl(new QPushButton(QStringLiteral("Done")), kDone);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral(
        "To renumber pages, click on their \"Revised\" numbers in the desired order,\n starting with the new  "
        "\"Page 1\". When finished click the \"Done\" button.")));
    layout->addWidget(done, 0, Qt::AlignHCenter);
    connect(done, &QPushButton::clicked, this, &QDialog::close);
}

CPagesDlg::CPagesDlg(CDravDrawing& drawing, const CDravView* parentView, PageWindowHooks hooks, QWidget* parent)
    : QDialog(parent), m_drawing(drawing), m_parentView(parentView), m_hooks(std::move(hooks)),
      m_list(PageNumbers(drawing), ShownPage(parentView)), m_rows(NamedControl(new korvalen::CMyListCtrl, kPageList))
{
    setWindowTitle(QStringLiteral("Pages"));
    m_rows->setColumnCount(2);
    m_rows->setHeaderLabels({QStringLiteral("Original"), QStringLiteral("Revised")});
    m_rows->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_rows->setRootIsDecorated(false);
    auto* newButton = NamedControl(new QPushButton(QStringLiteral("&New")), kNew);
    auto* deleteButton = NamedControl(new QPushButton(QStringLiteral("&Delete")), kDelete);
    auto* renumberButton = NamedControl(new QPushButton(QStringLiteral("&Renumber")), kRenumber);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* side = new QVBoxLayout;
    side->addWidget(newButton);
    side->addWidget(deleteButton);
    side->addWidget(renumberButton);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(m_rows);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CPagesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPagesDlg::reject);
    connect(newButton, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(renumberButton, &QPushButton::clicked, this, [this] { OnRenumber(); });
    // The item is turned into its top-level index, which equals the row in m_list because FillList
    // adds one item per row in the same order.
    connect(m_rows, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { OnRowClicked(m_rows->indexOfTopLevelItem(item)); });
    connect(m_rows, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { OnRowDoubleClicked(m_rows->indexOfTopLevelItem(item)); });
    FillList();
}

int CPagesDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPagesDlg::FillList()
{
    // This destroys the items and new ones are made, so the handlers work with row indexes and
    // keep no item pointers.
    m_rows->clear();
    for (const PageListRow& row : m_list.Rows())
        m_rows->addTopLevelItem(new QTreeWidgetItem(
            {platform::toQString(PageColumnText(row.original)), platform::toQString(PageColumnText(row.revised))}));
    // topLevelItem gives null for an index out of range, so without a valid selection no row is
    // made current here.
    if (QTreeWidgetItem* selected = m_rows->topLevelItem(m_list.Selected()))
        m_rows->setCurrentItem(selected);
}

void CPagesDlg::OnNew()
{
    if (m_list.RefusedWhileRenumbering())
        return;
    m_list.New();
    FillList();
}

void CPagesDlg::OnDelete()
{
    if (m_list.RefusedWhileRenumbering())
        return;
    // The arrow keys move the current row without an itemClicked signal, so the selection is read
    // from the widget just before deleting.
    m_list.Select(m_rows->indexOfTopLevelItem(m_rows->currentItem()));
    if (m_list.Delete())
        FillList();
}

void CPagesDlg::OnRenumber()
{
    if (m_list.RefusedWhileRenumbering())
        return;
    m_list.StartRenumbering();
    auto* window = new CRenumberPagesDlg(this);
    m_renumberWindow = window;
    // Closing the window by its button, Escape or the title bar ends in finished. The check on the
    // mode stops a loop: when EndRenumbering itself closes the window, the mode has been ended
    // before and nothing more is done.
    connect(window, &QDialog::finished, this, [this] {
        if (m_list.Renumbering())
            EndRenumbering();
    });
    // Directly above this dialog, centred on it.
    window->adjustSize();
    // With this dialog centred at x 500 and its top at 300, a window of 240 by 90 goes to 500 -
    // 120 = 380 and 300 - 90 = 210.
    const QRect own = frameGeometry();
    window->move(own.center().x() - window->width() / 2, own.top() - window->height());
    window->show();
}

void CPagesDlg::EndRenumbering()
{
    // The mode must end before the window is closed, because the finished handler asks for it.
    m_list.EndRenumbering();
    FillList();
    if (CRenumberPagesDlg* window = m_renumberWindow.data())
        window->close();
}

void CPagesDlg::OnRowClicked(int row)
{
    if (!m_list.Renumbering()) {
        m_list.Select(row);
        return;
    }
    m_list.ClickWhileRenumbering(row);
    // The click itself may end the mode, so it is asked again; EndRenumbering then also closes the
    // small window.
    if (m_list.Renumbering())
        FillList();
    else
        EndRenumbering();
}

void CPagesDlg::OnRowDoubleClicked(int row)
{
    if (m_list.RefusedWhileRenumbering())
        return;
    m_list.Select(row);
    const std::optional<std::int32_t> page = m_list.PageOfRow(row);
    // A row without a page number acts like a press of OK.
    if (!page) {
        accept();
        return;
    }
    // The list can differ from the drawing until OK, so the number is looked up first; if it is
    // not found, the dialog stays open after an error sound.
    if (!m_drawing.FindPage(*page, false)) {
        platform::messages().beep(platform::mb::IconError);
        return;
    }
    if (m_hooks.showPage)
        m_hooks.showPage(*page);
}

void CPagesDlg::accept()
{
    if (m_list.RefusedWhileRenumbering())
        return;
    // The outcome is stored before the dialog ends, since ParentViewClosed() reads it afterwards.
    m_outcome = ApplyPageList(m_drawing, m_list, m_parentView, m_hooks);
    QDialog::accept();
}

void CPagesDlg::reject()
{
    // Escape and the title bar's close button arrive here too, so returning early keeps the dialog
    // open for them as well.
    if (m_list.RefusedWhileRenumbering())
        return;
    QDialog::reject();
}

} // namespace schematic
