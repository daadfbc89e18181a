// Undo and redo of the graph document.
#include "viewer/document/graph_doc.h"

namespace graphdoc {

bool CTrovaDoc::UndoRecordingOn() const
{
    return undo_enabled_ != 0 && !use_min_mem();
}

void CTrovaDoc::RecordTraceAddition(graph::CGraphTrace* /*trace*/, int /*kind*/)
{
    // The undo chain records additions once it exists.
}

} // namespace graphdoc
