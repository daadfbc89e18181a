// The viewer's button pictures offscreen: every picture of the tool bar's
// eight strips is painted (not the numbered tile kept for pictures a table
// lacks), and no two of them look the same. With KORVALEN_GLYPH_SHEET
// naming a folder, the pictures are also written there as one sheet.
#include "viewer/shell/ui/tool_glyphs.h"

#include "common/dialogs/ui/glyph_sheet.h"
#include "viewer/shell/tests/qt_app.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace viewershell {
namespace {

// Row lengths come from kStripImageCounts, so a picture added to that table is covered by both
// tests below with no change here. The indexes of the result are the strip and image numbers
// themselves, which Where() prints on a failure.
std::vector<std::vector<QPixmap>> Rows(const QWidget& widget, QSize size)
{
    std::vector<std::vector<QPixmap>> rows;
    for (int strip = 0; strip < static_cast<int>(std::size(kStripImageCounts)); ++strip) {
        rows.emplace_back();
        for (int image = 0; image < kStripImageCounts[strip]; ++image)
            rows.back().push_back(StripGlyph(widget, strip, image, size));
    }
    return rows;
}

std::string Where(std::size_t strip, std::size_t image)
{
    return "strip " + std::to_string(strip) + " picture " + std::to_string(image);
}

TEST(ViewerGlyphs, EveryPictureIsPaintedAtTheBarsSize)
{
    shell_test::EnsureApplication();
    QWidget widget;
    const QSize size(kGlyphWidth, kGlyphHeight);
    std::vector<std::vector<QPixmap>> rows = Rows(widget, size);
    for (std::size_t s = 0; s < rows.size(); ++s)
        for (std::size_t i = 0; i < rows[s].size(); ++i) {
            // This check has to come first and stop the test: a null pixmap gives a null image,
            // which also differs from the fallback and would pass the comparison below.
            ASSERT_FALSE(rows[s][i].isNull()) << Where(s, i);
            // Drawn with the same widget, numbers and size, so the only way to equal it is to be
            // that tile.
            QImage fallback = korvalen::NumberedGlyph(widget, static_cast<int>(s), static_cast<int>(i), size).toImage();
            EXPECT_NE(rows[s][i].toImage(), fallback) << Where(s, i) << " is the numbered tile";
        }
    EXPECT_TRUE(StripGlyph(widget, 7, 2).isNull()) << "past the last strip's pictures";
}

TEST(ViewerGlyphs, NoTwoPicturesLookAlike)
{
    shell_test::EnsureApplication();
    QWidget widget;
    struct Seen {
        std::string where;
        QImage image;
    };
    std::vector<Seen> seen;
    std::vector<std::vector<QPixmap>> rows = Rows(widget, {24, 24});
    for (std::size_t s = 0; s < rows.size(); ++s)
        for (std::size_t i = 0; i < rows[s].size(); ++i) {
            // QImage comparison also looks at the format, so without one common format two
            // identical pictures could count as different.
            QImage image = rows[s][i].toImage().convertToFormat(QImage::Format_ARGB32);
            for (const Seen& other : seen)
                EXPECT_NE(image, other.image) << Where(s, i) << " looks like " << other.where;
            seen.push_back({Where(s, i), image});
        }
    // Runs even after failed comparisons, since EXPECT_NE does not end the test. The folder must
    // already exist, because save() creates none; the second file is viewer_glyphs_24.png.
    if (const char* folder = std::getenv("KORVALEN_GLYPH_SHEET"))
        for (QSize size : {QSize(kGlyphWidth, kGlyphHeight), QSize(24, 24)}) {
            QString name = QStringLiteral("viewer_glyphs_%1.png").arg(size.width());
            EXPECT_TRUE(
                korvalen::GlyphSheet(Rows(widget, size), 3).save(QDir(QString::fromLocal8Bit(folder)).filePath(name)));
        }
}

} // namespace
} // namespace viewershell
