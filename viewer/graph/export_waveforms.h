// The Export Waveforms writer: the data of a plot's selected traces as a
// tab-delimited text file, one column per vector with the x vector first,
// either the samples themselves or the data re-sampled onto an even x grid.
#pragma once

#include "viewer/graph/graph_plot.h"

#include <string>
#include <vector>

namespace graph {

// The vectors a plot exports and what the dialog shows of them.
struct ExportVectors {
    // Distinct vectors in the order found, the x vector first.
    std::vector<const CGraphVector*> vectors;
    std::vector<std::string> names;
    // The length every listed vector has.
    int length = 0;
    // The x vector of the last selected trace visited is real and monotonic.
    bool linearize_allowed = false;
    std::string units_text;
    // Raw x maximum minus raw x minimum over the plot's traces.
    double x_span = 0;
    // The names joined by CR LF, as the dialog lists them.
    std::string JoinedNames() const;
};

// The answers of the Export Waveforms dialog and of the file dialog.
struct ExportAnswers {
    bool linearize = false;
    int points = 101;
    std::string path;
};

// The selected traces of the plot, from the tail of the trace list to the
// head: each one's x vector and y vector, each once, of the first one's
// length. Empty when no trace is selected.
ExportVectors CollectExportVectors(const CGraphPlot& plot);

// The file's text: the padded names, then one row per sample (or per point
// of the even grid when linearizing with at least 3 points on an x vector
// that allows it), each row after a CR LF, none after the last.
std::string ExportWaveformsText(const ExportVectors& list, const ExportAnswers& answers);

enum class ExportResult { NothingToExport, Written, CannotCreate };

struct ExportOutcome {
    ExportResult result = ExportResult::NothingToExport;
    // The message to show when the file could not be created.
    std::string message;
};

// Collects the vectors of the plot and writes them to answers.path.
ExportOutcome ExportWaveforms(const CGraphPlot& plot, const ExportAnswers& answers);

} // namespace graph
