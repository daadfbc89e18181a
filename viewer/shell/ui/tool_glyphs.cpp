#include "viewer/shell/ui/tool_glyphs.h"

#include <QPainter>
#include <QStyle>

namespace viewershell {
namespace {

struct StandardGlyph {
    int strip;
    int image;
    QStyle::StandardPixmap pixmap;
};

constexpr StandardGlyph kStandard[] = {
    {0, 0, QStyle::SP_FileIcon},          {0, 1, QStyle::SP_DialogOpenButton},
    {0, 2, QStyle::SP_DialogCloseButton}, {0, 3, QStyle::SP_DialogSaveButton},
    {0, 10, QStyle::SP_FileDialogContentsView}, {3, 3, QStyle::SP_MediaPlay},
    {3, 5, QStyle::SP_CommandLink},       {3, 6, QStyle::SP_MediaStop},
    {5, 2, QStyle::SP_TitleBarNormalButton}, {7, 0, QStyle::SP_DialogHelpButton},
    {7, 1, QStyle::SP_MessageBoxQuestion},
};

const QColor kStripTints[8] = {QColor(70, 110, 170), QColor(80, 140, 80),  QColor(150, 100, 40),
                               QColor(160, 60, 60),  QColor(110, 80, 150), QColor(60, 130, 140),
                               QColor(120, 120, 40), QColor(90, 90, 90)};

} // namespace

QPixmap StripGlyph(const QWidget& widget, int strip, int image)
{
    if (strip < 0 || strip >= 8 || image < 0 || image >= kStripImageCounts[strip])
        return {};
    for (const StandardGlyph& g : kStandard) {
        if (g.strip == strip && g.image == image)
            return widget.style()->standardIcon(g.pixmap).pixmap(kGlyphWidth, kGlyphHeight);
    }
    QPixmap glyph(kGlyphWidth, kGlyphHeight);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kStripTints[strip].darker(150));
    painter.setBrush(kStripTints[strip]);
    painter.drawRoundedRect(QRectF(0.5, 0.5, kGlyphWidth - 1, kGlyphHeight - 1), 3, 3);
    QFont font = widget.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, kGlyphWidth, kGlyphHeight), Qt::AlignCenter, QString::number(image + 1));
    return glyph;
}

} // namespace viewershell
