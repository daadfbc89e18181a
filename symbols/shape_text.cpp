/*
 * Breaks text into lines that fit a box, draws it in quarter turns, and edits, stores and exports
 * it. The origin is normally the upper left corner with y upwards, so the height is negative.
 * LayoutLines fills m_lineEnds from the text, font and box, and then MeasureLines fits the box to
 * those lines. Drawing reads the lines through LineText and lays out first when there are none, so
 * a change of text or box has to be followed by a new layout. The EDIF output ignores m_lineEnds
 * and splits the text at its own line breaks.
 */
#include "symbols/shape_text.h"

#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"
#include "symbols/versioned_archive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapeText, CDravShape, 0)

namespace {

bool isPrintable(char c)
{
    // Plain char may be signed, so without the cast a byte of 128 or more could compare as
    // negative and be taken for a control character.
    return static_cast<unsigned char>(c) >= 32;
}
bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Selects a font for the duration of a scope.
class FontScope {
public:
    // With select false both ends of the scope do nothing. The context is held by reference and
    // must outlive the scope.
    FontScope(DeviceContext& dc, const platform::LogFont& font, bool select) : dc_(dc), selected_(select)
    {
        if (selected_)
            old_ = dc_.selectFont(font);
    }
    ~FontScope()
    {
        if (selected_)
            dc_.selectFont(old_);
    }
    // A copy would put the old font back a second time, so copying is ruled out.
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    DeviceContext& dc_;
    bool selected_;
    platform::LogFont old_;
};

platform::LogFont scaledFont(const platform::LogFont& font, double scale)
{
    platform::LogFont f = font;
    // Rounding down makes a negative height larger in size: -333 at scale 0.1 becomes -34, not
    // -33.
    f.height = TruncToInt(std::floor(font.height * scale));
    return f;
}

} // namespace

std::string EdifString(std::string_view text)
{
    // An EDIF string holds printable ASCII only; every other byte, and the
    // double quote and percent sign that bound a string and an escape, is
    // written as an escape of its code ("%34%"), so a line break, a control
    // character or a byte of a UTF-8 character never reaches the file raw.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The code must be unsigned, so that byte 0xC3 is written as "%195%" and not as a negative
        // number.
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code > 0x7E || c == '"' || c == '%')
            out += "%" + std::to_string(code) + "%";
        else
            out += c;
    }
    return out;
}

bool IsVerticalCode(int code)
{
    // These are the codes with an odd number of quarter turns once codes above 4 are lowered by
    // one, as Draw does for a placement: 6 becomes 5 and 8 becomes 7. For them the lines run along
    // the box's height.
    return code == 1 || code == 3 || code == 6 || code == 8;
}

std::string EdifColor(platform::ColorRef color)
{
    // Each channel goes from 0..255 to a whole percentage, rounded down: 128 gives 50 and 255
    // gives 100.
    return EdifFormat("(color %d %d %d)", platform::redOf(color) * 100 / 255, platform::greenOf(color) * 100 / 255,
                      platform::blueOf(color) * 100 / 255);
}

CShapeText::CShapeText() = default;

CShapeText::CShapeText(std::int32_t x, std::int32_t y, const platform::LogFont* font, std::int32_t justify)
    : CDravShape({x, y}), m_justify(justify)
{
    if (font)
        m_font = *font;
}

// The points may come in any order. (10, 5) and (4, 20) give origin (4, 20), width 6 and height
// -15.
CShapeText::CShapeText(Point32 a, Point32 b, const platform::LogFont* font, std::int32_t justify)
    : CDravShape({std::min(a.x, b.x), std::max(a.y, b.y)}), m_width(std::abs(b.x - a.x)),
      m_height(-std::abs(b.y - a.y)), m_justify(justify)
{
    if (font)
        m_font = *font;
}

CShapeText::CShapeText(const CShapeText& other)
    : CDravShape(other), m_width(other.m_width), m_height(other.m_height), m_text(other.m_text), m_font(other.m_font),
      m_orientation(other.m_orientation), m_justify(other.m_justify), m_lineEnds(other.m_lineEnds)
{
}

