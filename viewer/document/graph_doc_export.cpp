// The Export Waveforms command: the current plot's selected traces, as the
// dialog chooses, to a text file.
#include "viewer/document/graph_doc.h"

#include "viewer/graph/export_waveforms.h"

namespace graphdoc {

void CTrovaDoc::OnExportWaveforms()
{
    if (!current_plot_)
        return;
    const graph::ExportVectors list = graph::CollectExportVectors(*current_plot_);
    if (list.vectors.empty())
        return; // no trace selected: nothing to export
    ViewerShell::ExportWaveformsAnswer answer;
    answer.names = list.JoinedNames();
    answer.length = list.length;
    answer.linearize_allowed = list.linearize_allowed;
    answer.units_text = list.units_text;
    answer.x_span = list.x_span;
    if (!Shell().RunExportWaveformsDialog(*this, answer) || answer.path.empty())
        return;
    const graph::ExportOutcome outcome = graph::ExportWaveforms(
        *current_plot_, {answer.linearize && list.linearize_allowed, answer.points, answer.path});
    if (outcome.result == graph::ExportResult::CannotCreate)
        Shell().MessageBox(outcome.message, ViewerShell::Icon::Error);
}

} // namespace graphdoc
