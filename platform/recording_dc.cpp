/*
 * A device context that writes the calls made on it as lines of text instead of drawing. State,
 * mapping, clipping and text calls also run the base DeviceContext, so positions and modes stay
 * real, while plain figures and blits are only logged. Overrides that the base class calls on its
 * way are kept out of the log by the nested_ counter, except the text runs, which drawTextRun
 * always records. Calls that merely ask for something are logged only when logQueries_ is set.
 * Text is measured from the selected font's numbers alone, so the log does not depend on installed
 * fonts.
 */
#include "platform/recording_dc.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Only the low 24 bits count: 0x020000FF is written as "0000FF".
std::string hex6(ColorRef c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(c & 0xFFFFFF));
    return buf;
}

std::string hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
    return buf;
}

// Escaping keeps a call on one log line and makes the closing quote unmistakable. Other bytes pass
// unchanged, so the log holds the text in the encoding it was drawn with.
std::string quotedEscaped(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c; break;
        }
    }
    out += '"';
    return out;
}

// Each number brings its own leading space: nums(3, -4) gives " 3 -4", ready to follow a call's
// name.
template <typename... Ints>
std::string nums(Ints... v)
{
    std::string out;
    ((out += ' ', out += std::to_string(v)), ...);
    return out;
}

std::string points(const Point32* p, std::size_t n)
{
    std::string out;
    // A null pointer gives an empty list whatever n says, so a bad call can still be logged.
    for (std::size_t i = 0; p && i < n; ++i)
        out += nums(p[i].x, p[i].y);
    return out;
}

std::string rect(const Rect32& r)
{
    return nums(r.left, r.top, r.right, r.bottom);
}

// Returns a whole log line with the call's name, because an extended pen is logged under a name of
// its own. The brush overload returns only the fields, which SelectBrush, FillRect and FrameRect
// share.
std::string describe(const Pen& p)
{
    if (p.extended)
        return "SelectExtPen style=" + hex(p.style) + " width=" + std::to_string(p.width) + " color=" + hex6(p.color);
    return "SelectPen style=" + std::to_string(p.style) + " width=" + std::to_string(p.width) +
           " color=" + hex6(p.color);
}

std::string describe(const Brush& b)
{
    std::string out = "style=" + std::to_string(b.style);
    // A null brush paints nothing, so its colour is left out and two null brushes log alike. The
    // hatch is named only where the style uses it.
    if (b.style != BS_NULL)
        out += " color=" + hex6(b.color);
    if (b.style == BS_HATCHED)
        out += " hatch=" + std::to_string(b.hatch);
    return out;
}

// Stops of 10 and 20 give "tabs=10,20"; no stops give a bare "tabs=".
std::string tabs(std::span<const std::int32_t> stops)
{
    std::string out = "tabs=";
    for (std::size_t i = 0; i < stops.size(); ++i)
        out += (i ? "," : "") + std::to_string(stops[i]);
    return out;
}

// Counts the calls that run inside a logged call, so that they are not logged.
struct Nested {
    // Must be made after the call's own add, which would otherwise be dropped as nested too. The
    // destructor restores the count on every way out, exceptions included.
    explicit Nested(int& n) : n_(n) { ++n_; }
    ~Nested() { --n_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    int& n_;
};

} // namespace

RecordingDC::RecordingDC(const DeviceCaps& caps, bool printing, bool metafile) : DeviceContext(caps, printing, metafile)
{
}

RecordingDC::~RecordingDC() = default;

// const so that the const queries can log as well.
void RecordingDC::add(std::string line) const
{
    if (nested_ == 0)
        log_.push_back(std::move(line));
}

void RecordingDC::query(std::string line) const
{
    if (logQueries_)
        add(std::move(line));
}

std::vector<std::string> RecordingDC::lines(std::string_view name) const
{
    std::vector<std::string> out;
    for (const std::string& l : log_)
        if (l.compare(0, l.find(' '), name) == 0)
            out.push_back(l);
    return out;
}

std::size_t RecordingDC::count(std::string_view name) const
{
    return lines(name).size();
}

// Mapping and device

