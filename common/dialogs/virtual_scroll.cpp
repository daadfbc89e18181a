/*
 * Converts between logical units and pixels at the display's measured resolution and keeps a
 * view's scroll state without touching a window. SetScrollSizes turns the document, page and line
 * sizes into pixels; UpdateBars then compares the total with the client area to fix the bars and
 * the extents that OnScroll and OnScrollBy keep within. So sizes come first, then the client area,
 * then scrolling. The scrolling calls answer a ScrollMove, old position minus new, for the caller
 * to apply to its window.
 */
#include "common/dialogs/virtual_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvalen {

namespace {

constexpr double kMillimetresPerInch = 25.40005;

int clamp_int(double v)
{
    // Casting a double outside the int range is undefined, so the value is limited first.
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(v, lo, hi));
}

int thumb_of(int position, int extent)
{
    // Multiplied first: 1000 / extent rounded first would put the thumb of
    // half the extent at 499.
    return extent > 0 ? clamp_int(1000.0 * position / extent) : 0;
}

} // namespace

int UnitsPerInch(int map_mode) noexcept
{
    switch (map_mode) {
    case platform::MM_LOMETRIC: return 254;
    case platform::MM_HIMETRIC: return 2540;
    case platform::MM_LOENGLISH: return 100;
    case platform::MM_HIENGLISH: return 1000;
    case platform::MM_TWIPS: return 1440;
    default: return 0;
    }
}

PixelsPerInch PixelsPerInchOf(const platform::DeviceCaps& caps) noexcept
{
    PixelsPerInch ppi;
    // 1920 pixels over 508 mm give about 96 per inch; a display that reports no size counts as 96.
    ppi.x = caps.horzSize > 0 ? caps.horzRes * kMillimetresPerInch / caps.horzSize : 96.0;
    ppi.y = caps.vertSize > 0 ? caps.vertRes * kMillimetresPerInch / caps.vertSize : 96.0;
    return ppi;
}

