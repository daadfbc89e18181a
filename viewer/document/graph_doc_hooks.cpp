// The interpreter's calls into the graph documents.
#include "viewer/document/graph_doc_hooks.h"

#include "viewer/document/graph_doc.h"
#include "viewer/script/script.h"

namespace graphdoc {

CTrovaDoc* DocumentGraphHooks::target() const
{
    script::ScriptPlot* plot = script::active_script_context() ? script::plot_cur() : nullptr;
    auto* document = plot ? reinterpret_cast<CTrovaDoc*>(plot->document) : nullptr;
    return program_.DocumentOrActive(document);
}

} // namespace graphdoc
