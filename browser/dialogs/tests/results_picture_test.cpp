// The clipboard picture of the results list: which rows it takes, its
// extent, where the title, header, meters and rows land and which rows are
// shaded (recorded on a device context), the meters' cells, and the SVG and
// PNG of the same drawing.
#include "browser/dialogs/results_picture.h"
#include "platform/picture_export.h"
#include "platform/recording_dc.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QColor>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace browser;

namespace {

// Columns of 100 pixels: 13 * (2540 * 100 / 72) / 10 = 4585 units each.
ResultsPicture PictureOfRows(int rows)
{
    ResultsPicture picture;
    picture.title = "Main : Setup1 : TRAN";
    picture.headers = {"       Meter       Rise", "Measured", "Pass/fail", "Min", "Nominal", "Max"};
    // Six equal columns make the picture 6 * 4585 = 27510 units wide, the figure the extent and
    // shading checks use.
    picture.columnPixels = {100, 100, 100, 100, 100, 100};
    // Rows count from 1, so "v1" is the first one. Each takes meter 3, the green middle cell, and
    // more than 50 may be asked for to test the limit.
    for (int i = 1; i <= rows; ++i)
        picture.rows.push_back({3, {"v" + std::to_string(i), "1.000", "Pass", "900.0m", "1.000", "1.100"}});
    return picture;
}

// Builds the log line the recording context writes for a text, so position and wording are
// compared together.
std::string PictureTextAt(int x, int y, const std::string& text)
{
    return "TextRun " + std::to_string(x) + " " + std::to_string(y) + " \"" + text + "\"";
}

// Compares whole lines. Where the end of a logged line does not matter, the tests match its
// beginning with rfind(..., 0) instead.
bool PictureLogHas(const platform::RecordingDC& dc, const std::string& line)
{
    for (const std::string& logged : dc.log())
        if (logged == line)
            return true;
    return false;
}

} // namespace

TEST(ResultsPicture, RowsFromTheTopAtMostFifty)
{
    // The third number of a span is the row the list should scroll to for the next picture. It is
    // given only when rows remain: from 60 of 120 the picture ends at 110, from 70 it reaches the
    // end. A top beyond the list, 25 of 10, gives a count of 0 and not a negative one.
    struct Case {
        int rowCount, top;
        ResultsPictureSpan want;
    };
    const Case cases[] = {
        {120, 0, {0, 50, 50}}, {120, 70, {70, 50}}, {120, 60, {60, 50, 110}}, {10, 0, {0, 10}},
        {0, 0, {0, 0}},        {10, 25, {10, 0}},   {51, 1, {1, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rowCount) + " rows from " + std::to_string(c.top));
        const ResultsPictureSpan span = ResultsPictureRows(c.rowCount, c.top);
        EXPECT_EQ(span.first, c.want.first);
        EXPECT_EQ(span.count, c.want.count);
        EXPECT_EQ(span.scrollTo, c.want.scrollTo);
    }
}

TEST(ResultsPicture, ExtentFollowsColumnWidthsAndRows)
{
    EXPECT_EQ(ResultsPictureColumnWidth(100), 4585);
    // The order of the integer divisions matters: 13 * 246 / 10 gives 319, while dividing once at
    // the end would give 321.
    EXPECT_EQ(ResultsPictureColumnWidth(7), 319) << "13 * (17780 / 72 = 246) / 10, each division truncating";
    EXPECT_EQ(ResultsPictureColumnWidth(0), 0);
    const platform::Size32 fifty = ResultsPictureExtent(PictureOfRows(50));
    EXPECT_EQ(fifty.cx, 6 * 4585);
    // 493 units for each row plus a fixed 3242 for the title, header and margins: 24650 + 3242 =
    // 27892.
    EXPECT_EQ(fifty.cy, 493 * 50 + 3242);
    EXPECT_EQ(ResultsPictureExtent(PictureOfRows(80)).cy, 493 * 50 + 3242) << "never more than 50 rows";
    const QSize pixels = ResultsPicturePixels(PictureOfRows(50));
    // There are 2540 units to the inch, so 27510 * 96 / 2540 = 1039.7 and 27892 * 96 / 2540 =
    // 1054.2, each rounded to the nearest pixel.
    EXPECT_EQ(pixels, QSize(1040, 1054)) << "27510 x 27892 units at 96 dpi";
}