std::int32_t RecordingDC::getDeviceCaps(int index) const
{
    // The value is part of the line, so the base runs first here; the setters log their arguments
    // before the base acts on them.
    const std::int32_t v = DeviceContext::getDeviceCaps(index);
    query("GetDeviceCaps" + nums(index, v));
    return v;
}

int RecordingDC::setMapMode(int mode)
{
    add("SetMapMode" + nums(mode));
    return DeviceContext::setMapMode(mode);
}

Point32 RecordingDC::setWindowOrg(std::int32_t x, std::int32_t y)
{
    add("SetWindowOrg" + nums(x, y));
    return DeviceContext::setWindowOrg(x, y);
}

Point32 RecordingDC::setViewportOrg(std::int32_t x, std::int32_t y)
{
    add("SetViewportOrg" + nums(x, y));
    return DeviceContext::setViewportOrg(x, y);
}

Point32 RecordingDC::offsetWindowOrg(std::int32_t dx, std::int32_t dy)
{
    add("OffsetWindowOrg" + nums(dx, dy));
    // Any override the base version calls while it works would add a line of its own; the guard
    // leaves only the call the caller made. The other guarded methods rely on the same.
    Nested n(nested_);
    return DeviceContext::offsetWindowOrg(dx, dy);
}

Point32 RecordingDC::offsetViewportOrg(std::int32_t dx, std::int32_t dy)
{
    add("OffsetViewportOrg" + nums(dx, dy));
    Nested n(nested_);
    return DeviceContext::offsetViewportOrg(dx, dy);
}

Size32 RecordingDC::setWindowExt(std::int32_t cx, std::int32_t cy)
{
    add("SetWindowExt" + nums(cx, cy));
    return DeviceContext::setWindowExt(cx, cy);
}

Size32 RecordingDC::setViewportExt(std::int32_t cx, std::int32_t cy)
{
    add("SetViewportExt" + nums(cx, cy));
    return DeviceContext::setViewportExt(cx, cy);
}

void RecordingDC::lpToDp(Point32* p, std::size_t count) const
{
    // The points are converted in place, so their old values must be put into text before the base
    // runs.
    const std::string before = points(p, count);
    DeviceContext::lpToDp(p, count);
    query("LPtoDP" + before + " ->" + points(p, count));
}

void RecordingDC::dpToLp(Point32* p, std::size_t count) const
{
    const std::string before = points(p, count);
    DeviceContext::dpToLp(p, count);
    query("DPtoLP" + before + " ->" + points(p, count));
}

// Objects and modes

Pen RecordingDC::selectPen(const Pen& pen)
{
    add(describe(pen));
    return DeviceContext::selectPen(pen);
}

Brush RecordingDC::selectBrush(const Brush& brush)
{
    add("SelectBrush " + describe(brush));
    return DeviceContext::selectBrush(brush);
}

LogFont RecordingDC::selectFont(const LogFont& f)
{
    add("SelectFont height=" + std::to_string(f.height) + " width=" + std::to_string(f.width) +
        " escapement=" + std::to_string(f.escapement) + " weight=" + std::to_string(f.weight) +
        " italic=" + std::to_string(f.italic) + " underline=" + std::to_string(f.underline) +
        " strikeout=" + std::to_string(f.strikeOut) + " face=" + quotedEscaped(f.face()));
    return DeviceContext::selectFont(f);
}

bool RecordingDC::selectStockObject(int object)
{
    add("SelectStockObject" + nums(object));
    return DeviceContext::selectStockObject(object);
}

int RecordingDC::saveDC()
{
    // The depth is known only after the save. It is logged so that a later RestoreDC line can be
    // matched with it.
    const int depth = DeviceContext::saveDC();
    add("SaveDC" + nums(depth));
    return depth;
}

bool RecordingDC::restoreDC(int saved)
{
    add("RestoreDC" + nums(saved));
    return DeviceContext::restoreDC(saved);
}

ColorRef RecordingDC::setTextColor(ColorRef c)
{
    add("SetTextColor " + hex6(c));
    return DeviceContext::setTextColor(c);
}

ColorRef RecordingDC::setBkColor(ColorRef c)
{
    add("SetBkColor " + hex6(c));
    return DeviceContext::setBkColor(c);
}

