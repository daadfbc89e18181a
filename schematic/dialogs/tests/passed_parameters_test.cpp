/*
 * Checks how the text of a passed-parameters file turns into blocks, rows and nested instance
 * names. The reading tests go through Read, which hands the text to ReadPassedParams along with
 * the first line expected for a drawing, configuration and analysis. Unless the file's first line
 * matches, nothing is taken from it. An accepted file then goes to PassedParamsEntries, which
 * follows the parent names upwards to build each entry.
 */
#include "schematic/dialogs/passed_parameters.h"

#include <gtest/gtest.h>

#include <sstream>

namespace schematic {
namespace {

const std::string kFirstLine = PassedParamsFirstLine("/home/u/amp.DWG", "Config 1", "Transient");

// Two top-level instances X1 and X23 of one block, a subcircuit XA1 inside
// them, and a subcircuit XB inside XA1.
const char* const kFile = "/HOME/U/AMP.cir/config 1/transient\r\n"
                          "**************************\r\n"
                          "ignored = before the header\r\n"
                          " PASSED  PARAMETERS\r\n"
                          "\r\n"
                          "  xinstance   amp1\r\n"
                          "  xcallname   X1,X23\r\n"
                          "  xparentname mainckt\r\n"
                          "  gain = 10\r\n"
                          "  rload = 1k \r\n"
                          "**************************\r\n"
                          "  xinstance   inner\r\n"
                          "  xcallname\tXA1\r\n"
                          "  xparentname amp1\r\n"
                          "  Passed Params = None\r\n"
                          "  xinstance   deepest\r\n"
                          "  xcallname   XB\r\n"
                          "  xparentname inner\r\n"
                          "  w = 2u\r\n";

PassedParamsFile Read(const std::string& text, const std::string& first = kFirstLine)
{
    std::istringstream in(text);
    return ReadPassedParams(in, first);
}

TEST(PassedParams, PathsOfTheFileAndItsFirstLine)
{
    // The extension is recognised in either case and only the last one is replaced, so amp.v2
    // keeps its dot. A path without an extension gives an empty result.
    EXPECT_EQ(PassedParamsPath("/home/u/amp.DWG"), "/home/u/amp.PAR");
    EXPECT_EQ(PassedParamsPath("/home/u/amp.v2.dwg"), "/home/u/amp.v2.PAR");
    EXPECT_EQ(PassedParamsPath("/home/u/amp"), "");
    EXPECT_EQ(kFirstLine, "/home/u/amp.CIR/Config 1/Transient");
}

TEST(PassedParams, BlocksRowsAndNestedEntries)
{
    const PassedParamsFile file = Read(kFile);
    // The file's first line differs from the expected one in case alone, and is still accepted.
    ASSERT_TRUE(file.accepted);
    ASSERT_EQ(file.blocks.size(), 3u);
    // Blanks around each parameter are trimmed and the lines are joined by CR LF with none at the
    // end. The line ahead of the header is not taken in.
    EXPECT_EQ(file.blocks[0].params, "gain = 10\r\nrload = 1k");
    EXPECT_EQ(file.blocks[1].params, "Passed Params = None");
    // Three blocks give four rows, because the call name X1,X23 is split into two rows that share
    // one parameter text.
    ASSERT_EQ(file.rows.size(), 4u);
    EXPECT_EQ(file.rows[0].callName, "X1");
    EXPECT_EQ(file.rows[1].callName, "X23");
    EXPECT_EQ(file.rows[1].params, file.blocks[0].params);
    // Nested entries use the parent block's call name unsplit: XB has parent inner, called XA1,
    // whose parent amp1 is called X1,X23, which gives X1,X23:XA1:XB. The walk ends at mainckt.
    EXPECT_EQ(PassedParamsEntries(file), (std::vector<std::string>{"X1", "X23", "X1,X23:XA1", "X1,X23:XA1:XB"}));
    EXPECT_EQ(PassedParamsLines(file.rows[0].params), (std::vector<std::string>{"gain = 10", "rload = 1k"}));
}

TEST(PassedParams, AFileOfAnotherConfigurationIsRefused)
{
    const PassedParamsFile file = Read(kFile, PassedParamsFirstLine("/home/u/amp.DWG", "Config 2", "Transient"));
    EXPECT_FALSE(file.accepted);
    EXPECT_TRUE(file.rows.empty());
    EXPECT_FALSE(Read("").accepted);
}

TEST(PassedParams, ACycleOfParentsEndsTheWalk)
{
    // Each block names the other as its parent, so the walk never meets mainckt; it has to stop by
    // itself and still give one entry for each row.
    const PassedParamsFile file = Read(kFirstLine + "\n PASSED  PARAMETERS\n"
                                                    "xinstance a\nxcallname XA\nxparentname b\np = 1\n"
                                                    "xinstance b\nxcallname XB\nxparentname a\np = 2\n");
    ASSERT_EQ(file.rows.size(), 2u);
    EXPECT_EQ(PassedParamsEntries(file).size(), 2u);
}

TEST(PassedParams, PartOfAnEntryAndTheClipboardText)
{
    EXPECT_EQ(PartOfEntry("X1"), "X1");
    // The part is the outermost instance, up to the first colon; a leading mainckt is skipped.
    EXPECT_EQ(PartOfEntry("X1:XA1:XB"), "X1");
    EXPECT_EQ(PartOfEntry("mainckt:X4:XA"), "X4");
    EXPECT_EQ(PassedParamsClipboardText("X1", "gain = 10"), "X1 Passed Params\r\ngain = 10");
    EXPECT_EQ(PassedParamsClipboardText("X1", ""), "X1 Passed Params");
}

} // namespace
} // namespace schematic
