// Pictures of tool-bar buttons made by the program itself: a few of the
// desktop style's standard icons and, for the rest, small glyphs painted
// here (a tinted tile per strip with the picture's number). Each program
// gives its own table of strips and standard icons.
#pragma once

#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <span>

namespace korvalen {

struct StandardGlyph {
    int strip;
    int image;
    QStyle::StandardPixmap pixmap;
};

struct GlyphTable {
    std::span<const int> stripCounts;      // pictures in each strip
    std::span<const StandardGlyph> standard; // pictures taken from the style
};

// The picture of a strip at the given size; a null pixmap past the strip's
// pictures.
QPixmap StripGlyph(const QWidget& widget, const GlyphTable& table, int strip, int image, QSize size);

} // namespace korvalen