void CShapeText::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        const std::int32_t version = archiveVersion(ar);
        // For a text, m_penWidth holds the format of the stored line ends, not a pen. It must be
        // set before the base class call, since loading picks the format from it right after its
        // own base call. Versions 5 and 6 use bytes, later ones 16-bit words, earlier ones
        // nothing.
        m_penWidth = version >= 7 ? kLineEndsWords : (version >= 5 ? kLineEndsBytes : kLineEndsNone);
        CDravShape::serialize(ar);
        ar << m_width << m_height;
        ar.writeString(m_text);
        platform::writeLogFont(ar, m_font);
        ar << static_cast<std::uint32_t>(m_orientation) << static_cast<std::uint32_t>(m_justify);
        if (m_penWidth == kLineEndsBytes) {
            ar.writeCount(m_lineEnds.size());
            for (std::uint32_t e : m_lineEnds)
                ar << static_cast<std::uint8_t>(e);
        } else if (m_penWidth == kLineEndsWords) {
            ar.writeCount(m_lineEnds.size());
            for (std::uint32_t e : m_lineEnds)
                ar << static_cast<std::uint16_t>(e);
        }
        return;
    }
    CDravShape::serialize(ar);
    ar >> m_width >> m_height;
    CheckStoredCoordinates({m_width, m_height});
    m_text = ar.readString();
    m_font = platform::readLogFont(ar);
    std::uint32_t orientation = 0, justify = 0;
    ar >> orientation >> justify;
    m_orientation = static_cast<std::int32_t>(orientation);
    m_justify = static_cast<std::int32_t>(justify);
    // A record without line ends leaves the list empty, which makes the next Draw lay the text out
    // again.
    m_lineEnds.clear();
    if (m_penWidth == kLineEndsNone)
        return;
    const bool bytes = m_penWidth == kLineEndsBytes;
    const std::uint32_t n = ar.readCheckedCount(bytes ? 1 : 2);
    m_lineEnds.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (bytes) {
            std::uint8_t b = 0;
            ar >> b;
            m_lineEnds.push_back(b);
        } else {
            std::uint16_t w = 0;
            ar >> w;
            m_lineEnds.push_back(w);
        }
    }
}

Rect32 CShapeText::GetBoundingRect() const
{
    // The height is normally negative, so the fourth value is below the second. Callers that need
    // ordered edges must normalize first, as HitTest does.
    return {m_origin.x, m_origin.y, m_origin.x + m_width, m_origin.y + m_height};
}

std::unique_ptr<CDravShape> CShapeText::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate text.");
}

void CShapeText::SetFont(const platform::LogFont* font)
{
    if (!font)
        return;
    m_font = *font;
    // The line breaks found earlier are kept and the box is only remeasured with the new font. A
    // null font changes nothing.
    auto dc = CreateMeasuringDC();
    const int old = dc->setMapMode(platform::MM_HIMETRIC);
    MeasureLines(*dc);
    dc->setMapMode(old);
}

void CShapeText::UpdateExtent(const std::string& text)
{
    auto dc = CreateMeasuringDC();
    const int old = dc->setMapMode(platform::MM_HIMETRIC);
    {
        FontScope font(*dc, m_font, !m_font.face().empty());
        const Size32 ext = GetMultiLineTextExtent(*dc, text);
        // The box first takes the size of the unwrapped text, so that LayoutLines finds room for
        // whole lines. Upright text of 500 by 40 gives width 500 and height -40, vertical text
        // width 40 and height -500. Orientation 4 keeps the old size.
        if (IsVerticalCode(m_orientation)) {
            m_width = ext.cy;
            m_height = -ext.cx;
        } else if (m_orientation != 4) {
            m_width = ext.cx;
            m_height = -ext.cy;
        }
    }
    m_text = text;
    LayoutLines(*dc);
    dc->setMapMode(old);
}

int CShapeText::SetOrientation(int code, bool adjust)
{
    const int previous = m_orientation;
    m_orientation = code;
    // Width and height trade places only when the text turns between horizontal and vertical, and
    // the signs are kept: 500 and -40 become 40 and -500. The lines are not laid out again here.
    if (adjust && IsVerticalCode(code) != IsVerticalCode(previous)) {
        const std::int32_t w = m_width;
        m_width = -m_height;
        m_height = -w;
    }
    return previous;
}