int RecordingDC::setBkMode(int mode)
{
    add("SetBkMode" + nums(mode));
    return DeviceContext::setBkMode(mode);
}

std::uint32_t RecordingDC::setTextAlign(std::uint32_t align)
{
    add("SetTextAlign" + nums(align));
    return DeviceContext::setTextAlign(align);
}

int RecordingDC::setROP2(int rop)
{
    add("SetROP2" + nums(rop));
    return DeviceContext::setROP2(rop);
}

int RecordingDC::setPolyFillMode(int mode)
{
    add("SetPolyFillMode" + nums(mode));
    return DeviceContext::setPolyFillMode(mode);
}

int RecordingDC::setStretchBltMode(int mode)
{
    add("SetStretchBltMode" + nums(mode));
    return DeviceContext::setStretchBltMode(mode);
}

int RecordingDC::setArcDirection(int direction)
{
    add("SetArcDirection" + nums(direction));
    return DeviceContext::setArcDirection(direction);
}

// Figures

Point32 RecordingDC::moveTo(std::int32_t x, std::int32_t y)
{
    add("MoveTo" + nums(x, y));
    return DeviceContext::moveTo(x, y);
}

bool RecordingDC::lineTo(std::int32_t x, std::int32_t y)
{
    add("LineTo" + nums(x, y));
    // Nothing is drawn, but the current position must move for the calls that follow. Naming the
    // base class skips the moveTo override, so no MoveTo line appears.
    DeviceContext::moveTo(x, y);
    return true;
}

bool RecordingDC::polyline(const Point32* p, std::size_t count)
{
    add("Polyline" + points(p, count));
    // The result tells only whether the points could make a figure, here at least two of them; the
    // call is logged either way.
    return p && count >= 2;
}

bool RecordingDC::polygon(const Point32* p, std::size_t count)
{
    add("Polygon" + points(p, count));
    return p && count >= 2;
}

bool RecordingDC::polyBezier(const Point32* p, std::size_t count)
{
    add("PolyBezier" + points(p, count));
    // A start point and three more for each curve: 4, 7 or 10 points pass, 5 and 6 do not. The
    // lower bound is needed as well, because a count of 1 would pass the remainder test.
    return p && count >= 4 && (count - 1) % 3 == 0;
}

bool RecordingDC::rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    add("Rectangle" + nums(l, t, r, b));
    // With nothing drawn there is nothing to fail, so the shapes from here to chord report success
    // for any corners.
    return true;
}

bool RecordingDC::roundRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t cw,
                            std::int32_t ch)
{
    add("RoundRect" + nums(l, t, r, b, cw, ch));
    return true;
}

bool RecordingDC::ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    add("Ellipse" + nums(l, t, r, b));
    return true;
}

bool RecordingDC::arc(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xs, std::int32_t ys,
                      std::int32_t xe, std::int32_t ye)
{
    add("Arc" + nums(l, t, r, b, xs, ys, xe, ye));
    return true;
}

bool RecordingDC::pie(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xs, std::int32_t ys,
                      std::int32_t xe, std::int32_t ye)
{
    add("Pie" + nums(l, t, r, b, xs, ys, xe, ye));
    return true;
}

bool RecordingDC::chord(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xs,
                        std::int32_t ys, std::int32_t xe, std::int32_t ye)
{
    add("Chord" + nums(l, t, r, b, xs, ys, xe, ye));
    return true;
}

ColorRef RecordingDC::setPixel(std::int32_t x, std::int32_t y, ColorRef c)
{
    add("SetPixel" + nums(x, y) + " " + hex6(c));
    // Answers as if the pixel had been set: the colour without its high byte where the point is
    // visible, CLR_INVALID where it is clipped away.
    return ptVisible(x, y) ? (c & 0xFFFFFF) : CLR_INVALID;
}

ColorRef RecordingDC::getPixel(std::int32_t x, std::int32_t y) const
{
    query("GetPixel" + nums(x, y));
    // No pixels are kept, so reading one back fails even straight after setPixel.
    return CLR_INVALID;
}

bool RecordingDC::fillRect(const Rect32& r, const Brush& brush)
{
    // The brush comes with the call and is not selected, so its fields go on this line.
    add("FillRect" + rect(r) + " " + describe(brush));
    return true;
}

