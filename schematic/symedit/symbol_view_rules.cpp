/*
 * Pure calculations that turn positions, sizes and selections into new ones for the symbol editor;
 * nothing here keeps state, so calls may come in any order. In drawing and view coordinates y
 * grows upward and the page lies right of and below the origin, so the y formulas mirror the x
 * ones, while the window placement functions at the end count y downward. Grid work goes through
 * one pitch calculation and mostly one snapping routine, taken at zoom 1 for drawing units or at
 * the current zoom for view units. Unusable input such as a zero pitch, an empty rectangle or no
 * selection mostly comes back unchanged or as an empty result.
 */
#include "schematic/symedit/symbol_view_rules.h"

#include "schematic/view/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace symedit {

namespace {

using schematic::TruncToInt;

// The signed step from the anchor, flipped when dx and dy have opposite signs.
std::int32_t Signed(std::int32_t value, bool sameSign)
{
    // The value comes from the other axis with that axis's sign, so flipping it when the signs
    // differ keeps the result in the quadrant the cursor is in.
    return sameSign ? value : -value;
}

} // namespace

bool IsToolCommand(int command)
{
    // Both ends count, so the test relies on Select and EndPoint staying the lowest and highest
    // values of the enumeration.
    return command >= static_cast<int>(SymbolTool::Select) && command <= static_cast<int>(SymbolTool::EndPoint);
}

platform::LogFont SymbolEditorSettings::DefaultTextFont()
{
    platform::LogFont font;
    font.height = -400;
    font.weight = 700;
    font.setFace("Arial");
    return font;
}

double SymbolGridPitch(double gridSpacing, double zoom)
{
    // A spacing of 0.1 gives 100 at zoom 1 and 200 at zoom 2.
    return gridSpacing * zoom * 1000.0;
}

Point32 FirstPinGridOffset(Point32 pin, double gridSpacing)
{
    // Zoom 1 keeps the offset in drawing units. With spacing 0.1, a pin at (130, -260) snaps to
    // (100, -300), so the offset is (-30, -40).
    const Point32 snapped = SnapSymbolPoint(pin, SymbolGridPitch(gridSpacing, 1));
    return {snapped.x - pin.x, snapped.y - pin.y};
}

Point32 SnapSymbolPoint(Point32 p, double pitch)
{
    // Written as a negation so that a NaN pitch is turned away too, before the divisions below.
    if (!(pitch > 0))
        return p;
    // The point is first cut back to the grid line nearer the origin, then moved one line on when
    // it is more than half a pitch past it. With pitch 100, x 150 stays at 100 and 151 goes to
    // 200.
    const std::int32_t d = TruncToInt(p.x / pitch);
    const std::int32_t e = TruncToInt(pitch * d);
    const std::int32_t x = p.x - e > pitch / 2 ? TruncToInt(pitch * (d + 1)) : e;
    const std::int32_t l = TruncToInt(p.y / pitch);
    const std::int32_t m = TruncToInt(pitch * l);
    // The mirrored test for the page's negative y: with pitch 100, -151 is cut to -100, lies 51
    // beyond it and goes to -200.
    const std::int32_t y = m - p.y > pitch / 2 ? TruncToInt(pitch * (l - 1)) : m;
    return {x, y};
}

Point32 ShiftConstrained(SymbolTool tool, Point32 anchor, Point32 p, int ellipseKind)
{
    const std::int32_t dx = p.x - anchor.x;
    const std::int32_t dy = p.y - anchor.y;
    // A zero dx or dy counts as the same sign.
    const bool same = !((dx < 0 && dy > 0) || (dx > 0 && dy < 0));
    // The ratio is 0 for a level drag to avoid dividing by zero, which is why the cases below test
    // dy == 0 before they trust r.
    const double r = dy == 0 ? 0 : std::abs(static_cast<double>(dx)) / std::abs(static_cast<double>(dy));
    switch (tool) {
    case SymbolTool::Line:
    case SymbolTool::Polyline:
    case SymbolTool::Polygon:
    case SymbolTool::Bezier:
        // The limits part the directions at about 22.5, 45 and 67.5 degrees, giving level,
        // diagonal or upright lines. On a diagonal the longer axis follows the cursor: from (0,
        // 0), the point (100, -60) has r 1.67 and becomes (100, -100).
        if (dy == 0 || r > 2.414)
            return {p.x, anchor.y};
        if (r > 1)
            return {p.x, anchor.y + Signed(dx, same)};
        if (r > 0.414)
            return {anchor.x + Signed(dy, same), p.y};
        return {anchor.x, p.y};
    case SymbolTool::HalfEllipse:
        // Kind 1 keeps the box twice as high as wide, any other kind twice as wide as high. A drag
        // of (100, 50) gives (100, 200) for kind 1 and (100, 50) otherwise.
        if (ellipseKind == 1)
            return dy == 0 || r > 1 ? Point32{p.x, anchor.y + Signed(2 * dx, same)}
                                    : Point32{anchor.x + Signed(dy / 2, same), p.y};
        return dy == 0 || r > 1 ? Point32{p.x, anchor.y + Signed(dx / 2, same)}
                                : Point32{anchor.x + Signed(2 * dy, same), p.y};
    case SymbolTool::Rectangle:
    case SymbolTool::RoundRectangle:
    case SymbolTool::QuarterEllipse:
    case SymbolTool::Ellipse:
        return dy == 0 || r > 1 ? Point32{p.x, anchor.y + Signed(dx, same)} : Point32{anchor.x + Signed(dy, same), p.y};
    default: return p;
    }
}

