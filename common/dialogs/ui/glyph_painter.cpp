/*
 * Turns a short shape description into a pixmap in two stages. Parsing splits the text at
 * semicolons and checks each shape's letter, modifiers and numbers; one bad shape refuses the
 * whole description. Painting then hands the shapes in order to a canvas that scales the grid to
 * device pixels, so later shapes cover earlier ones. The drawing code indexes a shape's numbers
 * without checking them and relies on the parser's counts.
 */
#include "common/dialogs/ui/glyph_painter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace korvalen {
namespace {

constexpr double kGrid = 16.0;
// Coordinates stay near the grid; angles go round once.
constexpr double kLargest = 360.0;

struct Shape {
    char kind = 0;
    QColor ink{31, 42, 54};
    bool fill = false;
    bool tint = false;
    bool paper = false;
    bool stroke = true;
    bool bold = false;
    bool small = false;
    std::vector<double> numbers;
    QString text;
};

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Takes the next word off the front of s. Only a space ends a word, so a line break between two
// numbers needs a space beside it. The remainder keeps its leading space, which the next call
// trims.
std::string_view NextWord(std::string_view& s)
{
    s = Trim(s);
    std::size_t end = s.find(' ');
    std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view() : s.substr(end);
    return word;
}

// Modifiers are applied from left to right, so the last ink letter wins while the flags add up. An
// unknown letter makes the whole shape invalid.
bool ApplyModifier(Shape& shape, char m)
{
    switch (m) {
    case 'a': shape.ink = QColor(21, 101, 192); return true;
    case 'r': shape.ink = QColor(198, 40, 40); return true;
    case 'g': shape.ink = QColor(46, 125, 50); return true;
    case 'y': shape.ink = QColor(224, 150, 0); return true;
    case 'l': shape.ink = QColor(150, 150, 150); return true;
    case 'w': shape.ink = QColor(255, 255, 255); return true;
    case 'f': shape.fill = true; return true;
    case 'F': shape.fill = shape.tint = true; return true;
    case 'p': shape.fill = shape.paper = true; return true;
    case 'n': shape.stroke = false; return true;
    case 'b': shape.bold = true; return true;
    case 's': shape.small = true; return true;
    default: return false;
    }
}

// Whether a shape has the numbers it takes.
bool NumbersFit(char kind, std::size_t count)
{
    // These counts keep the canvas in bounds: boxes read v[0] to v[3] and arcs also v[4] and v[5].
    // A line or polygon needs two points, dots only one, and coordinates come in pairs. A letter
    // missing here is refused, so a new shape needs a case here and one in Draw.
    switch (kind) {
    case 'L':
    case 'P': return count >= 4 && count % 2 == 0;
    case 'D': return count >= 2 && count % 2 == 0;
    case 'R':
    case 'E':
    case 'T': return count == 4;
    case 'A': return count == 6;
    default: return false;
    }
}

std::optional<Shape> ParseShape(std::string_view text)
{
    std::string_view head = NextWord(text);
    if (head.empty())
        return std::nullopt;
    Shape shape;
    shape.kind = head.front();
    for (char m : head.substr(1))
        if (!ApplyModifier(shape, m))
            return std::nullopt;
    // A text shape stops after four numbers because the rest is its caption, which may itself be a
    // digit: "T 0 0 15 15 2" draws a 2. The other shapes read until the words run out.
    std::size_t wanted = shape.kind == 'T' ? 4 : std::string_view::npos;
    while (shape.numbers.size() < wanted) {
        std::string_view word = NextWord(text);
        if (word.empty())
            break;
        double value = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The number must use up the whole word, so "3px" is refused rather than read as 3.
        if (error != std::errc() || end != word.data() + word.size() || std::abs(value) > kLargest)
            return std::nullopt;
        shape.numbers.push_back(value);
    }
    if (!NumbersFit(shape.kind, shape.numbers.size()))
        return std::nullopt;
    if (shape.kind == 'T') {
        shape.text = QString::fromUtf8(Trim(text).data(), static_cast<qsizetype>(Trim(text).size()));
        if (shape.text.isEmpty())
            return std::nullopt;
    }
    return shape;
}

std::optional<std::vector<Shape>> Parse(std::string_view description)
{
    std::vector<Shape> shapes;
    // Blank text after the last semicolon is accepted, but an empty shape between two semicolons
    // fails in ParseShape.
    while (!Trim(description).empty()) {
        std::size_t end = description.find(';');
        std::optional<Shape> shape = ParseShape(description.substr(0, end));
        if (!shape)
            return std::nullopt;
        shapes.push_back(std::move(*shape));
        description = end == std::string_view::npos ? std::string_view() : description.substr(end + 1);
    }
    if (shapes.empty())
        return std::nullopt;
    return shapes;
}

// Maps grid coordinates to device pixels, snapping stroke positions so that
// a stroke of the pen's width covers whole pixels.
class Canvas {
public:
    Canvas(QPainter& painter, QSize pixels, const QFont& font)
        : painter_(painter), sx_(pixels.width() / kGrid), sy_(pixels.height() / kGrid), font_(font)
    {
    }

