/*
 * Shows a navigator's rows as a tree and passes the user's choices back to it. The navigator keeps
 * the rows and the view; each tree item carries just the index of its row, which links the two.
 * The constructor leaves the tree empty, so Refresh must run before there is anything to choose.
 */
#include "browser/dialogs/ui/drawing_tree_dialog.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

CDrawingTreeDlg::CDrawingTreeDlg(CBrowserApp& app, DrawingTreeMemory& memory, QWidget* parent)
    : QDialog(parent), navigator_(app, memory), tree_(NamedControl(new QTreeWidget, kTree)),
      part_(NamedControl(new QRadioButton(QStringLiteral("Part")), kPart)),
      circuit_(NamedControl(new QRadioButton(QStringLiteral("Circuit")), kCircuit))
{
    setWindowTitle(QStringLiteral("Drawing Tree"));
    setModal(false);
    tree_->setHeaderHidden(true);
    auto* group = new QButtonGroup(this);
    // The group is exclusive, so Refresh need only check one button and ViewChosen need only read
    // one.
    group->addButton(part_);
    group->addButton(circuit_);
    auto* view = new QGroupBox(QStringLiteral("View"));
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->addWidget(part_);
    viewLayout->addWidget(circuit_);
    auto* refresh = NamedControl(new QPushButton(QStringLiteral("Refresh")), kRefresh);
    auto* ok = NamedControl(new QPushButton(QStringLiteral("OK")), kOk);
    ok->setDefault(true);
    auto* side = new QVBoxLayout;
    side->addWidget(ok);
    side->addWidget(refresh);
    side->addWidget(view);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(side);
    part_->setChecked(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    // setChecked does not emit clicked, so setting the buttons in code never reaches ViewChosen.
    connect(part_, &QRadioButton::clicked, this, [this] { ViewChosen(); });
    connect(circuit_, &QRadioButton::clicked, this, [this] { ViewChosen(); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            navigator_.Select(item->data(0, Qt::UserRole).toInt());
    });
}

bool CDrawingTreeDlg::Refresh()
{
    const bool shown = navigator_.Refresh();
    FillItems();
    const bool circuit = navigator_.view() == DrawingTreeView::Circuit;
    (circuit ? circuit_ : part_)->setChecked(true);
    return shown;
}

// Rows come parents first, so each row's parent is the last item one level
// up.
void CDrawingTreeDlg::FillItems()
{
    // Without this, clearing the tree could report a new current item and navigate in the middle
    // of the refill.
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    std::vector<QTreeWidgetItem*> lastAtDepth;
    const std::vector<DrawingTreeRow>& rows = navigator_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto depth = static_cast<std::size_t>(rows[i].depth);
        // Depths 0, 1, 1, 2 put rows 1 and 2 under row 0, and row 3 under row 2. A row deeper than
        // the levels held so far goes to the top level.
        auto* item = depth == 0 || depth > lastAtDepth.size() ? new QTreeWidgetItem(tree_)
                                                              : new QTreeWidgetItem(lastAtDepth[depth - 1]);
        item->setText(0, platform::toQString(rows[i].caption));
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        // Drops the deeper levels of the previous branch, so this item lands at index depth and
        // later rows cannot attach to the old branch.
        lastAtDepth.resize(depth);
        lastAtDepth.push_back(item);
    }
    tree_->expandAll();
}

void CDrawingTreeDlg::ViewChosen()
{
    navigator_.SetView(circuit_->isChecked() ? DrawingTreeView::Circuit : DrawingTreeView::Part);
}

void CDrawingTreeDlg::accept()
{
    navigator_.Accept();
    QDialog::accept();
}

void CDrawingTreeDlg::reject()
{
    // Escape arrives here too, as QDialog turns it into reject.
    navigator_.Reject();
    QDialog::reject();
}

} // namespace browser
