// Columns that a netlist's ".PRINT" statements ask for and that ngspice does
// not keep as vectors: magnitude, decibels, phase, real and
// imaginary parts of node voltages and branch currents (VM, VDB, VP, VR, VI,
// IM, IDB, IP, IR, II) and voltages between two nodes (V(a,b)). They are
// added to the analysis's plot under the name as the statement writes it, so
// that the output reader finds them in the table header. The listing's
// tables of a plot hold what the statements for its analysis name, as
// ngspice prints them (notePrintedVectors, PlotLayout::tables).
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

// The unit of a phase column: ngspice prints radians, or degrees when its
// variable "units" says so.
enum class PhaseUnit { Radians, Degrees };

// Adds the derived columns of the requests for the plot's analysis; items
// that name a vector the plot already has, or that name nothing in it, are
// left alone.
void addPrintedColumns(SimPlot& plot, const std::vector<PrintRequest>& requests, PhaseUnit phase);

// Notes in SimPlot::printed what each request for the plot's analysis names
// of it, in the request's order: "all" (every vector but the scale), a
// vector by its name ("v1#branch", "onoise_spectrum", "pole(1)", a derived
// column once addPrintedColumns has added it), a node's voltage "v(node)",
// a branch's current "i(source)", a noise density by its listing name
// ("onoise", "inoise"). An item that names nothing of the plot is passed
// over, and a request that names nothing of it notes nothing.
void notePrintedVectors(SimPlot& plot, const std::vector<PrintRequest>& requests);

} // namespace engine
