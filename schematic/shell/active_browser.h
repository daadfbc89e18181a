// The browser object of the current drawing, reachable by other programs:
// it is published on the session bus as the active object of "QeBrowser"
// and follows the drawing that is active in the editor. Nothing is
// published while no drawing (or one without a browser object) is active.
//
// What the bus serves is a stand-in that forwards every call to the browser
// object while its drawing lives: an object once served stays with the bus
// until the program ends, and the browser object itself must go with its
// drawing (it detaches the drawing from the launcher as it goes). Calls
// after that are refused with DispatchError(ObjectNotRunning).
#pragma once

#include <memory>

namespace platform {
class Dispatch;
}

namespace schematic {
class CDravDrawing;
}

namespace drav5 {

inline constexpr const char* kActiveBrowserProgId = "QeBrowser";

class ActiveBrowserPublisher {
public:
    ActiveBrowserPublisher() = default;
    ~ActiveBrowserPublisher();
    ActiveBrowserPublisher(const ActiveBrowserPublisher&) = delete;
    ActiveBrowserPublisher& operator=(const ActiveBrowserPublisher&) = delete;

    // The drawing made active (null: none). Nothing happens when it is the
    // active one already and still has the same browser object; otherwise
    // the old registration is withdrawn and the new drawing's object, when
    // it has one, is published.
    void SetActiveDrawing(schematic::CDravDrawing* drawing);

    const schematic::CDravDrawing* ActiveDrawing() const { return m_drawing; }
    // Whether this program serves an object under "QeBrowser" now.
    bool Published() const { return m_published != nullptr; }

private:
    void Withdraw();

    schematic::CDravDrawing* m_drawing = nullptr;
    // The browser object behind the stand-in now served.
    std::weak_ptr<platform::Dispatch> m_target;
    std::shared_ptr<platform::Dispatch> m_published;
};

} // namespace drav5
