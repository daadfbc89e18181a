/*
 * Turns the text of a symbol source into a symbol, one statement at a time. A single LineReader is
 * refilled for each statement and passed on to the function that builds the matching shape, pin or
 * end point. The finishing step runs after the last statement, because bounds and end point depend
 * on everything read before. Source coordinates are absolute, while polylines, polygons and curves
 * keep their vertices as offsets from the first point. The first error throws with its line
 * number, and the half-built symbol is freed on the way out.
 */
#include "symbols/tools/symlib_source.h"

#include "symbols/shape_bezier.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"
#include "symbols/symbol_services.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

namespace symbols {

namespace {

// Coordinates of the built-in symbols stay within a few metres.
constexpr std::int32_t kLimit = 1000000;

// The current statement split at white space. Word 0 is the statement's name, so arguments count
// from 1. The checking functions below either return a valid value or throw.
struct LineReader {
    // Counts blank and comment lines too, so that messages match what an editor shows.
    int lineNo = 0;
    std::vector<std::string> words;
    std::string rest; // the text after the fourth word, for "text"

    // Being noreturn, it lets fill() end with a call to it instead of a return.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw SymbolSourceError("line " + std::to_string(lineNo) + ": " + what);
    }
    // The whole word must be a decimal integer: "1.5" and "12x" stop the conversion early and "+5"
    // does not start it, so all are refused. The limit is inclusive and keeps the difference of
    // two coordinates within 2000000, far from overflow.
    std::int32_t number(std::size_t i) const
    {
        if (i >= words.size())
            fail("missing number");
        const std::string& w = words[i];
        std::int32_t v = 0;
        auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc() || p != w.data() + w.size() || v < -kLimit || v > kLimit)
            fail("bad number \"" + w + "\"");
        return v;
    }
    // Reads the words from index `from` to the end as points. "polyline 0 0 1" leaves three words
    // after the name and fails as unpaired; "polygon solid 0 0 1 1" gives two points and fails the
    // minimum of three.
    std::vector<Point32> points(std::size_t from, std::size_t minCount) const
    {
        // The first test also keeps the unsigned subtraction from wrapping round.
        if (words.size() < from || (words.size() - from) % 2 != 0)
            fail("coordinates come in pairs");
        std::vector<Point32> out;
        for (std::size_t i = from; i + 1 < words.size(); i += 2)
            out.push_back({number(i), number(i + 1)});
        if (out.size() < minCount)
            fail("too few points");
        return out;
    }
    std::int32_t fill(std::size_t i) const
    {
        if (i >= words.size())
            fail("missing fill");
        if (words[i] == "hollow")
            return kFillHollow;
        if (words[i] == "solid")
            return kFillSolid;
        if (words[i] == "back")
            return kFillBackground;
        fail("bad fill \"" + words[i] + "\"");
    }
    void count(std::size_t n) const
    {
        // n includes the statement's name, so the message gives one less: "line" passes 5 and
        // reports 4 arguments.
        if (words.size() != n)
            fail("expected " + std::to_string(n - 1) + " arguments to " + words[0]);
    }
};

platform::LogFont textFont(std::int32_t height)
{
    platform::LogFont f;
    // A negative height in a LogFont means the height of the characters, not that of the whole
    // cell.
    f.height = -height;
    f.weight = 400;
    f.setFace("Arial");
    return f;
}

// Reads lines up to the next that holds a statement (comments after '#'
// go); false at the end of the text.
bool nextStatement(std::istream& in, LineReader& r)
{
    std::string raw;
    while (std::getline(in, raw)) {
        ++r.lineNo;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // The cut comes before the split into words, so a "text" statement cannot contain '#'.
        const std::size_t hash = raw.find('#');
        const std::string line = hash == std::string::npos ? raw : raw.substr(0, hash);
        std::istringstream words(line);
        // Drops the previous statement's words; at the end of the text the list is therefore
        // empty.
        r.words.clear();
        for (std::string w; words >> w;)
            r.words.push_back(w);
        if (!r.words.empty())
            return true;
    }
    return false;
}

std::unique_ptr<CDravShape> lineShape(const LineReader& r)
{
    r.count(5);
    return std::make_unique<CShapeLine>(Point32{r.number(1), r.number(2)}, Point32{r.number(3), r.number(4)});
}

std::unique_ptr<CDravShape> polylineShape(const LineReader& r)
{
    // The minimum of two makes pts[0] and pts[1] valid below.
    const auto pts = r.points(1, 2);
    auto s = std::make_unique<CShapePolyLn>(pts[0], Point32{pts[1].x - pts[0].x, pts[1].y - pts[0].y});
    // Offsets run from the first point, not from the previous one: after 100 100, a vertex at 300
    // 200 is appended as 200 100.
    for (std::size_t i = 2; i < pts.size(); ++i)
        s->AppendVertex(pts[i].x - pts[0].x, pts[i].y - pts[0].y);
    return s;
}

std::unique_ptr<CDravShape> polygonShape(const LineReader& r)
{
    const std::int32_t fill = r.fill(1);
    const auto pts = r.points(2, 3);
    // The first point stays in the list, as the offset (0, 0).
    std::vector<Point32> rel;
    for (const Point32& p : pts)
        rel.push_back({p.x - pts[0].x, p.y - pts[0].y});
    auto s = std::make_unique<CShapePolyGn>(pts[0], rel, true);
    s->m_fill = fill;
    return s;
}

