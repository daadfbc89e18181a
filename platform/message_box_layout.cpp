/*
 * Computes the pixel geometry of the small and the big message box with integers alone. A template
 * function scales fixed dialog units by the font, a layout function copies that template and fits
 * it to the measured text, and ResizeBigBox carries a finished big box to a new size. Gaps between
 * buttons are measured back from the geometry passed in. PlaceButtons comes last in each case
 * because it needs the final width.
 */
#include "platform/message_box_layout.h"

#include <algorithm>

namespace platform {

namespace {

// Position and size are truncated separately, so edges can differ by a pixel: at a character width
// of 7, 125 and 59 units give 218 + 103 = 321, while 184 units give 322.
BoxRect duRect(const DialogUnits& du, int x, int y, int w, int h)
{
    return {du.x(x), du.y(y), du.x(w), du.y(h)};
}

int countOf(int count)
{
    return std::clamp(count, 1, 3);
}

void moveButtonsDown(BoxGeometry& g, int dy)
{
    for (BoxRect& b : g.buttons)
        b.top += dy;
}

} // namespace

BoxGeometry SmallBoxTemplate(const DialogUnits& du)
{
    BoxGeometry g;
    g.width = du.x(186);
    g.height = du.y(57);
    g.buttons = {duRect(du, 2, 36, 59, 14), duRect(du, 64, 36, 58, 14), duRect(du, 125, 36, 59, 14)};
    g.icon = duRect(du, 7, 7, 20, 20);
    g.text = duRect(du, 36, 7, 143, 20);
    return g;
}

BoxGeometry BigBoxTemplate(const DialogUnits& du)
{
    BoxGeometry g;
    g.width = du.x(248);
    g.height = du.y(94);
    g.buttons = {duRect(du, 7, 73, 50, 14), duRect(du, 99, 73, 50, 14), duRect(du, 191, 73, 50, 14)};
    g.icon = duRect(du, 7, 7, 20, 20);
    g.text = duRect(du, 34, 7, 207, 62);
    return g;
}

BoxIcon IconOfStyle(std::uint32_t style) noexcept
{
    switch (style & 0xF0u) {
    case 0x10: return BoxIcon::Error;
    case 0x20: return BoxIcon::Question;
    case 0x30: return BoxIcon::Warning;
    case 0x40: return BoxIcon::Information;
    default: return BoxIcon::None;
    }
}

void PlaceButtons(BoxGeometry& g, int count, int centre, int gap)
{
    count = countOf(count);
    const int bw = g.buttons[static_cast<std::size_t>(count - 1)].width;
    for (int i = 0; i < count; ++i)
        g.buttons[static_cast<std::size_t>(i)].width = bw;
    BoxRect& b1 = g.buttons[0];
    BoxRect& b2 = g.buttons[1];
    BoxRect& b3 = g.buttons[2];
    switch (count) {
    case 1: b1.left = centre - bw / 2; break;
    case 2:
        b1.left = centre - gap / 2 - bw;
        b2.left = centre + gap / 2;
        break;
    // The middle button is centred and the outer ones follow from it. With centre 139, width 88
    // and gap 5 the left edges are 95, 2 and 188.
    default:
        b2.left = centre - bw / 2;
        b1.left = b2.left - gap - bw;
        b3.left = b2.right() + gap;
        break;
    }
}

BoxGeometry LayoutSmallBox(const BoxGeometry& tmpl, int text_width, int text_height, bool icon, int count)
{
    count = countOf(count);
    BoxGeometry g = tmpl;
    const int margin = tmpl.width - tmpl.text.right();
    const int gap = tmpl.buttons[1].left - tmpl.buttons[0].right();
    if (!icon)
        g.text.left = tmpl.icon.left;
    const int dy = std::max(0, text_height - tmpl.text.height);
    g.text.width = text_width;
    g.text.height = tmpl.text.height + dy;
    moveButtonsDown(g, dy);
    g.height = tmpl.height + dy;
    const BoxRect& last = tmpl.buttons[static_cast<std::size_t>(count - 1)];
    // The wider of text and last used button decides. At a character width of 6, with an icon, one
    // button and a text of 100, that is max(54 + 100 + 11, 91 + 11) = 165.
    g.width = std::max(g.text.left + text_width + margin, last.right() + margin);
    PlaceButtons(g, count, g.width / 2, gap);
    return g;
}

BoxGeometry LayoutBigBox(const BoxGeometry& tmpl, int text_width, int text_height, bool icon, int count)
{
    count = countOf(count);
    BoxGeometry g = tmpl;
    const int gap = tmpl.buttons[1].left - tmpl.buttons[0].right();
    // Done before the growth is computed, so the room gained on the left counts: at a character
    // width of 6 the text goes from 310 to 351 wide, and a need of 400 adds only 49.
    if (!icon) {
        g.text.width += g.text.left - tmpl.icon.left;
        g.text.left = tmpl.icon.left;
    }
    const int dx = std::max(0, text_width - g.text.width);
    const int dy = std::max(0, text_height - g.text.height);
    g.text.width += dx;
    g.text.height += dy;
    g.width += dx;
    g.height += dy;
    moveButtonsDown(g, dy);
    PlaceButtons(g, count, g.width / 2, gap);
    return g;
}

BoxGeometry ResizeBigBox(const BoxGeometry& laid_out, const BoxGeometry& tmpl, int width, int height, int count)
{
    count = countOf(count);
    width = std::max(width, tmpl.width);
    height = std::max(height, tmpl.height);
    BoxGeometry g = laid_out;
    const int gap = laid_out.buttons[1].left - laid_out.buttons[0].right();
    // Negative when the user shrinks the box. Box and text change by the same amount, which keeps
    // the margins.
    const int dx = width - laid_out.width;
    const int dy = height - laid_out.height;
    g.width = width;
    g.height = height;
    g.text.width += dx;
    g.text.height += dy;
    moveButtonsDown(g, dy);
    PlaceButtons(g, count, width / 2, gap);
    return g;
}

} // namespace platform
