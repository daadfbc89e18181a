#include "browser/netlist/browser_app.h"

#include "browser/netlist/spice_doc.h"

#include <algorithm>

namespace browser {

CBrowserApp::CBrowserApp() = default;

CBrowserApp::~CBrowserApp() = default;

void CBrowserApp::Start()
{
    if (started_)
        return;
    started_ = true;
    Load();
}

bool CBrowserApp::IsLiveDocument(const SpiceDoc* doc) const
{
    return doc && std::find(liveDocuments.begin(), liveDocuments.end(), doc) != liveDocuments.end();
}

bool CBrowserApp::LoadSimulationTemplate(const std::string& name, CSpiceTemplate& out) const
{
    return templateLoader && templateLoader(name, out);
}

} // namespace browser
