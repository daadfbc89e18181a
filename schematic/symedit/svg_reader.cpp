/*
 * Turns an SVG picture into shapes of the edited symbol. SvgConverter pulls XML tokens from a
 * stream reader, keeps a stack of inherited styles for the open container elements, and converts
 * each drawable element through ToDrawing, which applies the transform, the unit scale and the
 * placement offset. Path data goes through PathWalk, which hands straight runs and cubic curves
 * back to the converter by callbacks. Content that cannot be represented is counted by kind and
 * left out, while unreadable data refuses the whole picture. AddSvgShapes touches the symbol only
 * after the conversion has succeeded.
 */
#include "schematic/symedit/svg_reader.h"

#include "symbols/edit_symbol.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

namespace symedit {

using symbols::Point32;

namespace {

// An affine map (a b c d e f): x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // Gives the map that applies inner first and this one second. With this = translate(10, 0) and
    // inner = scale(2), x = 1 goes to 2 and then to 12.
    Affine Then(const Affine& inner) const
    {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
    }
    double X(double x, double y) const { return a * x + c * y + e; }
    double Y(double x, double y) const { return b * x + d * y + f; }
    // Boxes stay boxes only without rotation or skew.
    bool KeepsAxes() const { return std::abs(b) < 1e-9 && std::abs(c) < 1e-9; }
    // The square root of the determinant's size is one mean factor for both axes: scale(2, 8)
    // gives 4. Rotation leaves it unchanged, and so does mirroring.
    double Scale() const { return std::sqrt(std::abs(a * d - b * c)); }
};

// The attributes a child takes over from its parents.
struct SvgStyle {
    Affine transform;
    // Only the value "none" matters for a fill: colours are not kept, so any other value makes a
    // solid shape.
    bool fillNone = false;
    double fontSize = 16;
    std::string fontFamily;
};

// Numbers of attribute lists and path data: separated by blanks and commas.
class NumberScanner {
public:
    // The scanner keeps a view, not a copy, so the text has to outlive it. Callers with an
    // attribute value therefore hold it in a named string first, or finish scanning within the
    // same expression.
    explicit NumberScanner(std::string_view text) : text_(text) {}

