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

// Why the library cannot be written, naming the part and the character;
// empty when it can. The format has no escapes: a control character in any
// text it writes is refused (a line break would split a statement), a double
// quote in the names it quotes (the part number, a supply net's name), and
// in the names it writes bare (the footprint and the pins) also the blank
// and the punctuation of its statements: quotes, parentheses, braces,
// commas, colons and semicolons. The writer above writes the design as it
// is: a caller checks it here first.
std::string LogicalLibraryRefusal(const BoardDesign& design);

} // namespace browser
