/*
 * Makes tool-bar pictures by trying three sources in turn: the desktop style's icon, a picture
 * painted from a description, and a tile bearing the image's number. StripGlyph checks the indexes
 * and picks the source; NumberedGlyph draws the tile, so a valid index gets a picture even when
 * the table has no entry for it. The widget supplies style, font and pixel ratio.
 */
#include "common/dialogs/ui/tool_glyphs.h"

#include "common/dialogs/ui/glyph_painter.h"

#include <QPainter>

#include <array>

namespace korvalen {
namespace {

constexpr std::array<QRgb, 8> kStripTints{qRgb(70, 110, 170), qRgb(80, 140, 80),  qRgb(150, 100, 40), qRgb(160, 60, 60),
                                          qRgb(110, 80, 150), qRgb(60, 130, 140), qRgb(120, 120, 40), qRgb(90, 90, 90)};

} // namespace

QPixmap NumberedGlyph(const QWidget& widget, int strip, int image, QSize size)
{
    // Tints repeat after eight strips: strip 9 takes the tint of strip 1.
    QColor tint(kStripTints[static_cast<std::size_t>(strip) % kStripTints.size()]);
    QPixmap glyph(size);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(tint.darker(150));
    painter.setBrush(tint);
    // The half-pixel inset keeps the one-pixel outline inside the pixmap.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    QFont font = widget.font();
    // A tile 20 pixels high gets 12-pixel digits; tiny tiles stop at 6.
    font.setPixelSize(std::max(6, size.height() * 3 / 5));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString::number(image + 1));
    return glyph;
}

QPixmap StripGlyph(const QWidget& widget, const GlyphTable& table, int strip, int image, QSize size)
{
    if (strip < 0 || static_cast<std::size_t>(strip) >= table.stripCounts.size() || image < 0 ||
        image >= table.stripCounts[static_cast<std::size_t>(strip)] || size.isEmpty())
        return {};
    for (const StandardGlyph& g : table.standard)
        if (g.strip == strip && g.image == image) {
            QPixmap icon = widget.style()->standardIcon(g.pixmap).pixmap(size);
            if (!icon.isNull())
                return icon;
        }
    auto s = static_cast<std::size_t>(strip);
    auto i = static_cast<std::size_t>(image);
    // A short table or a null description falls through to the tile.
    if (s < table.painted.size() && i < table.painted[s].size() && table.painted[s][i]) {
        QPixmap painted = PaintGlyph(table.painted[s][i], size, widget.devicePixelRatioF(), widget.font());
        if (!painted.isNull())
            return painted;
    }
    return NumberedGlyph(widget, strip, image, size);
}

} // namespace korvalen
