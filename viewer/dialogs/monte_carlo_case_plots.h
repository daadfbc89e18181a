// The case plots a Monte Carlo or sweep run leaves live in the data source
// the Add Waveform dialog has open (a running engine or an output listing),
// not in a graph document's interpreter. Before a case's commands run, the
// vectors they name are read from that source into an interpreter plot of
// the case's name, so that "setplot" and plot-qualified names find them and
// each case keeps its own scale.
//
// Those plots are copies. A copy that a graph plot took as its own (the
// plot command does, renaming it) is that graph plot's from then on; one
// left under the case's name (its commands refused or stopped) would show
// the old batch's values after a new batch or another source, so each Plot
// All Cases run drops such copies first (DropCasePlotCopies) and reads the
// cases afresh. A trace that shows a dropped copy's vector keeps its
// points: its graph vector takes a record of its own before the copy goes.
#pragma once

#include <string>

namespace graphdoc {
class CTrovaDoc;
class ViewerShell;
} // namespace graphdoc

namespace viewerdlg {

// What one case's commands need of the case plot.
struct CasePlotNeed {
    std::string plot;   // the case plot's name
    std::string vector; // the vector to show
    std::string x_axis; // an x vector of the plot; empty: the plot's scale
};

// Makes the document's interpreter hold need.plot with need.vector and its
// x (need.x_axis, or a scale when it is empty); what is missing is read
// through the shell's source reader. A plot the interpreter already holds
// keeps its vectors. False when something needed is neither held nor read.
bool ProvideCasePlot(graphdoc::CTrovaDoc& document, graphdoc::ViewerShell& shell, const CasePlotNeed& need);

// Destroys the plots ProvideCasePlot made in the document's interpreter
// that no graph plot took; the document's traces (shown, removed or
// pending) that show their vectors keep their points. Plots the
// interpreter held of its own are kept. Returns how many were dropped.
int DropCasePlotCopies(graphdoc::CTrovaDoc& document);

} // namespace viewerdlg
