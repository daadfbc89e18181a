/*
 * Checks that a painter callback drawn through a device context comes out right as SVG, PNG or
 * image. One shared painter records how often and with which size it was called, so the tests can
 * compare the output and the calls.
 */
#include "platform/picture_export.h"

#include "platform/device_context.h"
#include "testsupport/test_main.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Fills the right half of the picture with red and counts its calls.
struct HalfRed {
    int calls = 0;
    QSize seen;
    // The returned function holds a pointer to this object, which must outlive the export.
    PicturePainter Painter()
    {
        return [this](DeviceContext& dc, QSize size) {
            ++calls;
            seen = size;
            // The rectangle is given as left, top, right, bottom, and the colour has red in its
            // low byte: 0x0000FF appears as #ff0000 in the SVG.
            dc.fillSolidRect({size.width() / 2, 0, size.width(), size.height()}, 0x0000FF);
        };
    }
};

TEST(PictureExport, SvgCoversThePixelSizeAndCarriesTheDrawing)
{
    HalfRed red;
    const QByteArray svg = PictureSvg(red.Painter(), QSize(120, 80), QStringLiteral("Page 1"));
    EXPECT_EQ(red.calls, 1);
    EXPECT_EQ(red.seen, QSize(120, 80));
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 120 80\"")) << svg.left(400).toStdString();
    EXPECT_TRUE(svg.contains("<title>Page 1</title>"));
    EXPECT_TRUE(svg.contains("#ff0000")) << "the painted rectangle is in the picture";
    EXPECT_TRUE(svg.trimmed().endsWith("</svg>")) << "the picture is complete when handed back";
}

TEST(PictureExport, PngIsThePictureOverWhite)
{
    HalfRed red;
    QImage image;
    ASSERT_TRUE(image.loadFromData(PicturePng(red.Painter(), QSize(40, 30)), "PNG"));
    EXPECT_EQ(image.size(), QSize(40, 30));
    // At a width of 40 the red starts at x 20, so x 5 shows the white ground and x 35 the drawing.
    EXPECT_EQ(image.pixel(5, 15), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(35, 15), qRgb(255, 0, 0));
}

TEST(PictureExport, AnEmptySizeGivesNothingWithoutPainting)
{
    for (const QSize size : {QSize(0, 10), QSize(10, 0), QSize(-5, 10)}) {
        HalfRed red;
        EXPECT_TRUE(PictureSvg(red.Painter(), size).isEmpty());
        EXPECT_TRUE(PicturePng(red.Painter(), size).isEmpty());
        EXPECT_TRUE(PictureImage(red.Painter(), size).isNull());
        EXPECT_EQ(red.calls, 0) << size.width() << "x" << size.height();
    }
    // An image without pixels gives no bytes either.
    EXPECT_TRUE(PngBytes(QImage()).isEmpty());
}

} // namespace
} // namespace platform

KORVALEN_TEST_APPLICATION(QGuiApplication);