TEST(ResultsPicture, TitleHeaderMetersAndRowsLandWhereTheLayoutSays)
{
    const ResultsPicture picture = PictureOfRows(2);
    platform::RecordingDC dc;
    PaintResultsPicture(dc, picture, ResultsPicturePixels(picture));
    EXPECT_TRUE(PictureLogHas(dc, "SetMapMode 8"));
    // The height for two rows is 493 * 2 + 3242 = 4228.
    EXPECT_TRUE(PictureLogHas(dc, "SetWindowExt 27510 4228"));
    EXPECT_TRUE(PictureLogHas(dc, "SetBkMode 1")) << "text on a transparent background";
    EXPECT_TRUE(PictureLogHas(dc, PictureTextAt(637, 635, "Main : Setup1 : TRAN")));
    EXPECT_TRUE(PictureLogHas(dc, PictureTextAt(635, 1621, "       Meter       Rise")));
    EXPECT_TRUE(PictureLogHas(dc, PictureTextAt(635 + 4585, 1621, "Measured")));
    EXPECT_TRUE(PictureLogHas(dc, PictureTextAt(635 + 5 * 4585, 1621, "Max")));
    // Row 1 at 493 + 2114, row 2 at 986 + 2114; the name right of the meter.
    EXPECT_TRUE(PictureLogHas(dc, PictureTextAt(635 + 3351, 2607, "v1")));
    EXPECT_TRUE(PictureLogHas(dc, PictureTextAt(635 + 4585, 2607, "1.000")));
    EXPECT_TRUE(PictureLogHas(dc, PictureTextAt(635 + 2 * 4585, 3100, "Pass")));
    const auto meters = dc.lines("StretchBlt");
    ASSERT_EQ(meters.size(), 2u);
    // The 71 x 10 pixel meter is stretched to 2998 x 423 units. Its top lies 70 units above the
    // row's text position, 2537 against 2607.
    EXPECT_EQ(meters[0].rfind("StretchBlt 635 2537 2998 423 image=71x10", 0), 0u) << meters[0];
    const auto fonts = dc.lines("SelectFont");
    // The fonts are selected in drawing order: title, header, rows, each smaller than the last and
    // the rows lighter. Further selections after these three are allowed.
    ASSERT_GE(fonts.size(), 3u);
    EXPECT_EQ(fonts[0].rfind("SelectFont height=-458 width=0 escapement=0 weight=700", 0), 0u) << fonts[0];
    EXPECT_EQ(fonts[1].rfind("SelectFont height=-423 width=0 escapement=0 weight=700", 0), 0u) << fonts[1];
    EXPECT_EQ(fonts[2].rfind("SelectFont height=-388 width=0 escapement=0 weight=500", 0), 0u) << fonts[2];
    EXPECT_NE(fonts[2].find("face=\"Arial\""), std::string::npos);
}

TEST(ResultsPicture, BandsOfFourRowsAreShadedFromTheFifthRowOfLongPictures)
{
    struct Case {
        int rows;
        std::vector<std::string> shades;
    };
    const int width = 6 * 4585;
    // Expected fill for a band, given as left, top, right and bottom. The top is the text position
    // of the band's first row, and a full band is 1972 = 4 * 493 high. The color E8F0E8 is the
    // 232, 240, 232 checked in the PNG below.
    auto shade = [width](int firstRow, int bottom) {
        return "FillSolidRect 3351 " + std::to_string(493 * firstRow + 2114) + " " + std::to_string(width) + " " +
               std::to_string(bottom) + " E8F0E8";
    };
    // Bands start every eight rows from row 5, but a picture of 7 rows gets none although it has a
    // row 5. With 13 rows the second band holds a single row, so its bottom is cut to the
    // picture's height, 493 * 13 + 3242 = 9651, instead of running on to 10495.
    const Case cases[] = {
        {7, {}},
        {8, {shade(5, 493 * 5 + 2114 + 1972)}},
        {13, {shade(5, 493 * 5 + 2114 + 1972), shade(13, 493 * 13 + 3242)}},
        {60, {}}, // checked by count below: rows 5, 13, 21, 29, 37, 45
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const ResultsPicture picture = PictureOfRows(c.rows);
        platform::RecordingDC dc;
        PaintResultsPicture(dc, picture, ResultsPicturePixels(picture));
        const auto fills = dc.lines("FillSolidRect");
        if (c.rows == 60) {
            // Of 60 rows 50 are drawn, so the last band starts at row 45 and is a full one; a band
            // from row 53 never appears.
            ASSERT_EQ(fills.size(), 6u);
            EXPECT_EQ(fills[5], shade(45, 493 * 45 + 2114 + 1972));
            EXPECT_EQ(dc.count("StretchBlt"), 50u);
            continue;
        }
        EXPECT_EQ(fills, c.shades);
        // Shading lies under the text: every fill comes before the first row.
        if (!fills.empty()) {
            // The order in the log is the painting order. A fill recorded after a meter would
            // cover rows already drawn.
            const auto& log = dc.log();
            const auto firstFill = std::find(log.begin(), log.end(), fills.front());
            const auto firstMeter = std::find_if(log.begin(), log.end(),
                                                 [](const std::string& l) { return l.rfind("StretchBlt", 0) == 0; });
            EXPECT_LT(firstFill, firstMeter);
        }
    }
}

