/*
 * Turns a repeating Qt timer into autosave ticks, asking the callback for the active drawing at
 * each timeout, so a switch of drawings is followed.
 */
#include "schematic/shell/ui/autosave_recovery_qt.h"

#include "schematic/shell/autosave_recovery.h"

namespace schematic {

AutosaveTimer::AutosaveTimer(std::function<CDravDrawing*()> activeDrawing) : m_activeDrawing(std::move(activeDrawing))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnAutoSaveTick(m_activeDrawing()); });
}

void AutosaveTimer::Start(int milliseconds)
{
    // A QTimer with interval 0 would fire on each pass of the event loop.
    if (milliseconds <= 0)
        return;
    m_timer.start(milliseconds);
}

} // namespace schematic
