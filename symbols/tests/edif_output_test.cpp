// EDIF figure bodies of every shape class, compared with text written by
// hand, and checked to be balanced S-expressions.
#include "symbols/edif_output.h"
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_bitmap.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"

#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace symbols;

namespace {

// Each test builds a shape, lets it write its figure at a given nesting level and compares the
// text with a literal, or searches it where only one token matters. Most go through edif(), which
// uses the short form of WriteEdif; the text tests also call the long form with a colour, an
// offset, a placement and a head. The last test runs a mixed list of shapes through balanced()
// instead of comparing literals.
class EdifOutputTest : public shapetest::ShapeTest {};

// Returns what the shape writes, so an empty string means that it wrote no figure. The closed
// argument chooses between two forms where a shape has both, such as polygon or path for a
// rectangle; other shapes write the same form either way.
std::string edif(const CDravShape& s, int level, bool closed)
{
    std::ostringstream out;
    s.WriteEdif(level, out, closed);
    return out.str();
}

// Balanced parentheses outside quoted strings, and two blanks per level.
bool balanced(const std::string& text)
{
    // Depth counts the open parentheses. Falling below zero ends the check at once, so ")(" fails
    // although its counts match.
    int depth = 0;
    bool quoted = false;
    // Each quotation mark simply switches the state, with no escape handling. That works because
    // EdifString writes a quotation mark inside a text as %34%, so a bare one can only open or
    // close a string.
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')' && --depth < 0)
            return false;
    }
    // An unterminated string fails too, even when the parentheses before it match.
    return depth == 0 && !quoted;
}

TEST_F(EdifOutputTest, IndentAndLines)
{
    EXPECT_EQ(EdifIndent(0), "");
    // Two blanks for each level: level 3 gives six.
    EXPECT_EQ(EdifIndent(3), "      ");
    std::ostringstream out;
    // The line end is added by EdifWriteLine, so callers pass the text without one.
    EdifWriteLine(3, "(curve", out);
    EXPECT_EQ(out.str(), "      (curve\n");
}

TEST_F(EdifOutputTest, RectanglesAndRoundedRectangles)
{
    // The first corner is repeated as the fifth point to close the outline. Level 4 starts at
    // eight blanks, and each nested list adds two more.
    CShapeRect rect(Point32{0, 0}, 1000, 500);
    EXPECT_EQ(edif(rect, 4, true), "        (polygon\n"
                                   "          (pointList\n"
                                   "            (pt 0 0)\n"
                                   "            (pt 1000 0)\n"
                                   "            (pt 1000 500)\n"
                                   "            (pt 0 500)\n"
                                   "            (pt 0 0)\n"
                                   "          )\n"
                                   "        )\n");
    // A pen width other than zero puts a figureGroupOverride line in front of the figure, at the
    // same level. With closed false the keyword changes from polygon to path, but the point list
    // still returns to its first corner.
    rect.m_penWidth = 20;
    EXPECT_EQ(edif(rect, 0, false), "(figureGroupOverride (penWidth 20))\n"
                                    "(path\n"
                                    "  (pointList\n"
                                    "    (pt 0 0)\n"
                                    "    (pt 1000 0)\n"
                                    "    (pt 1000 500)\n"
                                    "    (pt 0 500)\n"
                                    "    (pt 0 0)\n"
                                    "  )\n"
                                    ")\n");
    // The negative extents cover 0 to 4000 and 0 to 1000. Each corner has a radius of 125, and its
    // arc's middle point lies 125 - 88.39 = 36.61 inside both edges, cut to 36: hence 4000 - 36 =
    // 3964 and 1000 - 36 = 964.
    CShapeRoundRect round(Point32{4000, 1000}, -4000, -1000); // normalized for the output
    EXPECT_EQ(edif(round, 0, true), "(shape\n"
                                    "  (curve\n"
                                    "    (pt 125 1000)\n"
                                    "    (arc (pt 3875 1000)(pt 3964 964)(pt 4000 875))\n"
                                    "    (arc (pt 4000 125)(pt 3964 36)(pt 3875 0))\n"
                                    "    (arc (pt 125 0)(pt 36 36)(pt 0 125))\n"
                                    "    (arc (pt 0 875)(pt 36 964)(pt 125 1000))\n"
                                    "  )\n"
                                    ")\n");
    // Eleven characters are the keyword with its parenthesis and the line end, so only the choice
    // of openShape is checked here.
    EXPECT_EQ(edif(round, 0, false).substr(0, 11), "(openShape\n");
}

