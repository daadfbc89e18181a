// The wire-wrap table: one node's lines and bars, the nearest-pin chain, the
// whole table of a small drawing, and the export's file and failures.
#include "schematic/exports/tests/exchange_fixture.h"

#include "schematic/exports/wire_wrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace schematic {
namespace {

namespace fs = std::filesystem;

// The part text is built from the designator, so "R1" gives "R1 part" and the expected lines can
// be written out by hand. Tests of the listing leave every pin at the origin, since only the chain
// looks at x and y.
WireWrapPinEntry Pin(const std::string& refDes, int pin, std::int32_t x, std::int32_t y, std::int32_t node = 3)
{
    return {node, refDes, refDes + " part", pin, x, y};
}

// Binary mode keeps carriage returns as they are on disk. A file that cannot be opened reads as an
// empty string, so a test that cares whether the file exists has to ask that separately.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process id in the name keeps test programs running side by side apart. Two of these alive in
// one process would share the folder and the first to go would delete it, so a test holds one at a
// time.
struct TempFolder {
    TempFolder()
    {
        path = fs::temp_directory_path() / ("wire-wrap-" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~TempFolder()
    {
        // The overload taking an error code reports a failed removal there instead of throwing,
        // because an exception leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

TEST(NodeListing, BarsShowWhichPinIsWiredToWhich)
{
    const std::string one = FormatNodeListing({Pin("R1", 0, 0, 0)}, false, "IN");
    EXPECT_EQ(one, "IN        R1 part              R1 - 0            |        \n");

    // Three pins need two wires: A to B in column 49 and B to C in column 57, so B's line carries
    // both bars. The 49 blanks are the widths of the three text columns, 10 + 21 + 18.
    const std::string three = FormatNodeListing({Pin("A", 0, 0, 0), Pin("B", 1, 0, 0), Pin("C", 2, 0, 0)}, false, "N");
    const std::string blank(49, ' ');
    EXPECT_EQ(three, "N         A part               A - 0             |        \n" + blank + "|        \n" +
                         "N         B part               B - 1             |       |\n" + blank + "        |\n" +
                         "N         C part               C - 2                     |\n");
}

TEST(NodeListing, FourPinsAlternateColumnsAndTheHeaderComesFirst)
{
    // The third wire, C to D, goes back to the Z1 column, which is free again after B. Z3 is named
    // in the header but gets no bar here.
    const std::string four =
        FormatNodeListing({Pin("A", 0, 0, 0), Pin("B", 0, 0, 0), Pin("C", 0, 0, 0), Pin("D", 0, 0, 0)}, true, "Ground");
    std::vector<std::string> lines;
    std::istringstream in(four);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Two header lines, four pin lines and three lines between them make nine. This must stop the
    // test on failure, because the loop below indexes up to lines[8].
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Node      PartNum - Value      RefDes - Pin      Z1      Z2      Z3");
    EXPECT_EQ(lines[1], "");
    // Bars of Z1 and Z2 (columns 49 and 57) on each line after the header.
    const char* bars[] = {"| ", "| ", "||", " |", "||", "| ", "| "};
    // Reading column 57 works even where only Z1 has a bar, since such lines are padded with
    // blanks to 58 characters.
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(lines[i + 2].substr(49, 1) + lines[i + 2].substr(57, 1), bars[i]) << "line " << i;
}

TEST(NodeListing, LongTextsPushTheFollowingColumnsRight)
{
    WireWrapPinEntry entry = Pin("R1", 0, 0, 0);
    // This text has 24 characters for a column of 21, and the node name has 12 for a column of 10.
    // Neither is cut and no blank is put between them, so the bar moves from column 49 to 12 + 24
    // + 18 = 54.
    entry.partText = "CARBON-FILM-RESISTOR 4k7";
    const std::string line = FormatNodeListing({entry}, false, "VERYLONGNODE");
    EXPECT_EQ(line, "VERYLONGNODECARBON-FILM-RESISTOR 4k7R1 - 0            |        \n");
}

TEST(ChainNodePins, NearestPinFirstAndEqualWholeDistancesKeepListOrder)
{
    struct Case {
        const char* what;
        std::vector<WireWrapPinEntry> list;
        std::vector<std::string> order;
    };
    // The pins at (10, 2) and (10, 4) appear in both list orders to show that position in the list
    // decides. If distances were rounded instead of truncated, the second would count as 11 and
    // the "other order" case would give a before b.
    const Case cases[] = {
        {"nearest the origin first, then nearest the last",
         {Pin("far", 0, 5000, 0), Pin("near", 0, 100, 0), Pin("mid", 0, 2000, 0)},
         {"near", "mid", "far"}},
        // 10.2 and 10.9 both count as 10: the one nearer the list's front wins.
        {"equal whole distances", {Pin("second", 0, 0, 0), Pin("first", 0, 0, 0)}, {"second", "first"}},
        {"truncated distances", {Pin("a", 0, 10, 2), Pin("b", 0, 10, 4)}, {"a", "b"}},
        {"truncated distances, other order", {Pin("b", 0, 10, 4), Pin("a", 0, 10, 2)}, {"b", "a"}},
        {"a step back towards the origin",
         {Pin("x", 0, 3000, 0), Pin("y", 0, 1000, 0), Pin("z", 0, 2000, 0)},
         {"y", "z", "x"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        // Only the designators are compared, so each pin in a case needs one of its own.
        std::vector<std::string> order;
        for (const WireWrapPinEntry& e : ChainNodePins(c.list))
            order.push_back(e.refDes);
        EXPECT_EQ(order, c.order) << c.what;
    }
}

// R1 from the origin to (1000, 0), grounded at the origin; R2 and R3 at
// x 3000 to 4000, R2 on y 0 and R3 on y 2000, R3 grounded at (3000, 2000);
// Q1's three pins at x 5000, 6000 and 7000 on y 4000. Wires join R1's
// second pin to R2's first ("MID"), and R2's second pin to R3's second and
// on to Q1's middle pin ("OUT").
struct TableDrawing : test::ExportDrawing {
    TableDrawing()
    {
        r1 = PlacePart(1, "R1", 0, 0, nullptr, "RC07 10k");
        r2 = PlacePart(2, "R2", 3000, 0, nullptr, "RC07 4k7");
        r3 = PlacePart(3, "R3", 3000, 2000, nullptr, "RC07 1k");
        q1 = PlacePart(4, "Q1", 5000, 4000, three, "2N2222");
        PlaceGround(0, 0);
        PlaceGround(3000, 2000);
        DrawWire(1000, 0, 3000, 0);
        DrawWire(4000, 0, 4000, 2000);
        DrawWire(4000, 2000, 6000, 2000);
        DrawWire(6000, 2000, 6000, 4000);
        // A name belongs to the whole node, so naming it through one pin is enough. The names come
        // after the wires, once the pins' nodes are the joined ones.
        drawing->AssignNodeName(r1->GetPinNode(1, false), "MID");
        drawing->AssignNodeName(r2->GetPinNode(1, false), "OUT");
    }
    CDravPart* r1;
    CDravPart* r2;
    CDravPart* r3;
    CDravPart* q1;
};

TEST(WireWrapTable, PinsOfTheDrawingChainedPerNode)
{
    TableDrawing f;
    // These checks stop the test if the drawing is not wired as described. The expected blocks
    // below are keyed by these node numbers and would otherwise fail in a confusing way.
    ASSERT_EQ(f.r1->GetPinNode(0, false), 0);
    ASSERT_EQ(f.r3->GetPinNode(0, false), 0);
    ASSERT_EQ(f.r3->GetPinNode(1, false), f.q1->GetPinNode(1, false));
    ASSERT_EQ(f.r2->GetPinNode(1, false), f.q1->GetPinNode(1, false));
    const WireWrapNodeLists lists = CollectWireWrapPins(*f.drawing);
    ASSERT_EQ(lists.size(), static_cast<std::size_t>(f.drawing->Nodes().Size()));
    // Only the first pins of R1 and R3 are grounded. R3 was placed after R1 and so comes first in
    // the list, yet the printed block starts with R1, because the chain sorts by distance again.
    ASSERT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(lists[0][0].refDes, "R3") << "the pin collected last heads its node's list";

    std::ostringstream expected;
    const std::string text = WireWrapTableText(*f.drawing);
    // Q1's outer pins are not connected: they have no node and no place in
    // the table.
    EXPECT_LT(f.q1->GetPinNode(0, false), 0);
    EXPECT_LT(f.q1->GetPinNode(2, false), 0);
    // The numbers given to "MID" and "OUT" are not fixed by the test. The map sorts the blocks by
    // node number, which is the order the table uses too.
    std::map<std::int32_t, std::string> blocks;
    blocks[0] = "Ground    RC07 10k             R1 - 0            |        \n"
                "                                                 |        \n"
                "Ground    RC07 1k              R3 - 0            |        \n";
    blocks[f.r1->GetPinNode(1, false)] = "MID       RC07 10k             R1 - 1            |        \n"
                                         "                                                 |        \n"
                                         "MID       RC07 4k7             R2 - 0            |        \n";
    // From the origin R2's pin at (4000, 0) is nearest, with 4000 against 4472 for R3's at (4000,
    // 2000). From there R3 is 2000 away, and Q1's pin at (6000, 4000) is left for last.
    blocks[f.r2->GetPinNode(1, false)] = "OUT       RC07 4k7             R2 - 1            |        \n"
                                         "                                                 |        \n"
                                         "OUT       RC07 1k              R3 - 1            |       |\n"
                                         "                                                         |\n"
                                         "OUT       2N2222               Q1 - 1                    |\n";
    // Two nodes with the same number would have overwritten each other's block, so three entries
    // prove that the ground, "MID" and "OUT" are separate nodes.
    ASSERT_EQ(blocks.size(), 3u);
    expected << "Node      PartNum - Value      RefDes - Pin      Z1      Z2      Z3\n\n";
    // The empty line after a block depends on the node's number, not on whether another block
    // follows. Only the block of the highest node number goes without it.
    const std::int32_t last = f.drawing->Nodes().Size() - 1;
    for (const auto& [node, block] : blocks)
        expected << block << (node < last ? "\n" : "");
    EXPECT_EQ(text, expected.str());
}

TEST(WireWrapTable, FileLinesEndInCarriageReturnAndLineFeed)
{
    TableDrawing f;
    TempFolder folder;
    const fs::path path = folder.path / "amp.WRP";
    ASSERT_TRUE(WriteWireWrapTable(*f.drawing, path.string()).ok);
    const std::string bytes = ReadFile(path);
    std::string expected;
    for (char c : WireWrapTableText(*f.drawing)) {
        if (c == '\n')
            expected += '\r';
        expected += c;
    }
    EXPECT_EQ(bytes, expected);
    // The header has 67 characters, and the two line ends after it add two bytes each, which makes
    // 71.
    EXPECT_EQ(bytes.substr(0, 71), "Node      PartNum - Value      RefDes - Pin      Z1      Z2      Z3\r\n\r\n");
}

TEST(WireWrapTable, DrawingWithoutPartsGivesAnEmptyFile)
{
    test::ExportDrawing f;
    // A ground and a wire supply no part pins, so every node's list is empty. The header is
    // written together with the first block and is therefore missing as well, but the file is
    // still created.
    f.PlaceGround(0, 0);
    f.DrawWire(0, 0, 1000, 0);
    TempFolder folder;
    const fs::path path = folder.path / "empty.WRP";
    ASSERT_TRUE(ExportWireWrapTable(*f.drawing, [&](const ExportFileRequest&) { return path.string(); }).ok);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(WireWrapTable, ExportAsksWithTheDrawingsNameAndReportsAFileItCannotWrite)
{
    TableDrawing f;
    // The dot in the folder name "proj.v2" checks that only the extension of the last path
    // component is replaced.
    f.drawing->SetPathName("/work/proj.v2/amp.DWG", false);
    ExportFileRequest asked;
    TempFolder folder;
    // The parent folder does not exist, so opening the file fails whatever rights the test runs
    // with.
    const fs::path missing = folder.path / "no-such-folder" / "amp.WRP";
    const ExportResult failed = ExportWireWrapTable(*f.drawing, [&](const ExportFileRequest& request) {
        asked = request;
        return missing.string();
    });
    EXPECT_EQ(asked.fileName, "/work/proj.v2/amp.WRP");
    EXPECT_EQ(asked.filter, "Wire-Wrap Table (*.WRP)|*.WRP||");
    EXPECT_EQ(asked.defaultExtension, "WRP");
    EXPECT_TRUE(asked.confirmOverwrite);
    EXPECT_FALSE(failed.ok);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, failed.error);
    EXPECT_NE(failed.error.find(missing.string()), std::string::npos);
    EXPECT_EQ(f.messages.shown[0].caption, "Dravmont Error");

    // The message of the failed export has to go first, or the check that cancelling shows nothing
    // would find it.
    f.messages.clear();
    const ExportResult cancelled =
        ExportWireWrapTable(*f.drawing, [](const ExportFileRequest&) { return std::optional<std::string>(); });
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(f.messages.shown.empty());
    // Neither the failed nor the cancelled export may leave anything behind, and that includes the
    // missing parent folder.
    EXPECT_TRUE(fs::is_empty(folder.path));
}

// The table has no way to escape a character: a designator, part text or
// node name holding a control character is refused, naming the part (or the
// node) and the character, and the file that was there stays as it was;
// quotes and brackets are plain text to it.
TEST(WireWrapTable, NamesWithControlCharactersAreRefusedAndTheFileKept)
{
    // In each refused case one text is bad and the others are plain, so the message shows which
    // check caught it. With "\r\n" in the part text the carriage return is the one reported, as
    // the first bad character. The quote before it is passed over.
    const struct {
        const char* what;
        std::string refDes, partText, nodeName;
        std::string refusal; // empty: written
    } cases[] = {
        {"designator", "R1\n*INJECT", "RC07 10k", "MID",
         "The part R1\\x0a*INJECT cannot be written to the wire-wrap table: its designator \"R1\\x0a*INJECT\" "
         "holds a line feed, which the format has no way to write."},
        {"part text", "R1", "RC07 1k\"\r\n/../x", "MID",
         "The part R1 cannot be written to the wire-wrap table: its part number and value "
         "\"RC07 1k\"\\x0d\\x0a/../x\" holds a carriage return, which the format has no way to write."},
        {"node name", "R1", "RC07 10k", "MID\x07",
         "The node MID\\x07 cannot be written to the wire-wrap table: its "
         "name \"MID\\x07\" holds the control character 0x07, which the "
         "format has no way to write."},
        {"quotes and brackets", "R1", "RC07 \"10k\" [1%]", "MID(1)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ExportDrawing f;
        CDravPart* r1 = f.PlacePart(1, c.refDes, 0, 0, nullptr, c.partText);
        f.PlacePart(2, "R2", 3000, 0, nullptr, "RC07 4k7");
        // The wire gives R1 and R2 a common node. A part with no connected pin has no entry in the
        // lists, and its texts would not be looked at.
        f.DrawWire(1000, 0, 3000, 0);
        f.drawing->AssignNodeName(r1->GetPinNode(1, false), c.nodeName);
        TempFolder folder;
        const fs::path path = folder.path / "amp.WRP";
        // The temporary stream is closed at the end of this statement, so the old content is on
        // disk before the export runs.
        std::ofstream(path, std::ios::binary) << "earlier table";
        const ExportResult result =
            ExportWireWrapTable(*f.drawing, [&](const ExportFileRequest&) { return path.string(); });
        if (c.refusal.empty()) {
            EXPECT_TRUE(result.ok) << result.error;
            // The texts must be found exactly as given: quotes and brackets are neither escaped
            // nor dropped.
            EXPECT_NE(ReadFile(path).find(c.partText), std::string::npos);
            EXPECT_NE(ReadFile(path).find(c.nodeName), std::string::npos);
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.refusal);
        EXPECT_EQ(ReadFile(path), "earlier table");
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].text, c.refusal);
    }
}

TEST(DefaultExportPath, ExtensionOfTheFileNameReplaced)
{
    // Only the last extension goes, so "rc.old.DWG" becomes "rc.old.WRP". A leading dot, as in
    // ".hidden", does not start an extension, and a drawing without a path takes its title as the
    // file name.
    struct Case {
        const char* path;
        const char* title;
        const char* expected;
    } cases[] = {
        {"/home/u/amp.DWG", "amp.DWG", "/home/u/amp.WRP"},
        {"/home/u/amp", "amp", "/home/u/amp.WRP"},
        {"/home/u/proj.v2/amp", "amp", "/home/u/proj.v2/amp.WRP"},
        {"/home/u/.hidden", ".hidden", "/home/u/.hidden.WRP"},
        {"C:\\dwg\\rc.old.DWG", "rc.old.DWG", "C:\\dwg\\rc.old.WRP"},
        {"", "Untitled1", "Untitled1.WRP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultExportPath(c.path, c.title, "WRP"), c.expected) << c.path;
}

} // namespace
} // namespace schematic
