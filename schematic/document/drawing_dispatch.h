// The drawing's own automation object: 54 methods called by dispatch id
// (position in the table, from 1) by the browser object and the set-up
// server of the drawing, in process and on the same thread. The object
// lives as long as its drawing; once the drawing is gone every call is
// refused as to an object that no longer runs.
#pragma once

#include "platform/automation.h"

namespace schematic {

class CDravDrawing;

class CDravDrawingDispatch : public platform::Dispatch {
public:
    explicit CDravDrawingDispatch(CDravDrawing* drawing) : m_drawing(drawing) {}

    const platform::DispatchTable& dispatchTable() const override;
    platform::Variant invoke(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args = {}) override;
    using platform::Dispatch::invoke;

    CDravDrawing* Drawing() const { return m_drawing; }
    // Called by the drawing when it is destroyed.
    void Detach() { m_drawing = nullptr; }

private:
    CDravDrawing* m_drawing;
};

} // namespace schematic
