/*
 * Tests the listing from clock edges to printed pages. Edge finding is checked on bare vectors;
 * the rest uses one small counter whose two buses share the same nodes, and asks its table for
 * rows, times, highlighted ranges, the full text and pages. Rows count from 1 throughout, one for
 * each clock edge.
 */
#include "viewer/digital/digital_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace digital {
namespace {

std::string ReadData(const std::string& name)
{
    // Binary mode keeps the line ends as stored, since the listing is compared byte for byte. A
    // file that cannot be opened reads as empty text, which fails the comparison.
    std::ifstream in(std::string(KORVALEN_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DigitalClock, EdgesByTransition)
{
    // Transition 1 picks falling edges and 0 rising ones. With a span of 0 to 5 V a sample must
    // come within 0.1 V of an end to change the state: 0.05 counts as low and allows a second rise
    // at sample 5, while 0.5 does not. A flat or empty clock has no edges.
    struct Case {
        std::vector<double> clock;
        int transition;
        std::vector<std::size_t> edges;
    } cases[] = {
        // Starts high: falling edges count from the first fall; rising ones
        // from the first rise after it.
        {{5, 5, 0, 0, 5, 5, 0, 5}, 1, {2, 6}},
        {{5, 5, 0, 0, 5, 5, 0, 5}, 0, {4, 7}},
        // Values between 2 % and 98 % of the span leave the state alone.
        {{0, 2.5, 5, 2.5, 0.05, 5}, 0, {2, 5}},
        {{0, 2.5, 5, 2.5, 0.5, 5}, 0, {2}},
        {{3, 3, 3}, 0, {}},
        {{}, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindClockEdges(c.clock, c.transition), c.edges);
}

// A 2-bit counter clocked at rising edges every second, from 0.5 s.
struct CounterFixture {
    CounterFixture()
    {
        // The clock is high at odd samples, so it rises at samples 1, 3, 5 and 7. The count
        // changes at the even samples, when the clock is low, and is steady at each rise.
        for (int i = 0; i < 8; ++i) {
            time.push_back(i * 0.5);
            clock.push_back(i % 2 ? 5.0 : 0.0);
            const int count = i / 2;
            hi.push_back(count & 2 ? 5.0 : 0.0);
            lo.push_back(count & 1 ? 5.0 : 0.0);
        }
        BusDefinition d;
        d.name = "COUNT";
        d.nodes = {"q1", "q0"};
        d.logic_type = 1;
        d.level0 = 1.0;
        d.level1 = 4.0;
        bus.Restore(d, {hi, lo}, nullptr);
        d.name = "BITS";
        d.display = Display::Binary;
        bits.Restore(d, {hi, lo}, nullptr);
    }
    // The table is given the addresses of the buses, so each test holds the fixture in a local
    // that outlives the table.
    DigitalTable Table() const { return DigitalTable(time, clock, 0, {&bus, &bits}); }
    std::vector<double> time, clock, hi, lo;
    CDigiBus bus, bits;
};

TEST(DigitalTable, SaveTextIsTheGoldenListing)
{
    const CounterFixture f;
    const std::string text = f.Table().FullText();
    EXPECT_EQ(text, ReadData("counter_listing.txt"));
    EXPECT_NE(text.back(), '\n');
}

TEST(DigitalTable, RowsAndTimes)
{
    const CounterFixture f;
    const DigitalTable table = f.Table();
    ASSERT_EQ(table.RowCount(), 4);
    EXPECT_DOUBLE_EQ(table.SampleAt(1), 0.5);
    EXPECT_DOUBLE_EQ(table.SampleAt(4), 3.5);
    // Rows 0 and 5 lie just outside the four rows and give time 0 instead of failing, as row 9
    // gives an empty line.
    EXPECT_DOUBLE_EQ(table.SampleAt(0), 0.0);
    EXPECT_DOUBLE_EQ(table.SampleAt(5), 0.0);
    EXPECT_EQ(table.RowLine(9), "");
}

TEST(DigitalTable, HighlightFollowsCursorAndAnchor)
{
    const CounterFixture f;
    const DigitalTable table = f.Table();
    // The cursor picks the last row at or before it, so 1.7 s falls to row 2 at 1.5 s. An anchor
    // widens this to a range, which runs from the lower row to the higher whichever of the two the
    // anchor is.
    struct Case {
        std::optional<double> cursor;
        int anchor;
        std::optional<RowRange> expected;
    } cases[] = {
        {std::nullopt, -1, std::nullopt},                            // cursor hidden
        {0.0, -1, RowRange{1, 1}},                                   // before the first edge
        {1.5, -1, RowRange{2, 2}},                                   // at a row's time: that row
        {1.7, -1, RowRange{2, 2}},        {3.6, -1, RowRange{4, 4}}, // past every row: the last
        {1.5, 4, RowRange{2, 4}},                                    // anchor below
        {2.5, 1, RowRange{1, 3}},                                    // anchor above
        {4.0, -1, std::nullopt},                                     // at the plot's largest x
    };
    for (const Case& c : cases) {
        const auto got = table.Highlight(c.cursor, 4.0, c.anchor);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->first, c.expected->first);
            EXPECT_EQ(got->last, c.expected->last);
        }
    }
    // With nothing highlighted the selection text is still the header.
    EXPECT_EQ(table.SelectionText(std::nullopt), table.HeaderLine());
}

TEST(DigitalTable, PrintedPages)
{
    const CounterFixture f;
    const DigitalTable table = f.Table();
    // Four rows at three to a page leave row 4 alone on page 2. A page past the end, or a page
    // that holds no rows, gives no range.
    EXPECT_EQ(table.PageRows(3, 2)->first, 4);
    EXPECT_EQ(table.PageRows(3, 2)->last, 4);
    EXPECT_FALSE(table.PageRows(3, 3));
    EXPECT_FALSE(table.PageRows(0, 1));
    EXPECT_EQ(PrintTitleLine("rc.grf", "15 Dec 26, 07:30 AM", 2),
              "   rc.grf Digital Data (15 Dec 26, 07:30 AM) Page 2");
}

} // namespace
} // namespace digital
