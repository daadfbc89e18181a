// The border's zone labels and layout, the zone of a point, the frame
// title, and the border dialog's numbers as tables.
#include "schematic/view/border_zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace schematic {
namespace {

TEST(BorderZones, ZoneLabels)
{
    struct Case {
        int row;
        const char* label;
    };
    // From row 26 on the label has two letters, one above the other: the first counts the full
    // alphabets, the second is the remainder. Row 52 is 2 * 26 + 0, so it reads B over A. A
    // negative row has no label.
    const Case rows[] = {
        {0, "A"}, {1, "B"}, {24, "Y"}, {25, "Z"}, {26, "A\nA"}, {27, "A\nB"}, {51, "A\nZ"}, {52, "B\nA"},
    };
    for (const Case& c : rows)
        EXPECT_EQ(ZoneRowLabel(c.row), c.label) << c.row;
    EXPECT_EQ(ZoneRowLabel(-1), "");
    EXPECT_EQ(ZoneColumnLabel(0), "0");
    EXPECT_EQ(ZoneColumnLabel(12), "12");
}

// A page three zones wide and two high inside a half-inch border.
constexpr std::int32_t kDistance = 1270;
// The width comes to 10160 and the height to 8620, the border distance counted on both sides.
constexpr std::int32_t kWidth = 3 * 2540 + 2 * kDistance;
constexpr std::int32_t kHeight = 2 * 2540 + 2 * kDistance + 1000; // a partial third row

// Tells the band of a label by the edge its cell shares with the border: the cell's bottom on the
// border's top, or its right side on the border's left. Labels of the right and bottom bands are
// left out, and the order is the layout's own.
std::vector<std::string> LabelsInBand(const BorderLayout& l, bool top)
{
    std::vector<std::string> out;
    for (const ZoneLabel& z : l.labels) {
        const bool inTop = z.cell.bottom == l.border.top;
        const bool inLeft = z.cell.right == l.border.left;
        if ((top && inTop) || (!top && inLeft))
            out.push_back(z.text);
    }
    return out;
}

TEST(BorderZones, LayoutOfAPage)
{
    const BorderRecord record{35, kDistance, true, true};
    // The origin is subtracted from every coordinate: the left edge is 25400 + 1270 - 100 = 26570,
    // the top -25400 - 1270 + 200 = -26470. y falls down the page.
    BorderGeometry g{kWidth, kHeight, 1, {100, -200}};
    const BorderLayout l = LayoutBorder(record, g);
    ASSERT_TRUE(l.shown);
    ASSERT_TRUE(l.zones);
    EXPECT_EQ(l.penWidth, 35);
    EXPECT_EQ(l.border.left, 25400 + kDistance - 100);
    EXPECT_EQ(l.border.top, -25400 - kDistance + 200);
    EXPECT_EQ(l.border.right, 25400 + kWidth - kDistance - 100);
    EXPECT_EQ(l.border.bottom, -25400 - kHeight + kDistance + 200);
    // The frame lies a quarter of a zone outside the border, 635 of 2540.
    EXPECT_EQ(l.frame.left, l.border.left - 635);
    EXPECT_EQ(l.frame.top, l.border.top + 635);
    // Columns 0, 1, 2; rows A and B (the partial third row gets no label).
    EXPECT_EQ(LabelsInBand(l, true), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(LabelsInBand(l, false), (std::vector<std::string>{"A", "B"}));
    // Each label stands in both bands.
    EXPECT_EQ(l.labels.size(), 2U * 3 + 2U * 2);
    // Ticks: three columns and three rows (the partial one too), in both
    // bands, plus the closing ticks at the right and the bottom.
    EXPECT_EQ(l.ticks.size(), 2U * 3 + 2 + 2U * 3 + 2);

    // At twice the size everything scales.
    g.zoom = 2;
    // Back to zero, so that the numbers below show the zoom alone.
    g.origin = {0, 0};
    const BorderLayout z = LayoutBorder(record, g);
    EXPECT_EQ(z.penWidth, 70);
    EXPECT_EQ(z.zoneSize, 5080);
    EXPECT_EQ(z.border.left, 2 * (25400 + kDistance));
    EXPECT_EQ(LabelsInBand(z, true).size(), 3U);
}

TEST(BorderZones, HiddenBorderOrZones)
{
    const BorderGeometry g{kWidth, kHeight, 1, {}};
    // With the border off, the coordinates switch counts for nothing: no labels and no ticks.
    const BorderLayout none = LayoutBorder({35, kDistance, false, true}, g);
    EXPECT_FALSE(none.shown);
    EXPECT_TRUE(none.labels.empty());
    EXPECT_TRUE(none.ticks.empty());
    // The reverse case: the border is drawn, but without zones.
    const BorderLayout plain = LayoutBorder({35, kDistance, true, false}, g);
    EXPECT_TRUE(plain.shown);
    EXPECT_FALSE(plain.zones);
    EXPECT_TRUE(plain.labels.empty());
}

TEST(BorderZones, ManyRowsUseTwoLineLabels)
{
    // 30 inches of zones: rows "A" to "Z", then "A" over "A" to "A" over "D".
    const BorderGeometry g{3 * 2540 + 2 * kDistance, 30 * 2540 + 2 * kDistance, 0.1, {}};
    // At a zoom of 0.1 a zone measures 254. LabelsInBand compares edges exactly, so the cells and
    // the border must come out on the same whole number here too.
    const BorderLayout l = LayoutBorder({35, kDistance, true, true}, g);
    const std::vector<std::string> rows = LabelsInBand(l, false);
    ASSERT_EQ(rows.size(), 30U);
    EXPECT_EQ(rows[24], "Y");
    EXPECT_EQ(rows[25], "Z");
    EXPECT_EQ(rows[26], "A\nA");
    EXPECT_EQ(rows[29], "A\nD");
}

TEST(BorderZones, ClaimedHugePageStaysBounded)
{
    // Close to the top of the 32-bit range, and room for some 787,000 zones each way. The layout
    // has to cap the count, here at no more than 4096 labels for each of the four bands, rather
    // than follow the page size.
    const BorderGeometry g{2000000000, 2000000000, 1, {}};
    const BorderLayout l = LayoutBorder({35, kDistance, true, true}, g);
    EXPECT_LE(l.labels.size(), 4U * 4096);
}

TEST(BorderZones, ZoneOfAPoint)
{
    const BorderRecord record{35, kDistance, true, true};
    const std::int32_t left = 25400 + kDistance;
    const std::int32_t top = -25400 - kDistance;
    struct Case {
        Point32 p;
        const char* zone; // empty: none
    };
    // Zones take in their left and top edges and leave out the far ones: left + 2539 is still
    // column 0, left + 2540 is column 1. The partial third row counts here as C, although the
    // layout gives it no label. Points outside the border have no zone.
    const Case cases[] = {
        {{left, top}, "A0"},
        {{left + 2539, top - 2539}, "A0"},
        {{left + 2540, top - 2 * 2540 - 1}, "C1"},
        {{left + 3 * 2540 - 1, top - 2540}, "B2"},
        {{left - 1, top}, ""},
        {{left, top + 1}, ""},
        {{left + 3 * 2540, top}, ""},
    };
    for (const Case& c : cases) {
        const auto z = ZoneOf(c.p, record, kWidth, kHeight);
        EXPECT_EQ(z ? ZoneName(*z) : std::string(), c.zone) << c.p.x << "," << c.p.y;
    }
    // A zone needs both switches; with either one off, even a point inside the border has none.
    EXPECT_FALSE(ZoneOf({left, top}, {35, kDistance, true, false}, kWidth, kHeight));
    EXPECT_FALSE(ZoneOf({left, top}, {35, kDistance, false, true}, kWidth, kHeight));
    // The column comes first in the struct and last in the name. Row 27 is A over B in the band,
    // joined here without the line feed.
    EXPECT_EQ(ZoneName({4, 27}), "AB4");
}

TEST(BorderZones, FrameTitle)
{
    struct Case {
        int configs;
        bool hasPage;
        const char* title;
    };
    // The configuration's name appears once there are at least two of them. Without a page the
    // title is empty.
    const Case cases[] = {
        {1, true, "rc.DWG, Page 2 of 3"},
        {0, true, "rc.DWG, Page 2 of 3"},
        {2, true, "rc.DWG, Test, Page 2 of 3"},
        {2, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameTitle("rc.DWG", "Test", c.configs, 2, 3, c.hasPage), c.title);
}

TEST(BorderZones, DialogNumbers)
{
    EXPECT_DOUBLE_EQ(DistanceInUnits(762, BorderUnits::Inches), 0.3);
    EXPECT_DOUBLE_EQ(DistanceInUnits(762, BorderUnits::Centimetres), 0.762);
    // Compared with a tolerance, since the conversion runs in floating point; the whole-number
    // results below are rounded and can be compared exactly.
    EXPECT_NEAR(ConvertDistance(0.3, BorderUnits::Inches, BorderUnits::Centimetres), 0.762, 1e-12);
    EXPECT_NEAR(ConvertDistance(0.762, BorderUnits::Centimetres, BorderUnits::Inches), 0.3, 1e-12);
    EXPECT_EQ(LineWidthPoints(348), 10);
    EXPECT_EQ(LineWidthOfPoints(10), 348);
    EXPECT_EQ(DistanceFromUnits(0.5, BorderUnits::Inches), 1270);
    EXPECT_EQ(DistanceFromUnits(1.27, BorderUnits::Centimetres), 1270);

    struct Check {
        double distance;
        BorderUnits units;
        bool accepted;
    };
    const Check checks[] = {
        {0.3, BorderUnits::Inches, true},        {4, BorderUnits::Inches, true},
        {5, BorderUnits::Inches, false},         {0.29, BorderUnits::Inches, false},
        {0.76, BorderUnits::Centimetres, true},  {10.16, BorderUnits::Centimetres, true},
        {0.75, BorderUnits::Centimetres, false},
    };
    // CheckDistance returns the refusal text, so no value means that the distance is accepted. The
    // limits named in the text pass themselves.
    for (const Check& c : checks)
        EXPECT_EQ(!CheckDistance(c.distance, c.units).has_value(), c.accepted) << c.distance;
    EXPECT_EQ(CheckDistance(5, BorderUnits::Inches).value_or(""), "Please select distance value < 4 and > 0.3");
    EXPECT_EQ(CheckDistance(11, BorderUnits::Centimetres).value_or(""),
              "Please select distance value < 10.16 and > 0.76");
    EXPECT_TRUE(LineWidthAccepted(1));
    EXPECT_TRUE(LineWidthAccepted(20));
    EXPECT_FALSE(LineWidthAccepted(0));
    EXPECT_FALSE(LineWidthAccepted(21));
}

TEST(BorderZones, TitleBlockChoice)
{
    struct Case {
        const char* text;
        const char* library;
        const char* symbol;
    };
    // The slashes inside the library's path do not split it. Blanks before the separating slash
    // are dropped, and a slash with nothing after it gives an empty symbol name.
    const Case cases[] = {
        {"/lib/title.sym /TB1", "/lib/title.sym", "TB1"},
        {"nolibrary", "nolibrary", ""},
        {"lib.sym   /", "lib.sym", ""},
    };
    for (const Case& c : cases) {
        const TitleBlockChoice t = SplitTitleBlock(c.text);
        EXPECT_EQ(t.library, c.library);
        EXPECT_EQ(t.symbol, c.symbol);
    }
    EXPECT_EQ(JoinTitleBlock("/lib/title.sym", "TB1"), "/lib/title.sym /TB1");
    // The same corner as the right and bottom edges of LayoutBorder at zoom 1 with a zero origin,
    // so a placed title block sits inside the border line.
    const Point32 p = TitleBlockPoint(27940, 21590, 1270);
    EXPECT_EQ(p.x, 52070);
    EXPECT_EQ(p.y, -45720);
    // The record round trip keeps all four words.
    const std::int32_t words[4] = {348, 762, 1, 0};
    std::int32_t back[4] = {};
    BorderRecord::FromWords(words).ToWords(back);
    EXPECT_TRUE(std::equal(words, words + 4, back));
}

TEST(BorderZones, RecordAfterTheDialog)
{
    const BorderRecord before{35, 1270, true, true};
    // Border kept on: the dialog's values as they are.
    const BorderRecord on{70, 2540, true, false};
    EXPECT_EQ(BorderAfterDialog(before, on), on);
    // Border switched off: only the shown flag changes, whatever the fields said.
    const BorderRecord off{70, 2540, false, false};
    EXPECT_EQ(BorderAfterDialog(before, off), (BorderRecord{35, 1270, false, true}));
    // Switched on again later: the kept values come back with the new ones.
    EXPECT_EQ(BorderAfterDialog(BorderAfterDialog(before, off), BorderRecord{35, 1270, true, true}), before);
}

} // namespace
} // namespace schematic
