// Columns that a netlist's ".PRINT" statements ask for and that ngspice does
// not keep as vectors: magnitude, decibels, phase (degrees), real and
// imaginary parts of node voltages and branch currents (VM, VDB, VP, VR, VI,
// IM, IDB, IP, IR, II) and voltages between two nodes (V(a,b)). They are
// added to the analysis's plot under the name as the statement writes it, so
// that the output reader finds them in the table header.
#pragma once

#include "engine/output_listing.h"

#include <string>
#include <vector>

namespace engine {

struct PrintRequest {
    std::string analysis;           // lower case: "tran", "ac", "dc", "noise"
    std::vector<std::string> items; // as written, blanks removed
};

// The ".PRINT" statements of circuit lines (continuation lines joined).
std::vector<PrintRequest> printRequests(const std::vector<std::string>& circuit);

// Adds the derived columns of the requests for the plot's analysis; items
// that name a vector the plot already has, or that name nothing in it, are
// left alone.
void addPrintedColumns(SimPlot& plot, const std::vector<PrintRequest>& requests);

} // namespace engine