    void SkipSeparators()
    {
        while (pos_ < text_.size() && (IsBlank(text_[pos_]) || text_[pos_] == ','))
            ++pos_;
    }
    bool AtEnd()
    {
        SkipSeparators();
        return pos_ >= text_.size();
    }
    char Peek()
    {
        SkipSeparators();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    // Unlike Peek, this does not skip separators. It is meant to follow a Peek, which has already
    // moved the position to the character it showed.
    char Take() { return pos_ < text_.size() ? text_[pos_++] : '\0'; }
    bool StartsNumber()
    {
        const char ch = Peek();
        return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.';
    }
    std::optional<double> Number()
    {
        SkipSeparators();
        // std::from_chars takes a leading minus but no leading plus, so the plus is stepped over
        // here.
        if (pos_ < text_.size() && text_[pos_] == '+')
            ++pos_;
        double value = 0;
        const char* first = text_.data() + pos_;
        // Parsing stops at the first character that cannot belong to the number, so "10-5" reads
        // as 10 and then -5 with no separator between them. The result does not depend on the
        // locale.
        const auto [end, ec] = std::from_chars(first, text_.data() + text_.size(), value);
        // from_chars also accepts words such as "inf" and "nan"; the finite check turns those
        // down.
        if (ec != std::errc() || !std::isfinite(value))
            return std::nullopt;
        pos_ += static_cast<std::size_t>(end - first);
        return value;
    }
    // An arc's flag: a single 0 or 1, which may stand right before the next number.
    std::optional<double> Flag()
    {
        const char ch = Peek();
        if (ch != '0' && ch != '1')
            return std::nullopt;
        ++pos_;
        return ch == '1' ? 1.0 : 0.0;
    }
    std::string_view Rest() const { return text_.substr(pos_); }
    void Advance(std::size_t n) { pos_ = std::min(text_.size(), pos_ + n); }

private:
    static bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A length in user units: a number with px, pt, pc, mm, cm or in, or none.
std::optional<double> ParseLength(std::string_view text)
{
    NumberScanner scanner(text);
    const std::optional<double> value = scanner.Number();
    if (!value)
        return std::nullopt;
    // What follows the number has to be exactly one of the units below once trailing blanks are
    // gone. "12pt" gives 12 x 96 / 72 = 16, while "50%" and "2em" match nothing and give nullopt.
    std::string_view unit = scanner.Rest();
    while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t'))
        unit.remove_suffix(1);
    static constexpr std::array<std::pair<std::string_view, double>, 7> kUnits{
        {{"", 1}, {"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96}}};
    for (const auto& [name, factor] : kUnits)
        if (unit == name)
            return *value * factor;
    return std::nullopt;
}

// The transform list of an element; nullopt when it cannot be read.
std::optional<Affine> ParseTransform(std::string_view text)
{
    Affine result;
    NumberScanner scanner(text);
    while (!scanner.AtEnd()) {
        std::string name;
        while (std::isalpha(static_cast<unsigned char>(scanner.Peek())))
            name += scanner.Take();
        if (scanner.Peek() != '(')
            return std::nullopt;
        scanner.Take();
        std::vector<double> args;
        // At the end of the text Peek answers '\0', which is not ')', so Number fails and an
        // unclosed list ends in nullopt instead of looping.
        while (scanner.Peek() != ')') {
            const std::optional<double> v = scanner.Number();
            // No transform takes more than six arguments, so a seventh is refused before it is
            // stored.
            if (!v || args.size() >= 6)
                return std::nullopt;
            args.push_back(*v);
        }
        scanner.Take();
        const std::size_t n = args.size();
        constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
        Affine step;
        if (name == "matrix" && n == 6) {
            step = {args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            step = {1, 0, 0, 1, args[0], n == 2 ? args[1] : 0};
        } else if (name == "scale" && (n == 1 || n == 2)) {
            step = {args[0], 0, 0, n == 2 ? args[1] : args[0], 0, 0};
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double r = args[0] * kRadiansPerDegree;
            const Affine turn{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
            // The three-argument form turns about a point: move that point to the origin, turn,
            // move back. As Then applies its argument first, the chain reads right to left.
            step =
                n == 1 ? turn : Affine{1, 0, 0, 1, args[1], args[2]}.Then(turn).Then({1, 0, 0, 1, -args[1], -args[2]});
        } else if (name == "skewX" && n == 1) {
            step = {1, 0, std::tan(args[0] * kRadiansPerDegree), 1, 0, 0};
        } else if (name == "skewY" && n == 1) {
            step = {1, std::tan(args[0] * kRadiansPerDegree), 0, 1, 0, 0};
        } else {
            return std::nullopt;
        }
        // Later entries of the list apply to a point first. "translate(10) scale(2)" therefore
        // maps x = 1 to 12, not to 22.
        result = result.Then(step);
    }
    return result;
}

// The value of one property of a style attribute ("fill:none; ...").
std::optional<std::string> StyleProperty(std::string_view style, std::string_view property)
{
    std::size_t at = 0;
    while (at < style.size()) {
        // For the last item find answers npos, which the minimum turns into the text's end; at
        // then becomes size + 1 and the loop stops.
        const std::size_t end = std::min(style.find(';', at), style.size());
        const std::string_view item = style.substr(at, end - at);
        const std::size_t colon = item.find(':');
        if (colon != std::string_view::npos) {
            std::string_view key = item.substr(0, colon);
            std::string_view value = item.substr(colon + 1);
            const auto trim = [](std::string_view s) {
                while (!s.empty() && s.front() == ' ')
                    s.remove_prefix(1);
                while (!s.empty() && s.back() == ' ')
                    s.remove_suffix(1);
                return s;
            };
            // The value is returned as its own string because style may view a temporary of the
            // caller, as it does in SvgConverter::Property.
            if (trim(key) == property)
                return std::string(trim(value));
        }
        at = end + 1;
    }
    return std::nullopt;
}

// These elements define things for use by reference and are not drawn where they stand. Their
// subtrees are dropped without being counted as left out, since nothing visible is lost at that
// place.
bool IsHiddenSubtree(const std::string& name)
{
    static constexpr std::array<std::string_view, 9> kHidden{
        "defs", "clipPath", "mask", "pattern", "marker", "symbol", "linearGradient", "radialGradient", "filter"};
    return std::find(kHidden.begin(), kHidden.end(), name) != kHidden.end();
}

bool IsMetadata(const std::string& name)
{
    return name == "title" || name == "desc" || name == "metadata";
}

// Serves a single conversion: Convert moves result_ out, and the style stack and the root flag are
// not reset. Every start tag raises depth_, and whichever code reads the matching end tag has to
// lower it again: EndElement for containers, SkipSubtree or ConvertElement for the rest.
class SvgConverter {
public:
    // With false, both click coordinates have to be non-zero for the click to count. The offset is
    // worked out once and shared by all shapes, so their positions relative to each other are
    // kept.
    explicit SvgConverter(MetafilePlacement placement) : offset_(PlacementOffset(placement, false)) {}

    SvgConversion Convert(std::span<const std::uint8_t> svg)
    {
        if (svg.size() > kMaxSvgBytes) {
            result_.error = "The picture is larger than " + std::to_string(kMaxSvgBytes >> 20) + " MB.";
            return std::move(result_);
        }
        const QByteArray bytes(reinterpret_cast<const char*>(svg.data()), static_cast<qsizetype>(svg.size()));
        QXmlStreamReader reader(bytes);
        reader_ = &reader;
        // This default style stays at the bottom of the stack for the whole conversion. It is the
        // parent of the outermost svg, and ApplyOwnStyle recognises that element by a stack of
        // size 1.
        styles_.push_back({});
        while (!reader.atEnd() && result_.error.empty()) {
            switch (reader.readNext()) {
            // Entities of a document's own are declared in its document type declaration; refusing
            // it means there are none to expand.
            case QXmlStreamReader::DTD: Fail("it has a document type declaration."); break;
            case QXmlStreamReader::EntityReference: Fail("it refers to an entity."); break;
            case QXmlStreamReader::StartElement: StartElement(); break;
            case QXmlStreamReader::EndElement: EndElement(); break;
            default: break;
            }
        }
        // A malformed document ends the loop through atEnd without a call of Fail, so the reader's
        // own error is picked up here. An error already set by Fail takes precedence.
        if (result_.error.empty() && reader.hasError())
            Fail(reader.errorString().toStdString() + ".");
        if (result_.error.empty() && !sawRoot_)
            Fail("it has no svg element.");
        // A failure late in the picture must not hand over the shapes converted before it. The
        // counts in skipped stay.
        if (!result_.error.empty())
            result_.shapes.clear();
        return std::move(result_);
    }

private:
    void Fail(const std::string& why)
    {
        // The first error wins. Callers can thus report a general failure after a more specific
        // one without overwriting it, and they may run on a little after failing.
        if (result_.error.empty())
            result_.error =
                "The picture cannot be converted (line " + std::to_string(reader_->lineNumber()) + "): " + why;
    }

    std::string Attribute(const char* name) const
    {
        return reader_->attributes().value(QLatin1String(name)).toString().toStdString();
    }
    bool HasAttribute(const char* name) const { return reader_->attributes().hasAttribute(QLatin1String(name)); }
    // A presentation attribute or the same property in the style attribute.
    std::optional<std::string> Property(const char* name) const
    {
        // A property in the style attribute overrides the presentation attribute of the same name,
        // as CSS has it.
        if (const auto fromStyle = StyleProperty(Attribute("style"), name))
            return fromStyle;
        if (HasAttribute(name))
            return Attribute(name);
        return std::nullopt;
    }

    void StartElement()
    {
        ++depth_;
        if (depth_ > kMaxSvgDepth) {
            Fail("its elements are nested deeper than " + std::to_string(kMaxSvgDepth) + ".");
            return;
        }
        const std::string name = reader_->name().toString().toStdString();
        if (!sawRoot_) {
            sawRoot_ = true;
            if (name != "svg") {
                Fail("it is not an svg picture.");
                return;
            }
        }
        // A copy of the parent's style is changed, and only containers push it. A drawable
        // element's own transform and fill end with that element and never reach its siblings.
        SvgStyle style = styles_.back();
        if (!ApplyOwnStyle(name, style))
            return;
        if (name == "svg" || name == "g" || name == "a" || name == "switch") {
            styles_.push_back(style);
            return;
        }
        if (IsMetadata(name) || IsHiddenSubtree(name)) {
            SkipSubtree();
            return;
        }
        ConvertElement(name, style);
    }

    void EndElement()
    {
        --depth_;
        // Only containers get here, since the other elements have their end tag read by
        // SkipSubtree or ConvertText. Each pop therefore matches the push in StartElement.
        if (styles_.size() > 1)
            styles_.pop_back();
    }

    // The element's own transform and styles over its parent's; false
    // (the element skipped) when its transform cannot be read.
    bool ApplyOwnStyle(const std::string& name, SvgStyle& style)
    {
        if (name == "svg" && styles_.size() == 1)
            style.transform = ViewBoxTransform();
        if (HasAttribute("transform")) {
            const std::optional<Affine> own = ParseTransform(Attribute("transform"));
            if (!own) {
                Skip(name + " transform");
                return false;
            }
            // The parent's transform stays on the outside: a point first goes through the
            // element's own transform and then through those of its ancestors.
            style.transform = style.transform.Then(*own);
        }
        if (const auto fill = Property("fill"))
            style.fillNone = *fill == "none";
        if (const auto size = Property("font-size"))
            if (const auto px = ParseLength(*size); px && *px > 0)
                style.fontSize = *px;
        if (const auto family = Property("font-family")) {
            // Only the first family of the list is used, without its quotes: "'Noto Sans', serif"
            // gives Noto Sans.
            std::string first = family->substr(0, family->find(','));
            first.erase(std::remove(first.begin(), first.end(), '\''), first.end());
            first.erase(std::remove(first.begin(), first.end(), '"'), first.end());
            style.fontFamily = first;
        }
        return true;
    }

    // The outermost svg's view box scaled onto its width and height.
    Affine ViewBoxTransform() const
    {
        const std::string boxText = Attribute("viewBox"); // the scanner reads it in place
        NumberScanner box(boxText);
        std::array<double, 4> v{};
        for (double& value : v) {
            const std::optional<double> n = box.Number();
            // A view box that is absent or has fewer than four readable numbers gives the
            // identity, so user units pass through unscaled.
            if (!n)
                return {};
            value = *n;
        }
        const std::optional<double> width = ParseLength(Attribute("width"));
        const std::optional<double> height = ParseLength(Attribute("height"));
        // Without a usable width and height, for example "100%", only the box's origin is moved to
        // 0. This test also keeps the divisions below away from zero.
        if (!width || !height || v[2] <= 0 || v[3] <= 0)
            return {1, 0, 0, 1, -v[0], -v[1]};
        // Each axis gets its own factor. For viewBox "10 0 50 25", width 100 and height 50, both
        // factors are 2 and x = 10 maps to 2 x 10 - 20 = 0.
        const double sx = *width / v[2], sy = *height / v[3];
        return {sx, 0, 0, sy, -v[0] * sx, -v[1] * sy};
    }

    // Leaves an element and its children out (its end is read here).
    void SkipSubtree()
    {
        reader_->skipCurrentElement();
        // The main loop never sees the end tag that skipCurrentElement has read, so the count is
        // lowered here instead of in EndElement.
        --depth_;
    }
    void Skip(const std::string& what)
    {
        ++result_.skipped[what];
        SkipSubtree();
    }

    void ConvertElement(const std::string& name, const SvgStyle& style)
    {
        if (name == "line")
            ConvertLine(style);
        else if (name == "polyline" || name == "polygon")
            ConvertPoints(name, style);
        else if (name == "rect")
            ConvertRect(style);
        else if (name == "ellipse" || name == "circle")
            ConvertEllipse(name, style);
        else if (name == "path")
            ConvertPath(style);
        else if (name == "text") {
            ConvertText(style);
            // ConvertText has already read up to the element's end tag. Another SkipSubtree would
            // swallow the rest of the parent element, so only the count is lowered.
            --depth_;
            return;
        } else {
            ++result_.skipped[name];
        }
        // After a failure the main loop stops anyway, and the reader is left where it is.
        if (result_.error.empty())
            SkipSubtree();
    }

    // A length attribute of the current element: 0 when absent; a value
    // that cannot be read refuses the picture.
    double Length(const char* name)
    {
        if (!HasAttribute(name))
            return 0;
        if (const std::optional<double> value = ParseLength(Attribute(name)))
            return *value;
        // The caller goes on with 0 after this, which does no harm: the error is set, and Convert
        // discards the shapes of a failed picture.
        Fail(std::string("the attribute ") + name + " of a " + reader_->name().toString().toStdString() +
             " cannot be read.");
        return 0;
    }

    // A user-space point into drawing units at the placement offset.
    std::optional<Point32> ToDrawing(const Affine& t, double x, double y)
    {
        const double dx = t.X(x, y) * kHimetricPerSvgUnit + offset_.x;
        // SVG's y axis points down and the drawing's points up, hence the minus sign. The offset
        // is already in drawing units and is added after the flip.
        const double dy = -t.Y(x, y) * kHimetricPerSvgUnit + offset_.y;
        const double limit = symbols::kMaxCoordinate;
        // Checked while the values are still doubles, because rounding a huge or non-finite value
        // into 32 bits would not give a meaningful coordinate.
        if (!std::isfinite(dx) || !std::isfinite(dy) || std::abs(dx) > limit || std::abs(dy) > limit) {
            Fail("a coordinate lies beyond the page limits.");
            return std::nullopt;
        }
        return Point32{static_cast<std::int32_t>(std::lround(dx)), static_cast<std::int32_t>(std::lround(dy))};
    }

    void Keep(std::unique_ptr<symbols::CDravShape> shape)
    {
        if (result_.shapes.size() >= kMaxSvgShapes) {
            Fail("it has more than " + std::to_string(kMaxSvgShapes) + " shapes.");
            return;
        }
        result_.shapes.push_back(std::move(shape));
    }

    void ConvertLine(const SvgStyle& style)
    {
        const auto a = ToDrawing(style.transform, Length("x1"), Length("y1"));
        // The second point is converted only if the first one was accepted; the same pattern
        // guards the corners of rectangles and ellipses.
        const auto b = a ? ToDrawing(style.transform, Length("x2"), Length("y2")) : std::nullopt;
        if (b)
            Keep(std::make_unique<symbols::CShapeLine>(*a, *b));
    }

    void AddPolyline(const std::vector<Point32>& points)
    {
        if (points.size() < 2)
            return;
        auto line = std::make_unique<symbols::CShapePolyLn>();
        line->SetPoints(points.data(), points.size());
        Keep(std::move(line));
    }
    void AddPolygon(const std::vector<Point32>& points, const SvgStyle& style)
    {
        // Two points enclose no area, so they are kept as an open line; AddPolyline drops anything
        // shorter.
        if (points.size() < 3) {
            AddPolyline(points);
            return;
        }
        auto gon = std::make_unique<symbols::CShapePolyGn>();
        gon->SetPoint(points.data(), points.size());
        gon->m_fill = style.fillNone ? symbols::kFillHollow : symbols::kFillSolid;
        Keep(std::move(gon));
    }

    void ConvertPoints(const std::string& name, const SvgStyle& style)
    {
        const std::string list = Attribute("points");
        NumberScanner scanner(list);
        std::vector<Point32> points;
        while (!scanner.AtEnd() && result_.error.empty()) {
            const std::optional<double> x = scanner.Number();
            const std::optional<double> y = x ? scanner.Number() : std::nullopt;
            // An odd count of coordinates ends up here too, because the last x has no y. The whole
            // picture is refused then, not just the unpaired number.
            if (!y) {
                Fail("the points of a " + name + " cannot be read.");
                return;
            }
            const auto p = ToDrawing(style.transform, *x, *y);
            if (!p)
                return;
            points.push_back(*p);
        }
        if (name == "polygon")
            AddPolygon(points, style);
        else
            AddPolyline(points);
    }

    void ConvertRect(const SvgStyle& style)
    {
        // The shape is made from two opposite corners, which can only describe a box parallel to
        // the axes. A turned or skewed one is counted as left out.
        if (!style.transform.KeepsAxes()) {
            ++result_.skipped["rotated rect"];
            return;
        }
        const double x = Length("x"), y = Length("y"), w = Length("width"), h = Length("height");
        // An absent width or height reads as 0, so such a rectangle quietly gives no shape and is
        // not counted as left out.
        if (w <= 0 || h <= 0)
            return;
        const auto a = ToDrawing(style.transform, x, y);
        const auto b = a ? ToDrawing(style.transform, x + w, y + h) : std::nullopt;
        if (!b)
            return;
        std::unique_ptr<symbols::CShapeRect> rect;
        // Either radius being positive selects the rounded shape; the radii themselves are not
        // passed to it.
        if (Length("rx") > 0 || Length("ry") > 0)
            rect = std::make_unique<symbols::CShapeRoundRect>(a->x, a->y, b->x, b->y);
        else
            rect = std::make_unique<symbols::CShapeRect>(a->x, a->y, b->x, b->y);
        rect->m_fill = style.fillNone ? symbols::kFillHollow : symbols::kFillSolid;
        Keep(std::move(rect));
    }

    void ConvertEllipse(const std::string& name, const SvgStyle& style)
    {
        if (!style.transform.KeepsAxes()) {
            ++result_.skipped["rotated " + name];
            return;
        }
        const double cx = Length("cx"), cy = Length("cy");
        const double rx = name == "circle" ? Length("r") : Length("rx");
        const double ry = name == "circle" ? rx : Length("ry");
        if (rx <= 0 || ry <= 0)
            return;
        // The shape takes the corners of the bounding box: cx = 50 and rx = 20 run from 30 to 70.
        // A circle under uneven scaling comes out as an ellipse this way.
        const auto a = ToDrawing(style.transform, cx - rx, cy - ry);
        const auto b = a ? ToDrawing(style.transform, cx + rx, cy + ry) : std::nullopt;
        if (!b)
            return;
        auto oval = std::make_unique<symbols::CShapeOval>(*a, *b);
        oval->m_fill = style.fillNone ? symbols::kFillHollow : symbols::kFillSolid;
        Keep(std::move(oval));
    }

    // The text of the element and its tspans; the reader ends on its end.
    void ConvertText(const SvgStyle& style)
    {
        const double x = Length("x"), y = Length("y");
        QString text;
        QXmlStreamReader::TokenType token = QXmlStreamReader::NoToken;
        int nested = 0;
        while (!reader_->atEnd()) {
            token = reader_->readNext();
            if (token == QXmlStreamReader::Characters)
                text += reader_->text();
            else if (token == QXmlStreamReader::StartElement && ++nested > kMaxSvgDepth)
                return Fail("its elements are nested deeper than " + std::to_string(kMaxSvgDepth) + ".");
            else if (token == QXmlStreamReader::EndElement && nested-- == 0)
                break;
        }
        const std::string content = text.simplified().toStdString();
        // Blank text gives no shape. Any other last token means the XML broke off inside the text;
        // Convert then reports the reader's error after its loop.
        if (content.empty() || token != QXmlStreamReader::EndElement)
            return;
        // y is the baseline; the shape is placed by its top.
        const auto top = ToDrawing(style.transform, x, y - style.fontSize);
        if (!top)
            return;
        platform::LogFont font;
        // A negative font height asks for a character height rather than a cell height. A font has
        // one height, so the mean scale is used, and the cap at 1e6 keeps the value well inside 32
        // bits.
        font.height = -static_cast<std::int32_t>(
            std::lround(std::min(style.fontSize * style.transform.Scale() * kHimetricPerSvgUnit, 1e6)));
        font.weight = 400;
        font.setFace(style.fontFamily.empty() ? kMetafileTextFace : style.fontFamily.c_str());
        auto shape = std::make_unique<symbols::CShapeText>(top->x, top->y, &font, kMetafileTextJustify);
        shape->UpdateExtent(content);
        shape->SetFont(&font);
        shape->SetJustifyId(kMetafileTextJustify);
        Keep(std::move(shape));
    }

    void ConvertPath(const SvgStyle& style);

    Point32 offset_;
    SvgConversion result_;
    // Points at a local of Convert, so the methods that use it can run only while Convert does.
    QXmlStreamReader* reader_ = nullptr;
    std::vector<SvgStyle> styles_;
    int depth_ = 0;
    bool sawRoot_ = false;
};

// The walk over path data: runs of straight segments become polylines (or
// polygons when closed), each cubic segment a Bezier curve; other segments
// are left out, the pen moving to their end.
class PathWalk {
public:
    // The callbacks keep this class free of styles and shape types: toDrawing answers nullopt for
    // a refused point, addRun gets a run and whether it is closed. skipped is held by reference
    // and has to outlive the walk.
    PathWalk(std::function<std::optional<Point32>(double, double)> toDrawing,
             std::function<void(std::vector<Point32>, bool)> addRun,
             std::function<void(std::array<Point32, 4>)> addCurve, std::map<std::string, int>& skipped)
        : toDrawing_(std::move(toDrawing)), addRun_(std::move(addRun)), addCurve_(std::move(addCurve)),
          skipped_(skipped)
    {
    }

    // False when the data cannot be read or a point is refused.
    bool Walk(std::string_view data)
    {
        NumberScanner scanner(data);
        // The last command letter stays in force for further groups of numbers, so "L10 0 20 0"
        // draws two lines. Data that begin with a number have no command yet and are refused.
        char command = '\0';
        while (!scanner.AtEnd()) {
            if (std::isalpha(static_cast<unsigned char>(scanner.Peek())))
                command = scanner.Take();
            else if (command == '\0')
                return false;
            if (!Segment(command, scanner))
                return false;
            // Numbers after a move-to are line-tos.
            if (command == 'M')
                command = 'L';
            else if (command == 'm')
                command = 'l';
        }
        // An open path has no closing command to hand over its last run, so that happens here.
        Flush(false);
        return true;
    }

private:
    bool Segment(char command, NumberScanner& scanner)
    {
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        const auto read = [&scanner](std::size_t n, std::array<double, 7>& v) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::optional<double> x = scanner.Number();
                if (!x)
                    return false;
                v[i] = *x;
            }
            return true;
        };
        std::array<double, 7> v{};
        // Relative coordinates count from the pen's position at the start of the segment, absolute
        // ones from 0. Adding bx and by serves both cases.
        const double bx = relative ? x_ : 0, by = relative ? y_ : 0;
        switch (upper) {
        case 'Z':
            // A run that began at the subpath's start closes as a polygon without repeating its
            // first point: "M0 0 L10 0 10 10 Z" gives three points.
            if (!run_.empty() && runFromStart_) {
                Flush(true);
            } else if (!run_.empty() || x_ != startX_ || y_ != startY_) {
                if (!LineTo(startX_, startY_))
                    return false;
                Flush(false);
            }
            // After closing, the pen stands at the subpath's start, and a following segment or
            // relative move counts from there.
            x_ = startX_;
            y_ = startY_;
            return true;
        case 'M':
            if (!read(2, v))
                return false;
            // The pending run ends before the pen jumps; otherwise the next line would join the
            // two subpaths.
            Flush(false);
            x_ = startX_ = bx + v[0];
            y_ = startY_ = by + v[1];
            return true;
        case 'L': return read(2, v) && LineTo(bx + v[0], by + v[1]);
        case 'H': return read(1, v) && LineTo(bx + v[0], y_);
        case 'V': return read(1, v) && LineTo(x_, (relative ? y_ : 0) + v[0]);
        case 'C': return read(6, v) && CurveTo(bx, by, v);
        case 'S':
        // Only the end point is needed to move the pen. It is the second pair of numbers here,
        // after a control point, and the only pair for T.
        case 'Q': return read(4, v) && SkipTo("path curve", bx + v[2], by + v[3]);
        case 'T': return read(2, v) && SkipTo("path curve", bx + v[0], by + v[1]);
        case 'A': {
            if (!read(3, v))
                return false;
            // Flags may stand without separators. In "a5 5 0 0110 10" they are 0 and 1 and the end
            // point is 10, 10; reading them as numbers would take 0110 as 110.
            const std::optional<double> large = scanner.Flag();
            const std::optional<double> sweep = large ? scanner.Flag() : std::nullopt;
            std::array<double, 7> end{};
            return sweep && read(2, end) && SkipTo("path arc", bx + end[0], by + end[1]);
        }
        default: return false;
        }
    }

    bool LineTo(double x, double y)
    {
        if (run_.empty()) {
            const auto from = toDrawing_(x_, y_);
            if (!from)
                return false;
            run_.push_back(*from);
            // Exact comparison works because a move or a close sets the pen and the start to the
            // same values. It tells the Z case whether the run may become a polygon.
            runFromStart_ = x_ == startX_ && y_ == startY_;
        }
        const auto to = toDrawing_(x, y);
        if (!to)
            return false;
        run_.push_back(*to);
        x_ = x;
        y_ = y;
        return true;
    }

    bool CurveTo(double bx, double by, const std::array<double, 7>& v)
    {
        // The straight run before the curve is handed over first, which keeps the shapes in path
        // order.
        Flush(false);
        std::array<Point32, 4> points{};
        // Both control points and the end point are relative to the same pen position, not to one
        // another. The pen itself is the curve's first point.
        const std::array<double, 8> xy{x_, y_, bx + v[0], by + v[1], bx + v[2], by + v[3], bx + v[4], by + v[5]};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto p = toDrawing_(xy[2 * i], xy[2 * i + 1]);
            if (!p)
                return false;
            points[i] = *p;
        }
        addCurve_(points);
        x_ = xy[6];
        y_ = xy[7];
        return true;
    }

    bool SkipTo(const char* what, double x, double y)
    {
        Flush(false);
        ++skipped_[what];
        x_ = x;
        y_ = y;
        // A skipped segment's end does not pass through toDrawing_, so an overflowed position has
        // to be caught here before later segments build on it.
        return std::isfinite(x) && std::isfinite(y);
    }

    void Flush(bool closed)
    {
        if (run_.size() >= 2)
            addRun_(std::move(run_), closed && runFromStart_);
        // A moved-from vector has no guaranteed content; clearing it makes sure the next LineTo
        // starts a new run.
        run_.clear();
    }

    std::function<std::optional<Point32>(double, double)> toDrawing_;
    std::function<void(std::vector<Point32>, bool)> addRun_;
    std::function<void(std::array<Point32, 4>)> addCurve_;
    std::map<std::string, int>& skipped_;
    std::vector<Point32> run_;
    bool runFromStart_ = false;
    double x_ = 0, y_ = 0, startX_ = 0, startY_ = 0;
};

void SvgConverter::ConvertPath(const SvgStyle& style)
{
    const std::string data = Attribute("d");
    // The callbacks capture this and style by reference, which is fine as walk ends with this
    // call. The points arrive in the path's user space and are mapped with the element's
    // transform.
    PathWalk walk([this, &style](double x, double y) { return ToDrawing(style.transform, x, y); },
                  [this, &style](std::vector<Point32> run, bool closed) {
                      if (closed)
                          AddPolygon(run, style);
                      else
                          AddPolyline(run);
                  },
                  [this](std::array<Point32, 4> points) {
                      auto curve = std::make_unique<symbols::CShapeBezier>();
                      curve->SetPoint(points.data(), points.size());
                      Keep(std::move(curve));
                  },
                  result_.skipped);
    // When a point was refused, ToDrawing has already set its own message and Fail keeps that one;
    // this text shows only for data that cannot be parsed.
    if (!walk.Walk(data))
        Fail("the data of a path cannot be read.");
}

} // namespace

SvgConversion ConvertSvg(std::span<const std::uint8_t> svg, MetafilePlacement placement)
{
    return SvgConverter(placement).Convert(svg);
}

std::string SkippedSummary(const std::map<std::string, int>& skipped)
{
    // Names come from the picture: a few short ones are enough to tell.
    constexpr std::size_t kNamedKinds = 8;
    constexpr std::size_t kNameLength = 40;
    std::string summary;
    std::size_t named = 0;
    for (const auto& [what, count] : skipped) {
        // True on the ninth kind, so at least one remains for the closing phrase. Ten kinds give
        // the first eight by name, in the map's sorted order, and "and 2 other kinds".
        if (named++ == kNamedKinds) {
            summary += " and " + std::to_string(skipped.size() - kNamedKinds) + " other kinds";
            break;
        }
        summary += (summary.empty() ? "Left out: " : ", ") + std::to_string(count) + " " + what.substr(0, kNameLength);
    }
    // Nothing left out gives an empty text without a full stop; two images and an arc give "Left
    // out: 2 image, 1 path arc."
    return summary.empty() ? summary : summary + ".";
}

SvgPasteResult AddSvgShapes(std::span<const std::uint8_t> svg, symbols::CEditSymbol& symbol,
                            MetafilePlacement placement)
{
    SvgConversion conversion = ConvertSvg(svg, placement);
    SvgPasteResult result;
    result.error = conversion.error;
    // Filled in before the error check, so a refused picture still reports what had been left out
    // up to that point.
    result.skipped = SkippedSummary(conversion.skipped);
    if (!conversion.Ok())
        return result;
    for (auto& shape : conversion.shapes)
        if (symbol.AddShape(std::move(shape), false, nullptr))
            ++result.added;
    return result;
}

} // namespace symedit
