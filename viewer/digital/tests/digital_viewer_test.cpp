/*
 * Runs the viewer on a small counter circuit, from storing a setup in the document through
 * building the listing to selecting rows and saving the text. Build gets its waveforms from a
 * callback, so the tests can make a chosen vector fail without any simulation data. A selection
 * takes two calls, one for the row and one for cursor one, before the highlight is asked for.
 */
#include "viewer/digital/digital_viewer.h"

#include "viewer/document/tests/doc_fixture.h"

#include <fstream>
#include <sstream>

namespace digital {
namespace {

// A counter over 0..3 s: clock rising at 0.5, 1.5, 2.5 and 3.5 s (the
// samples every 0.5 s); q1 q0 count 0 to 3 from edge to edge.
class DigitalViewerTest : public graphdoc_test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        made = std::make_unique<DigitalViewer>(doc());
        add("tran", "v(clk)", {0, 5, 0, 5});
        DigitalSetup s;
        s.clock_node = "clk";
        BusSetup bus;
        bus.name = "COUNT";
        bus.nodes = {"q1", "q0"};
        bus.display = "STATES";
        s.buses = {bus};
        s.tables.Set("STATES", {"ZERO", "ONE", "TWO", "undefined"});
        viewer().StoreSetup(s);
        // Kept to compare with what the viewer later reads back from the document.
        setup = s;
    }
    // Returns a callback that refuses any request naming the failing vector. An x of "*" asks for
    // time against clock; any other request gets q1 and q0 as a pair.
    WaveformPairReader reader(std::string failing = {})
    {
        return [failing](const std::string& x,
                         const std::string& y) -> std::optional<std::pair<std::vector<double>, std::vector<double>>> {
            if (y == failing || x == failing)
                return std::nullopt;
            const std::vector<double> time{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5};
            const std::vector<double> clk{0, 5, 0, 5, 0, 5, 0, 5};
            const std::vector<double> q1{0, 0, 0, 0, 5, 5, 5, 5};
            const std::vector<double> q0{0, 0, 5, 5, 0, 0, 5, 5};
            if (x == "*")
                return std::make_pair(time, clk);
            return std::make_pair(q1, q0);
        };
    }
    // The viewer was constructed on the document, so it goes before the base class takes the
    // document down.
    void TearDown() override
    {
        made.reset();
        DocumentTest::TearDown();
    }
    std::unique_ptr<DigitalViewer> made;
    DigitalViewer& viewer() { return *made; }
    DigitalSetup setup;
};

TEST_F(DigitalViewerTest, SetupRoundTripsThroughTheDocument)
{
    EXPECT_TRUE(viewer().HasSetup());
    EXPECT_EQ(viewer().Setup(), setup);
}

TEST_F(DigitalViewerTest, BuildFailuresSayWhatFailed)
{
    auto messages = viewer().Build(reader("v(clk)"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Unable to obtain vector data.");
    // The clock can be read this time, so the failure comes from the bus, and no bus may remain
    // afterwards.
    messages = viewer().Build(reader("v(q1)"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Unable to create the 'COUNT' bus.");
    EXPECT_EQ(messages[0].caption, "Digital-Data Viewer Error");
    EXPECT_EQ(viewer().BusCount(), 0u);
}

TEST_F(DigitalViewerTest, SelectionFollowsCursorOneAndSelectAllTakesEveryRow)
{
    ASSERT_TRUE(viewer().Build(reader()).empty());
    ASSERT_EQ(viewer().RowCount(), 4);
    // At 2.5 s q1 is 5 V and q0 is 0 V. The first node is the most significant bit, so the value
    // is binary 10 = 2, the table's TWO.
    EXPECT_EQ(viewer().Table()->RowLine(3), "       3    2.500000         TWO");
    viewer().SetSelection(2, false, true);
    // The highlight follows the cursor's position, so the cursor has to move before Highlight is
    // asked.
    viewer().MoveCursorToRow(2);
    const auto picked = viewer().Highlight();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->first, 2);
    EXPECT_EQ(picked->last, 2);
    viewer().SetSelection(3, true, true); // Shift-click: from row 2 on
    viewer().MoveCursorToRow(3);
    EXPECT_EQ(viewer().Highlight()->first, 2);
    EXPECT_EQ(viewer().Highlight()->last, 3);
    // The last row lies at the plot's largest x (3 s): nothing highlighted.
    viewer().SelectAll();
    EXPECT_EQ(viewer().AnchorRow(), 1);
    const std::string path = testing::TempDir() + "/digital_listing.txt";
    const ViewerMessage saved = viewer().SaveText(path);
    EXPECT_EQ(saved.text, "The Digital Viewer text was saved to file\n" + path);
    // Binary mode compares the saved bytes with the listing text without any conversion of line
    // ends.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), viewer().Table()->FullText());
    EXPECT_EQ(viewer().SaveText("/nonexistent-dir/x.txt").text, "Error writing to file.");
}

} // namespace
} // namespace digital
