// Fixtures of the editor shell's tests: a browser object that counts the
// calls it gets and answers Busy/CheckCancelState as a sound one does, and
// drawings made in one program context without the browser library.
#pragma once

#include "platform/automation.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace drav5::test {

class CountingBrowser : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override { return m_table; }
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs) override
    {
        ++calls[id];
        if (id == 50 && onDoIpc)
            onDoIpc();
        if (id == failingId)
            throw platform::DispatchError(platform::DispatchStatus::ServerUnavailable, "refused");
        if (id == 80) // CheckCancelState: nothing cancelled
            return platform::Variant::fromBool(true);
        return {};
    }
    std::map<platform::DispId, int> calls;
    platform::DispId failingId = -1;
    std::function<void()> onDoIpc;

private:
    platform::DispatchTable m_table;
};

inline constexpr platform::DispId kDoIpc = 50;

// A drawing with a counting browser object and one view (a drawing without a
// view is never asked to save).
struct TestDrawing {
    explicit TestDrawing(schematic::CDravApp& app, bool withBrowser = true)
        : browser(withBrowser ? std::make_shared<CountingBrowser>() : nullptr),
          drawing(std::make_unique<schematic::CDravDrawing>(app, browser))
    {
        drawing->OnNewDocument();
        drawing->AddView(&view);
    }
    ~TestDrawing() { drawing->RemoveView(&view); }
    int DoIpcCalls() const { return browser ? browser->calls[kDoIpc] : 0; }

    std::shared_ptr<CountingBrowser> browser;
    schematic::CDravView view;
    std::unique_ptr<schematic::CDravDrawing> drawing;
};

} // namespace drav5::test