    void Draw(const Shape& shape)
    {
        // A plain stroke is one grid unit wide, rounded to whole pixels and at least 1. The
        // smaller scale decides: at 16 x 15 it is 0.9375, which gives 1 pixel, and 2 when bold.
        int width = std::max(1, static_cast<int>(std::lround(std::min(sx_, sy_) * (shape.bold ? 2 : 1))));
        // Square caps carry an open line half a pen width past its snapped ends, so the end pixels
        // are fully covered. At 16 pixels a line from 2 to 5 runs from 2.5 to 5.5 and is inked
        // from 2 to 6.
        QPen pen(shape.ink, width, Qt::SolidLine, shape.kind == 'L' ? Qt::SquareCap : Qt::FlatCap, Qt::MiterJoin);
        painter_.setPen(shape.stroke ? pen : QPen(Qt::NoPen));
        // White paper takes precedence over the tint, and the tint over the full ink. Pen and
        // brush are set anew for each shape, so nothing carries over from the one before.
        QColor fill = shape.paper ? QColor(Qt::white) : shape.tint ? Tint(shape.ink) : shape.ink;
        painter_.setBrush(shape.fill ? QBrush(fill) : QBrush(Qt::NoBrush));
        const std::vector<double>& v = shape.numbers;
        switch (shape.kind) {
        case 'L': painter_.drawPolyline(Points(v, width)); break;
        case 'P': painter_.drawPolygon(Points(v, width)); break;
        case 'R': painter_.drawRect(Box(v, width)); break;
        case 'E': painter_.drawEllipse(Box(v, width)); break;
        case 'A':
            painter_.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, so 90 becomes 1440.
            painter_.drawArc(Box(v, width), static_cast<int>(v[4] * 16), static_cast<int>(v[5] * 16));
            break;
        case 'D': Dots(v, shape.small ? 1 : 2, shape.ink); break;
        case 'T': Text(v, shape.text, shape.ink); break;
        default: break;
        }
    }

private:
    static QColor Tint(const QColor& ink)
    {
        // Mixes one part ink with three parts white: accent blue (21, 101, 192) becomes (196, 216,
        // 239).
        return QColor((ink.red() + 3 * 255) / 4, (ink.green() + 3 * 255) / 4, (ink.blue() + 3 * 255) / 4);
    }
    // An odd width is centred on a pixel's middle and an even one on a pixel edge; otherwise
    // antialiasing would blur straight strokes. Coordinate 3 at 13 pixels gives 2.84, snapped to
    // 2.5 for a 1-pixel pen; at 24 pixels it gives 5.25, snapped to 5 for a 2-pixel pen.
    static double Snap(double p, int width) { return width % 2 ? std::floor(p) + 0.5 : std::round(p); }
    QPointF Point(double x, double y, int width) const
    {
        return {Snap((x + 0.5) * sx_, width), Snap((y + 0.5) * sy_, width)};
    }
    QPolygonF Points(const std::vector<double>& v, int width) const
    {
        QPolygonF points;
        for (std::size_t i = 0; i + 1 < v.size(); i += 2)
            points << Point(v[i], v[i + 1], width);
        return points;
    }
    QRectF Box(const std::vector<double>& v, int width) const
    {
        // Both corners are snapped separately, so the far edge meets a line drawn to the same grid
        // point.
        return QRectF(Point(v[0], v[1], width), Point(v[0] + v[2], v[1] + v[3], width));
    }
    void Dots(const std::vector<double>& v, int units, const QColor& ink)
    {
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            // Dots are measured from the edges of grid squares, without the half-unit shift of
            // Point. Neighbouring dots round their shared edge alike and leave no gap between
            // them.
            int left = static_cast<int>(std::lround(v[i] * sx_));
            int top = static_cast<int>(std::lround(v[i + 1] * sy_));
            // Keeps a dot at least one pixel wide: at 8 pixels a small dot at 1 has both edges
            // rounded to 1, so the right one moves to 2.
            int right = std::max(left + 1, static_cast<int>(std::lround((v[i] + units) * sx_)));
            int bottom = std::max(top + 1, static_cast<int>(std::lround((v[i + 1] + units) * sy_)));
            painter_.fillRect(QRect(left, top, right - left, bottom - top), ink);
        }
    }
    void Text(const std::vector<double>& v, const QString& text, const QColor& ink)
    {
        // The extra unit is there because coordinates name pixel centres: a width of 15 from 0
        // spans all 16 columns.
        QRectF box(v[0] * sx_, v[1] * sy_, (v[2] + 1) * sx_, (v[3] + 1) * sy_);
        QFont font = font_;
        font.setBold(true);
        font.setPixelSize(std::max(5, static_cast<int>(box.height() * 1.05)));
        // Shrinks the font by an eighth, at least one pixel, until the text fits: 16, 14, 13 and
        // so on. After eight steps or at 5 pixels the text is drawn even if it is still too wide.
        for (int shrink = 0; shrink < 8 && QFontMetricsF(font).horizontalAdvance(text) > box.width() + 1; ++shrink)
            font.setPixelSize(std::max(5, font.pixelSize() - std::max(1, font.pixelSize() / 8)));
        painter_.setFont(font);
        painter_.setPen(ink);
        painter_.drawText(box, Qt::AlignCenter, text);
    }

    QPainter& painter_;
    double sx_;
    double sy_;
    QFont font_;
};

} // namespace

bool IsValidGlyphDescription(std::string_view description)
{
    return Parse(description).has_value();
}

QPixmap PaintGlyph(std::string_view description, QSize size, qreal devicePixelRatio, const QFont& font)
{
    std::optional<std::vector<Shape>> shapes = Parse(description);
    if (!shapes || size.isEmpty())
        return {};
    // A ratio of zero or less counts as 1.
    qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QSize pixels(static_cast<int>(std::lround(size.width() * ratio)),
                 static_cast<int>(std::lround(size.height() * ratio)));
    // Rounding can bring a small size down to nothing: 1 pixel at a ratio of 0.25 becomes 0.
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before painting.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        Canvas canvas(painter, pixels, font);
        for (const Shape& shape : *shapes)
            canvas.Draw(shape);
    }
    QPixmap glyph = QPixmap::fromImage(image);
    // Set only after painting, because the canvas works in device pixels throughout.
    glyph.setDevicePixelRatio(ratio);
    return glyph;
}

} // namespace korvalen
