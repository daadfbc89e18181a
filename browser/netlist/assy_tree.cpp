/*
 * Builds, searches and frees the tree of drawing instances, whose root the application object
 * owns. A rebuild drops the old tree, stores a new root, links the configuration to it and then
 * lets the top drawing add the nodes below. Searches and counts share one pre-order walker and
 * differ only in the visitor they pass. Documents and configurations are borrowed pointers, so
 * freeing clears the configurations' links into the tree before the nodes go.
 */
#include "browser/netlist/assy_tree.h"

#include "browser/netlist/browser_app.h"
#include "browser/netlist/spice_doc.h"

namespace browser {

AssyTree::~AssyTree()
{
    // Each step detaches the rest of the chain before its node is deleted, so that node's own
    // destructor finds no sibling to recurse into.
    std::unique_ptr<AssyTree> next = std::move(nextSibling);
    while (next)
        next = std::move(next->nextSibling);
}

AssyTree* AssyTree::AddNode(SpiceDoc* nodeDocument, std::string nodeName, Link link, int nodePartIndex,
                            int nodeConfigNumber, CConfig* nodeConfig)
{
    auto node = std::make_unique<AssyTree>();
    node->document = nodeDocument;
    node->name = std::move(nodeName);
    node->partIndex = nodePartIndex;
    node->configNumber = nodeConfigNumber;
    node->configRecord = nodeConfig;
    // The new node goes in front of what the slot held: adding X2 as first child over X1 gives the
    // order X2, X1.
    std::unique_ptr<AssyTree>& slot = link == Link::FirstChild ? firstChild : nextSibling;
    node->parent = link == Link::FirstChild ? this : parent;
    node->nextSibling = std::move(slot);
    slot = std::move(node);
    return slot.get();
}

AssyTree* AssyTree::AddChild()
{
    if (!firstChild)
        return AddNode(nullptr, {}, Link::FirstChild, -1, 0, nullptr);
    AssyTree* last = firstChild.get();
    while (last->nextSibling)
        last = last->nextSibling.get();
    // The new sibling copies the last child's parent, which is this node.
    return last->AddNode(nullptr, {}, Link::NextSibling, -1, 0, nullptr);
}

bool AssyTree::Contains(const SpiceDoc* doc) const
{
    const AssyTree* root = this;
    while (root->parent)
        root = root->parent;
    return CountAssyNodesByDocument(root, doc) > 0;
}

std::unique_ptr<AssyTree> MakeAssyRoot(SpiceDoc* document, int configNumber, CConfig* config)
{
    auto root = std::make_unique<AssyTree>();
    root->document = document;
    root->configNumber = configNumber;
    // The top drawing's own instance: a sub-drawing part that places the
    // top drawing in this configuration again is found on every path.
    root->chosenConfigNumber = configNumber;
    root->configRecord = config;
    return root;
}

AssyTree* RebuildAssyTree(SpiceDoc& top, int configNumber, CConfig& config)
{
    CBrowserApp& app = top.app();
    app.FreeAssyTrees();
    app.assyTree = MakeAssyRoot(&top, configNumber, &config);
    AssyTree* root = app.assyTree.get();
    config.assemblyTree = root;
    top.BuildAssemblyTree("", root);
    // The root may have been freed during the build, so its address is only compared here;
    // FreeAssyTree clears the configuration's link in that case.
    return config.assemblyTree == root ? root : nullptr;
}

AssyTree* RefreshDrawingTree(CBrowserApp& app)
{
    SpiceDoc* top = app.projectDocument;
    if (!top || !top->drawing.IsAttached())
        return nullptr;
    const int configNumber = top->drawing.GetConfig();
    top->SelectConfig(configNumber);
    CConfig* config = top->FindConfig(configNumber);
    return config ? RebuildAssyTree(*top, configNumber, *config) : nullptr;
}

namespace {

// Visits the nodes in pre-order until visit answers true; returns that node.
template <class Node, class Visit>
Node* FirstInPreOrder(Node* node, Visit& visit)
{
    // Siblings are looped over and only children recurse, so the call depth follows the hierarchy.
    // A visitor that returns false throughout sees the whole tree.
    for (; node; node = node->nextSiblingNode()) {
        if (visit(*node))
            return node;
        if (Node* below = FirstInPreOrder<Node>(node->firstChildNode(), visit))
            return below;
    }
    return nullptr;
}

// Whether text holds line as one of its "\n"-ended lines.
bool HasLine(const std::string& text, const std::string& line)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Whole lines are compared, so ":X1" is not found in ":X10\n".
        if (std::string_view(text).substr(at, end - at) == line)
            return true;
        at = end + 1;
    }
    return false;
}

} // namespace