TEST_F(EdifOutputTest, LinesAndPolylines)
{
    // The end point is the origin plus the extents: 100 + 1000 = 1100. A line keeps its whole path
    // in one text line, unlike the nested point lists of the other shapes.
    CShapeLine line(Point32{100, 200}, 1000, 0);
    EXPECT_EQ(edif(line, 2, false), "    (path (pointList (pt 100 200) (pt 1100 200)))\n");
    // A line without length writes nothing at all, so callers must accept an empty figure.
    EXPECT_EQ(edif(CShapeLine(Point32{5, 5}, 0, 0), 2, false), "");

    CShapeLine arrow(Point32{0, 0}, 2000, 0);
    // The value 3 puts a head on both ends, and 1 further down only on the start. A head is 400
    // long and reaches 100 to either side. The heads come before the path, and the one at the end
    // is the start head turned by 180 degrees, so its side points come in the opposite order.
    arrow.m_arrowEnds = 3;
    EXPECT_EQ(edif(arrow, 0, false), "(polygon (pointList (pt 0 0)(pt 400 -100)(pt 400 0)(pt 400 100)))\n"
                                     "(polygon (pointList (pt 2000 0)(pt 1600 100)(pt 1600 0)(pt 1600 -100)))\n"
                                     "(path (pointList (pt 0 0) (pt 2000 0)))\n");
    // Heads have their drawn size; the path is shortened by twice the pen width.
    arrow.m_penWidth = 35;
    // With pen width 35 the path starts at 2 x 35 = 70, while the end without a head stays at
    // 2000. The line writes no figureGroupOverride for its pen width, unlike the polyline below.
    arrow.m_arrowEnds = 1;
    // Style 1 moves the middle of the head's back from 400 to 200, which gives a notched head.
    arrow.m_arrowStyle = 1;
    EXPECT_EQ(edif(arrow, 0, false), "(polygon (pointList (pt 0 0)(pt 400 -100)(pt 200 0)(pt 400 100)))\n"
                                     "(path (pointList (pt 70 0) (pt 2000 0)))\n");
    // Pointing left: the back of the start head lies towards the end.
    CShapeLine left(Point32{0, 0}, -2000, 0);
    // All offsets of the head change sign with the direction: the back goes from 400 to -400 and
    // the first side point from -100 to 100. The pen width is zero here, so the path keeps its
    // full length.
    left.m_arrowEnds = 1;
    EXPECT_EQ(edif(left, 0, false), "(polygon (pointList (pt 0 0)(pt -400 100)(pt -400 0)(pt -400 -100)))\n"
                                    "(path (pointList (pt 0 0) (pt -2000 0)))\n");

    // The second constructor argument is an offset from the origin, 10 + 100 = 110, while AddPoint
    // takes a position that appears unchanged in the output. Mixing up the two would shift the
    // points by the origin.
    CShapePolyLn poly(Point32{10, 20}, Point32{100, 0});
    poly.AddPoint(110, 220);
    poly.m_penWidth = 15;
    // A polyline stays an open path even when closed is true, and its first point is not repeated.
    EXPECT_EQ(edif(poly, 1, true), "  (figureGroupOverride (penWidth 15))\n"
                                   "  (path\n"
                                   "    (pointList\n"
                                   "      (pt 10 20)\n"
                                   "      (pt 110 20)\n"
                                   "      (pt 110 220)\n"
                                   "    )\n"
                                   "  )\n");
}