void CShapeText::LayoutLines(DeviceContext& dc)
{
    if (m_orientation == 4)
        return;
    const bool vertical = IsVerticalCode(m_orientation);
    FontScope font(dc, m_font, true);
    // Trailing line breaks are removed from the stored text itself, so they are also gone when it
    // is saved or exported.
    while (!m_text.empty() && isLineBreak(m_text.back()))
        m_text.pop_back();
    const platform::TextMetric tm = dc.getTextMetrics();
    auto width = [&](std::size_t from, std::size_t to) {
        return std::abs(dc.getTextExtent(std::string_view(m_text).substr(from, to - from)).cx);
    };
    // The box must hold the widest word.
    std::int32_t avail = vertical ? -m_height : m_width;
    for (std::size_t i = 0; i < m_text.size();) {
        if (!isPrintable(m_text[i]) || m_text[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < m_text.size() && isPrintable(m_text[j]) && m_text[j] != ' ')
            ++j;
        // The room only grows in this loop. With 300 available, a word of 400 and an average
        // character of 20 raise it to 420, so a single word does not have to be split.
        avail = std::max(avail, width(i, j) + tm.aveCharWidth);
        i = j;
    }
    if (vertical)
        m_height = -avail;
    else
        m_width = avail;

    m_lineEnds.clear();
    std::size_t start = 0;
    while (start < m_text.size()) {
        // A carriage return ends a line; a line feed on its own does not.
        std::size_t end = m_text.find('\r', start);
        if (end == std::string::npos)
            end = m_text.size();
        // Steps back from blank to blank until the line fits, and settles for the first blank
        // after the start if nothing shorter is left. With characters of width 1 and room for 8,
        // "aaa bbb ccc" is too long at 11; the blank at 7 fits, so the line ends are 7 and 11.
        while (width(start, end) > avail) {
            const std::size_t blank = m_text.rfind(' ', end - 1);
            if (blank == std::string::npos || blank <= start)
                break;
            if (width(start, blank + 1) <= avail || m_text.rfind(' ', blank - 1) == std::string::npos ||
                m_text.rfind(' ', blank - 1) < start) {
                end = blank;
                break;
            }
            end = blank;
        }
        // The stored end is the index of the blank or carriage return itself, and the next line
        // starts after it. In "ab\r\ncd" the ends are 2 and 6, and the line feed is skipped as
        // part of the pair.
        m_lineEnds.push_back(static_cast<std::uint32_t>(end));
        start = end + 1;
        if (end < m_text.size() && m_text[end] == '\r' && start < m_text.size() && m_text[start] == '\n')
            ++start;
    }
    MeasureLines(dc);
}

std::string CShapeText::LineText(std::size_t i) const
{
    // A line starts at the previous line's end, which still points at the break. Index i must be
    // below the number of line ends; the ends are clamped to the text, since a loaded list need
    // not match it.
    std::size_t from = i == 0 ? 0 : m_lineEnds[i - 1];
    std::size_t to = std::min<std::size_t>(m_lineEnds[i], m_text.size());
    from = std::min(from, to);
    // Drops the break characters and just the one blank at which the text was wrapped, so further
    // leading blanks survive as part of the line.
    while (from < to && (isLineBreak(m_text[from]) || (i > 0 && m_text[from] == ' ' && from == m_lineEnds[i - 1])))
        ++from;
    while (to > from && !isPrintable(m_text[to - 1]))
        --to;
    return m_text.substr(from, to - from);
}

void CShapeText::MeasureLines(DeviceContext& dc)
{
    // Measuring at the view's scale and dividing by it afterwards takes in the rounding of the
    // scaled font. The negated test also turns a NaN scale into 1.
    double scale = SettingsOf(dc).viewScale;
    if (!(scale > 0))
        scale = 1.0;
    FontScope font(dc, scaledFont(m_font, scale), true);
    const platform::TextMetric tm = dc.getTextMetrics();
    const std::int32_t pitch = tm.height + tm.internalLeading;
    std::int32_t widest = 0, stack = 0, empty = 0;
    for (std::size_t i = 0; i < m_lineEnds.size(); ++i) {
        const Size32 ext = GetMultiLineTextExtent(dc, LineText(i));
        widest = std::max(widest, ext.cx);
        // Empty lines are held back until a line with text follows, so trailing ones add no
        // height. With a pitch of 10, "a", an empty line and "b" give -10 and then -30.
        if (ext.cy == 0) {
            ++empty;
            continue;
        }
        stack -= pitch * (empty + 1);
        empty = 0;
    }
    const auto w = static_cast<std::int32_t>(std::floor(widest / scale));
    const auto h = static_cast<std::int32_t>(std::floor(stack / scale));
    if (m_orientation == 0 || m_orientation == 2) {
        m_width = w;
        m_height = h;
    } else {
        m_width = -h;
        m_height = -w;
    }
}

void CShapeText::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, bool)
{
    platform::LogFont f = scaledFont(m_font, scale);
    // Codes above 3 drop by one, so placement 5 with text orientation 0 gives 4 and thus no turn.
    // The second modulo keeps a negative sum in range: -1 becomes 3.
    const int p = orientation <= 3 ? orientation : orientation - 1;
    const int r = static_cast<int>(((static_cast<std::int64_t>(p) + m_orientation) % 4 + 4) % 4);
    // The escapement is in tenths of a degree, so r = 1 gives 900. Printing on Windows 9x takes
    // the angle the other way round, 2700.
    f.escapement = r * 900;
    if (IsWindows9x(dc) && dc.isPrinting() && f.escapement > 0)
        f.escapement = 3600 - f.escapement;
    const platform::LogFont oldFont = dc.selectFont(f);
    const int oldBk = dc.setBkMode(platform::TRANSPARENT);

    const Point32 c1 = PlacePoint(x0, y0, scale, orientation, m_origin.x, m_origin.y);
    const Point32 c2 = PlacePoint(x0, y0, scale, orientation, m_origin.x + m_width, m_origin.y + m_height);
    const std::int32_t left = std::min(c1.x, c2.x), right = std::max(c1.x, c2.x);
    const std::int32_t top = std::max(c1.y, c2.y), bottom = std::min(c1.y, c2.y);
    if (m_lineEnds.empty())
        LayoutLines(dc);

    const platform::TextMetric tm = dc.getTextMetrics();
    // The room is measured along the direction of the text, which is the box's height for odd
    // turns. Lines then also sit closer: a height of 100 advances by 85.
    const std::int32_t avail = (r == 0 || r == 2) ? right - left : top - bottom;
    const std::int32_t advance = (r == 1 || r == 3) ? TruncToInt(tm.height * 0.85) : tm.height;
    for (std::size_t i = 0; i < m_lineEnds.size(); ++i) {
        const std::string line = LineText(i);
        const std::int32_t lw = std::abs(dc.getTextExtent(line).cx);
        const auto step = static_cast<std::int32_t>(i) * advance;
        std::int32_t x = 0, y = 0;
        // Each turn starts from another corner: r = 1 begins at the top and steps left, r = 2
        // begins at the right and steps up, r = 3 begins at the bottom and steps right.
        // Justification moves the start along the text; with 100 available and a line of 60, right
        // shifts by 40 and centre by 20.
        switch (r) {
        case 0:
            x = left;
            y = top - step;
            if (m_justify == kJustifyRight)
                x = left + avail - lw;
            else if (m_justify == kJustifyCenter)
                x = left + (avail - lw) / 2;
            break;
        case 1:
            x = right - step;
            y = top;
            if (m_justify == kJustifyRight)
                y += lw - avail;
            else if (m_justify == kJustifyCenter)
                y -= (avail - lw) / 2;
            break;
        case 2:
            x = right;
            y = bottom + step;
            if (m_justify == kJustifyRight)
                x = right + lw - avail;
            else if (m_justify == kJustifyCenter)
                x = right - (avail - lw) / 2;
            break;
        default:
            x = left + step;
            y = bottom;
            if (m_justify == kJustifyRight)
                y += avail - lw;
            else if (m_justify == kJustifyCenter)
                y += (avail - lw) / 2;
            break;
        }
        SafeTextOut(dc, x, y, line);
    }
    // Drawing also updates the stored box to the measured size. This call puts back the font it
    // found, so the caller's font can be restored after it.
    MeasureLines(dc);
    dc.setBkMode(oldBk);
    dc.selectFont(oldFont);
}

