// Drawing of every shape class at every orientation code and two scales,
// checked against the recording device context (placed coordinates computed
// here from the orientation table), the pen set-up, NOT-XOR drag outlines on
// an image, and small golden images rendered offscreen.
#include "platform/device_context.h"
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
#include "testsupport/test_main.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace symbols;
using platform::RecordingDC;
using shapetest::figureCalls;
using shapetest::orientationCodes;

namespace {

// Names QGuiApplication as the application type for this binary, since Qt's font and painting
// classes rely on one.
KORVALEN_TEST_APPLICATION(QGuiApplication);

// The orientation table, written out independently of the code under test.
Point32 mapped(int code, std::int32_t x, std::int32_t y)
{
    // Row {a, b, c, d} gives x' = a x + b y and y' = c x + d y. Code 1 turns (300, -500) into
    // (-500, -300). The unused row 4 keeps the table indexed directly by code, which must lie in 0
    // to 8 because nothing checks it.
    static const int table[9][4] = {
        {1, 0, 0, 1},   // 0: (x, y)
        {0, 1, -1, 0},  // 1: (y, -x)
        {-1, 0, 0, -1}, // 2: (-x, -y)
        {0, -1, 1, 0},  // 3: (-y, x)
        {1, 0, 0, 1},   // 4: unused
        {-1, 0, 0, 1},  // 5: (-x, y)
        {0, 1, 1, 0},   // 6: (y, x)
        {1, 0, 0, -1},  // 7: (x, -y)
        {0, -1, -1, 0}, // 8: (-y, -x)
    };
    const int* m = table[code];
    return {m[0] * x + m[1] * y, m[2] * x + m[3] * y};
}

// The two offsets differ in size and sign, so exchanging them, dropping one or turning them along
// with the shape changes the result.
constexpr std::int32_t kX0 = 5000, kY0 = -7000;

// Placement: (x0, y0) + O(trunc(s x), trunc(s y)).
Point32 place(int code, double s, std::int32_t x, std::int32_t y)
{
    // Only the shape's own point is scaled and turned; the placement is added afterwards. Code 1
    // at scale 0.5 takes (300, -500) to (150, -250), then (-250, -150), and finally (4750, -7150).
    const Point32 m = mapped(code, static_cast<std::int32_t>(s * x), static_cast<std::int32_t>(s * y));
    return {kX0 + m.x, kY0 + m.y};
}
// Places a second point relative to one already placed. The offset is cut to an integer by itself,
// not as part of a sum: at scale 0.5 an origin of 1 and an offset of 1 give 0 + 0, while scaling
// their sum would give 1.
Point32 offset(Point32 p, int code, double s, std::int32_t u, std::int32_t v)
{
    const Point32 m = mapped(code, static_cast<std::int32_t>(s * u), static_cast<std::int32_t>(s * v));
    return {p.x + m.x, p.y + m.y};
}
// Every number gets a leading space, so the result can follow a call name directly, as in "MoveTo"
// + pts({p}).
std::string pts(std::initializer_list<Point32> list)
{
    std::string out;
    for (const Point32& p : list)
        out += " " + std::to_string(p.x) + " " + std::to_string(p.y);
    return out;
}

// A fresh context per call keeps earlier drawing out of the list. figureCalls leaves out the pen
// selections that log() shows, so callers compare figures alone.
std::vector<std::string> drawn(CDravShape& shape, int code, double s)
{
    RecordingDC dc;
    shape.Draw(dc, s, kX0, kY0, code, false);
    return figureCalls(dc);
}

class ShapeDrawTest : public shapetest::ShapeTest {
protected:
    // Scale 1.0 checks the plain coordinates; 0.5 shows that sizes are scaled as well as
    // positions, and that odd values such as 127 are cut to 63.
    const std::vector<double> scales{1.0, 0.5};
};

// The shapes are built once and drawn repeatedly, so Draw must not leave a placement behind in the
// object. Expected figures come from the first point through place and the remaining ones through
// offset, which matches how the shapes store points relative to their origin.
TEST_F(ShapeDrawTest, EveryClassAtEveryOrientationAndScale)
{
    CShapeLine line(Point32{300, -500}, 1200, 800);
    CShapePolyLn polyline(Point32{-400, 200}, Point32{1000, 0});
    // AddPoint takes absolute coordinates, unlike the second constructor argument: (600, 1400) is
    // (1000, 1200) from the origin (-400, 200), the offset expected below.
    polyline.AddPoint(600, 1400);
    CShapeOval oval(Point32{100, 200}, 1600, -800);
    CShapeRect rect(Point32{-300, 100}, 2000, 1200);
    CShapeRoundRect round(Point32{-300, 100}, 2000, 1200);
    CShapePolyGn polygon(Point32{200, 200}, std::vector<Point32>{{0, 0}, {1000, 0}, {400, 900}}, true);
    CShapeBezier bezier(Point32{100, -100}, Point32{1300, 500});
    // SetPointAt works relative to the origin. The second control point is left as constructed,
    // two thirds of the way along: the end lies at (1200, 600) from the origin, so it is expected
    // at (800, 400).
    bezier.SetPointAt(1, 200, 900);
    CShapePin pin(Point32{700, -300});

    for (int code : orientationCodes()) {
        for (double s : scales) {
            SCOPED_TRACE("orientation " + std::to_string(code) + " scale " + std::to_string(s));
            const Point32 la = place(code, s, 300, -500);
            EXPECT_EQ(
                drawn(line, code, s),
                (std::vector<std::string>{"MoveTo" + pts({la}), "LineTo" + pts({offset(la, code, s, 1200, 800)})}));

            const Point32 p0 = place(code, s, -400, 200);
            EXPECT_EQ(drawn(polyline, code, s),
                      std::vector<std::string>{
                          "Polyline" + pts({p0, offset(p0, code, s, 1000, 0), offset(p0, code, s, 1000, 1200)})});

            const Point32 oa = place(code, s, 100, 200);
            EXPECT_EQ(drawn(oval, code, s),
                      std::vector<std::string>{"Ellipse" + pts({oa, offset(oa, code, s, 1600, -800)})});

            const Point32 ra = place(code, s, -300, 100), rb = offset(ra, code, s, 2000, 1200);
            EXPECT_EQ(drawn(rect, code, s), std::vector<std::string>{"Rectangle" + pts({ra, rb})});
            // The corner size is a quarter of the shorter side: min(500, 300) = 300 at full scale
            // and 150 at half. The absolute values are needed because turned and mirrored codes
            // make the extents negative.
            const std::int32_t c = std::min(std::abs(rb.x - ra.x) / 4, std::abs(rb.y - ra.y) / 4);
            EXPECT_EQ(drawn(round, code, s), std::vector<std::string>{"RoundRect" + pts({ra, rb}) + " " +
                                                                      std::to_string(c) + " " + std::to_string(c)});

            const Point32 g0 = place(code, s, 200, 200);
            EXPECT_EQ(drawn(polygon, code, s),
                      std::vector<std::string>{"Polygon" +
                                               pts({g0, offset(g0, code, s, 1000, 0), offset(g0, code, s, 400, 900)})});

            const Point32 b0 = place(code, s, 100, -100);
            EXPECT_EQ(drawn(bezier, code, s),
                      std::vector<std::string>{"PolyBezier" +
                                               pts({b0, offset(b0, code, s, 200, 900), offset(b0, code, s, 800, 400),
                                                    offset(b0, code, s, 1200, 600)})});

            const Point32 pp = place(code, s, 700, -300);
            // The pin's diamond reaches 127 units at full scale and 63 at half. Its vertex order
            // stays left, top, right, bottom for all codes, so just the position follows the
            // orientation.
            const std::int32_t e = static_cast<std::int32_t>(127 * s);
            EXPECT_EQ(drawn(pin, code, s),
                      std::vector<std::string>{
                          "Polygon" + pts({{pp.x - e, pp.y}, {pp.x, pp.y + e}, {pp.x + e, pp.y}, {pp.x, pp.y - e}})});
        }
    }
}

// Parses "Arc l t r b xs ys xe ye".
struct ArcCall {
    // Indexes 0 to 3 are the bounding box of the whole ellipse, 4 and 5 the start point, 6 and 7
    // the end point.
    std::int32_t v[8];
};
ArcCall parseArc(const std::string& line)
{
    // Zeroed first, so values that sscanf cannot read stay 0 instead of being indeterminate.
    ArcCall a{};
    std::sscanf(line.c_str(), "Arc %d %d %d %d %d %d %d %d", &a.v[0], &a.v[1], &a.v[2], &a.v[3], &a.v[4], &a.v[5],
                &a.v[6], &a.v[7]);
    return a;
}

// Exact strings would hide the geometry here, so the arcs are checked by properties: the centre of
// the box, the end points and the direction of the sweep. Mirrored codes reverse the sense of a
// curve, and these properties catch an arc that then covers the wrong part of the ellipse.
TEST_F(ShapeDrawTest, ArcsAndHalfEllipsesFollowThePlacement)
{
    for (int kind : {1, 2}) {
        CShapeArc arc(Point32{400, -200}, 1600, 800);
        arc.SetKind(kind);
        CShapeHalfEllipse half(Point32{400, -200}, 1600, 800);
        half.SetKind(kind);
        for (int code : orientationCodes()) {
            for (double s : scales) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " orientation " + std::to_string(code) + " scale " +
                             std::to_string(s));
                // Quarter: centre, ends and a counter-clockwise quarter sweep.
                auto calls = drawn(arc, code, s);
                ASSERT_EQ(calls.size(), 1u);
                const ArcCall a = parseArc(calls[0]);
                // Both kinds join (400, -200) to (2000, 600) and differ in the centre. Kind 1 has
                // it at (400, 600), above the first point; kind 2 at (2000, -200), below the last.
                const Point32 centre = kind == 1 ? place(code, s, 400, -200 + 800) : place(code, s, 400 + 1600, -200);
                // The box spans the full ellipse even though a quarter is drawn, so its middle is
                // the ellipse's centre.
                EXPECT_EQ((a.v[0] + a.v[2]) / 2, centre.x);
                EXPECT_EQ((a.v[1] + a.v[3]) / 2, centre.y);
                const Point32 st = place(code, s, 400, -200), en = place(code, s, 2000, 600);
                const Point32 from{a.v[4], a.v[5]}, to{a.v[6], a.v[7]};
                // Either order of the ends is accepted, because a mirrored placement has to
                // exchange them to keep the sweep counter-clockwise.
                EXPECT_TRUE((from == st && to == en) || (from == en && to == st));
                // The cross product of the two radials is positive when the short way from start
                // to end is counter-clockwise. Kind 1 at code 0 and full scale has radials (0,
                // -800) and (1600, 0), giving 1280000. With the ends exchanged the sign flips, and
                // the arc would cover the other three quarters.
                const std::int64_t cross = static_cast<std::int64_t>(from.x - centre.x) * (to.y - centre.y) -
                                           static_cast<std::int64_t>(from.y - centre.y) * (to.x - centre.x);
                EXPECT_GT(cross, 0); // a quarter counter-clockwise, not three
                EXPECT_GE(arc.m_quadrant, 1);
                EXPECT_LE(arc.m_quadrant, 4);

                // Half: centre at the chord's middle, the sweep passes the bulge.
                calls = drawn(half, code, s);
                ASSERT_EQ(calls.size(), 1u);
                const ArcCall h = parseArc(calls[0]);
                // Kind 1 has a vertical chord from (400, -200) to (400, 600) and bulges to x =
                // 2000. Kind 2 has a horizontal chord from (400, -200) to (2000, -200) and bulges
                // up to y = 600.
                const Point32 mid = kind == 1 ? place(code, s, 400, -200 + 400) : place(code, s, 400 + 800, -200);
                const Point32 bulge = kind == 1 ? place(code, s, 2000, -200 + 400) : place(code, s, 400 + 800, 600);
                EXPECT_EQ((h.v[0] + h.v[2]) / 2, mid.x);
                EXPECT_EQ((h.v[1] + h.v[3]) / 2, mid.y);
                // Turning the start radial a quarter counter-clockwise points at the bulge.
                const std::int64_t fx = h.v[4] - mid.x, fy = h.v[5] - mid.y;
                const std::int64_t bx = bulge.x - mid.x, by = bulge.y - mid.y;
                // The two ends of a half ellipse face each other across the centre, so their cross
                // product is 0 and cannot give the direction. Instead the start radial (fx, fy) is
                // turned to (-fy, fx) and compared with the direction of the bulge. A start radial
                // of (0, -400) and a bulge at (1600, 0) give 640000.
                EXPECT_GT(-fy * bx + fx * by, 0);
            }
        }
    }
}

