// The plot of a piecewise-linear waveform as the PWL point editor and the
// File page draw it: the plot rectangle inside a window (margins, snapped to
// whole divisions), the mapping between times/values and pixels, and the
// grid labels. Scales without extent (t max 0, y max equal to y min) and
// division counts outside 1..10 never divide by zero.
#pragma once

#include <string>
#include <vector>

namespace browser::generators {

struct PlotPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PlotPoint&) const = default;
};

// A pixel rectangle; contains() excludes the right and bottom edges.
struct PlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool contains(PlotPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    static PlotRect Normalized(PlotPoint a, PlotPoint b);
};

// Margins of the plot inside its window.
inline constexpr int kPlotMarginLeft = 40;
inline constexpr int kPlotMarginTop = 10;
inline constexpr int kPlotMarginRight = 15;
inline constexpr int kPlotMarginBottom = 20;

// A division count limited to 1..10.
int ClampDivisions(int divisions);

class PlotFrame {
public:
    // The plot inside a window of width by height pixels, for the given
    // division counts and scale.
    PlotFrame(int width, int height, int tDivisions, int yDivisions, double tMax, double yMin, double yMax);

    const PlotRect& rect() const noexcept { return rect_; }
    int tDivisions() const noexcept { return tDivisions_; }
    int yDivisions() const noexcept { return yDivisions_; }
    int columnWidth() const noexcept { return columnWidth_; }
    int rowHeight() const noexcept { return rowHeight_; }
    double tMax() const noexcept { return tMax_; }
    double yMin() const noexcept { return yMin_; }
    double yMax() const noexcept { return yMax_; }

    int TimeToX(double time) const;
    int ValueToY(double value) const;
    PlotPoint ToPixel(double time, double value) const { return {TimeToX(time), ValueToY(value)}; }
    double XToTime(int x) const;
    double YToValue(int y) const;

    // Grid labels: the time at vertical line i (0..t divisions, left to
    // right) and the value at horizontal line i (0..y divisions, top down).
    std::string TimeLabel(int i) const;
    std::string ValueLabel(int i, int digits) const;

private:
    PlotRect rect_;
    int tDivisions_;
    int yDivisions_;
    int columnWidth_ = 1;
    int rowHeight_ = 1;
    double tMax_;
    double yMin_;
    double yMax_;
};

// A pixel coordinate from a double, kept well inside the int range.
int ClampPixel(double pixel);

} // namespace browser::generators
