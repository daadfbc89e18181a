// The Labels menu: measurement and comment labels of the current trace
// between cursors 0 and 1 (the labels themselves are made by
// MakeMeasurementLabel, which makelabel shares).
#include "viewer/document/graph_doc.h"

#include "viewer/document/graph_doc_undo.h"

#include <algorithm>

namespace graphdoc {

namespace {

bool makes_label(int id)
{
    return (id >= graph::kLabelMean && id <= graph::kLabelStdDev) ||
           (id >= graph::kLabelCursor0 && id <= graph::kLabelComment);
}

// The comment labels, which the user writes in a label dialog first.
bool is_comment(int id)
{
    return id == graph::kLabelCursor0 || id == graph::kLabelCursor1 || id == graph::kLabelComment;
}

} // namespace

bool CTrovaDoc::OnLabelCommand(int id)
{
    if (!makes_label(id))
        return false;
    undo_sequence_ = 0;
    const std::size_t before = labels_.size();
    const bool was_modified = IsModified();
    if (!MakeMeasurementLabel(id, nullptr))
        return false;
    if (labels_.size() == before)
        return true;
    if (is_comment(id) && !EditNewCommentLabel()) {
        // Cancel: no label, and the document as it was.
        SetModifiedFlag(was_modified);
        Shell().UpdateViews(*this);
        return false;
    }
    // A label from the menu is one undo step of its own.
    graph::CBaseLabel* made = labels_.back();
    const auto& records = undo_chain_.Records();
    if (records.empty() || records.front()->kind != kUndoLabelAdded || records.front()->live != made)
        RecordLabelAddition(made);
    // It stands where the user last clicked.
    const platform::Point32 size = Shell().ViewClientSize(*this);
    if (size.x > 0 && size.y > 0) {
        const platform::Point32 at = LastClickPoint();
        const platform::Point32 click{std::max(0, at.x), std::max(0, at.y)};
        labels_.back()->position = {click.x * graph::CBaseLabel::kPositionScale / size.x,
                                    click.y * graph::CBaseLabel::kPositionScale / size.y};
    }
    return true;
}

CTrovaDoc::CommandState CTrovaDoc::OnUpdateLabelCommand(int id) const
{
    return {id >= 35030 && id <= 35059 && current_plot_ && current_plot_->HasMonotonicX(), false};
}

} // namespace graphdoc
