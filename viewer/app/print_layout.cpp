/*
 * Shrinks the printable area by what each margin still needs beyond the border the printer leaves
 * blank.
 */
#include "viewer/app/print_layout.h"

#include <algorithm>

namespace trova {

platform::Rect32 PageDrawingRect(const PrinterPage& page, const Margins& margins)
{
    const int border_left = page.offset_x;
    const int border_top = page.offset_y;
    const int border_right = page.physical_width - page.offset_x - page.printable_width;
    const int border_bottom = page.physical_height - page.offset_y - page.printable_height;
    auto excess = [](int margin_thousandths, int dpi, int border) {
        // At 600 dpi a margin of 500 is 300 pixels; a border of 100 leaves 200 to take off.
        // Smaller margins give 0, never a wider area.
        return std::max(0, MulDiv(margin_thousandths, dpi, 1000) - border);
    };
    platform::Rect32 r{0, 0, page.printable_width, page.printable_height};
    r.left += excess(margins.left, page.dpi_x, border_left);
    r.top += excess(margins.top, page.dpi_y, border_top);
    r.right -= excess(margins.right, page.dpi_x, border_right);
    r.bottom -= excess(margins.bottom, page.dpi_y, border_bottom);
    return r;
}

} // namespace trova
