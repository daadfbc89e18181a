// Vectors a script names, read afresh from the Add Waveform dialog's source.
#include "viewer/dialogs/script_source_reader.h"

#include "viewer/dialogs/add_trace_model.h"

namespace viewerdlg {

graphdoc::ViewerShell::SourceVectorRead ReadScriptSourceVector(CAddTraceModel& model, const std::string& x_name,
                                                               const std::string& y_name)
{
    if (model.SelectedSource() < 0 && !model.OpenActiveSimulation(false))
        return {nullptr, "no data source is open"};
    // Scripts report their own failures: the read shows no message.
    graph::CGraphTrace* trace = model.ReadVectors(x_name, y_name, false);
    if (!trace)
        return {nullptr, "the data source holds no vector " + y_name};
    return {trace, {}};
}

} // namespace viewerdlg