int EllipseOrientation(int kind, Point32 anchor, Point32 p)
{
    const std::int32_t ax = std::abs(p.x - anchor.x);
    const std::int32_t ay = std::abs(p.y - anchor.y);
    // Once chosen, the kind sticks for later moves. Until one axis passes 4 units the drag is too
    // short to tell: (4, 4) stays 0, (10, 3) gives 1 and (3, 10) gives 2.
    if (kind != 0 || (ax <= 4 && ay <= 4))
        return kind;
    if (ay < ax)
        return 1;
    if (ax < ay)
        return 2;
    return kind;
}

std::optional<FittedView> FitRectangle(const Rect32& bounds, Size32 client, std::int32_t margin)
{
    if (bounds == Rect32{0, 0, 0, 0})
        return std::nullopt;
    // Top is the larger y, so the margin is added to it and taken from the bottom.
    const Rect32 r{bounds.left - margin, bounds.top + margin, bounds.right + margin, bounds.bottom - margin};
    const double w = static_cast<double>(r.right) - r.left;
    const double h = static_cast<double>(r.top) - r.bottom;
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    const double sx = client.cx / w;
    const double sy = client.cy / h;
    // The smaller scale lets both sides fit, and the zoom limit may lower it further.
    const double f = std::min({sx, sy, schematic::kMaxZoom});
    double x = f * r.left;
    double y = f * r.top;
    // An axis that does not fill the client area is centred by half the spare room. A 100 by 100
    // rectangle in a 400 by 200 client gets scale 2, if the limit allows it, and its left origin
    // moves by -100.
    if (f != sx)
        x -= (client.cx - f * w) / 2;
    if (f != sy)
        y += (client.cy - f * h) / 2;
    return FittedView{f, {TruncToInt(x), TruncToInt(y)}};
}

Size32 PageExtentSize(std::int32_t pageWidth, std::int32_t pageHeight)
{
    return {pageWidth + 2 * kPageCorner, pageHeight + 2 * kPageCorner};
}

Size32 SnappedPageSize(Size32 size, bool snapping, double gridSpacing)
{
    if (!snapping)
        return size;
    // As a point of the page quadrant: x right, y down.
    const Point32 p = SnapSymbolPoint({size.cx, -size.cy}, SymbolGridPitch(gridSpacing, 1));
    return {p.x, -p.y};
}

Size32 OrientedPage(Size32 paper, bool landscape)
{
    return landscape ? Size32{paper.cy, paper.cx} : paper;
}

Point32 NudgeStep(ArrowKey key, bool snapping, double gridSpacing, double zoom, Size32 pixelHimetric)
{
    const bool horizontal = key == ArrowKey::Left || key == ArrowKey::Right;
    const std::int32_t view =
        snapping ? TruncToInt(SymbolGridPitch(gridSpacing, zoom)) : (horizontal ? pixelHimetric.cx : pixelHimetric.cy);
    // The step is worked out in view units and divided by the zoom to give drawing units; a zoom
    // that is not positive leaves it undivided.
    const std::int32_t step = zoom > 0 ? TruncToInt(view / zoom) : view;
    switch (key) {
    case ArrowKey::Left: return {-step, 0};
    case ArrowKey::Right: return {step, 0};
    case ArrowKey::Up: return {0, step};
    case ArrowKey::Down: break;
    }
    return {0, -step};
}

std::int32_t MapCoordinate(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e)
{
    // The result is d + b * (a - e) / c, with the quotient cut toward zero: a 30, b 3, c 2, d 5, e
    // 10 gives 35. A zero divisor yields just d.
    if (c == 0)
        return d;
    // 32-bit arithmetic that wraps instead of overflowing.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(b) *
                                                   (static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(e)));
    // Dividing the lowest 32-bit value by -1 would overflow, so this case subtracts the product
    // instead.
    if (c == -1)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(d) - static_cast<std::uint32_t>(product));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(d) + static_cast<std::uint32_t>(product / c));
}

std::vector<bool> SelectNextShape(std::vector<bool> selected)
{
    const auto first = std::find(selected.begin(), selected.end(), true);
    if (first == selected.end())
        return selected;
    const auto i = static_cast<std::size_t>(first - selected.begin());
    // Clearing before setting matters for a single shape, whose next one is itself and so stays
    // selected. Only the first selected entry moves: {1, 0, 1} becomes {0, 1, 1}.
    selected[i] = false;
    selected[(i + 1) % selected.size()] = true;
    return selected;
}

