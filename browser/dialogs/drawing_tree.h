// The rules of the "Drawing Tree" window: the project's hierarchy as rows,
// one per drawing instance, rebuilt on request; choosing a row brings the
// drawings on the path to it forward, selects the sub-drawing parts on the
// path and tells each drawing which instance is looked at, either seen from
// the parent drawing (Part view) or inside the instance's own drawing
// (Circuit view).
#pragma once

#include "browser/netlist/assy_tree.h"

#include <vector>

namespace browser {

class CBrowserApp;

// How a chosen instance is shown.
enum class DrawingTreeView { Part = 0, Circuit = 1 };

// What the window keeps between openings: the view of the last OK.
struct DrawingTreeMemory {
    DrawingTreeView view = DrawingTreeView::Part;
};

class DrawingTreeNavigator {
public:
    DrawingTreeNavigator(CBrowserApp& app, DrawingTreeMemory& memory) : app_(app), memory_(memory) {}

    // Rebuilds the project's assembly tree and the rows; the view goes back
    // to the kept one. True when a tree is shown.
    bool Refresh();
    bool treeReady() const { return treeReady_; }
    const std::vector<DrawingTreeRow>& rows() const { return rows_; }
    DrawingTreeView view() const { return view_; }
    int selectedRow() const { return selected_; }

    // The user chose a row: navigates to its instance. Does nothing while
    // no tree is ready or when the row is out of range.
    void Select(int row);
    // The user pressed a view button: the chosen row is navigated to again
    // in that view.
    void SetView(DrawingTreeView view);
    // OK keeps the view for the next opening; Cancel forgets it. Both stop
    // navigation until the next refresh.
    void Accept();
    void Reject();

private:
    // The tree the rows point into is still the project's tree: anything
    // that rebuilt or freed it since leaves the rows stale.
    bool TreeStillShown() const;
    void Navigate();
    void ShowFromParent(const AssyTree& node);
    void ShowInside(const AssyTree& node);

    CBrowserApp& app_;
    DrawingTreeMemory& memory_;
    const AssyTree* root_ = nullptr;
    std::vector<DrawingTreeRow> rows_;
    DrawingTreeView view_ = DrawingTreeView::Part;
    int selected_ = -1;
    bool treeReady_ = false;
};

} // namespace browser
