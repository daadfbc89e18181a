#include "schematic/shell/active_browser.h"

#include "platform/automation_bus.h"
#include "schematic/document/drawing.h"

namespace drav5 {

ActiveBrowserPublisher::~ActiveBrowserPublisher() { Withdraw(); }

void ActiveBrowserPublisher::SetActiveDrawing(schematic::CDravDrawing* drawing)
{
    std::shared_ptr<platform::Dispatch> object;
    if (drawing)
        object = drawing->Browser().SharedObject();
    // A drawing at the address of one that closed is another drawing: its
    // object tells them apart.
    if (drawing == m_drawing && object == m_published)
        return;
    Withdraw();
    m_drawing = drawing;
    // Another program holding the name (or no bus) leaves this one unpublished.
    if (object && platform::registerActiveObject(kActiveBrowserProgId, object))
        m_published = std::move(object);
}

void ActiveBrowserPublisher::Withdraw()
{
    if (m_published)
        platform::revokeActiveObject(kActiveBrowserProgId);
    m_published.reset();
}

} // namespace drav5