Point32 CShapeText::GetHandlePoint(int handle) const
{
    // Handles 1 and 2 are opposite corners, as are 3 and 4. CommitDrag relies on the same
    // numbering.
    switch (handle) {
    case 1: return m_origin;
    case 2: return {m_origin.x + m_width, m_origin.y + m_height};
    case 3: return {m_origin.x + m_width, m_origin.y};
    case 4: return {m_origin.x, m_origin.y + m_height};
    default: return {};
    }
}

void CShapeText::DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0)
{
    // Handles belong on the screen, so they stay out of printouts and metafiles.
    if (!m_selected || dc.isMetafile() || dc.isPrinting())
        return;
    std::vector<Point32> placed;
    for (int h = 1; h <= 4; ++h) {
        const Point32 p = GetHandlePoint(h);
        placed.push_back(PlainPlace(x0, y0, scale, p.x, p.y));
    }
    DrawHandleSquares(dc, placed);
}

int CShapeText::HitTestHandle(std::int32_t x, std::int32_t y, double scale) const
{
    return HitHandleList({GetHandlePoint(1), GetHandlePoint(2), GetHandlePoint(3), GetHandlePoint(4)}, x, y, scale);
}

void CShapeText::CommitDrag(int handle, std::int32_t dx, std::int32_t dy)
{
    switch (handle) {
    case 0:
        m_origin.x += dx;
        m_origin.y += dy;
        break;
    // A corner drag leaves the opposite corner in place. With origin x 10, width 100 and dx 5, the
    // origin becomes 15 and the width 95, so the right edge stays at 110. Nothing stops a corner
    // from passing its opposite, which flips a sign.
    case 1:
        m_origin.x += dx;
        m_origin.y += dy;
        m_width -= dx;
        m_height -= dy;
        break;
    case 2:
        m_width += dx;
        m_height += dy;
        break;
    case 3:
        m_width += dx;
        m_origin.y += dy;
        m_height -= dy;
        break;
    case 4:
        m_origin.x += dx;
        m_width -= dx;
        m_height += dy;
        break;
    default: return;
    }
}

