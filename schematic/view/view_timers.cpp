/*
 * Decides what each timer tick, mouse move or repaint means for the blinking marker, the resting
 * tip and the Ctrl watch. No real timer is touched: a true from Start, Restart, Move or
 * MarkerBlink::Tick tells the caller to start one, while a true from the other two Tick methods
 * reports the awaited event.
 */
#include "schematic/view/view_timers.h"

#include <algorithm>

namespace schematic {

int ViewTimerPeriod(int id, int dspRefRate)
{
    switch (id) {
    case kClickTimerId: return 300;
    case kPanTimerId: return 100;
    case kBlinkTimerId:
    case kAutoScrollTimerId:
    case kCtrlTimerId: return 250;
    case kTipTimerId: return 500;
    case kDspTimerId: return dspRefRate * 100;
    default: return 0;
    }
}

// ---- the marker ----

bool MarkerBlink::Start()
{
    if (m_off)
        return false;
    // Refilled even during a run, so a paint prolongs the blinking without a second timer.
    m_count = kTicks;
    if (m_running)
        return false;
    m_running = true;
    return true;
}

bool MarkerBlink::Restart()
{
    if (m_off || m_running)
        return false;
    m_count = kTicks;
    m_running = true;
    return true;
}

void MarkerBlink::Stop()
{
    if (m_running && m_count > 0) {
        // Zeroed before Draw, which takes a count of 0 as the end of the run and erases. The timer
        // still pending then ticks without drawing.
        m_count = 0;
        Draw(true, {});
    }
    m_off = true;
}

void MarkerBlink::BeforeRepaint()
{
    if (m_running && m_count > 0) {
        m_count = 0;
        Draw(true, {});
    }
}

bool MarkerBlink::Tick(Point32 place)
{
    m_running = false;
    const int c = m_count;
    if (c > 0)
        Draw(false, place);
    m_count = c - 1;
    if (c < 2)
        return false;
    m_running = true;
    return true;
}

void MarkerBlink::Draw(bool eraseOnly, Point32 place)
{
    // Starting from 10, even counts show the marker and odd ones hide it, so the last tick at 1
    // leaves it hidden. A shown centre of (0, 0) means there is nothing to erase.
    const bool onScreen = m_lastCount % 2 == 0;
    const bool restartedOrEnding = m_count >= m_lastCount || m_count == 0;
    if (onScreen && restartedOrEnding && (m_shown.x != 0 || m_shown.y != 0))
        Invert(m_shown);
    m_lastCount = m_count;
    m_shown = m_count < 2 ? Point32{} : place;
    if (!eraseOnly)
        Invert(place);
}

void MarkerBlink::Invert(Point32 centre)
{
    const auto at = std::find(m_inverted.begin(), m_inverted.end(), centre);
    if (at != m_inverted.end())
        m_inverted.erase(at);
    else
        m_inverted.push_back(centre);
}

Rect32 MarkerBlink::Square(Point32 c)
{
    return {c.x - kHalfSide, c.y + kHalfSide, c.x + kHalfSide, c.y - kHalfSide};
}

// ---- the tip ----

bool RestingTip::Move(Point32 client)
{
    // m_moved lets a first move to (0, 0) count as new.
    if (m_moved && client == m_last)
        return false;
    m_moved = true;
    m_last = client;
    m_pending = true;
    return true;
}

bool RestingTip::Tick()
{
    if (!m_pending)
        return false;
    m_pending = false;
    return true;
}

Rect32 RestingTip::Hide()
{
    const Rect32 shown = m_rect;
    m_rect = {-1, -1, -1, -1};
    return shown;
}

Rect32 RestingTip::ButtonDown()
{
    m_pending = false;
    return Hide();
}

// ---- the Ctrl watch ----

bool CtrlReleaseWatch::Start()
{
    if (m_running)
        return false;
    m_running = true;
    return true;
}

bool CtrlReleaseWatch::Tick(bool ctrlDown)
{
    if (!m_running || ctrlDown)
        return false;
    m_running = false;
    return true;
}

} // namespace schematic
