#pragma once
// One node of the wire-wrap table: the node's part pins in the order they are
// wired, each on its line, with two columns of bars that show which pin is
// wired to which.
#include <cstdint>
#include <string>
#include <vector>

namespace schematic {

// One pin of a placed part, as the wire-wrap table lists it.
struct WireWrapPinEntry {
    std::int32_t node = -1;
    std::string refDes;   // the part's reference designator
    std::string partText; // the part number and value
    int pin = 0;          // the pin's index within its part, from 0
    std::int32_t x = 0;   // the pin's point on the page, 0.01 mm
    std::int32_t y = 0;
};

// The lines of one node's pins in chain order (line ends "\n"), with the
// table's column header in front when withHeader is set. The connection from
// pin i - 1 to pin i runs in column Z1 for odd i and in Z2 for even i; texts
// longer than their column push the following columns to the right.
std::string FormatNodeListing(const std::vector<WireWrapPinEntry>& chain, bool withHeader, const std::string& nodeName);

} // namespace schematic