void CShapeText::Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                      std::int32_t dx, std::int32_t dy, int handle, bool first, bool commit)
{
    if (handle < 0 || handle > 4)
        return;
    if (commit) {
        CommitDrag(handle, dx, dy);
        m_dragOffset = {};
        // A plain move keeps the line breaks. A resize needs a new layout, which may change the
        // box again to fit the words.
        if (handle != 0) {
            auto mdc = CreateMeasuringDC();
            const int old = mdc->setMapMode(platform::MM_HIMETRIC);
            LayoutLines(*mdc);
            mdc->setMapMode(old);
        }
        return;
    }
    // The hollow brush keeps the preview rectangle from painting over what lies beneath it.
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    RunDragProtocol(dx, dy, first, [&](std::int32_t ox, std::int32_t oy) {
        Point32 a, b;
        if (handle == 0) {
            a = PlaceMoved(x0, y0, scale, orientation, m_origin.x, m_origin.y, ox, oy);
            b = PlaceOffset(a, scale, orientation, m_width, m_height);
        } else {
            // The resize is tried on a copy, so the text itself stays unchanged until the drag is
            // committed.
            CShapeText moved(*this);
            moved.CommitDrag(handle, ox, oy);
            a = PlainPlace(x0, y0, scale, moved.m_origin.x, moved.m_origin.y);
            b = PlainPlace(x0, y0, scale, moved.m_origin.x + moved.m_width, moved.m_origin.y + moved.m_height);
        }
        SafeRectangle(dc, a.x, a.y, b.x, b.y);
    });
    dc.selectBrush(oldBrush);
}

bool CShapeText::HitTest(std::int32_t x, std::int32_t y, double) const
{
    Rect32 r = GetBoundingRect();
    NormalizeRectYUp(r);
    return PtInRectEx(r, x, y);
}

bool CShapeText::IsInRect(const Rect32& rect) const
{
    // Two opposite corners are enough, because the box and the rectangle are both parallel to the
    // axes.
    return PtInRectEx(rect, m_origin.x, m_origin.y) && PtInRectEx(rect, m_origin.x + m_width, m_origin.y + m_height);
}

void CShapeText::SwapGeometry(CDravShape& other)
{
    auto* o = dynamic_cast<CShapeText*>(&other);
    if (!o)
        return;
    // m_penWidth is not exchanged here; for a text it is set afresh on storing.
    std::swap(m_selected, o->m_selected);
    std::swap(m_origin, o->m_origin);
    std::swap(m_width, o->m_width);
    std::swap(m_height, o->m_height);
    std::swap(m_text, o->m_text);
    std::swap(m_font, o->m_font);
    std::swap(m_orientation, o->m_orientation);
    std::swap(m_justify, o->m_justify);
    std::swap(m_lineEnds, o->m_lineEnds);
}