TEST_F(EdifOutputTest, OvalsCirclesAndPolygons)
{
    // Equal extents give two half circles, from the left end through y 0 to the right end and back
    // through y 1000.
    CShapeOval circle(Point32{0, 0}, 1000, 1000);
    EXPECT_EQ(edif(circle, 0, true), "(shape\n"
                                     "  (curve\n"
                                     "    (arc (pt 0 500) (pt 500 0) (pt 1000 500))\n"
                                     "    (arc (pt 1000 500) (pt 500 1000) (pt 0 500))\n"
                                     "  )\n"
                                     ")\n");
    // Unequal extents need four quarter arcs. The centre is (1000, 500) with radii 1000 and 500;
    // the middle points are offset by 707 and 353, the truncated products with 0.7071, which gives
    // 1000 - 707 = 293, 500 + 353 = 853 and 500 - 353 = 147.
    CShapeOval ellipse(Point32{0, 0}, 2000, 1000);
    EXPECT_EQ(edif(ellipse, 0, false),
              "(openShape\n"
              "  (curve\n"
              "    (arc\n      (pt 0 500)\n      (pt 293 853)\n      (pt 1000 1000)\n    )\n"
              "    (arc\n      (pt 1000 1000)\n      (pt 1707 853)\n      (pt 2000 500)\n    )\n"
              "    (arc\n      (pt 2000 500)\n      (pt 1707 147)\n      (pt 1000 0)\n    )\n"
              "    (arc\n      (pt 1000 0)\n      (pt 293 147)\n      (pt 0 500)\n    )\n"
              "  )\n"
              ")\n");
    // The points are relative to the origin, so (100, 0) becomes (110, 10). The first point is
    // written again at the end.
    CShapePolyGn tri(Point32{10, 10}, std::vector<Point32>{{0, 0}, {100, 0}, {0, 100}}, false);
    const std::string expected = "(polygon\n"
                                 "  (pointList\n"
                                 "    (pt 10 10)\n"
                                 "    (pt 110 10)\n"
                                 "    (pt 10 110)\n"
                                 "    (pt 10 10)\n"
                                 "  )\n"
                                 ")\n";
    EXPECT_EQ(edif(tri, 0, true), expected); // the polygon's own closed flag does not matter
}

TEST_F(EdifOutputTest, ArcsHalfEllipsesAndBeziers)
{
    // The middle point lies on a circle around (0, 1000): x is 707.1 and y is 1000 - 707.1 =
    // 292.9, cut to 707 and 292. The ellipse above truncates the offset before subtracting and
    // gets 293, so sharing one rounding between the two would change the output. An arc is an
    // openShape even when closed is true.
    CShapeArc arc(Point32{0, 0}, 1000, 1000);
    arc.SetKind(1);
    EXPECT_EQ(edif(arc, 0, true), "(openShape\n"
                                  "  (curve\n"
                                  "    (arc\n"
                                  "      (pt 0 0)\n"
                                  "      (pt 707 292)\n"
                                  "      (pt 1000 1000)\n"
                                  "    )\n"
                                  "  )\n"
                                  ")\n");
    // Kind 2 bends the other way, which swaps the coordinates of the middle point.
    arc.SetKind(2);
    EXPECT_NE(edif(arc, 0, true).find("(pt 292 707)"), std::string::npos);

    // Two quarter arcs meet at (500, 500), the tip of the half ellipse. Both radii are 500, so the
    // middle points lie at x 353 and at y 500 - 353 = 147 and 500 + 353 = 853.
    CShapeHalfEllipse half(Point32{0, 0}, 500, 1000);
    half.SetKind(1);
    half.m_penWidth = 5;
    EXPECT_EQ(edif(half, 0, true), "(figureGroupOverride (penWidth 5))\n"
                                   "(openShape\n"
                                   "  (curve\n"
                                   "    (arc\n      (pt 0 0)\n      (pt 353 147)\n      (pt 500 500)\n    )\n"
                                   "    (arc\n      (pt 500 500)\n      (pt 353 853)\n      (pt 0 1000)\n    )\n"
                                   "  )\n"
                                   ")\n");
    CShapeHalfEllipse flat(Point32{0, 0}, 1000, 400);
    flat.SetKind(2);
    EXPECT_NE(edif(flat, 0, true).find("(pt 147 282)"), std::string::npos); // 500 - 353, trunc(0.7071 x 400)

    CShapeBezier bez(Point32{0, 0}, Point32{3000, 0});
    const std::string b = edif(bez, 0, false);
    EXPECT_EQ(b.substr(0, 19), "(path\n  (pointList\n");
    // The four fixed lines are the two that open path and pointList and the two that close them;
    // each point takes one more line.
    EXPECT_EQ(std::count(b.begin(), b.end(), '\n'), 4 + 7); // six samples and the end
    EXPECT_NE(b.find("    (pt 0 0)\n"), std::string::npos);
    EXPECT_NE(b.find("    (pt 3000 0)\n  )\n)\n"), std::string::npos);
    // The number of samples grows with the curve, but not in proportion: three times the span
    // gives nine samples instead of six.
    CShapeBezier longer(Point32{0, 0}, Point32{9000, 0});
    const std::string l = edif(longer, 0, false);
    EXPECT_EQ(std::count(l.begin(), l.end(), '\n'), 4 + 10); // nine samples and the end
}