TEST_F(ShapeDrawTest, ArcEdgeCasesFromTheFigureTable)
{
    CShapeArc arc(Point32{0, 0}, 1000, 1000);
    arc.SetKind(1);
    RecordingDC dc;
    arc.Draw(dc, 1.0, 0, 0, 0, false);
    // The centre is (0, 1000) with both radii 1000, so the box runs from -1000 to 1000 across and
    // from 2000 down to 0. The top is the larger number because y grows upwards.
    EXPECT_EQ(figureCalls(dc), std::vector<std::string>{"Arc -1000 2000 1000 0 0 0 1000 1000"});
    EXPECT_EQ(arc.m_quadrant, 1);

    // Without SetKind the result depends on the orientation: codes that keep the axes draw
    // nothing, while those that exchange them draw one arc.
    CShapeArc unset(Point32{0, 0}, 1000, 1000);
    for (int code : {0, 2, 5, 7})
        EXPECT_TRUE(drawn(unset, code, 1.0).empty()) << code;
    for (int code : {1, 3, 6, 8})
        EXPECT_EQ(drawn(unset, code, 1.0).size(), 1u) << code;

    CShapeHalfEllipse half(Point32{0, 0}, 500, 1000);
    half.SetKind(1);
    dc.clear();
    half.Draw(dc, 1.0, 0, 0, 0, false);
    // For a half ellipse the width is a radius and the height a diameter: 500 x 1000 gives the
    // centre (0, 500) and a box 1000 wide and 1000 high.
    EXPECT_EQ(figureCalls(dc), std::vector<std::string>{"Arc -500 1000 500 0 0 0 0 1000"});
    EXPECT_EQ(half.m_bulge, 4);
}