void CShapeText::FlipHorizontal(std::int32_t cx, std::int32_t)
{
    // The mirrored right edge becomes the new left one: origin 10, width 30 and cx 50 turn 10..40
    // into 60..90. The text itself is not mirrored.
    m_origin.x = 2 * cx - m_width - m_origin.x;
}

void CShapeText::FlipVertical(std::int32_t, std::int32_t cy)
{
    m_origin.y = 2 * cy - m_height - m_origin.y;
}

void CShapeText::Rotate90About(std::int32_t cx, std::int32_t cy)
{
    const Point32 n = RotateQuarterAbout(m_origin, cx, cy);
    const std::int32_t w = m_width, h = m_height;
    // The turned box reaches from n to (n.x + h, n.y - w), so its upper left corner has to be
    // picked again. With n = (0, 0), width 30 and height -20, the origin becomes (-20, 0), the
    // width 20 and the height -30.
    m_origin = {std::min(n.x, n.x + h), std::max(n.y, n.y - w)};
    m_width = std::abs(h);
    m_height = -std::abs(w);
    m_orientation = static_cast<std::int32_t>((static_cast<std::int64_t>(m_orientation) + 1) % 4);
}

void CShapeText::RotateAboutOrigin()
{
    const Point32 o = m_origin;
    const std::int32_t w = m_width, h = m_height;
    // A point (x, y) goes to (-y, x), and the old right edge becomes the top. Origin (10, 50) with
    // width 30 and height -20 gives (-50, 40), width 20 and height -30.
    m_origin = {-o.y, o.x + w};
    m_width = -h;
    m_height = -w;
}

void CShapeText::FlipAboutOrigin()
{
    m_origin.x = -(m_origin.x + m_width);
}

std::size_t CShapeText::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    if (!out)
        return 0;
    PutTransferHeader(*out, kTransferText);
    AppendLE32(*out, m_width);
    AppendLE32(*out, m_height);
    std::uint8_t font[platform::LogFont::kSize];
    m_font.encode(font);
    out->insert(out->end(), font, font + sizeof font);
    AppendLE32(*out, m_orientation);
    AppendLE32(*out, m_justify);
    // The length counts the closing zero, so "abc" is stored as 4.
    AppendLE32(*out, static_cast<std::int32_t>(m_text.size() + 1));
    out->insert(out->end(), m_text.begin(), m_text.end());
    out->push_back(0);
    // The record's share ends 4 bytes after the text's zero.
    out->insert(out->end(), 4, 0);
    return GetTransferSize();
}

void CShapeText::Invalidate(CShapeView& view, DeviceContext* dc) const
{
    InvalidateSymbolRect(view, dc, GetBoundingRect(), 0);
}

Point32 CShapeText::SnapPoint(std::int32_t x, std::int32_t y, double scale) const
{
    const Point32 c1{TruncToInt(scale * m_origin.x), TruncToInt(scale * m_origin.y)};
    const std::int32_t w = TruncToInt(scale * m_width), h = TruncToInt(scale * m_height);
    const Point32 c3{c1.x + w, c1.y}, c4{c1.x, c1.y + h}, c2{c1.x + w, c1.y + h};
    // The order decides when several corners are near: in a small box c4 wins. The result is in
    // scaled coordinates, and the default point is returned when no corner is within 100 on both
    // axes.
    for (const Point32& c : {c4, c3, c2, c1})
        if (std::abs(x - c.x) < 100 && std::abs(y - c.y) < 100)
            return c;
    return {};
}

bool CShapeText::IsEqual(const CDravShape& other) const
{
    const auto* o = dynamic_cast<const CShapeText*>(&other);
    // Size, font and line ends are not compared.
    return o && m_origin == o->m_origin && m_text == o->m_text && m_orientation == o->m_orientation &&
           m_justify == o->m_justify;
}

void CShapeText::WriteEdif(int level, std::ostream& out, bool) const
{
    WriteEdif(level, out, nullptr, 0, 0, 0, nullptr);
}

