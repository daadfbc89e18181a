// Resizing a floating tool window by one of its edges: the edge follows the
// cursor, the bar's layout decides the size it takes for the length asked,
// and a size that would leave the whole desktop (all monitors together) is
// refused, so that a window lying on any monitor can be resized there.
#pragma once

#include "platform/records.h"

#include <functional>

namespace schematic {

enum class ResizeEdge { Left, Right, Top, Bottom };

// The bar's size for a length along the dragged direction (width for the
// left and right edges, height for the top and bottom edges).
using BarLayout = std::function<platform::Size32(int length, bool lengthIsHeight)>;

class FloatingResizeTracker {
  public:
    // frame: the floating window's rectangle (screen orientation); bar: the
    // bar's own size inside it (the difference gives the borders).
    void Start(const platform::Rect32& frame, platform::Size32 bar, platform::Point32 cursor, ResizeEdge edge);
    // One cursor move: the new frame rectangle, or the previous one when
    // the new one would not touch the desktop.
    const platform::Rect32& Stretch(platform::Point32 cursor, const BarLayout& layout,
                                    const platform::Rect32& desktop);
    // Escape or the right button: the rectangle the resize started from.
    const platform::Rect32& Cancel();
    const platform::Rect32& Current() const { return m_frame; }

  private:
    platform::Rect32 m_start{};
    platform::Rect32 m_frame{};
    platform::Size32 m_requested{};
    platform::Size32 m_borders{};
    platform::Point32 m_last{};
    ResizeEdge m_edge = ResizeEdge::Right;
};

bool RectsIntersect(const platform::Rect32& a, const platform::Rect32& b);

} // namespace schematic