std::vector<bool> AddNextShape(std::vector<bool> selected)
{
    const auto first = std::find(selected.begin(), selected.end(), true);
    if (first == selected.end())
        return selected;
    const auto i = static_cast<std::size_t>(first - selected.begin());
    // The search starts after the first selected entry and wraps round, so {0, 1, 1} becomes {1,
    // 1, 1}; when all are selected nothing changes.
    for (std::size_t j = 1; j < selected.size(); ++j) {
        const std::size_t k = (i + j) % selected.size();
        if (!selected[k]) {
            selected[k] = true;
            break;
        }
    }
    return selected;
}

SheetGrid SheetsFor(Size32 page, Size32 paper, bool fit)
{
    if (fit || paper.cx <= 0 || paper.cy <= 0)
        return {};
    const auto across = [](std::int32_t length, std::int32_t sheet) {
        // Rounds up in 64 bits so the sum cannot overflow: 2100 on sheets of 1000 takes 3. Even an
        // empty length takes one sheet.
        return std::max(1, static_cast<int>((static_cast<std::int64_t>(length) + sheet - 1) / sheet));
    };
    // The count down the page comes first, then the count across.
    return {across(page.cy, paper.cy), across(page.cx, paper.cx)};
}

SheetPlacement PlaceSheet(int sheet, const SheetGrid& grid, Size32 paper, Point32 printerOffset,
                          std::int32_t drawingWidth)
{
    // Sheets are numbered from 1, row by row, so with 3 columns sheet 5 is column 1, row 1. The
    // grid must have at least one column.
    const int column = (sheet - 1) % grid.columns;
    const int row = (sheet - 1) / grid.columns;
    SheetPlacement placement;
    double x = 0;
    double y = 0;
    if (grid.Count() < 2) {
        x = static_cast<double>(column) * paper.cx + printerOffset.x;
        y = -static_cast<double>(printerOffset.y) - static_cast<double>(row) * paper.cy;
    } else {
        // With several sheets the printer offset is not applied, and one sheet step equals the
        // drawing width less 100: width 2100 on paper 1000 gives scale 2 and 2000 per column.
        placement.scale = (drawingWidth - 100.0) / paper.cx;
        x = placement.scale * column * paper.cx;
        y = -(placement.scale * row * paper.cy);
    }
    x += placement.scale * kPageCorner;
    y -= placement.scale * kPageCorner;
    placement.origin = {TruncToInt(x), TruncToInt(y)};
    return placement;
}

std::string PrintJobName(const std::string& title)
{
    return title.substr(0, 31);
}

Rect32 FirstFrameRect(const Rect32& mainWindow, std::int32_t captionHeight, const Rect32& screen)
{
    // The frame is shifted right and down by a caption height, and whatever passes the screen edge
    // is cut off rather than moved back.
    return {std::max(mainWindow.left + captionHeight, screen.left),
            std::max(mainWindow.top + captionHeight, screen.top),
            std::min(mainWindow.right + captionHeight, screen.right),
            std::min(mainWindow.bottom + captionHeight, screen.bottom)};
}

Rect32 WindowBackOnScreen(const Rect32& stored, const Rect32& screen)
{
    const std::int32_t width = stored.right - stored.left;
    std::int32_t dx = 0;
    if (stored.right > screen.right)
        dx = screen.right - stored.right;
    else if (stored.left < screen.left)
        dx = screen.left - stored.left;
    // A window that is nearly all off to the left stays where it was put.
    if (0.9 * width <= dx && dx <= width)
        dx = 0;
    std::int32_t dy = 0;
    if (stored.bottom > screen.bottom)
        dy = screen.bottom - stored.bottom;
    else if (stored.top < screen.top)
        dy = screen.top - stored.top;
    // Keeps the top from ending above 0 when a window taller than the screen is pulled up by its
    // bottom edge.
    dy = std::max(dy, -stored.top);
    return {stored.left + dx, stored.top + dy, stored.right + dx, stored.bottom + dy};
}

Point32 PaletteBackOnScreen(Point32 stored, Size32 palette, const Rect32& screen)
{
    // The left and top limits are applied last, so a palette larger than the screen keeps its
    // upper left corner visible.
    const std::int32_t x = std::max(std::min(stored.x, screen.right - palette.cx), screen.left);
    const std::int32_t y = std::max(std::min(stored.y, screen.bottom - palette.cy), screen.top);
    return {x, y};
}

std::string SymbolFrameTitle(const std::string& docTitle, const std::string& stream, const std::string& frameTitle,
                             bool documentFirst)
{
    const std::string part = stream.empty() ? docTitle : docTitle + "\\" + stream;
    // With no document part the separator is dropped as well.
    if (part.empty())
        return frameTitle;
    return documentFirst ? part + " - " + frameTitle : frameTitle + " - " + part;
}

} // namespace symedit
