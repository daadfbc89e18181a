/*
 * Checks the path from copy options to clipboard data: which formats the options select, which
 * dialog controls are enabled for each destination, and what the finished mime data holds. The
 * dialog test clicks the real buttons and then reads the options back. The picture test paints
 * through a callback and decodes the PNG again to look at single pixels.
 */
#include "schematic/shell/ui/copy_metafile_dialog.h"

#include "platform/device_context.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMimeData>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace schematic {
namespace {

TEST(CopyMetafile, FormatsChosen)
{
    struct Case {
        bool oldFormat, enhanced;
        bool svg, png;
    };
    // The old format selects PNG and the enhanced one SVG. With neither ticked, SVG is still
    // chosen, so a copy never comes out empty in these four cases.
    const Case cases[] = {
        {true, true, true, true}, {true, false, false, true}, {false, true, true, false}, {false, false, true, false}};
    for (const Case& c : cases) {
        const PictureFormats f = ClipboardFormatsFor({c.oldFormat, c.enhanced, 0, true});
        EXPECT_EQ(f.svg, c.svg);
        EXPECT_EQ(f.png, c.png);
    }
}

TEST(CopyMetafileDialog, MarginIsGreyedUntilTheDiskFileIsChosen)
{
    CCopyMetafileDlg dialog(nullptr, true, false);
    EXPECT_FALSE(dialog.MarginBox()->isEnabled());
    EXPECT_TRUE(dialog.OldFormatBox()->isEnabled());
    dialog.DiskFileButton()->click();
    EXPECT_TRUE(dialog.MarginBox()->isEnabled());
    EXPECT_FALSE(dialog.OldFormatBox()->isEnabled());
    EXPECT_FALSE(dialog.EnhancedBox()->isEnabled());
    dialog.ClipboardButton()->click();
    EXPECT_FALSE(dialog.MarginBox()->isEnabled());
    EXPECT_TRUE(dialog.EnhancedBox()->isEnabled());
    // Greying a box does not clear it: the old format is still ticked after the round trip, and
    // the margin reads true although its box is disabled again.
    const CopyMetafileOptions o = dialog.Options();
    EXPECT_TRUE(o.oldFormat);
    EXPECT_FALSE(o.enhanced);
    EXPECT_EQ(o.destination, 0);
    EXPECT_TRUE(o.margin);
}

TEST(CopyMetafileDialog, PictureGoesOutAsSvgAndPng)
{
    // The rectangle is inset by 10 on each side, so at 120 by 80 it runs from (10, 10) to (110,
    // 70). Pixel (10, 40) therefore lies on its left edge and (2, 2) outside it.
    const PicturePainter paint = [](platform::DeviceContext& dc, QSize size) {
        dc.rectangle(10, 10, size.width() - 10, size.height() - 10);
    };
    const auto both = PictureMimeData(paint, QSize(120, 80), {true, true});
    ASSERT_TRUE(both->hasFormat("image/svg+xml"));
    ASSERT_TRUE(both->hasFormat("image/png"));
    EXPECT_TRUE(both->data("image/svg+xml").contains("<svg"));
    QImage png;
    ASSERT_TRUE(png.loadFromData(both->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(120, 80));
    // The rectangle's outline is drawn; the corner stays white.
    EXPECT_NE(png.pixel(10, 40), QColor(Qt::white).rgb());
    EXPECT_EQ(png.pixel(2, 2), QColor(Qt::white).rgb());
    const auto svgOnly = PictureMimeData(paint, QSize(120, 80), {true, false});
    EXPECT_FALSE(svgOnly->hasFormat("image/png"));
}

} // namespace
} // namespace schematic

// Qt widgets cannot be built without a QApplication; a plain QCoreApplication would not do for the
// dialog test.
KORVALEN_TEST_APPLICATION(QApplication);