TEST(ResultsPicture, MetersCrossTheCellsOfTheReportMarkers)
{
    // Cell centres of a 71 x 10 meter: 7, 21, 35, 49, 63.
    const int centres[] = {7, 21, 35, 49, 63};
    struct Case {
        int icon;
        const char* crossed; // per cell
    };
    const Case cases[] = {{0, "xx---"}, {1, "x----"}, {3, "--x--"}, {6, "---xx"}, {7, "xxxxx"}, {8, "-----"}};
    // Meters 0 and 1 mark cells on the left, 3 the middle, 6 the right, 7 every cell and 8 none. A
    // cell counts as crossed when the pixel at its centre is not white, whatever its color.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        const QImage meter = VerdictIconImage(c.icon);
        ASSERT_EQ(meter.size(), kVerdictIconSize);
        for (int cell = 0; cell < 5; ++cell)
            EXPECT_EQ(meter.pixelColor(centres[cell], 5) != QColor(Qt::white), c.crossed[cell] == 'x') << cell;
    }
    EXPECT_EQ(VerdictIconImage(3).pixelColor(35, 5), QColor(0, 160, 0)) << "within the limits: green";
    // A marker outside the middle is red.
    EXPECT_EQ(VerdictIconImage(0).pixelColor(7, 5), QColor(210, 0, 0));
}

TEST(ResultsPicture, SvgAndPngOfTheSameDrawing)
{
    // Eight rows are the fewest that produce a shaded band, so the PNG can be checked for it.
    const ResultsPicture picture = PictureOfRows(8);
    const QSize pixels = ResultsPicturePixels(picture);
    // One callback serves both formats, so they come from the same drawing calls. It refers to
    // picture, which has to outlive both exports.
    const auto paint = [&picture](platform::DeviceContext& dc, QSize size) { PaintResultsPicture(dc, picture, size); };
    const QByteArray svg = platform::PictureSvg(paint, pixels);
    // The title is found as characters, so the SVG keeps text as text and not as outlines.
    EXPECT_TRUE(svg.contains("Main : Setup1 : TRAN"));
    EXPECT_TRUE(svg.contains("Arial"));
    QImage png;
    ASSERT_TRUE(png.loadFromData(platform::PicturePng(paint, pixels), "PNG"));
    EXPECT_EQ(png.size(), pixels);
    // The shaded band of rows 5 to 8, right of the meters' names.
    const int shadedY = (493 * 6 + 2114) * pixels.height() / ResultsPictureExtent(picture).cy;
    // Three pixels from the right edge, so that the background is sampled and not a glyph. The
    // same column near the top, above the title, must be white.
    EXPECT_EQ(png.pixelColor(pixels.width() - 3, shadedY), QColor(232, 240, 232));
    EXPECT_EQ(png.pixelColor(pixels.width() - 3, 5), QColor(Qt::white));
    // The first row's meter: its middle cell green, the others white.
    const platform::Size32 extent = ResultsPictureExtent(picture);
    // Turns drawing units into a PNG pixel. Multiplying before dividing keeps the integer result
    // from collapsing to 0.
    const auto at = [&](int x, int y) {
        return png.pixelColor(x * pixels.width() / extent.cx, y * pixels.height() / extent.cy);
    };
    // Meter pixels 7 and 35 are the centres of the first and middle cells, scaled by 2998 / 71 to
    // 295 and 1477 units; 211 is half the meter's height of 423.
    EXPECT_EQ(at(635 + 2998 * 7 / 71, 2537 + 211), QColor(Qt::white)) << "a cell the marker leaves open";
    EXPECT_EQ(at(635 + 2998 * 35 / 71, 2537 + 211), QColor(0, 160, 0));
}

KORVALEN_TEST_APPLICATION(QApplication);
