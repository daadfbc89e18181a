// The pictures of the viewer's tool-bar strips: eight strips, a few of
// them the desktop style's standard icons (common/dialogs/ui/tool_glyphs.h).
#pragma once

#include <QPixmap>
#include <QWidget>

namespace viewershell {

inline constexpr int kGlyphWidth = 16;
inline constexpr int kGlyphHeight = 15;
// The number of images of each of the eight strips.
inline constexpr int kStripImageCounts[8] = {13, 10, 19, 8, 18, 15, 14, 2};

// The glyph of an image of a strip; a null pixmap past the strip's images.
QPixmap StripGlyph(const QWidget& widget, int strip, int image);

} // namespace viewershell
