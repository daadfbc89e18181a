// The text form in which the built-in symbols are authored (data/symbols/),
// and the reader that turns one source file into a CDravSymbol.
//
// One statement per line; '#' starts a comment; numbers are 0.01 mm, y up:
//   end X Y                          the end point (default: the last pin)
//   line X1 Y1 X2 Y2                 a straight line
//   polyline X1 Y1 X2 Y2 ...         an open polyline (2 points or more)
//   polygon FILL X1 Y1 X2 Y2 ...     a closed polygon (3 points or more)
//   rect FILL X1 Y1 X2 Y2            a rectangle between two corners
//   oval FILL X1 Y1 X2 Y2            an ellipse in that box
//   bezier X0 Y0 X1 Y1 X2 Y2 X3 Y3   a cubic curve with its control points
//   text X Y HEIGHT TEXT...          a text line, left aligned, Arial
//   pin X Y [LABELDX LABELDY]        the next pin, in node order
// FILL is "hollow", "solid" or "back" (the background brush).
// The bounds are the union of every shape's and pin's rectangle.
#pragma once

#include "symbols/symbol.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace symbols {

class SymbolSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one symbol source; throws SymbolSourceError with the line number.
std::unique_ptr<CDravSymbol> ParseSymbolSource(const std::string& text);

} // namespace symbols
