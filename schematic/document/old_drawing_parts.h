// The parts and continuations of a 7.x drawing being converted: each old
// entry becomes a browser part placed with the symbol the part database names
// for it (turned until it matches the old drawing's picture of it) or, when
// the database has no such part or no orientation fits, the old picture
// itself; entries of kind "z" without a value become continuations.
#pragma once

#include "symbols/import_7x.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;
class CDravLayer;
class CDravDrwgItem;
class CDravPage;

// "*" + kind, then "." + value when there is a value: the name under which
// an old entry's picture is kept in the drawing's symbol map.
std::string MakeOldSymbolName(const std::string& kind, const std::string& value);

// The orientation code in which the target symbol shows as the old picture
// (the picture is turned and mirrored on a copy while trying); -1 when none
// fits. Codes 0-3 turn, 4-7 mirror then turn, as drawing items are oriented.
int FindOldOrientation(const CDravSymbol& oldPicture, const CDravSymbol& target);

// A converted part or test point: the old name its browser part takes as
// label in the end.
struct ConvertedPart {
    std::int32_t partId = -1;
    std::string oldName;
    CDravDrwgItem* item = nullptr;
};

// Makes the parts and continuations of the old entries on the layer, each
// at its old position plus the offset. Shows "... has wrong orientation."
// for an item that fits in no orientation.
std::vector<ConvertedPart> PlaceOldParts(CDravDrawing& drawing, CDravPage& page, CDravLayer& layer,
                                         const symbols::COldSymbol& reader,
                                         const std::map<std::string, std::unique_ptr<symbols::CEditSymbol>>& pictures,
                                         Point32 offset);

// Makes the test points of the old entries (kind "y"), after the wires: a
// voltage test point on a wire's node when a wire passes its place, else a
// current test point on the part there. They join the netlist once the
// drawing is renumbered.
std::vector<ConvertedPart>
PlaceOldTestPoints(CDravDrawing& drawing, CDravPage& page, CDravLayer& layer, const symbols::COldSymbol& reader,
                   const std::map<std::string, std::unique_ptr<symbols::CEditSymbol>>& pictures, Point32 offset);

} // namespace schematic