// Sizes passed to StretchDIBits are signed, and a negative one flips the image along that axis.
// Mirroring and half turns are therefore done by signs alone, whereas a quarter turn also needs
// the rows and columns exchanged beforehand.
TEST_F(ShapeDrawTest, BitmapsUseTheTransposedImageForAxisExchangingCodes)
{
    auto bmp = std::make_unique<CShapeBitmap>(Point32{100, 200}, 900, -600);
    // Two pixels of 24 bits take 6 bytes, padded to 8, for two rows. There is no colour table,
    // hence the colour count of 0 passed to SetImage.
    std::vector<std::uint8_t> dib(40 + 8 * 2, 0);
    platform::putLE32(dib.data(), 40);
    platform::putLE32(dib.data() + 4, 2);
    platform::putLE32(dib.data() + 8, 2);
    platform::putLE16(dib.data() + 12, 1);
    platform::putLE16(dib.data() + 14, 24);
    ASSERT_TRUE(bmp->SetImage(dib, 0));
    // With far set, the image is anchored at the corner opposite the origin and drawn back towards
    // it. Code 1 maps the extent (900, -600) to (-600, -900), so starting from the far corner the
    // size is (600, 900).
    const struct {
        int code;
        std::int32_t w, h;
        bool far;
    } table[] = {{0, 900, -600, false},  {1, 600, 900, true},  {2, -900, 600, false}, {3, -600, -900, true},
                 {5, -900, -600, false}, {6, 600, -900, true}, {7, 900, 600, false},  {8, -600, 900, true}};
    for (double s : scales) {
        for (const auto& t : table) {
            SCOPED_TRACE(t.code);
            const Point32 a = place(t.code, s, 100, 200), b = offset(a, t.code, s, 900, -600);
            const Point32 anchor = t.far ? b : a;
            auto calls = drawn(*bmp, t.code, s);
            ASSERT_EQ(calls.size(), 1u);
            const std::string expected = "StretchDIBits" + pts({anchor}) + " " +
                                         std::to_string(static_cast<std::int32_t>(s * t.w)) + " " +
                                         std::to_string(static_cast<std::int32_t>(s * t.h)) + " 0 0 2 2";
            // Compares the beginning of the logged call, because it carries more arguments after
            // the source rectangle.
            EXPECT_EQ(calls[0].rfind(expected, 0), 0u) << calls[0];
        }
    }
    // A quarter turn in the editor, followed by a redraw, toggles the flag.
    RecordingDC dc;
    bmp->Draw(dc, 1.0, 0, 0, 0, false);
    bmp->Rotate90About(0, 0);
    EXPECT_EQ(bmp->m_flag, 1);
    bmp->Draw(dc, 1.0, 0, 0, 0, false);
    bmp->Rotate90About(0, 0);
    // The second turn returns the flag to 0: it alternates and does not count turns.
    EXPECT_EQ(bmp->m_flag, 0);
}

