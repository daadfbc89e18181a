// The interpreter's sendscript command reaching the document's bridge: a
// sendscript line the bridge did not take itself (one run by the
// interpreter from inside a script file) opens or ends the block the same.
#include "viewer/document/graph_doc.h"
#include "viewer/document/graph_doc_hooks.h"
#include "viewer/document/script_bridge.h"

namespace graphdoc {

void DocumentGraphHooks::send_script(int state)
{
    CTrovaDoc* document = Target();
    if (!document || !document->Bridge())
        return;
    document->Bridge()->CTrovaScriptSendScript(state == CScriptBridge::kSendBegun ? "begin" : "end");
}

} // namespace graphdoc
