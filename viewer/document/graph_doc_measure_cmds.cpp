// The Labels menu: measurement and comment labels of the current trace
// between cursors 0 and 1 (the labels themselves are made by
// MakeMeasurementLabel, which makelabel shares).
#include "viewer/document/graph_doc.h"

namespace graphdoc {

namespace {

bool makes_label(int id)
{
    return (id >= graph::kLabelMean && id <= graph::kLabelStdDev) ||
           (id >= graph::kLabelCursor0 && id <= graph::kLabelComment);
}

} // namespace

bool CTrovaDoc::OnLabelCommand(int id)
{
    if (!makes_label(id))
        return false;
    undo_sequence_ = 0;
    return MakeMeasurementLabel(id, nullptr);
}

CTrovaDoc::CommandState CTrovaDoc::OnUpdateLabelCommand(int id) const
{
    return {id >= 35030 && id <= 35059 && current_plot_ && current_plot_->HasMonotonicX(), false};
}

} // namespace graphdoc
