/*
 * Computes four fixed curves over x from 0 to 1 and paints the chosen one as a line over two grey
 * axes. Each repaint samples WaveformShape anew across the widget's current size, so the only
 * state kept is the picture's kind.
 */
#include "browser/generators/ui/waveform_picture.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace browser::generators {

namespace {

// A trapezoid pulse train: delay, rise, width, fall within a period.
double Pulse(double x)
{
    // The train repeats every 0.45 after the delay of 0.1. At x = 0.57 the phase is 0.02, on the
    // rising edge, which gives -0.7 + 1.4 * 0.4 = -0.14.
    const double phase = std::fmod(std::max(0.0, x - 0.1), 0.45);
    if (x < 0.1)
        return -0.7;
    if (phase < 0.05)
        return -0.7 + 1.4 * phase / 0.05;
    if (phase < 0.2)
        return 0.7;
    if (phase < 0.25)
        return 0.7 - 1.4 * (phase - 0.2) / 0.05;
    return -0.7;
}

// Exponential rise after a delay, exponential fall after a second delay.
double Exp(double x)
{
    const double rise = x < 0.1 ? 0.0 : 1.0 - std::exp(-(x - 0.1) / 0.08);
    const double fall = x < 0.55 ? 0.0 : 1.0 - std::exp(-(x - 0.55) / 0.1);
    // Subtracting fall * rise lets the curve decay from the height it has reached, without a jump
    // at 0.55, back towards -0.7.
    return -0.7 + 1.4 * (rise - fall * rise);
}

} // namespace

double WaveformShape(WaveformPicture picture, double x)
{
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    switch (picture) {
    case WaveformPicture::Pulse: return Pulse(x);
    case WaveformPicture::Sin:
        return x < 0.1 ? 0.0 : 0.8 * std::exp(-1.5 * (x - 0.1)) * std::sin(kTwoPi * 4.0 * (x - 0.1));
    // The inner sine swings the rate between 5 and 11 cycles per unit of x.
    case WaveformPicture::Sffm: return 0.8 * std::sin(kTwoPi * 8.0 * x + 3.0 * std::sin(kTwoPi * 1.0 * x));
    case WaveformPicture::Exp: return Exp(x);
    }
    return 0.0;
}

WaveformPictureWidget::WaveformPictureWidget(WaveformPicture picture, QWidget* parent)
    : QWidget(parent), picture_(picture)
{
    setMinimumSize(224, 150);
}

void WaveformPictureWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(12, 12, -12, -12);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawLine(area.bottomLeft(), area.topLeft());
    painter.drawLine(QPointF(area.left(), area.center().y()), QPointF(area.right(), area.center().y()));
    QPainterPath path;
    constexpr int kSteps = 400;
    for (int i = 0; i <= kSteps; ++i) {
        const double x = static_cast<double>(i) / kSteps;
        // Widget y grows downwards, so the shape is subtracted: 0.8 in an area 126 high lies 50.4
        // above the middle.
        const QPointF at(area.left() + x * area.width(),
                         area.center().y() - WaveformShape(picture_, x) * area.height() / 2.0);
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    painter.setPen(QPen(Qt::darkBlue, 2));
    painter.drawPath(path);
}

} // namespace browser::generators