TEST_F(ShapeDrawTest, PenSetUpOnScreenAndWhenPrinting)
{
    CShapeRect rect(Point32{0, 0}, 1000, 1000);
    rect.m_penWidth = 10;
    const platform::Pen red = platform::Pen::create(platform::PS_SOLID, 0, platform::rgb(255, 0, 0));
    struct Case {
        bool printing;
        bool color;
        double scale;
        std::string pen;
    };
    // Printing raises a 10-unit line to the default minimum of 25 and turns the pen black unless
    // colour printing is on. On screen the width just follows the scale. Colours are logged with
    // blue first, so pure red reads 0000FF.
    const Case cases[] = {
        {false, false, 1.0, "SelectExtPen style=0x10200 width=10 color=0000FF"},
        {false, false, 2.0, "SelectExtPen style=0x10200 width=20 color=0000FF"},
        {true, false, 1.0, "SelectExtPen style=0x10200 width=25 color=000000"},
        {true, true, 1.0, "SelectExtPen style=0x10200 width=25 color=0000FF"},
    };
    for (const Case& c : cases) {
        settings.colorPrinting = c.color;
        RecordingDC dc(platform::DeviceCaps{}, c.printing, false);
        lend(dc);
        // The pen is selected before the log is cleared, so the first entry afterwards is the pen
        // chosen by Draw.
        dc.selectPen(red);
        dc.clear();
        rect.Draw(dc, c.scale, 0, 0, 0, false);
        ASSERT_GE(dc.log().size(), 1u);
        EXPECT_EQ(dc.log()[0], c.pen);
        // Draw borrows the pen selected by the caller for its colour and has to put it back, or
        // shapes drawn later on the same context would inherit the changed width and colour.
        EXPECT_EQ(dc.currentPen(), red); // restored afterwards
    }

    // Black-and-white printing: background fill becomes white or black.
    settings.colorPrinting = false;
    // White stays white and the blue (0, 0, 200) turns black, so a coloured background is not
    // printed as a shade in between.
    for (bool whiteBackground : {true, false}) {
        RecordingDC dc(platform::DeviceCaps{}, true, false);
        lend(dc);
        dc.selectBrush(
            platform::Brush::solid(whiteBackground ? platform::rgb(255, 255, 255) : platform::rgb(0, 0, 200)));
        dc.clear();
        rect.Draw(dc, 1.0, 0, 0, 0, false);
        EXPECT_EQ(dc.lines("SelectBrush")[0],
                  whiteBackground ? "SelectBrush style=0 color=FFFFFF" : "SelectBrush style=0 color=000000");
    }
    // A larger "MinPrintLine" raises printed widths.
    settings.minPrintLine = 40;
    RecordingDC dc(platform::DeviceCaps{}, true, false);
    // The changed minimum reaches the context through lend, so it has to be called on this new
    // context before drawing.
    lend(dc);
    rect.Draw(dc, 1.0, 0, 0, 0, false);
    EXPECT_EQ(dc.log()[0], "SelectExtPen style=0x10200 width=40 color=000000");
    // Metafiles get plain pens.
    RecordingDC meta(platform::DeviceCaps{}, false, true);
    rect.Draw(meta, 1.0, 0, 0, 0, false);
    EXPECT_EQ(meta.log()[0], "SelectPen style=0 width=10 color=000000");
}

