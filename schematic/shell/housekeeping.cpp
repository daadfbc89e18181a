#include "schematic/shell/housekeeping.h"

#include "platform/automation.h"
#include "schematic/document/drawing.h"

#include <algorithm>

namespace drav5 {
namespace {

// Leaves the nesting counter at 0 whichever way the tick ends.
class NestingScope {
public:
    explicit NestingScope(int& counter) : m_counter(counter) {}
    ~NestingScope() { m_counter = 0; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int& m_counter;
};

} // namespace

Housekeeping::TickResult Housekeeping::Tick()
{
    if (m_destroying)
        return TickResult::Ignored;
    if (m_nesting++ != 0)
        return NestedTick();
    const NestingScope scope(m_nesting);
    m_host.PollDatabaseBuilder();
    if (m_reconnectPending && TryReconnect())
        return TickResult::Reconnected;
    return ServeDrawings() ? TickResult::Closing : TickResult::Served;
}

Housekeeping::TickResult Housekeeping::NestedTick()
{
    if (m_nesting > kNestedBeepCount) {
        m_host.Beep();
        // Still nested: the outer tick runs on.
        m_nesting = 1;
    }
    return TickResult::Nested;
}

bool Housekeeping::TryReconnect()
{
    if (m_host.ReconnectActiveDrawing()) {
        m_reconnectPending = false;
        m_titleRefreshed = false;
        m_host.RefreshFrameTitle();
        return true;
    }
    if (!m_titleRefreshed) {
        m_host.RefreshFrameTitle();
        m_titleRefreshed = true;
    }
    return false;
}

// True when a quit request closes the frame. The list is taken afresh for
// each drawing's turn: a drawing may close while its neighbour is served.
bool Housekeeping::ServeDrawings()
{
    const std::vector<schematic::CDravDrawing*> drawings = m_host.OpenDrawings();
    for (schematic::CDravDrawing* drawing : drawings) {
        const std::vector<schematic::CDravDrawing*> now = m_host.OpenDrawings();
        if (std::find(now.begin(), now.end(), drawing) == now.end() || !drawing->Browser().IsAttached())
            continue;
        try {
            drawing->Browser().DoIpc();
        } catch (const platform::DispatchError&) {
            // A browser object that fails once is served again next tick.
        }
    }
    if (!m_closeRequested)
        return false;
    m_closeRequested = false;
    // The close is posted, not run here: a quit the user cancels leaves the
    // tick free to run on (the counter goes back to 0 with the scope).
    m_host.ScheduleClose(kCloseDelayMs);
    return true;
}

} // namespace drav5
