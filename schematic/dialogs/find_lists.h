#pragma once
// What the "Find" dialog lists and does: the top-level parts of the current
// configuration by reference designator and the nodes its pins use, each in
// natural order; showing a node selects what carries it on every page and
// gives the pages that hold it, for "Next Page" to step through.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;
class CDravPage;
class CDravView;

struct FoundPart {
    std::string name;
    std::int32_t partId = -1;
    friend bool operator==(const FoundPart&, const FoundPart&) = default;
};

// A designator as the part list shows it: 'X', a letter, a digit ... loses
// the 'X' (the subcircuit instance XU1 is listed as U1).
std::string FindListName(const std::string& refDes);

// The part list: every item of the current configuration with a part id,
// named by refDesOf (empty names left out), in natural order.
std::vector<FoundPart> CollectFindParts(const CDravDrawing& drawing,
                                        const std::function<std::string(std::int32_t partId)>& refDesOf);
// The designator of a part from the browser object's properties: "Ref Des",
// or "Name" when that comes first.
std::string BrowserRefDes(CDravDrawing& drawing, std::int32_t partId);
struct FoundNode {
    std::string name;
    std::int32_t node = -1;
    friend bool operator==(const FoundNode&, const FoundNode&) = default;
};
// The node list: the distinct names of the nodes that the pins of the
// current configuration's items use, in natural order, with the node each
// was found on.
std::vector<FoundNode> CollectFindNodes(const CDravDrawing& drawing);

// Shows a node: on each page (the active view's first, then the others in
// drawing order) the selection is cleared and the wires, grounds and
// continuations on the node (or, with no wire, the parts and
// continuations) are selected and scrolled into sight in the views of that
// page. Answers the pages that hold the node, in the order visited; the
// first of them is shown through showPage when it is not the active one.
// No page: a beep.
std::vector<CDravPage*> ShowNode(CDravDrawing& drawing, std::int32_t node,
                                 const std::function<void(CDravPage& page)>& showPage);

// "Next Page": the listed page after current, or the first when current is
// the last or not listed.
CDravPage* NextListedPage(const std::vector<CDravPage*>& pages, const CDravPage* current);

} // namespace schematic
