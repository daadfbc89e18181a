// The editor's button pictures offscreen: every picture of the main tool
// bar's six strips, of the tool palette and of the layer bar is painted (not
// the numbered tile kept for pictures a table lacks), and no two of them
// look the same. With KORVALEN_GLYPH_SHEET naming a folder, the pictures
// are also written there as one sheet to look over.
#include "common/dialogs/ui/glyph_sheet.h"
#include "common/dialogs/ui/tool_glyphs.h"
#include "schematic/shell/ui/editor_glyphs.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace schematic {
namespace {

struct Bar {
    const char* name;
    korvalen::GlyphTable table;
    QSize size; // the size the bar shows its pictures at
};

std::vector<Bar> EditorBars()
{
    return {{"tool bar", EditorGlyphTable(), {16, 15}},
            {"palette", ToolPaletteGlyphTable(), {13, 13}},
            {"layer bar", LayerBarGlyphTable(), {13, 13}}};
}

std::vector<std::vector<QPixmap>> Rows(const QWidget& widget, const Bar& bar, QSize size)
{
    std::vector<std::vector<QPixmap>> rows;
    for (std::size_t strip = 0; strip < bar.table.stripCounts.size(); ++strip) {
        rows.emplace_back();
        for (int image = 0; image < bar.table.stripCounts[strip]; ++image)
            rows.back().push_back(korvalen::StripGlyph(widget, bar.table, static_cast<int>(strip), image, size));
    }
    return rows;
}

std::string Where(const Bar& bar, std::size_t strip, std::size_t image)
{
    return std::string(bar.name) + " strip " + std::to_string(strip) + " picture " + std::to_string(image);
}

TEST(EditorGlyphs, EveryPictureIsPaintedAtItsBarsSize)
{
    QWidget widget;
    for (const Bar& bar : EditorBars()) {
        std::vector<std::vector<QPixmap>> rows = Rows(widget, bar, bar.size);
        ASSERT_EQ(rows.size(), bar.table.stripCounts.size());
        for (std::size_t s = 0; s < rows.size(); ++s)
            for (std::size_t i = 0; i < rows[s].size(); ++i) {
                const QPixmap& glyph = rows[s][i];
                ASSERT_FALSE(glyph.isNull()) << Where(bar, s, i);
                QImage fallback =
                    korvalen::NumberedGlyph(widget, static_cast<int>(s), static_cast<int>(i), bar.size).toImage();
                EXPECT_NE(glyph.toImage(), fallback) << Where(bar, s, i) << " is the numbered tile";
            }
    }
}

TEST(EditorGlyphs, NoTwoPicturesLookAlike)
{
    QWidget widget;
    struct Seen {
        std::string where;
        QImage image;
    };
    std::vector<Seen> seen;
    for (const Bar& bar : EditorBars()) {
        std::vector<std::vector<QPixmap>> rows = Rows(widget, bar, {24, 24});
        for (std::size_t s = 0; s < rows.size(); ++s)
            for (std::size_t i = 0; i < rows[s].size(); ++i) {
                QImage image = rows[s][i].toImage().convertToFormat(QImage::Format_ARGB32);
                for (const Seen& other : seen)
                    EXPECT_NE(image, other.image) << Where(bar, s, i) << " looks like " << other.where;
                seen.push_back({Where(bar, s, i), image});
            }
    }
    if (const char* folder = std::getenv("KORVALEN_GLYPH_SHEET")) {
        for (QSize size : {QSize(16, 15), QSize(24, 24)}) {
            std::vector<std::vector<QPixmap>> all;
            for (const Bar& bar : EditorBars())
                for (std::vector<QPixmap>& row : Rows(widget, bar, size))
                    all.push_back(std::move(row));
            QString name = QStringLiteral("editor_glyphs_%1.png").arg(size.width());
            EXPECT_TRUE(korvalen::GlyphSheet(all, 3).save(QDir(QString::fromLocal8Bit(folder)).filePath(name)));
        }
    }
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
