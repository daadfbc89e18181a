// The main frame's autosave timer: started by a drawing that becomes
// modified (through the program's EditorShell), stopped when drawings are
// saved or autosave is turned off; each time it fires, the active drawing
// performs its timed save (OnAutoSaveTick).
#pragma once

#include <QTimer>

#include <functional>

namespace schematic {

class CDravDrawing;

class AutosaveTimer {
public:
    // activeDrawing: the drawing of the active drawing view, or null.
    explicit AutosaveTimer(std::function<CDravDrawing*()> activeDrawing);

    bool Running() const { return m_timer.isActive(); }
    // An interval of zero or less (autosave off) starts nothing.
    void Start(int milliseconds);
    void Kill() { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<CDravDrawing*()> m_activeDrawing;
};

} // namespace schematic
