/*
 * Keeps the browser's shared program state consistent: it loads the part lists once, tells live
 * documents from stale pointers, and unlinks configurations from the assembly tree before freeing
 * it.
 */
#include "browser/netlist/browser_app.h"

#include "browser/netlist/spice_doc.h"
#include "platform/paths.h"

#include <algorithm>

namespace browser {

CBrowserApp::CBrowserApp() = default;

CBrowserApp::~CBrowserApp() = default;

void CBrowserApp::Start()
{
    if (started_)
        return;
    // Set before loading, so a nested call returns at once.
    started_ = true;
    Load();
}

bool CBrowserApp::IsLiveDocument(const SpiceDoc* doc) const
{
    return doc && std::find(liveDocuments.begin(), liveDocuments.end(), doc) != liveDocuments.end();
}

void CBrowserApp::FreeAssyTree()
{
    if (assyTree)
        assyTree->ForEach([this](AssyTree& node) {
            // The pointer is looked up among the live documents before it is followed.
            if (IsLiveDocument(node.document))
                for (auto& c : node.document->configs)
                    if (c && c->assemblyTree == &node)
                        c->assemblyTree = nullptr;
        });
    assyTree.reset();
}

std::string CBrowserApp::TemplateFolder() const
{
    if (!templateFolder.empty())
        return templateFolder;
    const std::string scripts = platform::installFolderPath(platform::InstallFolder::Scripts);
    return scripts.empty() ? std::string() : scripts + "/";
}

} // namespace browser
