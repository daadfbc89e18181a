/*
 * Gives the shape classes their drawing settings, rectangle arithmetic and view invalidation. The
 * platform and Shift tests all go through SettingsOf, so a context without settings answers from
 * one shared set of defaults. InvalidateSymbolRect carries a rectangle from symbol units through
 * logical units to device pixels, relying on NormalizeRectYUp for a known orientation and on
 * clamping for the integer range.
 */
#include "symbols/symbol_services.h"

#include "platform/message_service.h"
#include "platform/recording_dc.h"

#include <algorithm>
#include <cmath>

namespace symbols {

const SymbolSettings& SettingsOf(const platform::DeviceContext& dc)
{
    static const SymbolSettings defaults;
    // Null both for a context without settings and for settings of another type; either way the
    // defaults apply.
    const auto* lent = dynamic_cast<const SymbolSettings*>(dc.drawingSettings());
    return lent ? *lent : defaults;
}

std::unique_ptr<platform::DeviceContext> CreateMeasuringDC()
{
    return std::make_unique<platform::RecordingDC>();
}

bool IsWindowsNT(const platform::DeviceContext& dc)
{
    return SettingsOf(dc).platform == GraphicsPlatform::WindowsNT;
}

bool IsWindows9x(const platform::DeviceContext& dc)
{
    return SettingsOf(dc).platform == GraphicsPlatform::Windows9x;
}

bool IsWin32s(const platform::DeviceContext& dc)
{
    return SettingsOf(dc).platform == GraphicsPlatform::Win32s;
}

bool IsShiftKeyDown(const platform::DeviceContext& dc)
{
    const auto& f = SettingsOf(dc).shiftKeyDown;
    // Calling an empty std::function would throw, so it is tested first.
    return f ? f() : false;
}

// The left and top edges belong to the rectangle, the right and bottom ones do not, in both
// orientations. With top 10 and bottom 0, y = 10 is inside and y = 0 outside.
bool PtInRectEx(const Rect32& r, std::int32_t x, std::int32_t y)
{
    if (r.top > r.bottom)
        return r.left <= x && x < r.right && r.bottom < y && y <= r.top;
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

namespace {
bool isEmptyRect(const Rect32& r)
{
    // Zero width or height is empty; swapped edges are not.
    return r.left == r.right || r.top == r.bottom;
}
} // namespace

bool UnionRectEx(Rect32& dest, const Rect32& a, const Rect32& b)
{
    const bool ea = isEmptyRect(a), eb = isEmptyRect(b);
    if (ea && eb) {
        dest = Rect32{};
        return false;
    }
    if (ea) {
        dest = b;
        return true;
    }
    if (eb) {
        dest = a;
        return true;
    }
    // Works on copies brought to y-up, so inputs of opposite orientation combine. As left, top,
    // right, bottom, (0, 0, 10, 10) and (5, 20, 15, 5) give (0, 20, 15, 0), turned back to (0, 0,
    // 15, 20) because the first has top below bottom.
    Rect32 na = a, nb = b;
    NormalizeRectYUp(na);
    NormalizeRectYUp(nb);
    Rect32 u{std::min(na.left, nb.left), std::max(na.top, nb.top), std::max(na.right, nb.right),
             std::min(na.bottom, nb.bottom)};
    // Keep the orientation of the first rectangle.
    if (a.top < a.bottom)
        std::swap(u.top, u.bottom);
    dest = u;
    return true;
}

Rect32& NormalizeRectYUp(Rect32& r)
{
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.top < r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

double RoundToInt(double v)
{
    // Rounds the magnitude and restores the sign, so -2.5 becomes -3.
    const double m = std::floor(std::fabs(v) + 0.5);
    return v < 0 ? -m : m;
}

void ShowShapeMessage(const std::string& text)
{
    platform::messages().show(text, "", platform::mb::Ok);
}

namespace {
std::int32_t clampToInt(double v)
{
    // Only NaN differs from itself. It must go before the cast, as must values beyond 32 bits,
    // since converting them is undefined.
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2147483647.0, 2147483647.0));
}
} // namespace

void InvalidateSymbolRect(CShapeView& view, platform::DeviceContext* dc, const Rect32& symbolRect, double growLogical,
                          std::int32_t extraPixels)
{
    const double zoom = view.GetZoom();
    Rect32 r = symbolRect;
    NormalizeRectYUp(r);
    // With y up, growing outward adds to top and subtracts from bottom.
    Rect32 lr{clampToInt(r.left * zoom - growLogical), clampToInt(r.top * zoom + growLogical),
              clampToInt(r.right * zoom + growLogical), clampToInt(r.bottom * zoom - growLogical)};
    Point32 pts[2] = {{lr.left, lr.top}, {lr.right, lr.bottom}};
    std::unique_ptr<platform::DeviceContext> own;
    platform::DeviceContext* use = dc;
    int oldMode = 0;
    if (!use) {
        own = view.GetClientDC();
        use = own.get();
        // Only the view's own context is switched and later restored; a caller's context converts
        // in the mapping it already has.
        if (use)
            oldMode = use->setMapMode(platform::MM_HIMETRIC);
    }
    if (use)
        use->lpToDp(pts, 2);
    if (own)
        own->setMapMode(oldMode);
    // The mapping may flip y, so the corners are sorted again.
    Rect32 d{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
             std::max(pts[0].y, pts[1].y)};
    const std::int32_t grow = 10 + std::max<std::int32_t>(0, extraPixels);
    const Point32 scroll = view.GetScrollPosition();
    // Growth and scrolling combined: with grow 10 and scroll.x 30, a span from 100 to 200 becomes
    // 60 to 180.
    d.left -= grow + scroll.x;
    d.right += grow - scroll.x;
    d.top -= grow + scroll.y;
    d.bottom += grow - scroll.y;
    view.InvalidateDeviceRect(d, true);
}

} // namespace symbols