int NearestInt(double v) noexcept
{
    return clamp_int(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

void ConvertPoints(int map_mode, const platform::DeviceCaps& caps, bool to_logical, platform::Point32* points,
                   std::size_t count)
{
    const int units = UnitsPerInch(map_mode);
    // MM_TEXT ends here, so its points keep even the sign of y.
    if (units == 0 || !points)
        return;
    const PixelsPerInch ppi = PixelsPerInchOf(caps);
    // Products in double: pixel offsets of large documents times the units
    // per inch leave the 32-bit range.
    const double fx = to_logical ? units / ppi.x : ppi.x / units;
    const double fy = to_logical ? units / ppi.y : ppi.y / units;
    for (std::size_t i = 0; i < count; ++i) {
        points[i].x = NearestInt(static_cast<double>(points[i].x) * fx);
        // y changes sign because logical y grows upwards: at 96 pixels per inch, MM_LOENGLISH
        // (200, 100) becomes (192, -96).
        points[i].y = -NearestInt(static_cast<double>(points[i].y) * fy);
    }
}

int ConvertLength(int map_mode, const platform::DeviceCaps& caps, bool to_logical, int& length)
{
    const int units = UnitsPerInch(map_mode);
    // An answer of 0 can mean no conversion or a length that rounds to 0; length itself holds the
    // result either way.
    if (units == 0)
        return 0;
    const double ppi = PixelsPerInchOf(caps).x;
    length =
        NearestInt(to_logical ? static_cast<double>(length) * units / ppi : static_cast<double>(length) * ppi / units);
    return length;
}

void DPtoLPPoints(const platform::DeviceContext& dc, platform::Point32* points, std::size_t count)
{
    ConvertPoints(dc.mapMode(), dc.deviceCaps(), true, points, count);
}

void LPtoDPPoints(const platform::DeviceContext& dc, platform::Point32* points, std::size_t count)
{
    ConvertPoints(dc.mapMode(), dc.deviceCaps(), false, points, count);
}

void ScreenDPtoLP(int map_mode, platform::Point32* points, std::size_t count)
{
    ConvertPoints(map_mode, platform::screenDeviceCaps(), true, points, count);
}

void ScreenLPtoDP(int map_mode, platform::Point32* points, std::size_t count)
{
    ConvertPoints(map_mode, platform::screenDeviceCaps(), false, points, count);
}

int DPtoLPLength(const platform::DeviceContext& dc, int& length)
{
    return ConvertLength(dc.mapMode(), dc.deviceCaps(), true, length);
}

int LPtoDPLength(const platform::DeviceContext& dc, int& length)
{
    return ConvertLength(dc.mapMode(), dc.deviceCaps(), false, length);
}

int ScreenDPtoLPLength(int map_mode, int& length)
{
    return ConvertLength(map_mode, platform::screenDeviceCaps(), true, length);
}

int ScreenLPtoDPLength(int map_mode, int& length)
{
    return ConvertLength(map_mode, platform::screenDeviceCaps(), false, length);
}

void VirtualScrollState::SetScrollSizes(int map_mode, int total_width, int total_height, platform::Size32 page,
                                        platform::Size32 line, const platform::DeviceCaps& caps)
{
    map_mode_ = map_mode;
    caps_ = caps;
    // A total below 1 counts as 1. The sizes travel as points, so the conversion flips their
    // heights and abs turns them back.
    platform::Point32 p[3] = {
        {std::max(total_width, 1), std::max(total_height, 1)}, {page.cx, page.cy}, {line.cx, line.cy}};
    ConvertPoints(map_mode, caps, false, p, 3);
    total_dev_ = {p[0].x, std::abs(p[0].y)};
    page_ = {p[1].x, std::abs(p[1].y)};
    line_ = {p[2].x, std::abs(p[2].y)};
    // Page before line, as the line's default is taken from the page: a total of 5000 pixels gives
    // a page of 500 and a line of 50.
    if (page_.cx == 0)
        page_.cx = total_dev_.cx / 10;
    if (page_.cy == 0)
        page_.cy = total_dev_.cy / 10;
    if (line_.cx == 0)
        line_.cx = page_.cx / 10;
    if (line_.cy == 0)
        line_.cy = page_.cy / 10;
}

ScrollMove VirtualScrollState::UpdateBars(int client_width, int client_height, bool includes_bars, int bar_width,
                                          int bar_height)
{
    // Overflow on each axis. For a total of 500 x 390 in a room of 400 x 400 with bars of 16, x
    // overflows by 100; its bar takes 16 from the height, so y goes from -10 to 6 and needs a bar
    // too, which raises x to 116.
    int ex = total_dev_.cx - client_width;
    int ey = total_dev_.cy - client_height;
    bool need_x = ex > 0;
    if (need_x && includes_bars)
        ey += bar_height;
    const bool need_y = ey > 0;
    if (need_y && includes_bars) {
        ex += bar_width;
        // The vertical bar can in turn force the horizontal one. One pass is enough, as y is
        // already known to need its bar.
        if (!need_x && ex > 0) {
            need_x = true;
            ey += bar_height;
        }
    }
    extent_x_ = std::max(0, ex);
    extent_y_ = std::max(0, ey);
    bar_x_ = need_x;
    bar_y_ = need_y;
    // A hidden bar sends its axis back to 0; otherwise a position past a shrunken extent is pulled
    // in.
    const int x = need_x ? std::min(pos_x_, extent_x_) : 0;
    const int y = need_y ? std::min(pos_y_, extent_y_) : 0;
    return ScrollToDevicePosition(x, y);
}

ScrollMove VirtualScrollState::ScrollToDevicePosition(int x, int y)
{
    if (x == pos_x_ && y == pos_y_)
        return {};
    // Only the lower bound is applied here; UpdateBars and ScrollToPosition limit their values
    // beforehand.
    x = std::max(0, x);
    y = std::max(0, y);
    ScrollMove move{pos_x_ - x, pos_y_ - y, true};
    pos_x_ = x;
    pos_y_ = y;
    return move;
}

ScrollMove VirtualScrollState::ScrollToPosition(platform::Point32 logical)
{
    // Below the origin logical y is negative, and the conversion makes it a positive pixel offset.
    if (map_mode_ != platform::MM_TEXT)
        ConvertPoints(map_mode_, platform::screenDeviceCaps(), false, &logical, 1);
    return ScrollToDevicePosition(std::clamp(logical.x, 0, std::max(0, total_dev_.cx)),
                                  std::clamp(logical.y, 0, std::max(0, total_dev_.cy)));
}

ScrollMove VirtualScrollState::OnScroll(int axis, int code, int thumb_position)
{
    const int pos = position(axis);
    const int extent = GetScrollExtent(axis);
    const int lines = axis == 0 ? line_.cx : line_.cy;
    const int pages = axis == 0 ? page_.cx : page_.cy;
    // Wider than int, so that a position plus a page cannot overflow.
    long long target = pos;
    switch (code) {
    case SB_LINEUP: target = static_cast<long long>(pos) - lines; break;
    case SB_LINEDOWN: target = static_cast<long long>(pos) + lines; break;
    case SB_PAGEUP: target = static_cast<long long>(pos) - pages; break;
    case SB_PAGEDOWN: target = static_cast<long long>(pos) + pages; break;
    // Thumb 500 of an extent of 2000 gives 1000; the 0.5 rounds to the nearest pixel.
    case SB_THUMBTRACK: target = static_cast<long long>(extent * 0.001 * thumb_position + 0.5); break;
    case SB_TOP: target = 0; break;
    // Aims at the full size; OnScrollBy stops at the extent.
    case SB_BOTTOM: target = axis == 0 ? total_dev_.cx : total_dev_.cy; break;
    // SB_THUMBPOSITION and SB_ENDSCROLL land here and move nothing.
    default: break;
    }
    const int delta = clamp_int(static_cast<double>(target - pos));
    return axis == 0 ? OnScrollBy(delta, 0) : OnScrollBy(0, delta);
}

ScrollMove VirtualScrollState::OnScrollBy(int dx, int dy)
{
    if (!bar_x_)
        dx = 0;
    if (!bar_y_)
        dy = 0;
    const int x = std::clamp(clamp_int(static_cast<double>(pos_x_) + dx), 0, extent_x_);
    const int y = std::clamp(clamp_int(static_cast<double>(pos_y_) + dy), 0, extent_y_);
    if (x == pos_x_ && y == pos_y_)
        return {};
    ScrollMove move{pos_x_ - x, pos_y_ - y, true};
    pos_x_ = x;
    pos_y_ = y;
    return move;
}

void VirtualScrollState::OnBeginPrinting()
{
    // Only one place is kept: a second call before OnEndPrinting would overwrite it with 0.
    saved_x_ = pos_x_;
    saved_y_ = pos_y_;
    pos_x_ = pos_y_ = 0;
}

void VirtualScrollState::OnEndPrinting()
{
    pos_x_ = saved_x_;
    pos_y_ = saved_y_;
    saved_x_ = saved_y_ = 0;
}

int VirtualScrollState::GetScrollExtent(int bar) const
{
    return bar == 0 ? extent_x_ : bar == 1 ? extent_y_ : 0;
}

int VirtualScrollState::thumb(int axis) const
{
    return thumb_of(position(axis), GetScrollExtent(axis));
}

} // namespace korvalen