TEST_F(ShapeDrawTest, EachHostPrintsWithItsOwnSettings)
{
    // Two hosts print the same rectangle, each on contexts lent its own
    // settings; a context lent none prints with the defaults.
    SymbolSettings colour, mono;
    colour.colorPrinting = true;
    colour.minPrintLine = 60;
    CShapeRect rect(Point32{0, 0}, 1000, 1000);
    rect.m_penWidth = 10;
    const platform::Pen red = platform::Pen::create(platform::PS_SOLID, 0, platform::rgb(255, 0, 0));
    // Every call makes a new printer context, so the settings lent to it are the one thing that
    // differs between calls. An empty log yields an empty string and so a readable mismatch,
    // instead of an index past the end.
    auto printedPen = [&](const SymbolSettings* host) {
        RecordingDC printer(platform::DeviceCaps{}, true, false);
        printer.setDrawingSettings(host);
        printer.selectPen(red);
        printer.clear();
        rect.Draw(printer, 1.0, 0, 0, 0, false);
        return printer.log().empty() ? std::string() : printer.log()[0];
    };
    // The wider of the shape's 10 and the host's 60 is used.
    const std::string colourPen = "SelectExtPen style=0x10200 width=60 color=0000FF";
    const std::string monoPen = "SelectExtPen style=0x10200 width=25 color=000000";
    EXPECT_EQ(printedPen(&colour), colourPen);
    EXPECT_EQ(printedPen(&mono), monoPen);
    // Lending no settings must match a default-constructed SymbolSettings, which mono is.
    EXPECT_EQ(printedPen(nullptr), monoPen);
    EXPECT_EQ(printedPen(&colour), colourPen); // the other host's printing changed nothing here
}