TEST_F(EdifOutputTest, BitmapsPinsAndMarkers)
{
    // A comment takes the place of the picture, followed by the outline. After returning to its
    // first corner the path goes on to (110, -30), which adds a diagonal. The negative height is
    // used as it is: 20 - 50 = -30.
    CShapeBitmap bmp(Point32{10, 20}, 100, -50);
    bmp.m_penWidth = 7; // no pen-width line for bitmaps
    EXPECT_EQ(edif(bmp, 0, true), "(comment \"Color bitmap not supported in EDIF 200.\")\n"
                                  "(path\n"
                                  "  (pointList\n"
                                  "    (pt 10 20)\n"
                                  "    (pt 110 20)\n"
                                  "    (pt 110 -30)\n"
                                  "    (pt 10 -30)\n"
                                  "    (pt 10 20)\n"
                                  "    (pt 110 -30)\n"
                                  "  )\n"
                                  ")\n");
    // Pins and markers write no figure of their own, whatever the closed flag says.
    EXPECT_EQ(edif(CShapePin(Point32{1, 1}), 0, true), "");
    EXPECT_EQ(edif(CShapeStartEnd(CShapeStartEnd::kStart, 0, 0), 0, true), "");
}

TEST_F(EdifOutputTest, Texts)
{
    platform::LogFont f;
    f.height = -333;
    CShapeText text(100, 200, &f, kJustifyLeft);
    text.m_text = "AB";
    text.m_width = 300;
    text.m_height = -400;
    // Without a colour the display holds no color or textHeight entry, and without a head the text
    // is wrapped in annotate.
    EXPECT_EQ(edif(text, 1, false), "  (annotate\n"
                                    "    (stringDisplay \"AB\"\n"
                                    "      (display TEXT\n"
                                    "        (justify UPPERLEFT)\n"
                                    "        (orientation R0)\n"
                                    "        (origin (pt 100 200))\n"
                                    "      )\n"
                                    "    )\n"
                                    "  )\n");

    // A three-line label: colour, height, head names and line origins.
    text.m_text = "A\r\nB\r\nC";
    text.m_height = -300;
    text.m_justify = kJustifyCenter;
    f.height = -200;
    text.SetFont(&f);
    // The size is set again after SetFont, so the origins below rest on 300 and -300 whatever
    // SetFont does to them.
    text.m_width = 300;
    text.m_height = -300;
    const platform::ColorRef red = platform::rgb(255, 0, 0);
    const std::string head = "(property LABEL";
    std::ostringstream out;
    // The arguments after the stream are the colour, the offset in x and y, the placement and the
    // head.
    text.WriteEdif(0, out, &red, 1000, 0, 0, &head);
    const std::string got = out.str();
    EXPECT_TRUE(balanced(got));
    EXPECT_NE(got.find("(property LABEL\n  (string\n"), std::string::npos);
    // The heads of the second and third line get a longer name each, so the three properties stay
    // distinct. The line ends in the pattern keep LABELAB from passing as LABELA.
    EXPECT_NE(got.find("\n(property LABELA\n"), std::string::npos);
    EXPECT_NE(got.find("\n(property LABELAB\n"), std::string::npos);
    EXPECT_NE(got.find("          (color 100 0 0)\n          (textHeight 200)\n"), std::string::npos);
    // Centred text starts at x 100 + 1000 + 300 / 2 = 1250. The height of 300 is shared by three
    // lines, so each origin lies 100 below the one before: 200, 100 and 0.
    EXPECT_NE(got.find("(origin (pt 1250 200))"), std::string::npos);
    EXPECT_NE(got.find("(origin (pt 1250 100))"), std::string::npos);
    EXPECT_NE(got.find("(origin (pt 1250 0))"), std::string::npos);
    EXPECT_NE(got.find("(justify UPPERCENTER)"), std::string::npos);
    EXPECT_NE(got.find("  (owner \"Korvalen\")\n)\n"), std::string::npos);
    // Colour parts are written as percentages: 128 x 100 / 255 = 50.2 becomes 50.
    EXPECT_EQ(EdifColor(platform::rgb(255, 128, 0)), "(color 100 50 0)");

    // Turned texts.
    struct Case {
        int orientation;
        int placement;
        std::int32_t justify;
        std::string token;
        std::string origin;
    };
    // The text box spans x 100 to 400 and y 200 to -100, and each expected origin is one of its
    // corners. Orientation and placement both turn the text: the first and last case give R270 but
    // start at different corners.
    const Case cases[] = {
        {1, 0, kJustifyLeft, "(orientation R270)", "(origin (pt 400 200))"},
        {0, 2, kJustifyLeft, "(orientation R180)", "(origin (pt 400 -100))"},
        {3, 0, kJustifyRight, "(orientation R90)", "(origin (pt 100 200))"},
        {0, 6, kJustifyRight, "(orientation R270)", "(origin (pt 400 -100))"},
    };
    CShapeText turned(100, 200, &f, kJustifyLeft);
    turned.m_text = "X";
    turned.m_width = 300;
    turned.m_height = -300;
    for (const Case& c : cases) {
        turned.m_orientation = c.orientation;
        turned.m_justify = c.justify;
        std::ostringstream o;
        turned.WriteEdif(0, o, nullptr, 0, 0, c.placement, nullptr);
        EXPECT_NE(o.str().find(c.token), std::string::npos) << c.orientation << " " << c.placement;
        EXPECT_NE(o.str().find(c.origin), std::string::npos) << o.str();
    }
    // A text whose string was never set writes nothing.
    EXPECT_EQ(edif(CShapeText(0, 0, &f, kJustifyLeft), 0, false), "");
}

