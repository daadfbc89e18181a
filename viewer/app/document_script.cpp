/*
 * Runs script text through the document's bridge and hands its output to the shell; without a
 * bridge it returns 1 and touches nothing.
 */
#include "viewer/app/document_script.h"

#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"

namespace trova {

int RunScriptInDocument(graphdoc::CTrovaDoc& document, const std::string& text)
{
    graphdoc::CScriptBridge* bridge = document.bridge();
    if (!bridge)
        return 1;
    document.ClearUndoCount();
    bool changed = false;
    const int result = bridge->Execute(text, &changed);
    std::string& output = bridge->pending_output();
    if (!output.empty()) {
        document.shell().append_output(graphdoc::WithCrLf(output));
        // Emptied once handed on, or the next run would show the same text again.
        output.clear();
    }
    if (changed)
        document.RefreshViewsAndScaling();
    if (!document.plots().empty())
        document.SetModifiedFlag(true);
    return result;
}

} // namespace trova