TEST_F(ShapeDrawTest, ArrowHeads)
{
    struct Case {
        std::uint32_t penWidth;
        std::int32_t length;
    };
    // Length 400 for widths 0 and 35; about 11 for width 1.
    for (const Case c : {Case{0, 400}, Case{35, 400}, Case{1, 11}}) {
        CShapeLine line(Point32{0, 0}, 2000, 0);
        line.m_penWidth = c.penWidth;
        line.m_arrowEnds = 1;
        RecordingDC dc;
        line.Draw(dc, 1.0, 0, 0, 0, false);
        ASSERT_EQ(dc.count("Polygon"), 1u);
        const std::int32_t q = c.length / 4;
        EXPECT_EQ(dc.lines("Polygon")[0], "Polygon" + pts({{0, 0}, {c.length, -q}, {c.length, 0}, {c.length, q}}));
    }
    // A line pointing left: the start head's back lies towards the end.
    CShapeLine left(Point32{0, 0}, -2000, 0);
    // The value 1 above puts a head at the start of the line; 3 puts one at both ends.
    left.m_arrowEnds = 3;
    // Style 1 pulls the middle of the back halfway towards the tip: 200 from it where the corners
    // are 400 away, which gives a notched head.
    left.m_arrowStyle = 1;
    RecordingDC dc;
    left.Draw(dc, 1.0, 0, 0, 0, false);
    const auto heads = dc.lines("Polygon");
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0], "Polygon" + pts({{0, 0}, {-400, 100}, {-200, 0}, {-400, -100}}));
    EXPECT_EQ(heads[1], "Polygon" + pts({{-2000, 0}, {-1600, -100}, {-1800, 0}, {-1600, 100}}));
    // A zero-length line draws nothing at all.
    CShapeLine none(Point32{5, 5}, 0, 0);
    none.m_arrowEnds = 3;
    RecordingDC empty;
    none.Draw(empty, 1.0, 0, 0, 0, false);
    EXPECT_TRUE(empty.log().empty());
}

// After the scale, position and orientation, DrawPin takes the pin state, an optional name and a
// flag for the editor. State 1 draws a dot with the name, state 2 the name alone, and the editor
// flag shows hidden pins as well as names in state 0.
TEST_F(ShapeDrawTest, HiddenPinsAndPinStates)
{
    CShapePin pin(Point32{0, 0});
    pin.m_kind = 1;
    EXPECT_TRUE(drawn(pin, 0, 1.0).empty());
    {
        RecordingDC edited;
        pin.DrawPin(edited, 1.0, 0, 0, 0, 0, nullptr, true);
        EXPECT_EQ(figureCalls(edited).size(), 1u);
    }

    pin.m_kind = 0;
    const std::string name = "N1";
    RecordingDC dc;
    pin.DrawPin(dc, 1.0, 0, 0, 0, 1, &name, false);
    EXPECT_EQ(figureCalls(dc), (std::vector<std::string>{"Ellipse -40 40 40 -40", "TextOut 24 -8 \"N1\""}));
    dc.clear();
    pin.DrawPin(dc, 1.0, 0, 0, 0, 2, &name, false);
    EXPECT_EQ(figureCalls(dc), (std::vector<std::string>{"TextOut 24 -8 \"N1\""}));
    dc.clear();
    pin.DrawPin(dc, 1.0, 0, 0, 0, 0, &name, false); // state 0 outside the editor: no text
    EXPECT_EQ(dc.count("TextOut"), 0u);
    pin.DrawPin(dc, 1.0, 0, 0, 0, 0, &name, true);
    EXPECT_EQ(dc.count("TextOut"), 1u);
    // This printer has not been lent any settings yet, so the defaults apply and the dot keeps its
    // radius of 40.
    RecordingDC printer(platform::DeviceCaps{}, true, false);
    pin.DrawPin(printer, 1.0, 0, 0, 0, 1, nullptr, false);
    EXPECT_EQ(figureCalls(printer), std::vector<std::string>{"Ellipse -40 40 40 -40"});
    // A minimum of 100 gives a radius of 150, above the usual 40. The value is set before lend,
    // and the same printer is then drawn on again.
    settings.minPrintLine = 100; // dots grow to 1.5 x MinPrintLine when printing
    lend(printer);
    printer.clear();
    pin.DrawPin(printer, 1.0, 0, 0, 0, 1, nullptr, false);
    EXPECT_EQ(figureCalls(printer), std::vector<std::string>{"Ellipse -150 150 150 -150"});
}

