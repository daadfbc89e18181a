// Buses kept in the graph document's file: a saved document with a built
// digital viewer reopens with the same listing, saves the same bytes again,
// and a damaged bus record fails the load before its counts are believed.
#include "viewer/digital/digital_bus_file.h"
#include "viewer/digital/digital_viewer.h"

#include "platform/archive.h"
#include "platform/byte_stream.h"
#include "viewer/document/tests/doc_fixture.h"
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/tests/archive_bytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace digital {
namespace {

namespace fs = std::filesystem;
using B = graph_test::ArchiveBytes;

std::vector<char> file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A counter over 0..3.5 s: the clock rises at 0.5, 1.5, 2.5 and 3.5 s; q1 q0
// count 0 to 3. COUNT shows the mnemonics of STATES; RAW shows the bits of
// q1, q0 and the clock with levels of its own, inverted.
class DigitalFileTest : public graphdoc_test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("digital_file_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        DigitalSetup s;
        s.clock_node = "clk";
        s.comments = "counter\r\n";
        BusSetup count;
        count.name = "COUNT";
        count.nodes = {"q1", "q0"};
        count.display = "STATES";
        BusSetup raw;
        raw.name = "RAW";
        raw.nodes = {"q1", "q0", "clk"};
        raw.display = "Binary";
        // Logic type 1 goes with levels given in the set-up: 0 V is below 0.5 and reads 0, 5 V is
        // above 4.5 and reads 1, and the invert flag then swaps the two.
        raw.logic_type = 1;
        raw.level0 = 0.5;
        raw.level1 = 4.5;
        raw.invert = 1;
        s.buses = {count, raw};
        s.tables.Set("STATES", {"ZERO", "ONE", "TWO", "undefined"});
        DigitalViewer viewer(doc());
        viewer.StoreSetup(s);
        // Build returns one message per failure, so an empty list means the clock and both buses
        // were made; only then are the rows worth keeping as the listing to compare with.
        ASSERT_TRUE(viewer.Build(reader()).empty());
        built_rows = rows(viewer);
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        DocumentTest::TearDown();
    }
    static WaveformPairReader reader()
    {
        return [](const std::string& x,
                  const std::string& y) -> std::optional<std::pair<std::vector<double>, std::vector<double>>> {
            const std::vector<double> time{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5};
            const std::vector<double> clk{0, 5, 0, 5, 0, 5, 0, 5};
            const std::vector<double> q1{0, 0, 0, 0, 5, 5, 5, 5};
            const std::vector<double> q0{0, 0, 5, 5, 0, 0, 5, 5};
            // A node read alone is asked for as y against "*", the default x. The clock comes this
            // way, and so does clk as the odd third node of RAW.
            if (x == "*")
                return std::make_pair(time, y == "v(clk)" ? clk : y == "v(q0)" ? q0 : q1);
            // Nodes are otherwise read two at a time, the first as x and the second as y. Both
            // buses begin with q1 and q0, so this is the one pair that is requested.
            return std::make_pair(q1, q0);
        };
    }
    // Puts the header at index 0, so that index r holds row r, as the table counts its rows from
    // 1. A viewer without a table gives an empty list.
    static std::vector<std::string> rows(const DigitalViewer& viewer)
    {
        std::vector<std::string> out;
        if (!viewer.Table())
            return out;
        out.push_back(viewer.Table()->HeaderLine());
        for (int r = 1; r <= viewer.RowCount(); ++r)
            out.push_back(viewer.Table()->RowLine(r));
        return out;
    }
    // Loads the file into a new document that shares the fixture's program object. Null means the
    // load failed; the caller must keep the document alive for as long as a viewer refers to it.
    std::unique_ptr<graphdoc::CTrovaDoc> open(const fs::path& path)
    {
        auto opened = std::make_unique<graphdoc::CTrovaDoc>(doc().Program());
        if (!opened->OnOpenDocument(path.string()))
            return nullptr;
        return opened;
    }
    fs::path folder;
    std::vector<std::string> built_rows;
};

TEST_F(DigitalFileTest, SavedBusesReopenWithTheSameListingAndSaveTheSameBytes)
{
    // The header and four rows, one for each rise of the clock.
    ASSERT_EQ(built_rows.size(), 5u);
    // Row 3 is the rise at 2.5 s, sample 5: q1 is 5 V and q0 is 0 V, which makes 2 and so TWO. RAW
    // reads 1, 0 and clock 1, inverted to 010b.
    EXPECT_EQ(built_rows[3], "       3    2.500000         TWO        010b");
    const fs::path first = folder / "first.grf", second = folder / "second.grf", third = folder / "third.grf";
    ASSERT_TRUE(doc().OnSaveDocument(first.string()));

    auto reopened = open(first);
    ASSERT_TRUE(reopened) << (shell.messages.empty() ? "" : shell.messages.front());
    DigitalViewer viewer(*reopened);
    ASSERT_EQ(viewer.BusCount(), 2u);
    ASSERT_TRUE(viewer.Reopen());
    EXPECT_EQ(rows(viewer), built_rows) << "the stored vectors, levels and mnemonics give the same listing";
    EXPECT_EQ(viewer.Buses()[1]->Level0(), 0.5);
    EXPECT_EQ(viewer.Buses()[1]->Definition().nodes, (std::vector<std::string>{"q1", "q0", "clk"}));

    ASSERT_TRUE(reopened->OnSaveDocument(second.string()));
    auto again = open(second);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->OnSaveDocument(third.string()));
    // Third against second compares two saves of loaded documents; second against first compares a
    // loaded document with the one whose buses were built from waveforms. A field lost or changed
    // in loading would show in the latter.
    EXPECT_EQ(file_bytes(third), file_bytes(second));
    EXPECT_EQ(file_bytes(second), file_bytes(first)) << "a built bus writes what a loaded one keeps";
    EXPECT_TRUE(shell.messages.empty());
}

