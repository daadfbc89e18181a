/*
 * Lays out rows of pixmaps on one grey sheet, each enlarged by a whole factor over a white
 * backing. A first pass finds the largest glyph and the longest row, which fix the cell and sheet
 * sizes; a second pass draws.
 */
#include "common/dialogs/ui/glyph_sheet.h"

#include <QPainter>

#include <algorithm>

namespace korvalen {

QImage GlyphSheet(const std::vector<std::vector<QPixmap>>& rows, int magnification)
{
    const int scale = std::max(1, magnification);
    // Starting from one cell of 1 x 1 keeps the sheet paintable even without rows.
    QSize cell(1, 1);
    std::size_t columns = 1;
    for (const std::vector<QPixmap>& row : rows) {
        columns = std::max(columns, row.size());
        for (const QPixmap& glyph : row)
            cell = cell.expandedTo(glyph.size());
    }
    const int gap = 2 * scale;
    QSize step(cell.width() * scale + gap, cell.height() * scale + gap);
    QImage sheet(step.width() * static_cast<int>(columns) + gap, step.height() * static_cast<int>(rows.size()) + gap,
                 QImage::Format_RGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const QPixmap& glyph = rows[r][c];
            // With 16 x 16 glyphs at magnification 4 the gap is 8 and the step 72, so the second
            // column starts at 80.
            QRect target(gap + static_cast<int>(c) * step.width(), gap + static_cast<int>(r) * step.height(),
                         glyph.width() * scale, glyph.height() * scale);
            painter.fillRect(target.adjusted(-1, -1, 1, 1), Qt::white);
            painter.drawPixmap(target, glyph);
        }
    return sheet;
}

} // namespace korvalen
