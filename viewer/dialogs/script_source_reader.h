// Vectors a script names, read afresh from the Add Waveform dialog's data
// source for the graph documents. The program's shell answers
// ViewerShell::read_source_vector with ReadScriptSourceVector over its
// dialog model.
#pragma once

#include "viewer/document/viewer_program.h"

#include <string>

namespace viewerdlg {

class CAddTraceModel;

// Reads y against x (x empty: the analysis's own x). Without an open source
// the active simulation is opened first; nothing read gives the reason.
graphdoc::ViewerShell::SourceVectorRead ReadScriptSourceVector(CAddTraceModel& model, const std::string& x_name,
                                                               const std::string& y_name);

} // namespace viewerdlg