// rect and oval: a fill and two corners.
std::unique_ptr<CDravShape> boxShape(const LineReader& r)
{
    // Name, fill and four coordinates. Both statements share this check, and word 0 then picks the
    // class.
    r.count(6);
    const std::int32_t fill = r.fill(1);
    const Point32 a{r.number(2), r.number(3)}, b{r.number(4), r.number(5)};
    std::unique_ptr<CDravShape> s;
    if (r.words[0] == "rect")
        s = std::make_unique<CShapeRect>(a.x, a.y, b.x, b.y);
    else
        s = std::make_unique<CShapeOval>(a, b);
    s->m_fill = fill;
    return s;
}

std::unique_ptr<CDravShape> bezierShape(const LineReader& r)
{
    const auto pts = r.points(1, 4);
    // Fewer than four points have already failed in points(); this refuses five or more.
    if (pts.size() != 4)
        r.fail("a curve has 4 points");
    auto s = std::make_unique<CShapeBezier>(pts[0], pts[3]);
    // The constructor gets only the two ends, then all four vertices are set as offsets from the
    // first. at() writes in place, so the shape must already have four.
    for (std::size_t i = 0; i < 4; ++i)
        s->m_vertices.at(i) = {pts[i].x - pts[0].x, pts[i].y - pts[0].y};
    return s;
}

std::unique_ptr<CDravShape> textShape(const LineReader& r)
{
    if (r.words.size() < 5)
        r.fail("text needs x, y, height and a text");
    const std::int32_t height = r.number(3);
    // textFont() negates the height, so a negative one would change its meaning and 0 would ask
    // for a default size.
    if (height <= 0)
        r.fail("text height must be positive");
    std::string t;
    // Joins the words with single spaces, so longer runs of spaces in the source are lost.
    for (std::size_t i = 4; i < r.words.size(); ++i)
        t += (i > 4 ? " " : "") + r.words[i];
    const platform::LogFont f = textFont(height);
    auto s = std::make_unique<CShapeText>(r.number(1), r.number(2), &f, kJustifyLeft);
    s->UpdateExtent(t);
    return s;
}

std::unique_ptr<CShapePin> pinShape(const LineReader& r)
{
    // Three words are a pin alone, five a pin with its label offset; half an offset is refused.
    if (r.words.size() != 3 && r.words.size() != 5)
        r.fail("pin takes x, y and optionally a label offset");
    auto pin = std::make_unique<CShapePin>(Point32{r.number(1), r.number(2)});
    if (r.words.size() == 5)
        pin->SetLabelOffset(r.number(3), r.number(4));
    return pin;
}

// The statements that add a shape, each with its reader.
struct ShapeStatement {
    const char* name;
    std::unique_ptr<CDravShape> (*make)(const LineReader&);
};
// Names are compared whole, so the order of the entries does not matter.
constexpr ShapeStatement kShapeStatements[] = {
    {"line", lineShape}, {"polyline", polylineShape}, {"polygon", polygonShape}, {"rect", boxShape},
    {"oval", boxShape},  {"bezier", bezierShape},     {"text", textShape},
};

// One statement into the symbol.
void addStatement(const LineReader& r, CDravSymbol& symbol, std::optional<Point32>& end)
{
    const std::string& op = r.words[0];
    if (op == "end") {
        r.count(3);
        // A later "end" replaces an earlier one.
        end = Point32{r.number(1), r.number(2)};
        return;
    }
    if (op == "pin") {
        // The order of the "pin" statements becomes the order of the nodes, so moving one in a
        // source rewires the symbol.
        symbol.m_pins.push_back(pinShape(r));
        return;
    }
    for (const ShapeStatement& s : kShapeStatements)
        if (op == s.name) {
            symbol.m_shapes.push_back(s.make(r));
            return;
        }
    r.fail("unknown statement \"" + op + "\"");
}

// The bounds take every corner (points and straight lines have empty
// rectangles); the end point is the one given, else the last pin.
void finishSymbol(CDravSymbol& symbol, const std::optional<Point32>& end)
{
    std::vector<Point32> corners;
    for (const auto& s : symbol.m_shapes) {
        const Rect32 b = s->GetBoundingRect();
        corners.push_back({b.left, b.top});
        corners.push_back({b.right, b.bottom});
    }
    for (const auto& p : symbol.m_pins)
        corners.push_back(p->m_origin);
    // A source without shapes and pins gets the default rectangle, as there is no corner to
    // measure.
    symbol.m_bounds = corners.empty() ? Rect32{} : BoundsOf(corners.data(), corners.size());
    // The optional tells an explicit "end 0 0" from a missing statement. With neither end nor
    // pins, the end point keeps its initial value.
    if (end)
        symbol.m_endPoint = *end;
    else if (!symbol.m_pins.empty())
        symbol.m_endPoint = symbol.m_pins.back()->m_origin;
    symbol.m_flagWord = 1;
    symbol.m_loaded = true;
}

} // namespace

std::unique_ptr<CDravSymbol> ParseSymbolSource(const std::string& text)
{
    auto symbol = std::make_unique<CDravSymbol>();
    std::optional<Point32> end;
    std::istringstream in(text);
    LineReader r;
    while (nextStatement(in, r))
        addStatement(r, *symbol, end);
    finishSymbol(*symbol, end);
    return symbol;
}

} // namespace symbols
