/*
 * Fits a plot into a window and converts between its pixels and the waveform's times and values.
 * The constructor settles the rectangle and cell sizes once, and the mappings and labels then work
 * from them. Pixel y grows downward while values grow upward, so the value mappings measure from
 * the bottom edge.
 */
#include "browser/generators/plot_frame.h"

#include "browser/generators/generator_numbers.h"

#include <algorithm>
#include <cmath>

namespace browser::generators {

namespace {
constexpr double kPixelLimit = 1e6;
}

PlotRect PlotRect::Normalized(PlotPoint a, PlotPoint b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int ClampDivisions(int divisions)
{
    return std::clamp(divisions, 1, 10);
}

int ClampPixel(double pixel)
{
    // NaN fails both comparisons inside std::clamp and would reach the cast, where converting it
    // to int is undefined.
    if (std::isnan(pixel))
        return 0;
    return static_cast<int>(std::floor(std::clamp(pixel, -kPixelLimit, kPixelLimit)));
}

PlotFrame::PlotFrame(int width, int height, int tDivisions, int yDivisions, double tMax, double yMin, double yMax)
    : tDivisions_(ClampDivisions(tDivisions)), yDivisions_(ClampDivisions(yDivisions)), tMax_(tMax), yMin_(yMin),
      yMax_(yMax)
{
    rect_.left = kPlotMarginLeft;
    rect_.top = kPlotMarginTop;
    // A window too small for its margins still gets one pixel per division.
    rect_.right = std::max(width - kPlotMarginRight, rect_.left + tDivisions_);
    rect_.bottom = std::max(height - kPlotMarginBottom, rect_.top + yDivisions_);
    columnWidth_ = (rect_.right - rect_.left) / tDivisions_;
    // The remainder of the division is cut off on the right: width 200 with 10 divisions gives
    // right 185, columns of 145 / 10 = 14 pixels, then right 180.
    rect_.right = rect_.left + columnWidth_ * tDivisions_;
    rowHeight_ = (rect_.bottom - rect_.top) / yDivisions_;
    // The spare rows come off the top, so the bottom edge stays where the margin put it.
    rect_.top = rect_.bottom - rowHeight_ * yDivisions_;
}

int PlotFrame::TimeToX(double time) const
{
    if (tMax_ == 0.0)
        return rect_.left;
    return rect_.left + ClampPixel((rect_.right - rect_.left) * time / tMax_);
}

int PlotFrame::ValueToY(double value) const
{
    const double span = yMax_ - yMin_;
    if (span == 0.0)
        return rect_.bottom;
    return rect_.bottom - ClampPixel((value - yMin_) / span * (rect_.bottom - rect_.top));
}

double PlotFrame::XToTime(int x) const
{
    return static_cast<double>(x - rect_.left) / (rect_.right - rect_.left) * tMax_;
}

double PlotFrame::YToValue(int y) const
{
    return yMin_ + (yMax_ - yMin_) * (rect_.bottom - y) / (rect_.bottom - rect_.top);
}

std::string PlotFrame::TimeLabel(int i) const
{
    return SpiceText(i * tMax_ / tDivisions_);
}

std::string PlotFrame::ValueLabel(int i, int digits) const
{
    return SpiceText(yMax_ - i * (yMax_ - yMin_) / yDivisions_, digits);
}

} // namespace browser::generators