// A document without buses has no listing to reopen.
TEST_F(DigitalFileTest, ReopenNeedsAStoredClock)
{
    graphdoc::CTrovaDoc plain(doc().Program());
    ASSERT_TRUE(plain.OnNewDocument());
    DigitalViewer viewer(plain);
    EXPECT_FALSE(viewer.Reopen());
    EXPECT_EQ(viewer.RowCount(), 0);
}

// ---- One bus record read on its own

struct RecordRead {
    std::unique_ptr<CDigiBus> bus;
    std::string error; // empty when the record was read
};

// Reads one record as if it stood in a document of the given version. The pass holds that version
// and is attached to the archive by the scope, which must therefore be in place before
// ReadBusRecord runs.
RecordRead read_record(const std::vector<std::uint8_t>& bytes, int version)
{
    platform::MemoryStream stream(bytes);
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(version, graph::kArchiveDocument);
    platform::ArchivePassScope scope(ar, pass);
    RecordRead out;
    out.bus = std::make_unique<CDigiBus>();
    try {
        ReadBusRecord(ar, *out.bus);
    } catch (const platform::ArchiveError& e) {
        out.error = e.what();
        // Drops the partly filled bus, so a null bus and a filled error text go together. Only
        // ArchiveError is caught; another exception would leave this function and fail the test.
        out.bus.reset();
    }
    return out;
}

// The record's head: no document, the name, encoding, display code, invert
// flag and display text, then (version 6) logic type and levels.
B head(std::int32_t display, int version = 6)
{
    B b;
    b.null_object().text("BUS").i32(0).i32(display).i32(0).text("");
    if (version > 5)
        b.i32(1).f64(0.5).f64(4.5);
    return b;
}

TEST(DigitalBusRecord, AGoodRecordAndAVersionFiveRecordRead)
{
    B good = head(3);
    // After the head come the node count and names, then the vector count and the vectors. Only
    // the first vector spells out its class name; the second has the tag 0x8001 in that place.
    good.u16(2).text("a").text("b").u16(2).new_class("CGraphVector").vector("v(a)", 0, 5, 0, 6);
    good.u16(0x8001).vector("v(b)", 5, 0, 1, 6);
    const RecordRead six = read_record(good.b, 6);
    ASSERT_TRUE(six.bus) << six.error;
    EXPECT_EQ(six.bus->Definition().logic_type, 1);
    // Display code 3 shows bits. At sample 0 node a is 0 V and node b is 5 V, which the levels 0.5
    // and 4.5 turn into 01b, padded to 12 characters.
    EXPECT_EQ(six.bus->FormatSample(0, 12), "         01b");
    EXPECT_EQ(six.bus->StoredVectors().size(), 2u);

    // The head for version 5 leaves out logic type and levels, so the bus must come back with
    // zeros for them instead of taking the node count's bytes for a logic type.
    B five = head(3, 5);
    five.u16(1).text("a").u16(1).new_class("CGraphVector").vector("v(a)", 0, 5, 0, 5);
    const RecordRead old = read_record(five.b, 5);
    ASSERT_TRUE(old.bus) << old.error;
    EXPECT_EQ(old.bus->Definition().logic_type, 0);
    EXPECT_EQ(old.bus->Level1(), 0.0) << "a version-5 bus has no levels: everything above 0 V reads 1";
}

TEST(DigitalBusRecord, DamagedRecordsFailTheLoad)
{
    struct Case {
        const char* what;
        B bytes;
    };
    // 0xFFFF in the 16-bit count announces a 32-bit count, here with all bits set. No names
    // follow, so a reader that reserved room for the count first would ask for billions of
    // entries.
    B huge = head(0);
    huge.u16(0xFFFF).i32(-1);
    B too_many = head(0);
    too_many.u16(25);
    // All 25 names are present, so reading them cannot run out of data: it is the count, one above
    // the limit of 24 nodes, that has to be refused.
    for (int i = 0; i < 25; ++i)
        too_many.text("n");
    too_many.u16(0);
    B bad_display = head(9);
    bad_display.u16(1).text("a").u16(0);
    B fewer_vectors = head(0);
    // The one vector is well formed; the record is wrong only because it has two node names and a
    // single vector.
    fewer_vectors.u16(2).text("a").text("b").u16(1).new_class("CGraphVector").vector("v(a)", 0, 5, 0, 6);
    B empty_vector = head(0);
    empty_vector.u16(1).text("a").u16(1).null_object();
    // Unlike the node count above, this one is still positive as a signed 32-bit number, so a
    // check for negative counts alone would let it through.
    B huge_vectors = head(0);
    huge_vectors.u16(1).text("a").u16(0xFFFF).i32(0x7FFFFFFF);
    // Stops after the encoding, where the display code should follow.
    B truncated;
    truncated.null_object().text("BUS").i32(0);
    B other_document = head(0);
    other_document.b[0] = 1; // a back-reference where no document is being read
    const Case cases[] = {
        {"a node count of 2^32 - 1", huge},      {"25 nodes", too_many},
        {"display code 9", bad_display},         {"one vector for two nodes", fewer_vectors},
        {"an empty node vector", empty_vector},  {"a vector count beyond the data", huge_vectors},
        {"a record that ends early", truncated}, {"a back-reference to nothing as its document", other_document},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each record is read as version 6, the version head writes by default, so a failure comes
        // from the damage and not from a differing layout.
        const RecordRead r = read_record(c.bytes.b, 6);
        EXPECT_FALSE(r.bus);
        EXPECT_FALSE(r.error.empty());
    }
}

} // namespace
} // namespace digital
