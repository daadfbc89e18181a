// Geometry of the suite's message boxes: the two box templates in dialog
// units, their conversion to pixels, and how a box grows to its text and
// centres its one to three buttons. Plain integers, so that the rules are
// checked without a window.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct BoxRect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    friend bool operator==(const BoxRect&, const BoxRect&) = default;
};

// The controls of a box in its client area, and the client size.
struct BoxGeometry {
    int width = 0, height = 0;
    BoxRect icon;
    BoxRect text; // the static text, or the edit control of the big box
    std::array<BoxRect, 3> buttons;
    friend bool operator==(const BoxGeometry&, const BoxGeometry&) = default;
};

// Average character width and height of the box's font in pixels: one
// horizontal dialog unit is a quarter of the width, one vertical an eighth
// of the height.
struct DialogUnits {
    int char_width = 6;
    int char_height = 13;
    int x(int du) const { return du * char_width / 4; }
    int y(int du) const { return du * char_height / 8; }
};

// The small box (fixed size) and the big one (resizable, text in an edit).
BoxGeometry SmallBoxTemplate(const DialogUnits& du);
BoxGeometry BigBoxTemplate(const DialogUnits& du);

// The icon a style asks for (its bits 0xF0); other values show none.
enum class BoxIcon { None, Error, Question, Warning, Information };
BoxIcon IconOfStyle(std::uint32_t style) noexcept;
// Whether the box beeps before it opens (any icon bits, also unassigned ones).
inline bool BeepsForStyle(std::uint32_t style) noexcept
{
    return (style & 0xF0u) != 0;
}

// Places the first `count` buttons of `g` around the centre line `centre`:
// each takes the width of the last one, keeps its own top and height, and
// neighbours stand `gap` apart.
void PlaceButtons(BoxGeometry& g, int count, int centre, int gap);

// The small box for a text of the measured size (text_width: widest line
// plus one blank; text_height: the lines' heights). Without an icon the
// text moves into the icon's place. The box narrows or widens to text and
// buttons, and grows downwards (never shrinks) for a tall text.
BoxGeometry LayoutSmallBox(const BoxGeometry& tmpl, int text_width, int text_height, bool icon, int count);

// The big box: the edit grows by what the text needs beyond it (measure
// with the scroll bars' room added), never below the template.
BoxGeometry LayoutBigBox(const BoxGeometry& tmpl, int text_width, int text_height, bool icon, int count);

// The big box after the user resized it to width x height: the edit's right
// and bottom edges and the buttons follow, the buttons stay centred and keep
// their gap. A size below the template is taken as the template's.
BoxGeometry ResizeBigBox(const BoxGeometry& laid_out, const BoxGeometry& tmpl, int width, int height, int count);

} // namespace platform