bool RecordingDC::frameRect(const Rect32& r, const Brush& brush)
{
    add("FrameRect" + rect(r) + " " + describe(brush));
    return true;
}

bool RecordingDC::invertRect(const Rect32& r)
{
    add("InvertRect" + rect(r));
    return true;
}

void RecordingDC::fillSolidRect(const Rect32& r, ColorRef c)
{
    add("FillSolidRect" + rect(r) + " " + hex6(c));
}

// Text

bool RecordingDC::textOut(std::int32_t x, std::int32_t y, std::string_view text)
{
    // The call as made comes first; the TextRun lines of the pieces the base places follow it.
    add("TextOut" + nums(x, y) + " " + quotedEscaped(text));
    Nested n(nested_);
    return DeviceContext::textOut(x, y, text);
}

bool RecordingDC::extTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect32* r,
                             std::string_view text)
{
    // A missing rectangle is written as "null", which sets it apart from one with four zero
    // corners.
    add("ExtTextOut" + nums(x, y) + " " + hex(options) + (r ? rect(*r) : std::string(" null")) + " " +
        quotedEscaped(text));
    Nested n(nested_);
    return DeviceContext::extTextOut(x, y, options, r, text);
}

Size32 RecordingDC::tabbedTextOut(std::int32_t x, std::int32_t y, std::string_view text,
                                  std::span<const std::int32_t> tabStops, std::int32_t tabOrigin)
{
    add("TabbedTextOut" + nums(x, y) + " " + quotedEscaped(text) + " " + tabs(tabStops) +
        " origin=" + std::to_string(tabOrigin));
    Nested n(nested_);
    return DeviceContext::tabbedTextOut(x, y, text, tabStops, tabOrigin);
}

std::int32_t RecordingDC::drawText(std::string_view text, Rect32& r, std::uint32_t format)
{
    // r is passed by reference, so its corners are logged as they came in, before the base can
    // change them.
    add("DrawText" + rect(r) + " " + hex(format) + " " + quotedEscaped(text));
    Nested n(nested_);
    return DeviceContext::drawText(text, r, format);
}

Size32 RecordingDC::getTextExtent(std::string_view text)
{
    // The result belongs on the line, so the base measures first. There is no guard here: queries
    // made on the way would be logged ahead of this one.
    const Size32 s = DeviceContext::getTextExtent(text);
    query("GetTextExtent " + quotedEscaped(text) + " ->" + nums(s.cx, s.cy));
    return s;
}

Size32 RecordingDC::getTabbedTextExtent(std::string_view text, std::span<const std::int32_t> tabStops)
{
    const Size32 s = DeviceContext::getTabbedTextExtent(text, tabStops);
    query("GetTabbedTextExtent " + quotedEscaped(text) + " " + tabs(tabStops) + " ->" + nums(s.cx, s.cy));
    return s;
}

TextMetric RecordingDC::getTextMetrics()
{
    const TextMetric m = DeviceContext::getTextMetrics();
    query("GetTextMetrics ->" + nums(m.height, m.ascent, m.descent, m.aveCharWidth));
    return m;
}

// Heights of 12 and -12 both count as 12, and 0 stands for a default of 16. INT32_MIN has no
// positive counterpart, so std::abs would overflow on it.
std::int32_t RecordingDC::fontHeight() const
{
    const std::int32_t h = currentFont().height;
    if (h == 0)
        return 16;
    return h == INT32_MIN ? INT32_MAX : std::abs(h);
}

// Without a width in the font, a character is half as wide as the font is high: 6 for a height of
// 12. The lower bound of 1 keeps a height of 1 from giving zero width.
std::int32_t RecordingDC::charWidth() const
{
    const std::int32_t w = currentFont().width;
    if (w != 0)
        return w == INT32_MIN ? INT32_MAX : std::abs(w);
    return std::max(1, fontHeight() / 2);
}

double RecordingDC::textWidthDevice(std::string_view text)
{
    // Each byte takes one equal cell: "abc" in a font of height 12 and width 0, at scale 2,
    // measures 3 * 6 * 2 = 36. The scale loses its sign because an axis may be mirrored. Starting
    // from a double avoids integer overflow.
    return static_cast<double>(text.size()) * charWidth() * std::abs(scaleX());
}

