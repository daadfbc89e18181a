// The images of the tool bar's strip buttons, made by this program: a few
// of the desktop style's standard icons and, for the rest, small glyphs
// painted here (a tinted tile per strip with the image's number).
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