TEST_F(EdifOutputTest, EveryFigureIsBalanced)
{
    // Pins and markers cannot join this list, because their empty output would fail the check for
    // a non-empty figure below.
    std::vector<std::unique_ptr<CDravShape>> shapes;
    shapes.push_back(std::make_unique<CShapeLine>(Point32{0, 0}, 300, 400));
    shapes.push_back(std::make_unique<CShapeOval>(Point32{0, 0}, 300, 400));
    shapes.push_back(std::make_unique<CShapeRect>(Point32{0, 0}, 300, 400));
    shapes.push_back(std::make_unique<CShapeRoundRect>(Point32{0, 0}, 300, 400));
    shapes.push_back(std::make_unique<CShapeArc>(Point32{0, 0}, 300, 400));
    shapes.push_back(std::make_unique<CShapeHalfEllipse>(Point32{0, 0}, 300, 400));
    shapes.push_back(std::make_unique<CShapeBezier>(Point32{0, 0}, Point32{300, 400}));
    shapes.push_back(std::make_unique<CShapeBitmap>(Point32{0, 0}, 300, 400));
    shapes.push_back(std::make_unique<CShapePolyGn>(Point32{0, 0}, std::vector<Point32>{{0, 0}, {3, 4}, {5, 0}}, true));
    auto text = std::make_unique<CShapeText>(0, 0, nullptr, kJustifyRight);
    // The quotation marks and the line break are here on purpose for balanced(): written
    // unescaped, the marks would upset its quote state.
    text->m_text = "quote \"x\"\r\nsecond";
    shapes.push_back(std::move(text));
    // Percent signs enclose the decimal character code, so a percent sign in the text has to be
    // escaped as well, as %37%.
    EXPECT_EQ(EdifString("a \"b\" 5%"), "a %34%b%34% 5%37%");
    // Control characters and bytes above 126 are escaped one byte at a time: the two UTF-8 bytes
    // C2 and B5 become 194 and 181.
    EXPECT_EQ(EdifString("t\tx\x7f\xC2\xB5"), "t%9%x%127%%194%%181%");
    for (auto& s : shapes) {
        s->m_penWidth = 12;
        for (bool closed : {false, true}) {
            const std::string out = edif(*s, 3, closed);
            EXPECT_TRUE(balanced(out)) << out;
            EXPECT_FALSE(out.empty());
            // Every line is indented by whole levels.
            std::istringstream lines(out);
            // An empty or blank line fails as well, because npos is an odd number.
            for (std::string line; std::getline(lines, line);)
                EXPECT_EQ(line.find_first_not_of(' ') % 2, 0u) << line;
        }
    }
}

} // namespace
