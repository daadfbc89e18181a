/*
 * Mirrors a MeasurementTree in a Qt tree widget, keeping one item per node. The node id is stored
 * in the item and the item pointer is stored in items_ under that id, so either can be found from
 * the other. Apply carries out a refresh in a fixed order: delete removed branches, forget their
 * pointers, put children in order, rewrite texts, then expand what is new. While Apply or
 * ExpandLevels runs, applying_ keeps the selection callback quiet.
 */
#include "browser/dialogs/ui/measurement_tree_view.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QBrush>
#include <QPalette>

namespace browser {

namespace {

constexpr int kNodeRole = Qt::UserRole;
constexpr int kLastExpandedLevel = static_cast<int>(MeasureTreeLevel::Analysis);

// Marks Apply running, so that the selection callback stays quiet.
class ApplyScope {
public:
    // The earlier value is remembered and put back, so a scope opened inside another does not
    // clear the flag while the outer one still runs.
    explicit ApplyScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ApplyScope() { flag_ = was_; }
    ApplyScope(const ApplyScope&) = delete;
    ApplyScope& operator=(const ApplyScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace

CMeasurementTreeView::CMeasurementTreeView(QWidget* parent) : QTreeWidget(parent)
{
    korvalen::NamedControl(this, kControlId);
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt emits this signal for changes made by code too, so SelectNode also runs the callback when
    // it moves the current item.
    connect(this, &QTreeWidget::currentItemChanged, this, [this] {
        if (!applying_ && onSelectionChanged)
            onSelectionChanged();
    });
}

QTreeWidgetItem* CMeasurementTreeView::ItemOf(int node) const
{
    // Null covers a negative id, an id past the end and an entry whose node has no item now.
    return node >= 0 && static_cast<std::size_t>(node) < items_.size() ? items_[static_cast<std::size_t>(node)]
                                                                       : nullptr;
}

int CMeasurementTreeView::NodeOf(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, kNodeRole).toInt() : -1;
}

int CMeasurementTreeView::SelectedNode() const
{
    return NodeOf(currentItem());
}

bool CMeasurementTreeView::SelectNode(int node)
{
    QTreeWidgetItem* item = ItemOf(node);
    if (!item)
        return false;
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
    return true;
}

void CMeasurementTreeView::ShowText(const MeasurementTree& tree, int node, QTreeWidgetItem& item) const
{
    const MeasureTreeNode& n = tree.node(node);
    item.setText(0, platform::toQString(n.text));
    item.setForeground(0, n.inSetup ? palette().brush(QPalette::Text)
                                    : palette().brush(QPalette::Disabled, QPalette::Text));
    item.setToolTip(0, n.inSetup ? QString()
                                 : QStringLiteral("The set-up no longer defines this analysis; its tests stay "
                                                  "until you delete them."));
}

QTreeWidgetItem* CMeasurementTreeView::MakeBranch(const MeasurementTree& tree, int node,
                                                  std::vector<QTreeWidgetItem*>& made)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, kNodeRole, node);
    ShowText(tree, node, *item);
    // Ids index items_ directly, so the vector grows to fit the id and any ids skipped stay null
    // until their items are made.
    if (items_.size() <= static_cast<std::size_t>(node))
        items_.resize(static_cast<std::size_t>(node) + 1, nullptr);
    items_[static_cast<std::size_t>(node)] = item;
    // setExpanded does nothing on an item that is not in a tree widget yet, so the branch is only
    // collected here and Apply expands it at the end.
    if (static_cast<int>(tree.node(node).level) <= kLastExpandedLevel)
        made.push_back(item);
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(tree.node(node).children.size()));
    for (const int child : tree.node(node).children)
        children.push_back(MakeBranch(tree, child, made));
    item->addChildren(children);
    return item;
}

// Puts the items of a parent's children in the order of the tree, making
// the items of new nodes; items already in place are not touched.
void CMeasurementTreeView::Resync(const MeasurementTree& tree, int parent, std::vector<QTreeWidgetItem*>& made)
{
    // A parent of -1 stands for the invisible root, which holds the top-level items.
    QTreeWidgetItem* parentItem = parent < 0 ? invisibleRootItem() : ItemOf(parent);
    if (!parentItem)
        return;
    const std::vector<int>& children = tree.ChildrenOf(parent);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const int at = static_cast<int>(i);
        QTreeWidgetItem* item = ItemOf(children[i]);
        if (!item) {
            parentItem->insertChild(at, MakeBranch(tree, children[i], made));
            continue;
        }
        if (parentItem->child(at) == item)
            continue;
        // Taking the item out and inserting it at its place shifts the rest. With items A, B, C
        // and tree order C, A, B, the first pass moves C from 2 to 0, and the later passes find A
        // and B in place.
        const int from = parentItem->indexOfChild(item);
        if (from >= 0)
            parentItem->takeChild(from);
        parentItem->insertChild(at, item);
    }
    while (parentItem->childCount() > static_cast<int>(children.size()))
        delete parentItem->takeChild(parentItem->childCount() - 1);
}

void CMeasurementTreeView::Apply(const MeasurementTree& tree, const MeasureTreeChanges& changes)
{
    const ApplyScope scope(applying_);
    // Deleting an item deletes its descendants, so only the tops are deleted. The pointers are
    // then cleared before Resync runs, because ItemOf would otherwise return deleted items.
    for (const int node : changes.removedTops)
        delete ItemOf(node);
    for (const int node : changes.removed)
        if (static_cast<std::size_t>(node) < items_.size())
            items_[static_cast<std::size_t>(node)] = nullptr;
    std::vector<QTreeWidgetItem*> made;
    for (const int parent : changes.resynced)
        Resync(tree, parent, made);
    for (const int node : changes.retexted)
        if (QTreeWidgetItem* item = ItemOf(node))
            ShowText(tree, node, *item);
    for (QTreeWidgetItem* item : made)
        item->setExpanded(true);
}

void CMeasurementTreeView::ExpandLevels(const MeasurementTree& tree, int levels)
{
    const ApplyScope scope(applying_);
    for (const int node : tree.Preorder())
        if (QTreeWidgetItem* item = ItemOf(node))
            item->setExpanded(static_cast<int>(tree.node(node).level) <= levels);
}

} // namespace browser
