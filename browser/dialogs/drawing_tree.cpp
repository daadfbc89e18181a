#include "browser/dialogs/drawing_tree.h"

#include "browser/netlist/browser_app.h"
#include "browser/netlist/spice_doc.h"

#include <algorithm>

namespace browser {

namespace {

// The drawing of the node's document; null when the node has none or the
// document lost its drawing.
CDravDrawingDriver* DrawingOf(const AssyTree* node)
{
    if (!node || !node->document || !node->document->drawing.IsAttached())
        return nullptr;
    return &node->document->drawing;
}

std::string ProjectNameOf(const AssyTree& node)
{
    CDravDrawingDriver* drawing = DrawingOf(&node);
    return drawing ? drawing->GetProjName() : std::string();
}

} // namespace

bool DrawingTreeNavigator::Refresh()
{
    treeReady_ = false;
    view_ = memory_.view;
    rows_.clear();
    selected_ = -1;
    root_ = RefreshDrawingTree(app_);
    if (!root_)
        return false;
    rows_ = DrawingTreeRows(*root_, ProjectNameOf);
    treeReady_ = true;
    return true;
}

// The shown rows point into the tree of the last refresh. A tree freed or
// rebuilt since (by the netlister, say) may sit at the same address, so the
// rows stand only while the project's present tree gives the very same
// rows; the stored pointers are compared, never followed, until then.
bool DrawingTreeNavigator::TreeStillShown() const
{
    if (!treeReady_ || !app_.assyTree || app_.assyTree.get() != root_)
        return false;
    const std::vector<DrawingTreeRow> present = DrawingTreeRows(*app_.assyTree, ProjectNameOf);
    return std::equal(present.begin(), present.end(), rows_.begin(), rows_.end(),
                      [](const DrawingTreeRow& a, const DrawingTreeRow& b) {
                          return a.node == b.node && a.depth == b.depth && a.caption == b.caption;
                      });
}

void DrawingTreeNavigator::Select(int row)
{
    if (!TreeStillShown() || row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    selected_ = row;
    Navigate();
}

void DrawingTreeNavigator::SetView(DrawingTreeView view)
{
    view_ = view;
    if (TreeStillShown() && selected_ >= 0)
        Navigate();
}

void DrawingTreeNavigator::Accept()
{
    treeReady_ = false;
    memory_.view = view_;
}

void DrawingTreeNavigator::Reject()
{
    treeReady_ = false;
}

void DrawingTreeNavigator::Navigate()
{
    const AssyTree& node = *rows_[static_cast<std::size_t>(selected_)].node;
    if (view_ == DrawingTreeView::Part && node.parent && node.parent->document)
        ShowFromParent(node);
    else
        ShowInside(node);
}

// The instance is shown as a part of its parent drawing, and every
// sub-drawing part above it is selected in its own parent.
void DrawingTreeNavigator::ShowFromParent(const AssyTree& node)
{
    CDravDrawingDriver* parentDrawing = DrawingOf(node.parent);
    if (!parentDrawing)
        return;
    parentDrawing->SetConfig(node.configNumber);
    parentDrawing->FindSelect(node.partIndex, node.configNumber);
    for (const AssyTree* above = node.parent; above->parent; above = above->parent)
        if (CDravDrawingDriver* drawing = DrawingOf(above->parent))
            drawing->SelectPart(above->partIndex, false);
    const std::string instance = PartViewInstanceText(node.name);
    if (!instance.empty())
        parentDrawing->SetInstanceNameMenu(instance, false);
}

// The instance's own drawing comes forward naming the instance; each
// drawing on the path up names its instance and has its sub-drawing part
// selected in its parent.
void DrawingTreeNavigator::ShowInside(const AssyTree& node)
{
    CDravDrawingDriver* drawing = DrawingOf(&node);
    if (drawing && !node.name.empty())
        drawing->SetInstanceNameMenu(node.name + "\n", DrawingUsedTwice(*root_, node));
    if (CDravDrawingDriver* parentDrawing = DrawingOf(node.parent))
        parentDrawing->Activate();
    if (drawing) {
        drawing->Activate();
        drawing->GetConfig();
    }
    for (const AssyTree* at = &node; at->parent; at = at->parent) {
        if (CDravDrawingDriver* parentDrawing = DrawingOf(at->parent))
            parentDrawing->SelectPart(at->partIndex, false);
        CDravDrawingDriver* own = DrawingOf(at);
        if (own && !at->name.empty())
            own->SetInstanceNameMenu(at->name + "\n", false);
    }
}

} // namespace browser