DeviceContext::DeviceFontMetrics RecordingDC::fontMetricsDevice()
{
    const double sx = std::abs(scaleX()), sy = std::abs(scaleY());
    const std::int32_t h = fontHeight();
    DeviceFontMetrics m;
    // The descent is a fifth of the height, rounded down, and the ascent is the rest, so the two
    // always add up to the height: 12 splits into 2 and 10, 16 into 3 and 13.
    m.descent = (h / 5) * sy;
    m.ascent = (h - h / 5) * sy;
    m.aveCharWidth = charWidth() * sx;
    m.maxCharWidth = std::max(charWidth(), h) * sx;
    return m;
}

void RecordingDC::drawTextRun(const TextPlace& place, std::string_view text, const Rect32*, bool)
{
    // The place arrives in device units and is turned back into logical ones, so that it can be
    // compared with the coordinates of the logged calls. It is rounded to whole numbers.
    const DevPoint l = toLogical(place.topLeft.x, place.topLeft.y);
    std::string line = "TextRun" + nums(std::lround(l.x), std::lround(l.y)) + " " + quotedEscaped(text);
    if (currentFont().escapement != 0)
        line += " esc=" + std::to_string(currentFont().escapement);
    // Goes straight to log_: a run is usually drawn inside a guarded text call, where add would
    // drop it.
    log_.push_back(std::move(line));
}

// Images

bool RecordingDC::bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                         std::int32_t sx, std::int32_t sy, std::uint32_t rop)
{
    // Only the image's size is logged, so pictures that differ just in their pixels give the same
    // line.
    add("BitBlt" + nums(x, y, w, h) + " image=" + std::to_string(src.width()) + "x" + std::to_string(src.height()) +
        nums(sx, sy) + " " + hex(rop));
    // These four operations do not read the source, so they succeed with a null image; any other
    // needs a real one. stretchBlt follows the same rule.
    return !src.isNull() || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY;
}

bool RecordingDC::stretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                             std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, std::uint32_t rop)
{
    add("StretchBlt" + nums(x, y, w, h) + " image=" + std::to_string(src.width()) + "x" + std::to_string(src.height()) +
        nums(sx, sy, sw, sh) + " " + hex(rop));
    return !src.isNull() || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY;
}

int RecordingDC::stretchDIBits(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                               std::int32_t sy, std::int32_t sw, std::int32_t sh, std::span<const std::uint8_t> bits,
                               std::span<const std::uint8_t> bitmapInfo, std::uint32_t usage, std::uint32_t rop)
{
    // The byte arrays appear only by their lengths. The base then works on the real data under the
    // guard, and its result is returned.
    add("StretchDIBits" + nums(x, y, w, h, sx, sy, sw, sh) + " bits=" + std::to_string(bits.size()) +
        " info=" + std::to_string(bitmapInfo.size()) + nums(usage) + " " + hex(rop));
    Nested n(nested_);
    return DeviceContext::stretchDIBits(x, y, w, h, sx, sy, sw, sh, bits, bitmapInfo, usage, rop);
}

// Clipping

int RecordingDC::intersectClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    // Clipping is carried out by the base and not just logged, because setPixel's answer depends
    // on what is visible.
    add("IntersectClipRect" + nums(l, t, r, b));
    Nested n(nested_);
    return DeviceContext::intersectClipRect(l, t, r, b);
}

int RecordingDC::excludeClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    add("ExcludeClipRect" + nums(l, t, r, b));
    Nested n(nested_);
    return DeviceContext::excludeClipRect(l, t, r, b);
}

int RecordingDC::selectClipRect(const Rect32* r)
{
    add("SelectClipRect" + (r ? rect(*r) : std::string(" null")));
    Nested n(nested_);
    return DeviceContext::selectClipRect(r);
}

int RecordingDC::getClipBox(Rect32& box) const
{
    // box is an output, so it can be logged only once the base has filled it; the kind of region
    // follows its four corners.
    const int kind = DeviceContext::getClipBox(box);
    query("GetClipBox ->" + rect(box) + nums(kind));
    return kind;
}

} // namespace platform
