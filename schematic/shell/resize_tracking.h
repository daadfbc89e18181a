// Where a floating tool window may go while it is moved or resized: the
// window system and Qt drag its edges; the rule kept here is that a new
// rectangle is taken only while it still touches the desktop that all
// monitors make together, so that a window lying wholly on any monitor can
// be resized there and none can be lost off every screen.
#pragma once

#include "platform/records.h"

namespace schematic {

bool RectsIntersect(const platform::Rect32& a, const platform::Rect32& b);

// The rectangle a floating window keeps: next when it touches the desktop
// (or when no desktop is known), else previous.
platform::Rect32 KeptOnDesktop(const platform::Rect32& previous, const platform::Rect32& next,
                               const platform::Rect32& desktop);

} // namespace schematic
