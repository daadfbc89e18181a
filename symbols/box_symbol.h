// The automatic box symbol of a subdrawing: an outline with one pin per
// port name, half of the pins (rounded up) down the left side and the rest
// up the right side 0.2 in apart, each pin a 0.3 in lead ending on the
// outline with the port's name inside the box. Pins are numbered in the
// order of the names (counter-clockwise from the top left), the first pin
// carries the start marker, the last the end marker; the symbol is stored
// with the first pin's end at its origin, as the symbol editor stores it.
#pragma once

#include "symbols/edit_symbol.h"

#include <memory>
#include <string>
#include <vector>

namespace symbols {

// The outline, leads, pins, names and markers built in an edit symbol (its
// items at the symbol editor's page position).
void BuildAutomaticBoxSymbol(CEditSymbol& symbol, const std::vector<std::string>& pinNames);

// The stored form of that symbol; null when memory ran out.
std::unique_ptr<CDravSymbol> MakeAutomaticBoxSymbol(const std::vector<std::string>& pinNames);

} // namespace symbols
