/*
 * Lists the parts and nodes of a drawing and shows in the drawing whatever row is chosen. The two
 * lists act as one selection: choosing in one clears the other and resets the pages that "Next
 * Page" steps through. Parts and nodes are collected once, in the constructor, and a row number
 * serves as the index into those vectors, so the lists and vectors must keep the same order. The
 * drawing is held by reference and must outlive the dialog.
 */
#include "schematic/dialogs/ui/find_dialog.h"

#include "common/dialogs/ui/sorted_lists.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/document/drawing.h"
#include "schematic/model/editor_services.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace schematic {

CFindDlg::CFindDlg(CDravDrawing& drawing, const std::function<std::string(std::int32_t)>& refDesOf,
                   std::function<void(CDravPage& page)> showPage, QWidget* parent)
    : QDialog(parent), m_drawing(drawing), m_showPage(std::move(showPage)),
      m_parts(CollectFindParts(drawing, refDesOf)), m_nodes(CollectFindNodes(drawing)),
      m_partList(NamedControl(new korvalen::CSortedListBox, kPartList)),
      m_nodeList(NamedControl(new korvalen::CSortedListBox, kNodeList)),
      m_nextPage(NamedControl(new QPushButton(QStringLiteral("&Next Page")), kNextPage)),
      m_count(NamedControl(new QLineEdit, kPartCount))
{
    setWindowTitle(QStringLiteral("Find"));
    // The lists arrive in natural order; the rows match them one to one.
    for (const FoundPart& part : m_parts)
        m_partList->addItem(platform::toQString(part.name));
    for (const FoundNode& node : m_nodes)
        m_nodeList->addItem(platform::toQString(node.name));
    m_count->setReadOnly(true);
    m_count->setText(QString::number(m_parts.size()));
    // Stays off until a node that lies on more than one page is chosen.
    m_nextPage->setEnabled(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Part:")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Node:")), 0, 1);
    grid->addWidget(m_partList, 1, 0);
    grid->addWidget(m_nodeList, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Top Level Part Count:")), 2, 0);
    grid->addWidget(m_count, 2, 1);
    auto* buttons = new QDialogButtonBox;
    auto* done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QString::number(IDOK));
    buttons->addButton(m_nextPage, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_nextPage, &QPushButton::clicked, this, [this] { OnNextPage(); });
    connect(m_partList, &QListWidget::currentRowChanged, this, [this](int row) { OnPartSelected(row); });
    connect(m_nodeList, &QListWidget::currentRowChanged, this, [this](int row) { OnNodeSelected(row); });
    m_partList->setFocus();
}

int CFindDlg::DoModal()
{
    // The result of exec is dropped: choices take effect in the drawing as they are made, so Done
    // and Escape end alike.
    exec();
    return IDOK;
}

void CFindDlg::OnPartSelected(int row)
{
    // Clearing a list's current row reports -1, which is no choice and must not reach the vector
    // index below.
    if (row < 0 || row >= static_cast<int>(m_parts.size()))
        return;
    {
        // Clears the other list without its row signal, so one click runs one handler. The
        // blocker's scope ends before the drawing is touched.
        const QSignalBlocker quiet(m_nodeList);
        m_nodeList->setCurrentRow(-1);
    }
    // Pages of an earlier node must not survive a part choice, or OnNextPage would go on stepping
    // through them.
    m_nodePages.clear();
    m_drawing.FindAndSelect(m_parts[static_cast<std::size_t>(row)].partId, nullptr, false);
    m_nextPage->setEnabled(false);
}

void CFindDlg::OnNodeSelected(int row)
{
    if (row < 0 || row >= static_cast<int>(m_nodes.size()))
        return;
    {
        const QSignalBlocker quiet(m_partList);
        m_partList->setCurrentRow(-1);
    }
    // The old list is emptied before ShowNode runs, so a page callback that reads NodePages during
    // the call does not see the previous node's pages.
    m_nodePages.clear();
    m_nodePages = ShowNode(m_drawing, m_nodes[static_cast<std::size_t>(row)].node, m_showPage);
    // With one page there is nowhere to step to; with two or more the button comes on.
    m_nextPage->setEnabled(m_nodePages.size() > 1);
}

void CFindDlg::OnNextPage()
{
    // No position is stored. The step starts from the page of the active view, so it follows the
    // user when they switch windows between clicks. Without an active view the search gets a null
    // page.
    const CDravView* active = m_drawing.ActiveView();
    CDravPage* next = NextListedPage(m_nodePages, active ? active->GetPage() : nullptr);
    if (next && m_showPage)
        m_showPage(*next);
}

} // namespace schematic
