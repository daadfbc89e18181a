// The Safe drawing wrappers through which symbols, drawings and editor
// feedback draw, and the drawing utilities that go with them (multi-line text
// extents, cubic Bezier evaluation and flattening).
//
// On the NT family every wrapper calls the device context's primitive
// directly. On the 16-bit graphics engines (the platform of the settings lent
// to the context) a figure with a coordinate outside -32767..32766 is drawn
// in MM_LOMETRIC with coordinates, pen width, font height and corner sizes
// multiplied by 0.1, clamped or clipped to -32768..32767; figures that still
// do not fit are replaced by polylines or polygons computed here.
#pragma once

#include "platform/device_context.h"
#include "symbols/symbol_services.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace symbols {

inline constexpr int kReducedMapMode = platform::MM_LOMETRIC;
inline constexpr double kReductionFactor = 0.1;
inline constexpr std::int32_t kRangeMin = -32767; // coordinates of single figures
inline constexpr std::int32_t kRangeMax = 32766;
inline constexpr std::int32_t kClampMin = -32768; // point lists and clamping
inline constexpr std::int32_t kClampMax = 32767;
inline constexpr std::int32_t kThinRectangle = 36; // thinner rectangles are lines

void SafeRectangle(platform::DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom);
void SafeRoundRect(platform::DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom, std::int32_t cornerWidth, std::int32_t cornerHeight);
// brush: null fills with the brush selected in the device context.
void SafeFillRect(platform::DeviceContext& dc, const Rect32& rect, const platform::Brush* brush);
// One segment (x1, y1)-(x2, y2), and a second one to (x3, y3) only when
// x3 > 0 and y3 < 0; pass (-1, 1) for a single segment.
void SafeLine(platform::DeviceContext& dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t x3 = -1, std::int32_t y3 = 1);
void SafeEllipse(platform::DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                 std::int32_t bottom);
void SafeArc(platform::DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
             std::int32_t xStart, std::int32_t yStart, std::int32_t xEnd, std::int32_t yEnd);
void SafePolygon(platform::DeviceContext& dc, const Point32* points, std::size_t count, bool closed);
void SafePolyBezier(platform::DeviceContext& dc, const Point32* points, std::size_t count);
void SafeTextOut(platform::DeviceContext& dc, std::int32_t x, std::int32_t y, std::string_view text);
// Result: the height drawText returns, 0 when nothing is drawn.
std::int32_t SafeDrawText(platform::DeviceContext& dc, std::string_view text, Rect32& rect, std::uint32_t format);
int SafeStretchDIBits(platform::DeviceContext& dc, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth,
                      std::int32_t srcHeight, std::span<const std::uint8_t> bits,
                      std::span<const std::uint8_t> bitmapInfo, std::uint32_t usage, std::uint32_t rop);

// Clips a segment to the box -32768..32767 on both axes (in place).
void ClipSegment16(Point32& a, Point32& b);
// Clips a point list to the same box, inserting box corners where the list
// runs outside. False (and the list unchanged) when memory runs out.
bool ScalePolylineClipped(std::vector<Point32>& points, bool closed);
void SafeRoundRectAsPolygon(platform::DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom, std::int32_t cornerWidth, std::int32_t cornerHeight);
void SafeArcAsPolyline(platform::DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom, std::int32_t xStart, std::int32_t yStart, std::int32_t xEnd,
                       std::int32_t yEnd);
void SafeEllipseAsPolygon(platform::DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom);
// The number of segments of the ellipse fallbacks: about one per 10 units of
// circumference, at most 128 (and at least 4).
int EllipseSegmentCount(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

// B(t) of the cubic through p[0]..p[3], each coordinate truncated.
Point32 BezierPoint(const Point32* p, double t);
// The flattening used for drawing, hit tests and EDIF: n = min(|P3 - P0|,
// 50000) / 100 samples B(i / n), i = 0 .. n - 1 (parameter advanced by adding
// 1 / n); the end point is not included.
int BezierSampleCount(const Point32* p);
std::vector<Point32> BezierSamples(const Point32* p, int n);
void DrawBezierAsPolyline(platform::DeviceContext& dc, const Point32* p);

// The size of a text of several lines: the widest line (plus one blank when
// not 0) by the sum of the line heights. Only the first length bytes count.
Size32 GetMultiLineTextExtent(platform::DeviceContext& dc, std::string_view text, std::size_t length);
inline Size32 GetMultiLineTextExtent(platform::DeviceContext& dc, std::string_view text)
{
    return GetMultiLineTextExtent(dc, text, text.size());
}

// Truncation toward zero of a product, clamped to +-2147483647.
std::int32_t TruncToInt(double v);

} // namespace symbols
