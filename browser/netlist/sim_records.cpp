/*
 * Grows a tree of documents and searches it: each child is owned by its parent and points back to
 * it, so a search from any node covers the whole tree.
 */
#include "browser/netlist/sim_records.h"

#include "browser/netlist/spice_doc.h"

namespace browser {

AssyTree* AssyTree::AddChild()
{
    children.push_back(std::make_unique<AssyTree>());
    children.back()->parent = this;
    return children.back().get();
}

bool AssyTree::Contains(const SpiceDoc* doc) const
{
    const AssyTree* root = this;
    while (root->parent)
        root = root->parent;
    bool found = false;
    const_cast<AssyTree*>(root)->ForEach([&](AssyTree& n) { found = found || n.document == doc; });
    return found;
}

} // namespace browser
