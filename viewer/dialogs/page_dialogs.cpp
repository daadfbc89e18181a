/*
 * Keeps a clamped working copy of a document's four margins while they are edited, and writes a
 * set of margins back as one undoable change. Edits stay in the model until ApplyMargins gets the
 * values.
 */
#include "viewer/dialogs/page_dialogs.h"

#include "platform/message_service.h"
#include "viewer/document/graph_doc.h"

#include <algorithm>

namespace viewerdlg {

MarginsModel::MarginsModel(const graphdoc::CTrovaDoc& document)
    : margins_{document.margin_left_, document.margin_top_, document.margin_right_, document.margin_bottom_}
{
    // A stored margin beyond what the boxes can show is shown at the limit.
    for (int& m : margins_)
        m = std::clamp(m, 0, kMaxMargin);
}

void MarginsModel::Spin(int side, int delta)
{
    margins_[side] = std::clamp(margins_[side] + delta, 0, kMaxMargin);
}

std::string MarginsModel::RangeMessage()
{
    return "Please enter an integer between 0 and " + std::to_string(kMaxMargin) + ".";
}

// Returns the side to focus when the value is refused, leaving that margin as it was; an empty
// result means the value was taken. 0 and 50 themselves pass.
std::optional<int> MarginsModel::Read(int side, std::optional<int> value)
{
    if (!value || *value < 0 || *value > kMaxMargin) {
        platform::messages().show(RangeMessage(), "Set Margins", platform::mb::IconWarning | platform::mb::Ok);
        return side;
    }
    margins_[side] = *value;
    return std::nullopt;
}

bool ApplyMargins(graphdoc::CTrovaDoc& document, const std::array<int, 4>& m)
{
    const std::array<int, 4> old{document.margin_left_, document.margin_top_, document.margin_right_,
                                 document.margin_bottom_};
    if (old == m)
        return false;
    // The old margins have to be recorded before the four assignments below, or undo would get the
    // new ones.
    document.ClearUndoCount();
    document.RecordMargins();
    document.margin_left_ = m[kMarginLeft];
    document.margin_top_ = m[kMarginTop];
    document.margin_right_ = m[kMarginRight];
    document.margin_bottom_ = m[kMarginBottom];
    document.SetModifiedFlag();
    document.RefreshViewsAndScaling();
    return true;
}

} // namespace viewerdlg