void CShapeText::WriteEdif(int level, std::ostream& out, const platform::ColorRef* color, std::int32_t xOffset,
                           std::int32_t yOffset, int placement, const std::string* head) const
{
    std::vector<std::string> lines;
    // Splits at CR LF pairs, so automatic wraps are not exported. "a\r\n\r\nb" gives three lines
    // with an empty middle one, while a trailing pair adds none. An empty text writes nothing.
    for (std::size_t pos = 0; pos < m_text.size();) {
        std::size_t end = m_text.find("\r\n", pos);
        if (end == std::string::npos)
            end = m_text.size();
        lines.push_back(m_text.substr(pos, end - pos));
        pos = end == m_text.size() ? end : end + 2;
    }
    if (lines.empty())
        return;
    const int t = static_cast<int>(
        ((static_cast<std::int64_t>(placement > 3 ? placement - 1 : placement) + m_orientation) % 4 + 4) % 4);
    std::int32_t x = m_origin.x + xOffset, y = m_origin.y + yOffset;
    const std::int32_t u = std::abs(m_width), v = std::abs(m_height);
    const auto k = static_cast<std::int32_t>(lines.size());
    const char* orientation = "R0)";
    const char* justify = "UPPERLEFT)";
    Point32 step;
    const bool centre = m_justify == kJustifyCenter, right = m_justify == kJustifyRight;
    // The point is set on the side where the justification anchors the text as seen after the
    // turn: at 180 degrees left-justified text starts at the box's right edge. The lines share the
    // box evenly, so 3 lines in a height of 100 step by 33. The count k is at least 1 here.
    switch (t) {
    case 0:
        step = {0, -(v / k)};
        if (centre)
            x += u / 2, justify = "UPPERCENTER)";
        else if (right)
            x += u, justify = "UPPERRIGHT)";
        break;
    case 1:
        orientation = "R270)";
        x += u;
        step = {-(u / k), 0};
        if (centre)
            y -= v / 2, justify = "UPPERCENTER)";
        else if (right)
            y -= v, justify = "UPPERRIGHT)";
        break;
    case 2:
        orientation = "R180)";
        y -= v;
        step = {0, v / k};
        if (centre)
            x += u / 2, justify = "UPPERCENTER)";
        else if (right)
            justify = "UPPERRIGHT)";
        else
            x += u;
        break;
    default:
        orientation = "R90)";
        step = {u / k, 0};
        if (centre)
            y -= v / 2, justify = "UPPERCENTER)";
        else if (right)
            justify = "UPPERRIGHT)";
        else
            y -= v;
        break;
    }
    const std::int64_t textHeight = std::llabs(static_cast<std::int64_t>(m_font.height));
    std::string headText = head ? *head : std::string();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int d = level + 1;
        // A given head must open one parenthesis, which the last line of the loop closes. It wraps
        // the display in a "(string" block, hence the deeper level d.
        if (head) {
            if (i > 0)
                headText += static_cast<char>('A' + i - 1);
            EdifWriteLine(level, headText, out);
            EdifWriteLine(level + 1, "(string", out);
            d = level + 2;
        } else {
            EdifWriteLine(level, "(annotate", out);
        }
        EdifWriteLine(d, "(stringDisplay \"" + EdifString(lines[i]) + "\"", out);
        // The plain TEXT group is used when the height is 333 and the colour is absent or 0. Both
        // branches leave "(display" open for the shared lines below to close.
        if ((color && *color != 0) || textHeight != 333) {
            EdifWriteLine(d + 1, "(display", out);
            EdifWriteLine(d + 2, "(figureGroupOverride TEXT", out);
            if (color)
                EdifWriteLine(d + 3, EdifColor(*color), out);
            if (textHeight != 333)
                EdifWriteLine(d + 3, EdifFormat("(textHeight %lld)", static_cast<long long>(textHeight)), out);
            EdifWriteLine(d + 2, ")", out);
        } else {
            EdifWriteLine(d + 1, "(display TEXT", out);
        }
        const auto n = static_cast<std::int32_t>(i);
        EdifWriteLine(d + 2, std::string("(justify ") + justify, out);
        EdifWriteLine(d + 2, std::string("(orientation ") + orientation, out);
        EdifWriteLine(d + 2, EdifFormat("(origin (pt %d %d))", x + n * step.x, y + n * step.y), out);
        EdifWriteLine(d + 1, ")", out);
        EdifWriteLine(d, ")", out);
        if (head) {
            EdifWriteLine(level + 1, ")", out);
            EdifWriteLine(level + 1, "(owner \"Korvalen\")", out);
        }
        EdifWriteLine(level, ")", out);
    }
}

} // namespace symbols
