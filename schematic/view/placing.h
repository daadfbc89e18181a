// Placing new items at a view's current point: parts by browser id or by
// SPICE letter, grounds, continuations and test points. Each placement is
// one undo group on the view's page: deselect everything, load the symbol,
// add the item on the current layer, select it, join its pins, recalculate
// the page. Parts then move the current point on by their symbol's end
// point, so consecutive parts line up.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace schematic {

using platform::Point32;
using platform::Rect32;

class CDravDrawing;
class CDravDrwgItem;
class CDravLayer;
class CDravPage;
class CDravView;

// The extent holds its left and top edges, not its right and bottom ones
// (view units, y up).
bool PlaceInsideExtent(Point32 p, const Rect32& extent);

// What a reserved layer's name says it is for ("operating point labels",
// "waveform plots"); empty for an ordinary layer.
std::string ReservedLayerPurpose(std::string_view layerName);
// Refuses placing on a reserved current layer: beeps, tells the user and
// answers true.
bool CheckReservedLayer(CDravDrawing& drawing, const CDravPage& page);
// The page's layer whose name begins with prefix ("OP:" or "WF:", compared
// without regard to case), among the layers the current configuration
// includes. None found and create set: the layer prefix + configuration id
// is added to the drawing and included in the current configuration. Null
// when there is none (or the new layer's number is below 1).
CDravLayer* ReservedLayer(CDravDrawing& drawing, CDravPage& page, std::string_view prefix, bool create);

// The built-in symbol's path for a variant: the plain name for 0, else the
// name, "." and the digit. Empty when the install root is unknown.
std::string BuiltinVariantPath(std::string_view name, int variant);

// A node as a voltage test point's label sees it.
struct ProbedNode {
    std::int32_t node = -1;
    std::string name;
    bool displayable = false; // the node table's flag: a real name
};
// The default label of a voltage test point (letter Y): "V" and the node's
// number or name ("v..."/"V..." names stand as they are); variant 2 (a
// differential one) adds "_" and the second node's name.
std::string VoltageTestPointLabel(const ProbedNode& first, int variant, const ProbedNode& second);

// Where placing happens and what it reports back.
struct PlacementSite {
    CDravDrawing& drawing;
    CDravView& view; // the pane: its page, zoom and repainting
    Rect32 extent;   // view units
    Point32 place;   // the current point, view units; parts move it on
};

// Each answers the placed item, null when nothing was placed (the reason
// was reported: a beep, a message, or nothing for a missing symbol).
CDravDrwgItem* PlacePartById(PlacementSite& site, std::int32_t partId);
CDravDrwgItem* PlacePart(PlacementSite& site, const std::string& letter, int variant);
CDravDrwgItem* PlaceGround(PlacementSite& site, int variant);
CDravDrwgItem* PlaceContinuation(PlacementSite& site, int variant);
// Kinds: 3 current, 4 power, 6 current into a subcircuit pin; 7 and 8 are
// labelled as 3 and 4 without a browser tag.
CDravDrwgItem* PlaceTestPoint(PlacementSite& site, int kind);
// An instance of the subdrawing name of the drawing at path, as a part
// with the subdrawing's symbol and a new browser part (the drawing makes
// both: CDravDrawing::CreateSubdrawingItem); the browser's label for it is
// empty. Other selected items stay selected.
CDravDrwgItem* PlaceSubdrawing(PlacementSite& site, const std::string& path, const std::string& name);

} // namespace schematic
