// Pictures of tool-bar buttons made by the program itself: a few of the
// desktop style's standard icons and, for the rest, pictures painted from
// short descriptions (common/dialogs/ui/glyph_painter.h). Each program gives
// its own table of strips, standard icons and descriptions.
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

// The descriptions of one strip's pictures, by image index.
using GlyphStrip = std::span<const char* const>;

struct GlyphTable {
    std::span<const int> stripCounts;        // pictures in each strip
    std::span<const StandardGlyph> standard; // pictures taken from the style
    std::span<const GlyphStrip> painted;     // pictures painted, by strip
};

// The picture of a strip at the given size: the style's icon where the
// table names one, else the painted picture, else a numbered tile; a null
// pixmap past the strip's pictures.
QPixmap StripGlyph(const QWidget& widget, const GlyphTable& table, int strip, int image, QSize size);

// The numbered tile a picture falls back to when the table has none for it.
QPixmap NumberedGlyph(const QWidget& widget, int strip, int image, QSize size);

} // namespace korvalen