TEST_F(ShapeDrawTest, TextLinesAndTurns)
{
    platform::LogFont f;
    f.height = -100; // recording metrics: 50 per character, line height 100
    CShapeText text(0, 0, &f, kJustifyLeft);
    text.UpdateExtent("AB\r\nCDEF");
    // Ends are offsets into the text with the break left out: "AB" ends at 2, the two break
    // characters are skipped, and "CDEF" runs from 4 to 8.
    EXPECT_EQ(text.m_lineEnds, (std::vector<std::uint32_t>{2, 8}));
    EXPECT_EQ(text.m_width, 250); // the widest line plus one blank
    // Two lines of 100, negative because the text hangs down from its origin.
    EXPECT_EQ(text.m_height, -200);
    struct Case {
        int placement;
        std::int32_t justify;
        std::vector<std::string> runs;
    };
    // Justification works within the stored width of 250. "AB" is 100 wide, leaving 150:
    // right-justified it starts at 1150, centred at 1075. "CDEF" leaves 50 and starts at 1050 or
    // 1025. Placement 2 turns the text by 180 degrees, so the second line lies above the first, at
    // 2100 instead of 1900.
    const Case cases[] = {
        {0, kJustifyLeft, {"TextOut 1000 2000 \"AB\"", "TextOut 1000 1900 \"CDEF\""}},
        {0, kJustifyRight, {"TextOut 1150 2000 \"AB\"", "TextOut 1050 1900 \"CDEF\""}},
        {0, kJustifyCenter, {"TextOut 1075 2000 \"AB\"", "TextOut 1025 1900 \"CDEF\""}},
        {2, kJustifyLeft, {"TextOut 1000 2000 \"AB\"", "TextOut 1000 2100 \"CDEF\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement * 10000 + c.justify);
        text.m_justify = c.justify;
        RecordingDC dc;
        text.Draw(dc, 1.0, 1000, 2000, c.placement, false);
        EXPECT_EQ(dc.lines("TextOut"), c.runs);
        // Escapement is in tenths of a degree, so a half turn is 1800.
        EXPECT_EQ(dc.lines("SelectFont")[0].find("escapement=" + std::to_string(c.placement == 2 ? 1800 : 0)) !=
                      std::string::npos,
                  true);
    }
    // Mirrored placements turn the text but never mirror it.
    for (const auto& [code, escapement] : {std::pair{5, 0}, std::pair{6, 900}, std::pair{7, 1800}, std::pair{8, 2700},
                                           std::pair{1, 900}, std::pair{3, 2700}}) {
        RecordingDC dc;
        text.Draw(dc, 1.0, 0, 0, code, false);
        // The space after the number stops the search from accepting a longer number that begins
        // with the same digits.
        EXPECT_NE(dc.lines("SelectFont")[0].find("escapement=" + std::to_string(escapement) + " "), std::string::npos)
            << code;
    }
}

TEST_F(ShapeDrawTest, TextLayoutBreaksAndWidens)
{
    platform::LogFont f;
    f.height = -100;
    CShapeText text(0, 0, &f, kJustifyLeft);
    text.m_text = "ONE TWO THREE\r\n";
    // At 50 per character "ONE " takes 200, but "ONE TWO" takes 350, so each word ends up on its
    // own line.
    text.m_width = 300; // room for "ONE " but not "ONE TWO"
    platform::RecordingDC dc;
    text.LayoutLines(dc);
    EXPECT_EQ(text.m_text, "ONE TWO THREE"); // trailing breaks are cut
    ASSERT_EQ(text.m_lineEnds.size(), 3u);
    // The blank at a break belongs to neither line: the words occupy 0 to 3, 4 to 7 and 8 to 13.
    EXPECT_EQ(text.m_lineEnds, (std::vector<std::uint32_t>{3, 7, 13}));

    CShapeText narrow(0, 0, &f, kJustifyLeft);
    narrow.m_text = "WIDEWORD";
    // Eight characters need 400 and contain no blank to break at, so the word stays whole and the
    // width grows instead: 400 + 50 = 450.
    narrow.m_width = 100;
    narrow.LayoutLines(dc);
    EXPECT_EQ(narrow.m_lineEnds, std::vector<std::uint32_t>{8});
    EXPECT_EQ(narrow.m_width, 450); // measured: the word and one blank
}

// Golden images: a few shapes rendered into a small image.
QImage render(const std::function<void(platform::DeviceContext&)>& draw)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the context's life before the image is returned, so painting is
        // finished by the time a caller reads the pixels.
        platform::PainterDC dc(image);
        dc.setMapMode(platform::MM_ANISOTROPIC);
        // One pixel stands for 100 units, y grows upwards through the negative viewport height,
        // and the origin is at pixel (32, 32). The visible range is about -3200 to 3200, and
        // (-2500, -1500) lands on pixel (7, 47).
        dc.setWindowExt(6400, 6400);
        dc.setViewportExt(64, -64);
        dc.setViewportOrg(32, 32);
        dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, platform::rgb(0, 0, 0)));
        draw(dc);
    }
    return image;
}

