#include "viewer/app/print_layout.h"

#include <algorithm>
#include <cstdint>

namespace trova {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
    const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
    return static_cast<int>(negative ? -rounded : rounded);
}

platform::Rect32 PageDrawingRect(const PrinterPage& page, const Margins& margins)
{
    const int border_left = page.offset_x;
    const int border_top = page.offset_y;
    const int border_right = page.physical_width - page.offset_x - page.printable_width;
    const int border_bottom = page.physical_height - page.offset_y - page.printable_height;
    auto excess = [](int margin_thousandths, int dpi, int border) {
        return std::max(0, MulDiv(margin_thousandths, dpi, 1000) - border);
    };
    platform::Rect32 r{0, 0, page.printable_width, page.printable_height};
    r.left += excess(margins.left, page.dpi_x, border_left);
    r.top += excess(margins.top, page.dpi_y, border_top);
    r.right -= excess(margins.right, page.dpi_x, border_right);
    r.bottom -= excess(margins.bottom, page.dpi_y, border_bottom);
    return r;
}

namespace {

// Centres r inside page where it is smaller.
platform::Rect32 centred(platform::Rect32 r, const platform::Rect32& page)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int pw = page.right - page.left, ph = page.bottom - page.top;
    if (w < pw) {
        r.left += (pw - w) / 2;
        r.right += (pw - w) / 2;
    }
    if (h < ph) {
        r.top += (ph - h) / 2;
        r.bottom += (ph - h) / 2;
    }
    return r;
}

} // namespace

platform::Rect32 PrintDrawRect(const PrintLayout& layout, const platform::Rect32& page, int printer_dpi_x,
                               int printer_dpi_y, int screen_dpi_x, int screen_dpi_y)
{
    const int pw = page.right - page.left, ph = page.bottom - page.top;
    const int vw = layout.view_width, vh = layout.view_height;
    switch (layout.fit_mode) {
    case FitToPage:
        return page;
    case FitToPageKeepAspect: {
        if (vw <= 0 || vh <= 0)
            return page;
        platform::Rect32 r{page.left, page.top, page.right, page.top + MulDiv(pw, vh, vw)};
        if (r.bottom > page.bottom) {
            r.bottom = page.bottom;
            r.right = r.left + MulDiv(ph, vw, vh);
        }
        return centred(r, page);
    }
    case SizeOnMonitor: {
        platform::Rect32 r{page.left, page.top, page.left + MulDiv(vw, printer_dpi_x, screen_dpi_x),
                           page.top + MulDiv(vh, printer_dpi_y, screen_dpi_y)};
        return centred(r, page);
    }
    default:
        return page;
    }
}

platform::Rect32 FitPictureRect(int fit_mode, int view_width, int view_height, platform::Rect32 rect)
{
    if (fit_mode == FitToPageKeepAspect && view_width > 0 && view_height > 0) {
        if (view_height < view_width)
            rect.bottom = rect.top + MulDiv(rect.right - rect.left, view_height, view_width);
        else
            rect.right = rect.left + MulDiv(rect.bottom - rect.top, view_width, view_height);
    } else if (fit_mode == SizeOnMonitor) {
        rect.right = rect.left + view_width;
        rect.bottom = rect.top + view_height;
    }
    return rect;
}

} // namespace trova
