/*
 * Draws a ruler whose ticks are computed in logical units and converted to pixels at paint time.
 * The setters store scale, origin and units; painting turns the visible pixel length into a
 * logical length, asks for the ticks in that range and maps each one back. Both conversions and
 * the thickness depend on the screen measures in m_caps, which each paint refreshes first.
 */
#include "schematic/shell/ui/ruler_bar.h"

#include "common/dialogs/virtual_scroll.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace schematic {

namespace {

constexpr int kBorders = 2; // one pixel each side across the ruler
constexpr int kInset = 2;   // the scale starts this far inside
const QColor kRulerGrey(0xC0, 0xC0, 0xC0);

} // namespace

CRulerBar::CRulerBar(Side side, int mapMode, bool hasLabel, QWidget* parent)
    : QWidget(parent), m_side(side), m_mapMode(mapMode), m_hasLabel(hasLabel), m_font(QStringLiteral("MS Sans Serif")),
      m_caps(platform::screenDeviceCaps())
{
    m_font.setPointSize(8);
    m_font.setWeight(QFont::Normal);
    if (side == Side::Top)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setVisible(false);
}

// A ruler without a label drops the text but still takes the unit from it.
void CRulerBar::SetUnitsText(const std::string& text)
{
    if (m_hasLabel)
        m_unitsText = text;
    SetUnits(text);
}

void CRulerBar::SetUnits(const std::string& text)
{
    m_metric = IsMetricUnitsText(text);
    update();
}

void CRulerBar::ShowRuler(bool show)
{
    m_shown = show;
    setVisible(show);
}

// Stores the scale without asking for a repaint, as SetOrigin does with the origin; the new values
// show at the next paint.
void CRulerBar::SetScale(const RulerScale& scale)
{
    m_scale = scale;
}

void CRulerBar::SetOrigin(int origin)
{
    m_origin = origin;
}

// Converts a length for the top ruler and a point for the left one, because the vertical axis also
// carries a direction. The sign is turned before the conversion here and after it in ToLogical, so
// the two undo each other apart from rounding.
int CRulerBar::ToPixels(int logical) const
{
    if (m_side == Side::Top) {
        korvalen::ConvertLength(m_mapMode, m_caps, false, logical);
        return logical;
    }
    // Down the left ruler logical y decreases.
    platform::Point32 p{0, -logical};
    korvalen::ConvertPoints(m_mapMode, m_caps, false, &p, 1);
    return p.y;
}

int CRulerBar::ToLogical(int pixels) const
{
    if (m_side == Side::Top) {
        korvalen::ConvertLength(m_mapMode, m_caps, true, pixels);
        return pixels;
    }
    platform::Point32 p{0, pixels};
    korvalen::ConvertPoints(m_mapMode, m_caps, true, &p, 1);
    return -p.y;
}

int CRulerBar::Thickness() const
{
    const QFontMetrics metrics(m_font);
    // The part of the line height beyond the font's pixel size: a height of 13 with a pixel size
    // of 11 gives 2. The clamp below keeps a font with a larger pixel size from giving a negative
    // leading.
    const int internalLeading = metrics.height() - QFontInfo(m_font).pixelSize();
    return RulerThickness(ToPixels(kRulerLongTick), metrics.height(), std::max(0, internalLeading), kBorders);
}

int CRulerBar::ScaleStart() const
{
    return (m_hasLabel ? Thickness() : 0) + kInset;
}

QSize CRulerBar::sizeHint() const
{
    const int t = Thickness();
    return m_side == Side::Top ? QSize(100, t) : QSize(t, 100);
}

void CRulerBar::paintEvent(QPaintEvent* event)
{
    m_caps = platform::screenDeviceCaps();
    QPainter painter(this);
    painter.fillRect(rect(), kRulerGrey);
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    const int thickness = m_side == Side::Top ? height() : width();
    if (m_hasLabel) {
        PaintLabelSquare(painter, thickness);
        // The scale runs after the square only.
        if (m_side == Side::Top)
            painter.setClipRect(QRect(thickness, 0, width() - thickness, height()));
        else
            painter.setClipRect(QRect(0, thickness, width(), height() - thickness));
    }
    PaintTicks(painter, event->rect());
}

void CRulerBar::PaintLabelSquare(QPainter& painter, int thickness) const
{
    painter.drawText(QRect(0, 0, thickness, thickness), Qt::AlignCenter | Qt::TextSingleLine,
                     QString::fromStdString(m_unitsText));
}

void CRulerBar::PaintTicks(QPainter& painter, const QRect& dirty) const
{
    const bool top = m_side == Side::Top;
    const int start = ScaleStart();
    const int along = top ? width() : height();
    // A ruler shorter than its start offset gives a visible length of 0, not a negative one.
    const int visible = ToLogical(std::max(0, along - start));
    const int across = top ? height() : width();
    const QFontMetrics metrics(m_font);
    for (const RulerTick& tick : RulerTicks(m_scale, m_metric, m_origin, visible)) {
        const int at = start + ToPixels(tick.position);
        const int length = ToPixels(tick.length);
        const int end = across - length;
        if (top) {
            // A label is drawn after its tick, so a tick up to 40 pixels before the dirty area may
            // still have text inside it. With dirty.left() at 100, a tick at 65 is drawn and one
            // at 55 is skipped.
            if (at < dirty.left() - 40 || at > dirty.right())
                continue;
            painter.drawLine(at, across - 1, at, end);
            // The baseline sits at the tick's inner end but no higher than the ascent, or the
            // digits would be cut at the top edge: with an ascent of 11 and end at 6, it is 11.
            if (tick.labelled)
                painter.drawText(at + 2, std::max(metrics.ascent(), end), QString::number(tick.label));
        } else {
            if (at < dirty.top() - 40 || at > dirty.bottom())
                continue;
            painter.drawLine(across - 1, at, end, at);
            if (tick.labelled) {
                const QString text = QString::number(tick.label);
                // The text box stops at the tick's inner end, so right-aligned digits do not run
                // over the tick.
                painter.drawText(QRect(0, at + 1, end, metrics.height()), Qt::AlignRight | Qt::AlignTop, text);
            }
        }
    }
}

} // namespace schematic
