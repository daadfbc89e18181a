// The assembly tree of a project: one node per drawing instance of the
// hierarchy below the top drawing's configuration, with the drawing's
// document, the sub-drawing part that placed it, the configuration it is
// netlisted with and the parent-side nodes wired to its ports. The
// netlister builds it while it walks the sub-drawings; the automation
// methods that name instances and probe nodes, and the drawing tree, read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

class CBrowserApp;
class CConfig;
class SpiceDoc;

// A node links its first child and its next sibling; it owns both, so the
// root owns the whole tree. Nodes never move once added.
struct AssyTree {
    // Where AddNode puts the new node.
    enum class Link { FirstChild, NextSibling };

    AssyTree() = default;
    // Frees the sibling chain in a loop, so a long chain cannot exhaust the
    // stack; only the depth of the hierarchy recurses.
    ~AssyTree();
    AssyTree(const AssyTree&) = delete;
    AssyTree& operator=(const AssyTree&) = delete;

    // A new node: the first child of this node (with this node as parent)
    // or its next sibling (with this node's parent). A link already there
    // is kept behind the new node, never dropped.
    AssyTree* AddNode(SpiceDoc* nodeDocument, std::string nodeName, Link link, int nodePartIndex, int nodeConfigNumber,
                      CConfig* nodeConfig);
    // A new child after the last child of this node.
    AssyTree* AddChild();
    void SetNodeNames(const std::vector<std::string>& names) { nodeNames = names; }
    AssyTree* firstChildNode() const { return firstChild.get(); }
    AssyTree* nextSiblingNode() const { return nextSibling.get(); }
    // Whether some node of this node's whole tree stands for the document.
    bool Contains(const SpiceDoc* doc) const;
    // Visits this node and every node below it (not its siblings), parents
    // before their children, children in order.
    template <class F>
    void ForEach(F&& f)
    {
        f(*this);
        for (AssyTree* c = firstChild.get(); c; c = c->nextSibling.get())
            c->ForEach(f);
    }

    AssyTree* parent = nullptr;
    std::unique_ptr<AssyTree> firstChild;
    std::unique_ptr<AssyTree> nextSibling;
    SpiceDoc* document = nullptr;    // the drawing this node stands for (not owned)
    std::int32_t partIndex = -1;     // the sub-drawing part in the parent's drawing; -1 at the root
    std::int32_t configNumber = 0;   // the configuration the node's drawing is netlisted with
    CConfig* configRecord = nullptr; // that configuration's record (not owned); null when gone
    // The configuration the placing sub-drawing part chooses; with the
    // document it names a drawing instance on a path.
    std::int32_t chosenConfigNumber = -1;
    std::vector<std::string> nodeNames; // parent-side node names, in port order
    std::string name;                   // ":X2:X1" for X2 inside X1; empty at the root
};

// A root for a configuration of a top drawing.
std::unique_ptr<AssyTree> MakeAssyRoot(SpiceDoc* document, int configNumber, CConfig* config);

// The walks go over the node, its first child's subtree, then its next
// siblings with theirs (pre-order); none walks above the node.

// Appends the name and a line feed of every node below a root that stands
// for the document and whose name the text does not already contain.
void CollectInstanceNames(const AssyTree* node, const SpiceDoc* document, std::string& text);
// The first node whose name equals name (case matters); null when none.
AssyTree* FindAssyNodeByName(AssyTree* node, std::string_view name);
// The first node that stands for the document; null when none.
AssyTree* FindAssyNodeByDocument(AssyTree* node, const SpiceDoc* document);
// How many nodes stand for the document.
int CountAssyNodesByDocument(const AssyTree* node, const SpiceDoc* document);
// Whether the node or one of its ancestors is the instance of the document
// with that chosen configuration: a drawing about to be placed there would
// contain itself.
bool PathHasAssyInstance(const AssyTree* node, int chosenConfigNumber, const SpiceDoc* document);

// Replaces the process's tree by a new one built below the top drawing's
// configuration, which keeps a link to its root. Null when building gave
// the tree up (the configuration no longer holds the root).
AssyTree* RebuildAssyTree(SpiceDoc& top, int configNumber, CConfig& config);
// The tree the drawing tree shows: the project's top drawing takes the
// configuration its drawing shows as current, and the tree is built anew
// for it. Null without a project or a tree.
AssyTree* RefreshDrawingTree(CBrowserApp& app);

// Frees the tree; every configuration of a live document that points into
// it forgets it first, so none is left pointing at a freed node.
void FreeAssyTree(std::unique_ptr<AssyTree>& root, const CBrowserApp& app);

// One row of the drawing tree as a tree view shows it: the node, how deep
// it lies (the root 0) and its caption, the drawing's project name without
// its extension followed by the node's name.
struct DrawingTreeRow {
    const AssyTree* node = nullptr;
    int depth = 0;
    std::string caption;
};
// The rows of a tree, parents before their children, children in order;
// projectName gives the project name of a node's drawing.
template <class ProjectName>
std::vector<DrawingTreeRow> DrawingTreeRows(const AssyTree& root, ProjectName&& projectName);
// The caption of a node whose drawing has that project name.
std::string DrawingTreeCaption(const std::string& projectName, const AssyTree& node);
// The instance text a drawing's instance menu gets when the node is chosen
// in the part view: the name from its second ":" on and a line feed; empty
// when the name holds fewer than two ":".
std::string PartViewInstanceText(const std::string& name);
// Whether the node's drawing appears more than once in the tree of root,
// which the drawing's instance menu is told when the node is chosen.
bool DrawingUsedTwice(const AssyTree& root, const AssyTree& node);

template <class ProjectName>
std::vector<DrawingTreeRow> DrawingTreeRows(const AssyTree& root, ProjectName&& projectName)
{
    std::vector<DrawingTreeRow> rows;
    struct Pending {
        const AssyTree* node;
        int depth;
    };
    // An explicit stack keeps a deep hierarchy off the call stack; siblings
    // are pushed in reverse so they come out in order.
    std::vector<Pending> stack{{&root, 0}};
    std::vector<const AssyTree*> siblings;
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        rows.push_back({at.node, at.depth, DrawingTreeCaption(projectName(*at.node), *at.node)});
        siblings.clear();
        for (const AssyTree* c = at.node->firstChildNode(); c; c = c->nextSiblingNode())
            siblings.push_back(c);
        for (auto it = siblings.rbegin(); it != siblings.rend(); ++it)
            stack.push_back({*it, at.depth + 1});
    }
    return rows;
}

} // namespace browser
