// CRulerBar: the ruler along the top or the left edge of a drawing window.
// It draws the minor and labelled ticks of its scale (schematic/shell/
// ruler.h) for the part of the drawing that is visible, in inches or
// centimetres; the frame gives it the scale as the zoom changes and its
// origin as the view scrolls. A top ruler may show the unit text in a
// square at its start. A ruler that is switched off is hidden and so takes
// no room in the frame's layout.
#pragma once

#include "schematic/shell/ruler.h"

#include "platform/device_context.h"

#include <QWidget>

#include <string>

namespace schematic {

class CRulerBar : public QWidget {
public:
    enum class Side { Top, Left };
    // mapMode: the logical units of the scale and the origin (MM_HIMETRIC in
    // the editor).
    CRulerBar(Side side, int mapMode, bool hasLabel, QWidget* parent = nullptr);

    // Keeps the text when the ruler has a label; "cm" selects centimetres.
    void SetUnitsText(const std::string& text);
    void SetUnits(const std::string& text);
    void ShowRuler(bool show);
    bool IsRulerShown() const { return m_shown; }
    void SetScale(const RulerScale& scale);
    // The logical distance of the scale's start before the ruler's first
    // visible point, on the ruler's own axis.
    void SetOrigin(int origin);

    Side side() const { return m_side; }
    const RulerScale& scale() const { return m_scale; }
    int origin() const { return m_origin; }
    bool metric() const { return m_metric; }
    const std::string& unitsText() const { return m_unitsText; }
    // Height of a top ruler, width of a left one, in pixels.
    int Thickness() const;
    // Where the scale starts along the ruler, in pixels: after the label
    // square and 2 pixels inside.
    int ScaleStart() const;
    // Logical units of the map mode to pixels along the ruler's axis.
    int ToPixels(int logical) const;
    int ToLogical(int pixels) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintLabelSquare(QPainter& painter, int thickness) const;
    void PaintTicks(QPainter& painter, const QRect& dirty) const;

    Side m_side;
    int m_mapMode;
    bool m_hasLabel;
    bool m_shown = false;
    bool m_metric = false;
    std::string m_unitsText;
    RulerScale m_scale;
    int m_origin = 0;
    QFont m_font;
    // The screen's measures, taken again at each paint.
    platform::DeviceCaps m_caps;
};

} // namespace schematic
