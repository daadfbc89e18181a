// The QPainter device context: mapping, pens, raster operations, fonts,
// text placement, clipping and images, checked on the pixels of an image.
#include "platform/device_context.h"
#include "testsupport/test_main.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

using namespace platform;

namespace {

KORVALEN_TEST_APPLICATION(QGuiApplication);

// 1024 x 768 pixels on 320 x 240 mm: 81.28 pixels per inch on both axes.
DeviceCaps screenLike()
{
    return DeviceCaps{};
}

// 4 pixels per millimetre: 25 HIMETRIC units per pixel.
DeviceCaps quarterMmCaps()
{
    DeviceCaps c;
    c.horzRes = 400;
    c.vertRes = 200;
    c.horzSize = 100;
    c.vertSize = 50;
    return c;
}

QImage whiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

bool dark(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

int darkInColumn(const QImage& img, int x)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        n += dark(img, x, y);
    return n;
}

// The bounding box of the dark pixels (empty when there are none).
QRect darkBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (dark(img, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(DeviceContextMapping, MetricModesFollowTheDeviceSize)
{
    QImage img = whiteImage(8, 8);
    PainterDC dc(img, screenLike(), {});
    struct Case {
        int mode;
        Point32 logical, device;
    } cases[] = {
        {MM_TEXT, {17, -3}, {17, -3}},
        {MM_HIMETRIC, {2540, -2540}, {81, 81}},
        {MM_HIMETRIC, {-2540, 2540}, {-81, -81}},
        {MM_LOMETRIC, {254, -254}, {81, 81}},
        {MM_LOENGLISH, {100, -100}, {81, 81}},
        {MM_HIENGLISH, {1000, -1000}, {81, 81}},
        {MM_TWIPS, {1440, -1440}, {81, 81}},
    };
    for (const Case& c : cases) {
        dc.setMapMode(c.mode);
        EXPECT_EQ(dc.lpToDp(c.logical), c.device) << "mode " << c.mode;
    }
    // Back again, to the nearest unit.
    dc.setMapMode(MM_HIMETRIC);
    EXPECT_EQ(dc.dpToLp(Point32{81, 81}), (Point32{2531, -2531}));
    EXPECT_EQ(dc.getDeviceCaps(HORZRES), 1024);
    EXPECT_EQ(dc.getDeviceCaps(HORZSIZE), 320);
    EXPECT_EQ(dc.getDeviceCaps(LOGPIXELSY), 96);

    // Origins move the mapping; conversions take whole point arrays.
    dc.setViewportOrg(100, 50);
    dc.setWindowOrg(1000, -1000);
    Point32 pts[2] = {{1000, -1000}, {1000 + 2540, -1000 - 2540}};
    dc.lpToDp(pts, 2);
    EXPECT_EQ(pts[0], (Point32{100, 50}));
    EXPECT_EQ(pts[1], (Point32{181, 131}));
    dc.dpToLp(pts, 2);
    EXPECT_EQ(pts[0], (Point32{1000, -1000}));
}

TEST(DeviceContextMapping, IsotropicAndAnisotropicExtents)
{
    QImage img = whiteImage(8, 8);
    PainterDC dc(img, screenLike(), {});
    // Extents are ignored outside the two scalable modes.
    dc.setMapMode(MM_HIMETRIC);
    dc.setWindowExt(10, 10);
    EXPECT_EQ(dc.windowExt(), (Size32{32000, 24000}));

    dc.setMapMode(MM_ANISOTROPIC);
    dc.setWindowExt(1000, 1000);
    dc.setViewportExt(500, -200);
    EXPECT_EQ(dc.lpToDp(Point32{1000, 1000}), (Point32{500, -200}));

    dc.setMapMode(MM_ISOTROPIC);
    dc.setWindowExt(1000, 1000);
    dc.setViewportExt(500, -200);
    EXPECT_EQ(dc.viewportExt(), (Size32{200, -200})); // square pixels: the smaller scale wins
    EXPECT_EQ(dc.lpToDp(Point32{1000, 1000}), (Point32{200, -200}));

    // A zero extent would divide by zero: refused, mapping kept.
    EXPECT_EQ(dc.setWindowExt(0, 5), (Size32{}));
    EXPECT_EQ(dc.windowExt(), (Size32{1000, 1000}));
    EXPECT_EQ(dc.setMapMode(99), 0);
    EXPECT_EQ(dc.mapMode(), MM_ISOTROPIC);

    // Huge results are clamped instead of overflowing.
    dc.setMapMode(MM_ANISOTROPIC);
    dc.setWindowExt(1, 1);
    dc.setViewportExt(1000, 1000);
    const Point32 far = dc.lpToDp(Point32{INT_MAX, INT_MIN});
    EXPECT_EQ(far, (Point32{1 << 27, -(1 << 27)}));
}

TEST(DeviceContextPens, HairlineStaysOnePixelWhileGeometricPensScale)
{
    struct Case {
        const char* name;
        Pen pen;
        int thickness;      // dark pixels across the line
        bool beyondTheEnds; // paints left of the start point
    } cases[] = {
        {"hairline", Pen::create(PS_SOLID, 0, rgb(0, 0, 0)), 1, false},
        {"geometric flat", Pen::createExtended(PS_GEOMETRIC | PS_ENDCAP_FLAT, 200, rgb(0, 0, 0)), 8, false},
        {"plain round", Pen::create(PS_SOLID, 200, rgb(0, 0, 0)), 8, true},
        {"cosmetic dash", Pen::createExtended(PS_COSMETIC | PS_DASH, 1, rgb(0, 0, 0)), 1, false},
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(100, 60);
        {
            PainterDC dc(img, quarterMmCaps(), {});
            dc.setMapMode(MM_HIMETRIC);
            dc.selectPen(c.pen);
            dc.moveTo(500, -750);  // device (20, 30)
            dc.lineTo(2000, -750); // device (80, 30)
        }
        EXPECT_EQ(darkInColumn(img, 22), c.thickness) << c.name;
        EXPECT_EQ(darkInColumn(img, 17) > 0, c.beyondTheEnds) << c.name;
        if (!c.beyondTheEnds) {
            EXPECT_FALSE(dark(img, 80, 30)) << c.name << ": the end pixel is left out";
        }
    }
    // Geometric widths follow the mapping; the hairline does not.
    QImage img = whiteImage(100, 60);
    {
        PainterDC dc(img, quarterMmCaps(), {});
        dc.setMapMode(MM_LOMETRIC); // 2.5 units per pixel
        dc.selectPen(Pen::createExtended(PS_GEOMETRIC | PS_ENDCAP_FLAT, 50, rgb(0, 0, 0)));
        dc.moveTo(50, -75);
        dc.lineTo(200, -75);
    }
    EXPECT_EQ(darkInColumn(img, 40), 20);
}

TEST(DeviceContextRasterOps, DrawingTwiceRestoresTheImage)
{
    QImage original(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            original.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
    for (int rop : {R2_NOTXORPEN, R2_XORPEN, R2_NOT}) {
        QImage img = original;
        auto outline = [&](PainterDC& dc) {
            dc.setROP2(rop);
            dc.selectPen(Pen::create(PS_DASH, 0, rgb(0, 0, 0)));
            dc.selectBrush(Brush::hollow());
            dc.rectangle(5, 5, 40, 30);
            dc.selectPen(Pen::createExtended(PS_GEOMETRIC | PS_ENDCAP_FLAT, 3, rgb(200, 30, 90)));
            const Point32 pts[] = {{2, 40}, {30, 10}, {60, 44}, {20, 46}};
            dc.polyline(pts, 4);
            dc.selectPen(Pen::create(PS_SOLID, 0, rgb(0, 0, 0)));
            dc.selectBrush(Brush::solid(rgb(0, 0, 0)));
            dc.ellipse(30, 4, 58, 24);
            dc.rectangle(8, 8, 12, 12); // a handle square inside the outline
        };
        {
            PainterDC dc(img, DeviceCaps::fromDpi(64, 48, 96, 96), {});
            ASSERT_TRUE(dc.supportsRasterOps());
            outline(dc);
        }
        EXPECT_NE(img, original) << "rop " << rop;
        {
            PainterDC dc(img, DeviceCaps::fromDpi(64, 48, 96, 96), {});
            outline(dc);
        }
        EXPECT_EQ(img, original) << "rop " << rop;
    }

    // NOT-XOR with a black pen inverts: white becomes black and black white.
    QImage img = whiteImage(10, 4);
    img.setPixel(5, 1, qRgb(0, 0, 0));
    {
        PainterDC dc(img);
        dc.setROP2(R2_NOTXORPEN);
        dc.moveTo(0, 1);
        dc.lineTo(10, 1);
    }
    EXPECT_EQ(img.pixel(2, 1), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(5, 1), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(2, 2), qRgb(255, 255, 255));
}

TEST(DeviceContextRasterOps, NopAndCopyPen)
{
    QImage img = whiteImage(10, 10);
    {
        PainterDC dc(img);
        dc.setROP2(R2_NOP);
        dc.rectangle(0, 0, 10, 10);
        EXPECT_EQ(dc.setROP2(0), 0); // refused
        EXPECT_EQ(dc.rop2(), R2_NOP);
    }
    EXPECT_TRUE(darkBox(img).isEmpty());
    {
        PainterDC dc(img);
        dc.selectBrush(Brush::hollow());
        dc.rectangle(2, 2, 8, 6);
    }
    // The outline covers left..right-1 and top..bottom-1.
    EXPECT_EQ(darkBox(img), QRect(QPoint(2, 2), QPoint(7, 5)));
    EXPECT_FALSE(dark(img, 4, 4));

    // Rectangle fills ignore the mix mode but keep to the clip.
    QImage fill = whiteImage(10, 10);
    {
        PainterDC dc(fill);
        dc.setROP2(R2_NOP);
        dc.intersectClipRect(0, 0, 5, 10);
        dc.fillRect(Rect32{0, 0, 10, 10}, Brush::solid(rgb(0, 0, 0)));
    }
    EXPECT_EQ(darkBox(fill), QRect(0, 0, 5, 10));
}

TEST(DeviceContextFonts, AChosenQFontComesBackAsTheLogFont)
{
    LogFont lf;
    lf.height = -20;
    lf.weight = FW_BOLD;
    lf.italic = 1;
    lf.strikeOut = 1;
    lf.setFace("Caf\xE9");
    LogFont back;
    takeQFontIntoLogFont(qfontFromLogFont(lf, lf.height), back);
    EXPECT_EQ(back.height, -20);
    EXPECT_EQ(back.weight, 700);
    EXPECT_EQ(back.italic, 1);
    EXPECT_EQ(back.underline, 0);
    EXPECT_EQ(back.strikeOut, 1);
    EXPECT_EQ(back.face(), "Caf\xE9");

    // A font sized in points takes its pixels at 96 dpi.
    QFont points(QStringLiteral("Liberation Sans"));
    points.setPointSizeF(12);
    takeQFontIntoLogFont(points, back);
    EXPECT_EQ(back.height, -16);
    EXPECT_EQ(back.weight, 400);
}

TEST(DeviceContextFonts, LogFontBecomesQFont)
{
    LogFont lf;
    lf.height = -20;
    lf.weight = FW_BOLD;
    lf.italic = 1;
    lf.underline = 1;
    lf.setFace("Liberation Sans");
    QFont f = qfontFromLogFont(lf, -20);
    EXPECT_EQ(f.pixelSize(), 20);
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_TRUE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_FALSE(f.strikeOut());
    EXPECT_EQ(f.family(), QString("Liberation Sans"));
    EXPECT_EQ(QFontInfo(f).family(), QString("Liberation Sans"));

    // Weight 0 is normal; an empty face keeps the default family; the face
    // name is Windows-1252.
    LogFont plain;
    plain.setFace("Caf\xE9");
    plain.strikeOut = 1;
    f = qfontFromLogFont(plain, 0);
    EXPECT_EQ(f.weight(), QFont::Normal);
    EXPECT_EQ(f.family(), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_TRUE(f.strikeOut());
    EXPECT_EQ(f.pixelSize(), 16);

    // A positive height is the cell height (ascent + descent).
    f = qfontFromLogFont(lf, 30);
    const QFontMetricsF fm(f);
    EXPECT_NEAR(fm.ascent() + fm.descent(), 30, 1.5);

    // Through the context the height is in logical units of the mapping.
    QImage img = whiteImage(8, 8);
    PainterDC dc(img, quarterMmCaps(), {});
    dc.setMapMode(MM_HIMETRIC);
    lf.height = -500; // 5 mm at 4 pixels per mm
    dc.selectFont(lf);
    EXPECT_EQ(dc.currentQFont().pixelSize(), 20);
    const TextMetric tm = dc.getTextMetrics();
    EXPECT_GT(tm.ascent, 300);
    EXPECT_EQ(tm.height, tm.ascent + tm.descent);
    EXPECT_EQ(tm.weight, FW_BOLD);
    const Size32 ab = dc.getTextExtent("AB");
    const Size32 abab = dc.getTextExtent("ABAB");
    EXPECT_GT(ab.cx, 0);
    EXPECT_NEAR(abab.cx, 2 * ab.cx, 50);
    EXPECT_EQ(ab.cy, tm.height);
}

TEST(DeviceContextText, TextLandsWhereTheAlignmentAndEscapementSay)
{
    LogFont lf;
    lf.height = -500;
    lf.setFace("Liberation Sans");
    struct Case {
        const char* name;
        std::uint32_t align;
        std::int32_t escapement;
        QRect area; // where the ink may go, device pixels
    } cases[] = {
        // Reference point (1500, -1500) is device (60, 60); the cell is 20+ px high.
        {"top left", TA_LEFT | TA_TOP, 0, QRect(QPoint(60, 60), QPoint(140, 90))},
        {"bottom right", TA_RIGHT | TA_BOTTOM, 0, QRect(QPoint(0, 30), QPoint(60, 60))},
        // Turned by 900 in a y-up mapping the line reads downwards, the
        // glyphs' tops to the right of the reference point.
        {"turned", TA_LEFT | TA_TOP, 900, QRect(QPoint(30, 60), QPoint(60, 140))},
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(160, 160);
        {
            PainterDC dc(img, quarterMmCaps(), {});
            dc.setMapMode(MM_HIMETRIC);
            lf.escapement = c.escapement;
            dc.selectFont(lf);
            dc.setTextAlign(c.align);
            dc.setBkMode(TRANSPARENT);
            dc.textOut(1500, -1500, "HHHH");
        }
        const QRect ink = darkBox(img);
        ASSERT_FALSE(ink.isEmpty()) << c.name;
        EXPECT_TRUE(c.area.contains(ink))
            << c.name << ": ink at " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    }
}

// Wide round pens: short segments are set straight into the pixels; they
// must cover exactly what Qt's stroke of the same segments covers, at any
// place, across a clip and in both directions.
TEST(DeviceContextPens, ShortWideSegmentsCoverWhatTheStrokeCovers)
{
    for (const int width : {2, 3, 5}) {
        std::vector<QLine> lines;
        std::vector<Point32> ends;
        int x = 4;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx, x += 9) {
                const int y = 10 + (x % 37);
                lines.emplace_back(QPoint(x, y), QPoint(x + dx, y + dy));
                ends.insert(ends.end(), {Point32{x, y}, Point32{x + dx, y + dy}});
            }
        // The clip cuts through several segments and their ends.
        const QRect clip(20, 12, 400, 30);
        QImage stamped = whiteImage(480, 60), stroked = whiteImage(480, 60);
        {
            PainterDC dc(stamped);
            dc.intersectClipRect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
            dc.selectPen(Pen::createExtended(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, width, rgb(200, 0, 0)));
            for (std::size_t k = 0; k < ends.size(); k += 2)
                dc.polyline(&ends[k], 2);
            // And as one polyline through all the ends.
            dc.polyline(ends.data(), ends.size());
        }
        {
            QPainter p(&stroked);
            p.setClipRect(clip);
            p.setPen(QPen(QColor(200, 0, 0), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            for (const QLine& l : lines)
                p.drawLine(l);
            std::vector<QLine> chain;
            for (std::size_t k = 1; k < ends.size(); ++k)
                chain.emplace_back(QPoint(ends[k - 1].x, ends[k - 1].y), QPoint(ends[k].x, ends[k].y));
            for (const QLine& l : chain)
                p.drawLine(l);
        }
        int differ = 0;
        for (int yy = 0; yy < stamped.height(); ++yy)
            for (int xx = 0; xx < stamped.width(); ++xx)
                differ += stamped.pixel(xx, yy) != stroked.pixel(xx, yy);
        EXPECT_EQ(differ, 0) << "pen width " << width;
    }
}

// Many polylines in one call draw what one call per polyline draws, for thin,
// dashed and wide pens, under a mapping, within a clip rectangle (where short
// segments are stamped) and a clip with a hole; runs of fewer than two points
// draw nothing and the points after them stay in step.
TEST(DeviceContextFigures, PolyPolylineDrawsWhatEachPolylineDraws)
{
    // A seeded walk of short steps in every direction with a few long jumps,
    // cut into runs of 0 to 6 points.
    std::vector<Point32> points;
    std::vector<std::size_t> counts;
    std::mt19937 random(17);
    std::uniform_int_distribution<int> step(-2, 2), jump(0, 19), length(0, 6);
    Point32 at{40, 30};
    for (std::size_t total = 0; total < 600;) {
        counts.push_back(static_cast<std::size_t>(length(random)));
        for (std::size_t i = 0; i < counts.back(); ++i, ++total) {
            const bool far = jump(random) == 0;
            at.x = std::clamp(at.x + (far ? 9 : 1) * step(random), -3, 83);
            at.y = std::clamp(at.y + (far ? 7 : 1) * step(random), -3, 67);
            points.push_back(at);
        }
    }
    struct Case {
        const char* name;
        Pen pen;
        int mapMode;
        bool hole;
    } cases[] = {
        {"hairline", Pen::create(PS_SOLID, 0, rgb(0, 0, 200)), MM_TEXT, false},
        {"hairline about a hole", Pen::create(PS_SOLID, 0, rgb(0, 0, 200)), MM_TEXT, true},
        {"dashed", Pen::create(PS_DASH, 0, rgb(0, 120, 0)), MM_TEXT, false},
        {"wide round", Pen::createExtended(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 3, rgb(200, 0, 0)), MM_TEXT,
         false},
        {"wide round about a hole",
         Pen::createExtended(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 2, rgb(200, 0, 0)), MM_TEXT, true},
        {"wide square", Pen::createExtended(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 4, rgb(0, 0, 0)), MM_TEXT,
         false},
        {"mapped", Pen::create(PS_SOLID, 0, rgb(90, 0, 90)), MM_LOMETRIC, false},
    };
    for (const Case& c : cases) {
        QImage together = whiteImage(80, 64), apart = whiteImage(80, 64);
        const auto setUp = [&](PainterDC& dc) {
            dc.intersectClipRect(2, 1, 75, 60);
            if (c.hole)
                dc.excludeClipRect(25, 25, 35, 35);
            dc.setMapMode(c.mapMode);
            if (c.mapMode != MM_TEXT)
                dc.setViewportOrg(0, 60); // y up from near the bottom
            dc.selectPen(c.pen);
        };
        {
            PainterDC dc(together);
            setUp(dc);
            EXPECT_TRUE(dc.polyPolyline(points.data(), counts.data(), counts.size())) << c.name;
        }
        {
            PainterDC dc(apart);
            setUp(dc);
            std::size_t first = 0;
            for (const std::size_t count : counts) {
                if (count >= 2)
                    dc.polyline(points.data() + first, count);
                first += count;
            }
        }
        int differ = 0, ink = 0;
        for (int yy = 0; yy < together.height(); ++yy)
            for (int xx = 0; xx < together.width(); ++xx) {
                differ += together.pixel(xx, yy) != apart.pixel(xx, yy);
                ink += apart.pixel(xx, yy) != qRgb(255, 255, 255);
            }
        EXPECT_EQ(differ, 0) << c.name;
        EXPECT_GT(ink, 20) << c.name;
    }
    QImage image = whiteImage(8, 8);
    PainterDC dc(image);
    EXPECT_FALSE(dc.polyPolyline(nullptr, counts.data(), 1));
    EXPECT_FALSE(dc.polyPolyline(points.data(), nullptr, 1));
}

TEST(DeviceContextClip, ClippingLimitsDrawingAndStaysInDeviceSpace)
{
    QImage img = whiteImage(40, 40);
    {
        PainterDC dc(img);
        EXPECT_EQ(dc.intersectClipRect(10, 10, 30, 30), SIMPLEREGION);
        EXPECT_EQ(dc.excludeClipRect(15, 15, 20, 20), COMPLEXREGION);
        Rect32 box;
        EXPECT_EQ(dc.getClipBox(box), COMPLEXREGION);
        EXPECT_EQ(box, (Rect32{10, 10, 30, 30}));
        EXPECT_TRUE(dc.ptVisible(10, 10));
        EXPECT_FALSE(dc.ptVisible(16, 16));
        EXPECT_FALSE(dc.ptVisible(30, 30));
        EXPECT_FALSE(dc.rectVisible(Rect32{0, 0, 10, 10}));

        // Switching the mapping later does not move the clip.
        dc.setMapMode(MM_HIMETRIC);
        dc.selectBrush(Brush::solid(rgb(0, 0, 0)));
        dc.selectPen(Pen::create(PS_NULL, 0, 0));
        dc.setMapMode(MM_TEXT);
        const int saved = dc.saveDC();
        dc.selectClipRect(nullptr);
        EXPECT_TRUE(dc.ptVisible(0, 0));
        EXPECT_TRUE(dc.restoreDC(saved));
        dc.rectangle(0, 0, 41, 41);
        EXPECT_EQ(dc.getPixel(16, 16), CLR_INVALID); // outside the clip
    }
    EXPECT_TRUE(dark(img, 10, 10));
    EXPECT_TRUE(dark(img, 29, 29));
    EXPECT_FALSE(dark(img, 9, 20));
    EXPECT_FALSE(dark(img, 30, 20));
    EXPECT_FALSE(dark(img, 17, 17)); // the excluded hole
    EXPECT_TRUE(dark(img, 20, 17));

    // Text clipped to a rectangle with ExtTextOut.
    QImage text = whiteImage(60, 30);
    {
        PainterDC dc(text);
        LogFont lf;
        lf.height = -20;
        dc.selectFont(lf);
        dc.setBkMode(TRANSPARENT);
        const Rect32 r{0, 0, 12, 30};
        dc.extTextOut(2, 2, ETO_CLIPPED, &r, "MMMM");
    }
    const QRect ink = darkBox(text);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.right(), 11);
}

TEST(DeviceContextFigures, ArcsRunCounterClockwiseInYUpMapping)
{
    // The quarter from (0, 0) to (1000, 1000) around the centre (0, 1000):
    // counter-clockwise from the bottom point to the right point.
    QImage img = whiteImage(120, 120);
    {
        PainterDC dc(img, quarterMmCaps(), {});
        dc.setMapMode(MM_HIMETRIC);
        dc.setViewportOrg(60, 100); // centre at device (60, 60), radius 40
        dc.arc(-1000, 2000, 1000, 0, 0, 0, 1000, 1000);
    }
    const QRect ink = darkBox(img);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 59);
    EXPECT_GE(ink.top(), 59);
    EXPECT_LE(ink.right(), 101);
    EXPECT_LE(ink.bottom(), 101);

    // With the clockwise direction the other three quarters are drawn.
    QImage other = whiteImage(120, 120);
    {
        PainterDC dc(other, quarterMmCaps(), {});
        dc.setMapMode(MM_HIMETRIC);
        dc.setViewportOrg(60, 100);
        dc.setArcDirection(AD_CLOCKWISE);
        dc.arc(-1000, 2000, 1000, 0, 0, 0, 1000, 1000);
    }
    EXPECT_TRUE(darkInColumn(other, 30) > 0);
    EXPECT_FALSE(dark(other, 88, 88));
}

TEST(DeviceContextFigures, BadArgumentsAreRefused)
{
    QImage img = whiteImage(20, 20);
    PainterDC dc(img);
    const Point32 pts[5] = {{0, 0}, {5, 5}, {10, 0}, {15, 5}, {19, 0}};
    EXPECT_FALSE(dc.polyline(pts, 1));
    EXPECT_FALSE(dc.polyline(nullptr, 3));
    EXPECT_FALSE(dc.polygon(pts, 0));
    EXPECT_FALSE(dc.polyBezier(pts, 5));
    EXPECT_TRUE(dc.polyBezier(pts, 4));
    EXPECT_FALSE(dc.restoreDC(0));
    EXPECT_FALSE(dc.restoreDC(3));
    EXPECT_EQ(dc.setBkMode(7), 0);
    EXPECT_TRUE(dc.rectangle(5, 5, 5, 9)); // empty: nothing drawn
}

// One pixel of each format a bitmap may hold: colour tables, the default
// 16- and 32-bit layouts and masks given as bit fields.
TEST(DeviceContextImages, DibPixelFormats)
{
    struct Case {
        const char* what;
        std::uint16_t bitCount;
        std::uint32_t compression;
        std::vector<std::uint8_t> afterHeader; // colour table or masks
        std::vector<std::uint8_t> pixelRow;    // padded to 4 bytes
        QRgb expected;
    } cases[] = {
        {"1-bit", 1, 0, {0, 0, 255, 0, 0, 255, 0, 0}, {0x80, 0, 0, 0}, qRgb(0, 255, 0)},
        {"4-bit", 4, 0, {0, 0, 255, 0, 255, 0, 0, 0}, {0x10, 0, 0, 0}, qRgb(0, 0, 255)},
        {"16-bit 5-5-5", 16, 0, {}, {0x00, 0x7C, 0, 0}, qRgb(255, 0, 0)},
        {"32-bit", 32, 0, {}, {0x10, 0x20, 0x30, 0}, qRgb(0x30, 0x20, 0x10)},
        {"16-bit fields 5-6-5",
         16,
         3,
         {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
         {0xE0, 0x07, 0, 0},
         qRgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> info(40, 0);
        putLE32(info.data(), 40);
        putLE32(info.data() + 4, 1);
        putLE32(info.data() + 8, 1);
        putLE16(info.data() + 12, 1);
        putLE16(info.data() + 14, c.bitCount);
        putLE32(info.data() + 16, c.compression);
        if (c.bitCount <= 8)
            putLE32(info.data() + 32, 2); // two colours
        info.insert(info.end(), c.afterHeader.begin(), c.afterHeader.end());
        const QImage img = imageFromDib(info, c.pixelRow);
        ASSERT_FALSE(img.isNull()) << c.what;
        EXPECT_EQ(img.pixel(0, 0), c.expected) << c.what;
    }
}

TEST(DeviceContextImages, DibsDecodeAndStretch)
{
    // A 2 x 2, 24-bit bottom-up bitmap: bottom row blue, red; top row green, white.
    std::vector<std::uint8_t> info(40, 0);
    putLE32(info.data(), 40);
    putLE32(info.data() + 4, 2);
    putLE32(info.data() + 8, 2);
    putLE16(info.data() + 12, 1);
    putLE16(info.data() + 14, 24);
    const std::vector<std::uint8_t> bits = {
        255, 0,   0, 0,   0,   255, 0, 0, // bottom row (BGR), padded to 8 bytes
        0,   255, 0, 255, 255, 255, 0, 0, // top row
    };
    const QImage decoded = imageFromDib(info, bits);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(decoded.pixel(1, 1), qRgb(255, 0, 0));

    // Short pixel data, bad sizes and compressed bitmaps are refused.
    EXPECT_TRUE(imageFromDib(info, std::span(bits).first(12)).isNull());
    std::vector<std::uint8_t> bad = info;
    putLE32(bad.data() + 4, 0xFFFFFFFF);
    EXPECT_TRUE(imageFromDib(bad, bits).isNull());
    bad = info;
    putLE32(bad.data() + 16, 1); // RLE
    EXPECT_TRUE(imageFromDib(bad, bits).isNull());
    EXPECT_TRUE(imageFromDib(std::span(info).first(20), bits).isNull());

    // An 8-bit bitmap whose index lies beyond its colour table gives black.
    std::vector<std::uint8_t> info8(40 + 8, 0);
    putLE32(info8.data(), 40);
    putLE32(info8.data() + 4, 2);
    putLE32(info8.data() + 8, 0xFFFFFFFFu); // top-down
    putLE16(info8.data() + 14, 8);
    putLE32(info8.data() + 32, 2);
    info8[40 + 2] = 255;     // colour 0 red
    info8[40 + 4 + 1] = 255; // colour 1 green
    const std::vector<std::uint8_t> bits8 = {1, 200, 0, 0};
    const QImage pal = imageFromDib(info8, bits8);
    ASSERT_FALSE(pal.isNull());
    EXPECT_EQ(pal.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(pal.pixel(1, 0), qRgb(0, 0, 0));

    // Stretched into a y-up mapping with a negative height (as bitmaps in
    // symbols are): upright; a negative width mirrors.
    QImage img = whiteImage(40, 40);
    {
        PainterDC dc(img, quarterMmCaps(), {});
        dc.setMapMode(MM_HIMETRIC);
        EXPECT_EQ(dc.stretchDIBits(0, 0, 500, -500, 0, 0, 2, 2, bits, info, DIB_RGB_COLORS, SRCCOPY), 2);
        EXPECT_EQ(
            dc.stretchDIBits(500, 0, 500, -500, 0, 0, 2, 2, std::span(bits).first(4), info, DIB_RGB_COLORS, SRCCOPY),
            0);
        EXPECT_EQ(dc.stretchDIBits(0, 0, 500, -500, 0, 0, 2, 2, bits, info, DIB_PAL_COLORS, SRCCOPY), 0);
        EXPECT_TRUE(dc.stretchBlt(1000, -500, -500, -500, decoded, 0, 0, 2, 2, SRCCOPY));
    }
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(17, 17), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(22, 22), qRgb(255, 255, 255)); // mirrored: white top-left
    EXPECT_EQ(img.pixel(37, 22), qRgb(0, 255, 0));
}

TEST(DeviceContextDevices, MetafileDeviceDrawsWithoutRasterOps)
{
    QPicture picture;
    {
        PainterDC dc(picture, DeviceCaps::fromDpi(40, 40, 96, 96, DT_METAFILE), {false, true});
        EXPECT_TRUE(dc.isMetafile());
        EXPECT_FALSE(dc.isPrinting());
        EXPECT_FALSE(dc.supportsRasterOps());
        EXPECT_EQ(dc.getPixel(0, 0), CLR_INVALID);
        dc.setROP2(R2_NOTXORPEN); // drawn plain on such a device
        dc.moveTo(0, 10);
        dc.lineTo(40, 10);
    }
    QImage img = whiteImage(40, 40);
    {
        QPainter p(&img);
        picture.play(&p);
    }
    EXPECT_TRUE(dark(img, 20, 10));

    // A painter that is already active keeps its own state afterwards.
    QImage target = whiteImage(20, 20);
    QPainter p(&target);
    p.setPen(QPen(Qt::red));
    {
        PainterDC dc(p, DeviceCaps::fromDpi(20, 20, 96, 96), {true, false});
        EXPECT_TRUE(dc.isPrinting());
        dc.selectPen(Pen::create(PS_SOLID, 0, rgb(0, 0, 255)));
        dc.moveTo(0, 5);
        dc.lineTo(20, 5);
    }
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
    const DeviceCaps screen = screenDeviceCaps();
    EXPECT_GT(screen.horzRes, 0);
    EXPECT_GT(screen.horzSize, 0);
    EXPECT_GT(screen.logPixelsY, 0);
    p.end();
    EXPECT_EQ(target.pixel(10, 5), qRgb(0, 0, 255));
}

// The painter keeps what the last figure set; each figure must still take
// the context's pen, brush, mode and clip as they are now, whatever changed
// in between (a selection, a saved state brought back, a run of text or an
// image on the way, or the painter used directly).
TEST(DeviceContextState, EachFigureTakesTheStateInForceNow)
{
    const QRgb redPx = qRgb(255, 0, 0), bluePx = qRgb(0, 0, 255), whitePx = qRgb(255, 255, 255);
    struct Case {
        const char* name;
        // Draws a first figure, changes something, then draws a horizontal
        // line along y = 10 from x = 0 to 40 (or a figure covering it).
        void (*run)(PainterDC&);
        QRgb left, right; // the pixels at (5, 10) and (35, 10)
    };
    const Case cases[] = {
        {"pen colour of the same width",
         [](PainterDC& dc) {
             dc.selectPen(Pen::create(PS_SOLID, 0, rgb(255, 0, 0)));
             dc.moveTo(0, 2), dc.lineTo(40, 2);
             dc.selectPen(Pen::create(PS_SOLID, 0, rgb(0, 0, 255)));
             dc.moveTo(0, 10), dc.lineTo(40, 10);
         },
         bluePx, bluePx},
        {"brush between two boxes",
         [](PainterDC& dc) {
             dc.selectPen(Pen::create(PS_NULL, 0, 0));
             dc.selectBrush(Brush::solid(rgb(255, 0, 0)));
             dc.rectangle(0, 0, 40, 5);
             dc.selectBrush(Brush::solid(rgb(0, 0, 255)));
             dc.rectangle(0, 8, 40, 13);
         },
         bluePx, bluePx},
        {"hollow brush after a solid one",
         [](PainterDC& dc) {
             dc.selectPen(Pen::create(PS_NULL, 0, 0));
             dc.selectBrush(Brush::solid(rgb(255, 0, 0)));
             dc.rectangle(0, 0, 40, 5);
             dc.selectBrush(Brush::hollow());
             dc.rectangle(0, 8, 40, 13);
         },
         whitePx, whitePx},
        {"clip chosen after a figure",
         [](PainterDC& dc) {
             dc.selectPen(Pen::create(PS_SOLID, 0, rgb(255, 0, 0)));
             dc.moveTo(0, 2), dc.lineTo(40, 2);
             const Rect32 left{0, 0, 20, 40};
             dc.selectClipRect(&left);
             dc.moveTo(0, 10), dc.lineTo(40, 10);
         },
         redPx, whitePx},
        {"clip gone with a restored state",
         [](PainterDC& dc) {
             dc.selectPen(Pen::create(PS_SOLID, 0, rgb(255, 0, 0)));
             const int saved = dc.saveDC();
             dc.intersectClipRect(0, 0, 20, 40);
             dc.moveTo(0, 2), dc.lineTo(40, 2);
             dc.restoreDC(saved);
             dc.moveTo(0, 10), dc.lineTo(40, 10);
         },
         redPx, redPx},
        {"clip kept across text and an image",
         [](PainterDC& dc) {
             dc.selectPen(Pen::create(PS_SOLID, 0, rgb(255, 0, 0)));
             dc.intersectClipRect(0, 0, 20, 40);
             dc.moveTo(0, 2), dc.lineTo(40, 2);
             dc.textOut(0, 20, "x");
             QImage dot(1, 1, QImage::Format_RGB32);
             dot.fill(Qt::white);
             dc.bitBlt(0, 30, 1, 1, dot, 0, 0, SRCCOPY);
             dc.fillSolidRect(Rect32{0, 35, 2, 37}, rgb(0, 0, 0));
             dc.moveTo(0, 10), dc.lineTo(40, 10);
         },
         redPx, whitePx},
        {"painter changed directly",
         [](PainterDC& dc) {
             dc.selectPen(Pen::create(PS_SOLID, 0, rgb(255, 0, 0)));
             dc.moveTo(0, 2), dc.lineTo(40, 2);
             dc.painter().setPen(QPen(Qt::green));
             dc.painter().setClipRect(QRect(0, 0, 1, 1));
             dc.painter().setCompositionMode(QPainter::RasterOp_NotDestination);
             dc.moveTo(0, 10), dc.lineTo(40, 10);
         },
         redPx, redPx},
        {"mix mode back to copy",
         [](PainterDC& dc) {
             dc.selectPen(Pen::create(PS_SOLID, 0, rgb(255, 0, 0)));
             dc.setROP2(R2_NOT);
             dc.moveTo(0, 2), dc.lineTo(40, 2);
             dc.setROP2(R2_COPYPEN);
             dc.moveTo(0, 10), dc.lineTo(40, 10);
         },
         redPx, redPx},
        {"wide pen after the mapping scaled",
         [](PainterDC& dc) {
             dc.selectPen(Pen::create(PS_SOLID, 2, rgb(0, 0, 255)));
             dc.moveTo(0, 30), dc.lineTo(40, 30);
             // The same pen is four times as wide once the units are
             // twice as large: it now reaches y = 10 from y = 12.
             dc.setMapMode(MM_ANISOTROPIC);
             dc.setWindowExt(1, 1);
             dc.setViewportExt(2, 2);
             dc.moveTo(0, 6), dc.lineTo(20, 6);
         },
         bluePx, bluePx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = whiteImage(40, 40);
        {
            PainterDC dc(img);
            c.run(dc);
        }
        EXPECT_EQ(img.pixel(5, 10), c.left);
        EXPECT_EQ(img.pixel(35, 10), c.right);
    }
}