void CollectInstanceNames(const AssyTree* node, const SpiceDoc* document, std::string& text)
{
    auto collect = [&](const AssyTree& n) {
        // The root has no parent and an empty name, so it is left out.
        if (n.parent && n.document == document && !HasLine(text, n.name))
            text += n.name + "\n";
        return false;
    };
    FirstInPreOrder(node, collect);
}

AssyTree* FindAssyNodeByName(AssyTree* node, std::string_view name)
{
    auto named = [&](const AssyTree& n) { return n.name == name; };
    return FirstInPreOrder(node, named);
}

AssyTree* FindAssyNodeByDocument(AssyTree* node, const SpiceDoc* document)
{
    auto ofDocument = [&](const AssyTree& n) { return n.document == document; };
    return FirstInPreOrder(node, ofDocument);
}

int CountAssyNodesByDocument(const AssyTree* node, const SpiceDoc* document)
{
    int count = 0;
    auto counter = [&](const AssyTree& n) {
        count += n.document == document ? 1 : 0;
        return false;
    };
    FirstInPreOrder(node, counter);
    return count;
}

bool PathHasAssyInstance(const AssyTree* node, int chosenConfigNumber, const SpiceDoc* document)
{
    // Both values must match on one node: the same drawing under another chosen configuration is
    // not a repeat.
    for (; node; node = node->parent)
        if (node->document == document && node->chosenConfigNumber == chosenConfigNumber)
            return true;
    return false;
}

void FreeAssyTree(std::unique_ptr<AssyTree>& root, const CBrowserApp& app)
{
    auto forget = [&](const AssyTree& n) {
        // A node can outlive its document, so the pointer is checked before its configurations are
        // read.
        if (app.IsLiveDocument(n.document))
            for (auto& c : n.document->configs)
                if (c && c->assemblyTree == &n)
                    c->assemblyTree = nullptr;
        return false;
    };
    FirstInPreOrder(static_cast<const AssyTree*>(root.get()), forget);
    root.reset();
}

std::string DrawingTreeCaption(const std::string& projectName, const AssyTree& node)
{
    // Only the file name's extension goes: a dotted folder stays whole.
    const std::size_t dot = projectName.rfind('.');
    const std::size_t separator = projectName.find_last_of("\\/");
    // "lib/amp.sch" has its dot at 7 after the separator at 3, so with node ":X2" it gives
    // "lib/amp:X2".
    const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    return (hasExtension ? projectName.substr(0, dot) : projectName) + node.name;
}

std::string PartViewInstanceText(const std::string& name)
{
    const std::size_t first = name.find(':');
    // For ":X2:X1" the colons are at 0 and 3, giving ":X1\n". Without the npos check, first + 1
    // would wrap to 0.
    const std::size_t second = first == std::string::npos ? first : name.find(':', first + 1);
    if (second == std::string::npos)
        return {};
    return name.substr(second) + "\n";
}

bool DrawingUsedTwice(const AssyTree& root, const AssyTree& node)
{
    // The node itself counts once when it belongs to this tree, hence more than 1.
    return CountAssyNodesByDocument(&root, node.document) > 1;
}

} // namespace browser
