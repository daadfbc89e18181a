// The logical library definition (".def") of a configuration's parts for a
// layout system: per part number a generic logical part, and one physical
// part per footprint that translates the part's pins to the footprint's,
// with the nets of the component's supply pins and the pin and section
// swaps the component allows.
#pragma once

#include "browser/exports/board_design.h"

#include <string>

namespace browser {

// The file's text, with "\r\n" line ends. A part without a footprint is
// reported inside the text.
std::string LogicalLibraryText(const BoardDesign& design);

} // namespace browser
