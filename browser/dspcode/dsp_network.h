// The reduced matrix of a DSP netlist, as the engine writes it under
// "##### Reduced Matrix After Gauss Elimination": every node driven by a
// behavioural source (B n 0 V=<sum of k*v(node)>) is an unknown, the unit
// delays' outputs and the inputs (V source nodes, nodes named as inputs) are
// known at each sample. The unknowns come first, ordered so that a node's
// row stands before the rows of the nodes it reads; the block of unknowns is
// brought to upper triangular form with unit diagonal by Gauss elimination
// (needed only for algebraic loops), the known rows stay empty.
#pragma once

#include "browser/dspcode/reduced_matrix.h"

#include <string>
#include <string_view>

namespace browser::dspcode {

struct NetworkMatrix {
    bool ok = false;
    std::string message; // why not, naming the part or node
    ReducedMatrix matrix;
};

// Reads a netlist (its first line is the title; ".model" lines name the
// ZDELAY models; other dot statements are passed over) and builds the
// matrix. Refuses: parts other than B, V and ZDELAY A parts; a B source
// that is not linear in node voltages, has a constant term or does not
// drive a node against ground; a node driven twice, or read but driven by
// nothing; a solved node that depends on no state or input; an algebraic
// loop whose elimination meets a zero pivot.
NetworkMatrix BuildReducedMatrix(std::string_view netlist);

} // namespace browser::dspcode
