// The tree control that shows a MeasurementTree: one item per node, made
// when the node first appears and kept while it is shown, so applying the
// changes of a refresh touches only the items that changed and the
// selection and expansion of the others stay as the user left them. An
// analysis that the set-up no longer defines is shown greyed.
#pragma once

#include "browser/dialogs/measurement_tree.h"

#include <QTreeWidget>

#include <functional>
#include <vector>

namespace browser {

class CMeasurementTreeView : public QTreeWidget {
public:
    static constexpr int kControlId = 1141;

    explicit CMeasurementTreeView(QWidget* parent = nullptr);

    // Shows what a refresh of the tree changed. New configuration, set-up
    // and analysis items come expanded, tests collapsed. The selection
    // callback does not run meanwhile.
    void Apply(const MeasurementTree& tree, const MeasureTreeChanges& changes);

    // The item of a node (null when none) and the node of an item (-1).
    QTreeWidgetItem* ItemOf(int node) const;
    int NodeOf(const QTreeWidgetItem* item) const;
    // The node of the current item; -1 when none.
    int SelectedNode() const;
    // Makes the node's item current and selected; false when it has none.
    bool SelectNode(int node);
    // Expands every item above the given level (3: configurations, set-ups
    // and analyses) and collapses the others.
    void ExpandLevels(const MeasurementTree& tree, int levels);

    // Runs when the user (not Apply) changes the current item.
    std::function<void()> onSelectionChanged;

private:
    QTreeWidgetItem* MakeBranch(const MeasurementTree& tree, int node, std::vector<QTreeWidgetItem*>& made);
    void Resync(const MeasurementTree& tree, int parent, std::vector<QTreeWidgetItem*>& made);
    void ShowText(const MeasurementTree& tree, int node, QTreeWidgetItem& item) const;

    std::vector<QTreeWidgetItem*> items_; // by node id
    bool applying_ = false;
};

} // namespace browser
