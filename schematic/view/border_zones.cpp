/*
 * Lays out the border and zone frame of a page, names the zone under a point, and converts the
 * values of the border and title block settings. LayoutBorder works in view units: it scales and
 * shifts the page, pulls the border in, and lets the column and row passes add ticks and labels.
 * ZoneOf works in unscaled drawing units but starts from the same page rectangle and zone size, so
 * its zones agree with the labels drawn. Throughout, y grows upward, so a top is greater than its
 * bottom.
 */
#include "schematic/view/border_zones.h"

#include "schematic/view/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace schematic {

namespace {

constexpr std::int32_t kZoneSize = 2540; // one inch
constexpr std::int32_t kBandWidth = 635; // a quarter inch
// A page from a damaged file can claim any size: the zone frame never
// lays out more than this many zones along one side.
constexpr int kMaxZonesPerSide = 4096;

Rect32 PageRectInDrawing(std::int32_t w, std::int32_t h)
{
    return {kPageOrigin.x, kPageOrigin.y, kPageOrigin.x + w, kPageOrigin.y - h};
}

// A positive d moves all four sides inward; a negative one enlarges the rectangle, which is how
// LayoutBorder gets the frame outside the border.
Rect32 Shrunk(const Rect32& r, std::int32_t d)
{
    return {r.left + d, r.top - d, r.right - d, r.bottom + d};
}

Rect32 Offset(const Rect32& r, Point32 o)
{
    return {r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

void LayOutColumns(BorderLayout& out)
{
    const Rect32& b = out.border;
    const Rect32& f = out.frame;
    const std::int32_t z = out.zoneSize;
    int column = 0;
    // The position is held in 64 bits because the step past the last column could overflow 32. The
    // zone size must be at least 1, which LayoutBorder checks.
    for (std::int64_t x = b.left; x < b.right && column < kMaxZonesPerSide; x += z, ++column) {
        const auto xi = static_cast<std::int32_t>(x);
        out.ticks.push_back({xi, b.top, xi, f.top});
        out.ticks.push_back({xi, b.bottom, xi, f.bottom});
        // Only whole zones get a label. With a border from 0 to 6000 and zones of 2540, ticks fall
        // at 0, 2540 and 5080, but only columns 0 and 1 are labelled, as 5080 + 2540 is past the
        // edge.
        if (x + z <= b.right) {
            const std::string text = ZoneColumnLabel(column);
            out.labels.push_back({text, {xi, f.top, xi + z, b.top}});
            out.labels.push_back({text, {xi, b.bottom, xi + z, f.bottom}});
        }
    }
    // The loop stops short of the right edge, so the closing tick is added here, moved inward by
    // half the pen width; a pen of 5 moves it by 2.
    const std::int32_t xr = b.right - out.penWidth / 2;
    out.ticks.push_back({xr, b.top, xr, f.top});
    out.ticks.push_back({xr, b.bottom, xr, f.bottom});
}

void LayOutRows(BorderLayout& out)
{
    const Rect32& b = out.border;
    const Rect32& f = out.frame;
    const std::int32_t z = out.zoneSize;
    int row = 0;
    // Rows count downward from the top edge, so y falls and the comparisons are the reverse of
    // those for columns.
    for (std::int64_t y = b.top; y > b.bottom && row < kMaxZonesPerSide; y -= z, ++row) {
        const auto yi = static_cast<std::int32_t>(y);
        out.ticks.push_back({b.left, yi, f.left, yi});
        out.ticks.push_back({b.right, yi, f.right, yi});
        if (y - z >= b.bottom) {
            const std::string text = ZoneRowLabel(row);
            out.labels.push_back({text, {f.left, yi, b.left, yi - z}});
            out.labels.push_back({text, {b.right, yi, f.right, yi - z}});
        }
    }
    const std::int32_t yb = b.bottom + out.penWidth / 2;
    out.ticks.push_back({b.left, yb, f.left, yb});
    out.ticks.push_back({b.right, yb, f.right, yb});
}

} // namespace

// Any non-zero word counts as true, and ToWords writes it back as 1.
BorderRecord BorderRecord::FromWords(const std::int32_t (&w)[4])
{
    return {w[0], w[1], w[2] != 0, w[3] != 0};
}

void BorderRecord::ToWords(std::int32_t (&w)[4]) const
{
    w[0] = lineWidth;
    w[1] = distance;
    w[2] = showBorder ? 1 : 0;
    w[3] = showCoordinates ? 1 : 0;
}

// Hiding the border discards the other choices made in the dialog, so the earlier width, distance
// and coordinates setting return when it is shown again.
BorderRecord BorderAfterDialog(const BorderRecord& before, const BorderRecord& chosen)
{
    if (chosen.showBorder)
        return chosen;
    BorderRecord kept = before;
    kept.showBorder = false;
    return kept;
}

std::string ZoneColumnLabel(int column)
{
    return std::to_string(column);
}

// Rows 0 to 25 are "A" to "Z". Row 27 has 27 % 26 = 1 and 27 / 26 - 1 = 0, giving "A" over "B". A
// negative row has no label.
std::string ZoneRowLabel(int row)
{
    if (row < 0)
        return {};
    const char letter = static_cast<char>('A' + row % 26);
    if (row < 26)
        return std::string(1, letter);
    // Past "Z" the first line counts the runs of 26 (and starts over after
    // 26 runs: no page is 676 inches high).
    const char run = static_cast<char>('A' + (row / 26 - 1) % 26);
    return std::string{run, '\n', letter};
}

BorderLayout LayoutBorder(const BorderRecord& record, const BorderGeometry& g)
{
    BorderLayout out;
    if (!record.showBorder)
        return out;
    out.shown = true;
    out.penWidth = TruncToInt(record.lineWidth * g.zoom);
    const Rect32 page = Offset(DrawingToViewRect(PageRectInDrawing(g.pageWidth, g.pageHeight), g.zoom), g.origin);
    out.border = Shrunk(page, TruncToInt(record.distance * g.zoom));
    out.zoneSize = TruncToInt(kZoneSize * g.zoom);
    // At a very small zoom the zone size truncates to 0 and the layout loops would stop advancing;
    // the border is then shown without zones.
    if (!record.showCoordinates || out.zoneSize < 1)
        return out;
    out.zones = true;
    // Border, frame, pen width and zone size must all be set before the two passes below, which
    // read them from out.
    out.frame = Shrunk(out.border, -TruncToInt(kBandWidth * g.zoom));
    LayOutColumns(out);
    LayOutRows(out);
    return out;
}

std::optional<Zone> ZoneOf(Point32 p, const BorderRecord& record, std::int32_t pageWidth, std::int32_t pageHeight)
{
    if (!record.showBorder || !record.showCoordinates)
        return std::nullopt;
    const Rect32 b = Shrunk(PageRectInDrawing(pageWidth, pageHeight), record.distance);
    if (!PointInRect(p, b))
        return std::nullopt;
    // A point 3000 right of and 100 below the border's top left corner is in column 3000 / 2540 =
    // 1 and row 0, named "A1". The partial zone at an edge counts here although it gets no label.
    return Zone{static_cast<int>((static_cast<std::int64_t>(p.x) - b.left) / kZoneSize),
                static_cast<int>((static_cast<std::int64_t>(b.top) - p.y) / kZoneSize)};
}

std::string ZoneName(const Zone& zone)
{
    std::string row = ZoneRowLabel(zone.row);
    // The two-line label is joined into one line: row 27, column 3 becomes "AB3".
    std::erase(row, '\n');
    return row + ZoneColumnLabel(zone.column);
}

std::string FrameTitle(const std::string& title, const std::string& configName, int configCount, int page,
                       int pageCount, bool hasPage)
{
    if (!hasPage)
        return {};
    std::string out = title + ", ";
    // The configuration is named only when there is more than one to tell apart.
    if (configCount >= 2)
        out += configName + ", ";
    return out + "Page " + std::to_string(page) + " of " + std::to_string(pageCount);
}

std::int32_t LineWidthPoints(std::int32_t lineWidth)
{
    // Adding a half before truncating rounds a positive width to the nearest point.
    return TruncToInt(lineWidth * (1 / kUnitsPerPoint) + 0.5);
}

std::int32_t LineWidthOfPoints(std::int32_t points)
{
    return TruncToInt(points * kUnitsPerPoint + 0.5);
}

double DistanceInUnits(std::int32_t distance, BorderUnits units)
{
    // An inch is 2540 units and a centimetre 1000. Inches are cut, not rounded, to four decimals:
    // 1000 units give 3937.007, then 3937, then 0.3937.
    if (units == BorderUnits::Inches)
        return std::trunc(distance * 3.937007874015748) * 0.0001;
    return distance * 0.001;
}

std::int32_t DistanceFromUnits(double distance, BorderUnits units)
{
    return TruncToInt(distance * (units == BorderUnits::Inches ? 2540 : 1000));
}

double ConvertDistance(double distance, BorderUnits from, BorderUnits to)
{
    if (from == to)
        return distance;
    if (to == BorderUnits::Inches)
        return std::trunc(distance * 3937.007874015748) * 0.0001;
    return distance * 2.54;
}

std::optional<std::string> CheckDistance(double distance, BorderUnits units)
{
    const bool inches = units == BorderUnits::Inches;
    const double lo = inches ? 0.3 : 0.76;
    const double hi = inches ? 4 : 10.16;
    // Both limits are accepted, and no value in the result means the distance is valid. NaN fails
    // both comparisons and so gets the message.
    if (distance >= lo && distance <= hi)
        return std::nullopt;
    return std::string("Please select distance value < ") + (inches ? "4" : "10.16") + " and > " +
           (inches ? "0.3" : "0.76");
}

bool LineWidthAccepted(std::int32_t points)
{
    return points >= 1 && points <= 20;
}

TitleBlockChoice SplitTitleBlock(const std::string& text)
{
    // The last slash divides the text, so a library path may contain slashes itself: "a/b /T"
    // gives "a/b" and "T". Without a slash the whole text is the library.
    const auto slash = text.rfind('/');
    TitleBlockChoice out;
    if (slash == std::string::npos) {
        out.library = text;
    } else {
        out.library = text.substr(0, slash);
        out.symbol = text.substr(slash + 1);
    }
    // Removes the blank that JoinTitleBlock puts before the slash, so a joined text splits back
    // into its two names if the symbol has no slash.
    while (!out.library.empty() && (out.library.back() == ' ' || out.library.back() == '\t'))
        out.library.pop_back();
    return out;
}

std::string JoinTitleBlock(const std::string& library, const std::string& symbol)
{
    return library + " /" + symbol;
}

// This is the border's lower right corner: from the page origin, a page of 28000 by 21600 with
// distance 1000 gives 27000 across and 20600 down.
Point32 TitleBlockPoint(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t distance)
{
    return {kPageOrigin.x + pageWidth - distance, kPageOrigin.y + distance - pageHeight};
}

} // namespace schematic
