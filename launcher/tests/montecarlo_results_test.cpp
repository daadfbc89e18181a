/*
 * Writes small result listings into a scratch project, runs the collector on them and compares the
 * tables it writes byte for byte, or by size for the stored listings. A listing passes from its
 * text through an index of labels and runs to the table files. The recorder of message boxes has
 * to exist before the collector runs, since the tests read from it whether an error was shown.
 */
#include "launcher/montecarlo_results.h"

#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace launcher;
using preptest::ScratchProject;

TEST(MonteCarloResults, ListingBecomesTables)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    // Without a second argument the path is the netlist's stem used as both folder and file name;
    // a given path is taken as it is.
    EXPECT_EQ(FirstResultPath("AMP.ckt"), "AMP\\AMP.O1");
    EXPECT_EQ(FirstResultPath("AMP.ckt", "opt\\run.O1"), "opt\\run.O1");
    proj.write("AMP/AMP.O1", "gain = 10.5 dB\nbw = 1.2e6\nrise -3e-9 s\n\ngain = 10.1\nbw = 1.1e6\nrise -2.9e-9\n\n"
                             "gain = 9.9\nbw = 1.0e6\nrise -3.1e-9\n");
    ResultIndex index;
    ASSERT_TRUE(IndexResultListing(proj.run(), "AMP\\AMP.O1", index));
    // A label is the first word of its line and the value the next one, with or without "=", so
    // "gain = 10.5 dB" gives "gain" and "10.5" and the unit is dropped. A blank line ends a run.
    EXPECT_EQ(index.labels, (std::vector<std::string>{"gain", "bw", "rise"}));
    ASSERT_EQ(index.runs.size(), 3u);
    EXPECT_EQ(index.runs[2], (std::vector<std::string>{"9.9", "1.0e6", "-3.1e-9"}));

    ASSERT_TRUE(CollectMonteCarloResults(proj.run(), "Monte Carlo", "AMP\\AMP.O1", "AMP.ckt", true));
    std::string expected = "Monte Carlo Analysis of AMP.ckt\r\r.PRINT TRAN gain\tbw\trise\t\r.END "
                           "\r\r\r   TRANSIENT ANALYSIS\r\r\rCount\tgain\tbw\trise \r\r"
                           " 1\t\t10.5\t1.2e6\t-3e-9 \r"
                           " 2\t\t10.1\t1.1e6\t-2.9e-9 \r"
                           " 3\t\t9.9\t1.0e6\t-3.1e-9 \r";
    EXPECT_EQ(proj.read("AMP.out"), expected);
    EXPECT_EQ(proj.read("AMP/monte.out"), expected);
    EXPECT_TRUE(boxes.shown.empty());

    EXPECT_FALSE(CollectMonteCarloResults(proj.run(), "Monte Carlo", "AMP\\NONE.O1", "AMP.ckt", false));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Can't open AMP\\NONE.O1 to get data");
}

TEST(MonteCarloResults, RunsWithoutValuesInATableGetNoRowThere)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    // Six quantities make two tables; the second run stopped after two.
    proj.write("AMP/AMP.O1", "a 1\nb 2\nc 3\nd 4\ne 5\nf 6\n\na 7\nb 8\n\na 9\nb 10\nc 11\nd 12\ne 13\nf 14\n");
    ASSERT_TRUE(CollectMonteCarloResults(proj.run(), "Monte Carlo", "AMP\\AMP.O1", "AMP.ckt", false));
    const std::string tables = proj.read("AMP.out");
    const std::string second = "   TRANSIENT ANALYSIS\r\r\rCount\tf \r\r";
    const std::size_t at = tables.find(second);
    ASSERT_NE(at, std::string::npos) << tables;
    // Comparing up to the end of the file shows that run 2 has no row here and that run 3 keeps
    // its number.
    EXPECT_EQ(tables.substr(at + second.size()), " 1\t\t6 \r 3\t\t14 \r");
    // The first table holds a to e, so run 2 still gets its row, with c, d and e left empty
    // between the tabs.
    EXPECT_NE(tables.find(" 2\t\t7\t8\t\t\t \r"), std::string::npos) << tables;
}

// Listings that the fuzzing of the reader found troublesome: each is read
// and written as tables, which stay within a fixed multiple of its size.
TEST(MonteCarloResults, FuzzFindingsReadWithinBounds)
{
    const std::filesystem::path folder = std::filesystem::path(KORVALEN_TEST_DATA) / "listing_findings";
    std::size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string listing = preptest::readFile(entry.path());
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        proj.write("CASE/CASE.O1", listing);
        ASSERT_TRUE(CollectMonteCarloResults(proj.run(), "Monte Carlo", "CASE\\CASE.O1", "CASE.ckt", true));
        // The constant leaves room for headings when a listing is tiny: 100 bytes may give at most
        // 10,496.
        EXPECT_LE(proj.read("CASE.out").size(), 64 * listing.size() + 4096);
        EXPECT_EQ(proj.read("CASE/monte.out"), proj.read("CASE.out"));
        EXPECT_TRUE(boxes.shown.empty());
        ++inputs;
    }
    // An empty folder would otherwise pass without a single check.
    EXPECT_GT(inputs, 0u);
}
