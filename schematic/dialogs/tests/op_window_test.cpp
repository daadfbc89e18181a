/*
 * Checks how a text reply with operating point values is split into a title and name/value rows,
 * and how the values object hands those rows on. The parser is driven through a table of replies,
 * where the mode selects the format. The second test goes through OperatingPointValues, which
 * parses with the same modes and replaces its contents at each call.
 */
#include "schematic/dialogs/op_window.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST(OperatingPointWindow, RepliesBecomeTitleAndRows)
{
    // Mode 0 splits at the first '='. Modes 1 and 2 take the first line as title and split the
    // others at the first blank, dropping only that one: "ic   1.5m" leaves two blanks before
    // 1.5m.
    struct Case {
        const char* name;
        std::string text;
        int mode;
        std::string title;
        Rows rows;
    } cases[] = {
        {"node voltage", "V(3) = 1.25", 0, "Node Voltage", {{"V(3)", " 1.25"}}},
        {"node voltage with trailing blanks", "  out = -2.5e-3 \t\r\n", 0, "Node Voltage", {{"out", " -2.5e-3"}}},
        {"node voltage without '='", "garbage", 0, "Node Voltage", {{"garbage", ""}}},
        {"node voltage '=' first", "= 3", 0, "Node Voltage", {{"", " 3"}}},
        {"one line of a device", "Device q1", 1, "Device q1", {}},
        {"device parameters", "q1 bjt\n ic   1.5m \n vbe 0.65\n", 1, "q1 bjt", {{"ic", "  1.5m"}, {"vbe", "0.65"}}},
        {"node and prime quantities left out",
         "m1\nid 2m\ncolnode 3\nvprime 4\ngm\t0.1\n",
         2,
         "m1",
         {{"id", "2m"}, {"gm", "0.1"}}},
        {"a line without a blank leaves no gap", "d1\nid 1\nlonely\nvd 0.7", 1, "d1", {{"id", "1"}, {"vd", "0.7"}}},
        {"carriage returns", "r1\r\nr 1k\r\n", 1, "r1", {{"r", "1k"}}},
    };
    for (const Case& c : cases) {
        const OpWindowContents got = ParseOperatingPointReply(c.text, c.mode);
        EXPECT_EQ(got.title, c.title) << c.name;
        EXPECT_EQ(got.rows, c.rows) << c.name;
    }
}

TEST(OperatingPointWindow, CopyAndTipMode)
{
    OperatingPointValues w;
    EXPECT_TRUE(w.DoneEnabled());
    w.SetTipMode(true);
    EXPECT_FALSE(w.DoneEnabled());
    w.ShowValues("x\na 1\nb 2", 1);
    // The title "x" is left out of the copied text.
    EXPECT_EQ(w.ClipboardText(), "a=1\nb=2\n");
    w.ShowValues("V(1) = 5", 0);
    EXPECT_EQ(w.Contents().rows.size(), 1u) << "new values replace the old rows";
}

} // namespace
} // namespace schematic
