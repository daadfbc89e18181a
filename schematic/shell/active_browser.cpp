#include "schematic/shell/active_browser.h"

#include "platform/automation_bus.h"
#include "schematic/document/drawing.h"

namespace drav5 {

namespace {

class ForwardingBrowser : public platform::Dispatch {
public:
    explicit ForwardingBrowser(const std::shared_ptr<platform::Dispatch>& target) : m_target(target) {}

    const platform::DispatchTable& dispatchTable() const override
    {
        const auto target = m_target.lock();
        return target ? target->dispatchTable() : m_none;
    }
    platform::DispId firstDispId() const override
    {
        const auto target = m_target.lock();
        return target ? target->firstDispId() : 1;
    }
    using Dispatch::invoke;
    platform::Variant invoke(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args) override
    {
        // The locked pointer keeps the browser object alive until the forwarded call returns, even
        // if its drawing lets go of it meanwhile.
        const auto target = m_target.lock();
        if (!target)
            throw platform::DispatchError(platform::DispatchStatus::ObjectNotRunning,
                                          "the drawing of this browser object has been closed");
        return target->invoke(id, kind, std::move(args));
    }

private:
    std::weak_ptr<platform::Dispatch> m_target;
    // Has to be a member because dispatchTable returns a reference; a local empty table would be
    // gone before the caller read it.
    platform::DispatchTable m_none;
};

} // namespace

ActiveBrowserPublisher::~ActiveBrowserPublisher()
{
    Withdraw();
}

void ActiveBrowserPublisher::SetActiveDrawing(schematic::CDravDrawing* drawing)
{
    std::shared_ptr<platform::Dispatch> object;
    if (drawing)
        object = drawing->Browser().SharedObject();
    // A drawing at the address of one that closed is another drawing: its
    // object tells them apart.
    if (drawing == m_drawing && object == m_target.lock())
        return;
    Withdraw();
    m_drawing = drawing;
    if (!object)
        return;
    auto standIn = std::make_shared<ForwardingBrowser>(object);
    // Another program holding the name (or no bus) leaves this one unpublished.
    if (platform::registerActiveObject(kActiveBrowserProgId, standIn)) {
        // Set only on success. After a refused registration m_target stays empty, so the next call
        // with the same drawing tries again instead of returning early.
        m_target = object;
        m_published = std::move(standIn);
    }
}

void ActiveBrowserPublisher::Withdraw()
{
    // m_published is set only after a successful registration, so a name this publisher did not
    // obtain is not revoked.
    if (m_published)
        platform::revokeActiveObject(kActiveBrowserProgId);
    m_published.reset();
    m_target.reset();
}

} // namespace drav5
