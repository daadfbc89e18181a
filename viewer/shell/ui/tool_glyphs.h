// The pictures of the viewer's tool-bar strips: eight strips, a few
// pictures the desktop style's standard icons, the rest painted
// (common/dialogs/ui/tool_glyphs.h).
#pragma once

#include "common/dialogs/ui/tool_glyphs.h"

#include <QPixmap>
#include <QWidget>

namespace viewershell {

inline constexpr int kGlyphWidth = 16;
inline constexpr int kGlyphHeight = 15;
// The number of images of each of the eight strips.
inline constexpr int kStripImageCounts[8] = {13, 10, 19, 8, 18, 15, 14, 2};

// The table of the eight strips' pictures.
korvalen::GlyphTable ViewerGlyphTable();

// The glyph of an image of a strip, 16 x 15 or the given size; a null
// pixmap past the strip's images.
QPixmap StripGlyph(const QWidget& widget, int strip, int image);
QPixmap StripGlyph(const QWidget& widget, int strip, int image, QSize size);

} // namespace viewershell
