#include "schematic/shell/resize_tracking.h"

#include <algorithm>

namespace schematic {

bool RectsIntersect(const platform::Rect32& a, const platform::Rect32& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right)
        && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

void FloatingResizeTracker::Start(const platform::Rect32& frame, platform::Size32 bar, platform::Point32 cursor,
                                  ResizeEdge edge)
{
    m_start = m_frame = frame;
    m_requested = bar;
    m_borders = {frame.width() - bar.cx, frame.height() - bar.cy};
    m_last = cursor;
    m_edge = edge;
}

const platform::Rect32& FloatingResizeTracker::Stretch(platform::Point32 cursor, const BarLayout& layout,
                                                       const platform::Rect32& desktop)
{
    const int dx = cursor.x - m_last.x, dy = cursor.y - m_last.y;
    switch (m_edge) {
    case ResizeEdge::Left:
        m_requested.cx -= dx;
        break;
    case ResizeEdge::Right:
        m_requested.cx += dx;
        break;
    case ResizeEdge::Top:
        m_requested.cy -= dy;
        break;
    case ResizeEdge::Bottom:
        m_requested.cy += dy;
        break;
    }
    m_last = cursor;
    const bool horizontalEdge = m_edge == ResizeEdge::Left || m_edge == ResizeEdge::Right;
    const int length = std::max(0, horizontalEdge ? m_requested.cx : m_requested.cy);
    const platform::Size32 size = layout(length, !horizontalEdge);
    const int w = size.cx + m_borders.cx, h = size.cy + m_borders.cy;
    platform::Rect32 next = m_frame;
    // The dragged edge moves; the opposite one stays.
    if (m_edge == ResizeEdge::Left || m_edge == ResizeEdge::Top) {
        next.left = next.right - w;
        next.top = next.bottom - h;
    } else {
        next.right = next.left + w;
        next.bottom = next.top + h;
    }
    if (RectsIntersect(next, desktop))
        m_frame = next;
    return m_frame;
}

const platform::Rect32& FloatingResizeTracker::Cancel()
{
    m_frame = m_start;
    return m_frame;
}

} // namespace schematic