// Compares pixel by pixel without tolerance, so a change in how the platform rasterises also shows
// up as a failure. The ASSERT macros require a function returning void and leave just this
// function; the calling test goes on to its next image.
void compareGolden(const QImage& image, const char* name)
{
    const QString path = QString(KORVALEN_TEST_DATA) + "/" + name;
    // With this variable set, the current rendering replaces the stored file and no comparison
    // takes place, so the new images have to be looked at by eye.
    if (qEnvironmentVariableIsSet("KORVALEN_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.save(path, "PNG"));
        return;
    }
    QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "missing golden image " << name;
    // QImage treats different formats as unequal, and a loaded PNG may have another format than
    // the one rendered, so both are converted first.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), golden.convertToFormat(QImage::Format_RGB32)) << name;
}

TEST_F(ShapeDrawTest, GoldenImages)
{
    CShapeRect rect(Point32{-2500, -1500}, 5000, 3000);
    // A width of 100 units is one pixel at this mapping.
    rect.m_penWidth = 100;
    rect.m_fill = kFillHollow;
    CShapeOval oval(Point32{-1500, -1500}, 3000, 3000);
    oval.m_fill = kFillSolid;
    CShapeArc arc(Point32{-2000, -2000}, 4000, 4000);
    arc.SetKind(1);
    CShapeLine line(Point32{-2800, 0}, 5600, 0);
    line.m_arrowEnds = 3;
    CShapePolyGn tri(Point32{-2000, -2000}, std::vector<Point32>{{0, 0}, {4000, 0}, {2000, 4000}}, true);
    tri.m_fill = kFillHollow;

    compareGolden(render([&](platform::DeviceContext& dc) {
                      rect.Draw(dc, 1.0, 0, 0, 0, false);
                      oval.Draw(dc, 1.0, 0, 0, 0, false);
                  }),
                  "shapes_rect_oval.png");
    // One unturned placement, one quarter turn and one mirrored placement, each with its own file,
    // such as shapes_arc_line_o5.png.
    for (int code : {0, 1, 5}) {
        compareGolden(render([&](platform::DeviceContext& dc) {
                          arc.Draw(dc, 1.0, 0, 0, code, false);
                          line.Draw(dc, 0.5, 0, 0, code, false);
                          tri.Draw(dc, 0.5, 0, 0, code, false);
                      }),
                      ("shapes_arc_line_o" + std::to_string(code) + ".png").c_str());
    }
}

// In NOT-XOR mode, drawing an outline a second time restores the pixels beneath it. Drag relies on
// this: unless told that it is the first call, it erases the outline of the previous position
// before drawing the new one. The test therefore needs a first call, and then every later call on
// the same shape in sequence.
TEST_F(ShapeDrawTest, NotXorDragOutlinesLeaveNoTrace)
{
    CShapeRect rect(Point32{-1000, -1000}, 2000, 1500);
    CShapeRoundRect round(Point32{-1000, -1000}, 2000, 1500);
    CShapeOval oval(Point32{-1000, -1000}, 2000, 1500);
    CShapeLine line(Point32{-1000, -1000}, 2000, 1500);
    CShapePolyGn poly(Point32{-1000, -1000}, std::vector<Point32>{{0, 0}, {2000, 0}, {1000, 1500}}, true);
    CShapeBezier bez(Point32{-1000, -1000}, Point32{1000, 500});
    CShapeArc arc(Point32{-1000, -1000}, 2000, 1500);
    arc.SetKind(2);
    CShapePin pin(Point32{0, 0});
    CDravShape* shapes[] = {&rect, &round, &oval, &line, &poly, &bez, &arc, &pin};

    const auto base = [&](platform::DeviceContext& dc) { dc.setROP2(platform::R2_NOTXORPEN); };
    // The reference goes through the same render function with nothing drawn, so any difference
    // comes from the shapes.
    const QImage blank = render(base);
    for (CDravShape* s : shapes) {
        SCOPED_TRACE(s->runtimeClass().name());
        for (int handle : {0, 2}) {
            const QImage after = render([&](platform::DeviceContext& dc) {
                base(dc);
                // The outline appears at (300, 200), stays there through the repeated call, moves
                // to (700, -400), and is erased by the return to (0, 0), where no new one is
                // drawn.
                s->Drag(dc, 1.0, 0, 0, 0, 300, 200, handle, true, false);
                s->Drag(dc, 1.0, 0, 0, 0, 300, 200, handle, false, false); // same offset: unchanged
                s->Drag(dc, 1.0, 0, 0, 0, 700, -400, handle, false, false);
                s->Drag(dc, 1.0, 0, 0, 0, 0, 0, handle, false, false); // back home: all erased
            });
            // A rounded rectangle's outline is drawn at offset (0, 0) too.
            if (s != &round) {
                EXPECT_EQ(after, blank) << "handle " << handle;
            }
            // Counterpart to the check above: this drag stops away from home at (500, 200), so its
            // outline must remain. Without it, a Drag that never drew anything would pass. Code 3
            // also takes the outline through a quarter turn.
            const QImage drawnTwice = render([&](platform::DeviceContext& dc) {
                base(dc);
                s->Drag(dc, 1.0, 0, 0, 3, 300, 200, 0, true, false);
                s->Drag(dc, 1.0, 0, 0, 3, 500, 200, 0, false, false);
            });
            EXPECT_NE(drawnTwice, blank);
        }
    }
}

} // namespace
