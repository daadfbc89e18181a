// The bin's tab files: the line reader over a table of lines, the tabs of a
// fixture folder, and writing a tab back with its backup.
#include "schematic/dialogs/preferred_parts.h"

#include "platform/byte_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace schematic {
namespace {

namespace fs = std::filesystem;

// Stands for the symbol folder that a path starting with a backslash is appended to.
const std::string kBinBase = "C:\\korvalen\\dv";

TEST(PartsBinLine, ReadsEveryForm)
{
    // The path is both input and output: it goes in holding the base, a field starting with a
    // backslash is appended to it, and one with a drive replaces it. In these rows a line is valid
    // just when name and path both end up non-empty. A refused line may still fill some outputs,
    // as Q6 does with its name, so callers must check the result first.
    struct Case {
        const char* line;
        std::string base;
        bool valid;
        const char* name;
        const char* description;
        std::string path;
    } cases[] = {
        {"\"2N2222 NPN transistor\"\t\\symlib.sym\\Q", kBinBase, true, "2N2222", "NPN transistor",
         kBinBase + "\\symlib.sym\\Q"},
        {"  \"  BC557   PNP  general \",\\symlib.sym\\QP", kBinBase, true, "BC557", "PNP  general",
         kBinBase + "\\symlib.sym\\QP"},
        // The space after the quote is the delimiter; the path field then
        // holds one more (", \...") and keeps the base.
        {"\"BC557 PNP\" , \\symlib.sym\\QP", kBinBase, true, "BC557", "PNP", kBinBase},
        {"R1,C:\\lib\\passive.sym\\R", kBinBase, true, "R1", "", "C:\\lib\\passive.sym\\R"},
        {"C1; \\symlib.sym\\C", "", true, "C1", "", "\\symlib.sym\\C"},
        {"\tL1 \\symlib.sym\\L", "", true, "L1", "", "\\symlib.sym\\L"},
        // A colon in a description says nothing about the path.
        {"\"T1 ratio 1:2\"\t\\symlib.sym\\T", kBinBase, true, "T1", "ratio 1:2", kBinBase + "\\symlib.sym\\T"},
        {"R2", kBinBase, false, "", "", kBinBase},
        {"\"Q5 no closing quote\t\\symlib.sym\\Q", kBinBase, false, "", "", kBinBase},
        {"\"Q6 no path\"", "", false, "Q6", "no path", ""},
        // A path field with a delimiter after its first character keeps the base.
        {"D1,\\my lib.sym\\D", kBinBase, true, "D1", "", kBinBase},
        {"D1,\\my lib.sym\\D", "", false, "D1", "", ""},
        {"\"\"\t\\symlib.sym\\Q", kBinBase, false, "", "", kBinBase + "\\symlib.sym\\Q"},
        {"", kBinBase, false, "", "", kBinBase},
    };
    for (const Case& c : cases) {
        // The stale values show that the reader clears name and description itself, even for a
        // line it refuses.
        std::string name = "stale", description = "stale", path = c.base;
        EXPECT_EQ(ParsePartsBinLine(c.line, name, description, path), c.valid) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(description, c.description) << c.line;
        EXPECT_EQ(path, c.path) << c.line;
    }
}

TEST(PartsBinLine, SplitsSymbolPathsAndFileNames)
{
    std::string library, symbol;
    // The split is at the last backslash, so the library keeps its folders and extension.
    ASSERT_TRUE(SplitSymbolPath("C:\\k\\dv\\symlib.sym\\Q", library, symbol));
    EXPECT_EQ(library, "C:\\k\\dv\\symlib.sym");
    EXPECT_EQ(symbol, "Q");
    EXPECT_FALSE(SplitSymbolPath("symlib.sym", library, symbol));
    // A tab name ends at the first dot, not the last, so v2 is lost along with the extension.
    EXPECT_EQ(TabNameOfFile("Passive.v2.@@@"), "Passive");
    EXPECT_EQ(TabNameOfFile("Plain"), "Plain");
}

TEST(PartsBinTabs, FixtureFolderGivesSortedTabs)
{
    const auto tabs = LoadPreferredPartsTabs(std::string(KORVALEN_TEST_DATA) + "/ppl");
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].name, "Passive");
    EXPECT_EQ(tabs[1].name, "Transistors");
    // Lines are sorted by character value, and a quote comes before digits and letters. So the
    // quoted BC557 stands ahead of the bare 2N2222. BADLINE is kept, because loading doesn't judge
    // the lines.
    const std::vector<std::string> expected = {
        "\"2N2222 NPN transistor\",\\symlib.sym\\Q", "\"2N3904 small NPN\"\t\\symlib.sym\\Q",
        "\"BC557 PNP general purpose\" \\symlib.sym\\QP", "2N2222\t\\symlib.sym\\Q", "BADLINE"};
    EXPECT_EQ(tabs[1].lines, expected);
    std::string name, description, path;
    EXPECT_TRUE(ParsePartsBinLine(tabs[0].lines[0], name, description, path));
    EXPECT_EQ(name, "C1");
    // A folder that doesn't exist gives an empty list, not an error.
    EXPECT_TRUE(LoadPreferredPartsTabs(std::string(KORVALEN_TEST_DATA) + "/no-such-folder").empty());
}

TEST(PartsBinTabs, LongLinesGoOnAsTheNextLineAndEqualLinesKeepTheirPlace)
{
    const std::string longName(300, 'x');
    // A line is cut at 255 characters, so 300 become 255 and 45, each a line of its own. Blanks,
    // tabs and CR at a line's end are dropped, and so is the empty line. That leaves five.
    const auto lines = TabLinesOfText("b\t\\s\\B \t\r\n" + longName + "\n\na\t\\s\\A\nb\t\\s\\B\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "a\t\\s\\A");
    EXPECT_EQ(lines[1], "b\t\\s\\B");
    EXPECT_EQ(lines[2], "b\t\\s\\B");
    // The shorter piece sorts first because it is a prefix of the longer one; sorting separates
    // the pieces from their original order.
    EXPECT_EQ(lines[3], std::string(45, 'x'));
    EXPECT_EQ(lines[4], std::string(255, 'x'));
}

// Gives each test an empty folder of its own to write tabs into, named after the test and removed
// afterwards.
class TabFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = (fs::temp_directory_path() /
                  ("korvalen-ppl-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                     .string();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Read(const std::string& file) const
    {
        const auto bytes = platform::readWholeFile(folder + "/" + file);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string folder;
};

TEST_F(TabFolder, WritingKeepsTheOldFileAsBackupAndReadsBack)
{
    const std::string old = "old\t\\a\\b\n";
    platform::writeWholeFileAtomic(folder + "/Mine.@@@", old.data(), old.size());
    // The middle entry has no name and is left out of the file. The others keep the order given;
    // only the one with a description is put in quotes, and a tab separates it from the path.
    const std::vector<TabEntry> entries = {
        {"R1", "", "\\symlib.sym\\R", {}}, {"", "dropped", "\\x\\y", {}}, {"Q1", "NPN part", "C:\\lib.sym\\Q", {}}};
    ASSERT_TRUE(WriteTabFile(folder, "Mine", entries).ok);
    EXPECT_EQ(Read("Mine.bak"), "old\t\\a\\b\n");
    EXPECT_EQ(Read("Mine.@@@"), "R1\t\\symlib.sym\\R\n\"Q1 NPN part\"\tC:\\lib.sym\\Q\n");
    const auto tabs = LoadPreferredPartsTabs(folder);
    // The backup lies in the same folder but isn't counted as a tab.
    ASSERT_EQ(tabs.size(), 1u);
    std::string name, description, path;
    // Q1 was written second but is read back first, since its line starts with a quote and sorts
    // ahead of R1.
    ASSERT_TRUE(ParsePartsBinLine(tabs[0].lines[0], name, description, path));
    EXPECT_EQ(name + "|" + description + "|" + path, "Q1|NPN part|C:\\lib.sym\\Q");
}

TEST_F(TabFolder, ATabWithoutPartsLeavesNoFile)
{
    const std::string old = "R1\t\\a\\R\n";
    platform::writeWholeFileAtomic(folder + "/Gone.@@@", old.data(), old.size());
    // The only entry has no name, so nothing is left to write. The old file then becomes the
    // backup and no new one is made, which still counts as success.
    ASSERT_TRUE(WriteTabFile(folder, "Gone", {{"", "", "\\a\\b", {}}}).ok);
    EXPECT_FALSE(fs::exists(folder + "/Gone.@@@"));
    EXPECT_TRUE(fs::exists(folder + "/Gone.bak"));
    EXPECT_TRUE(LoadPreferredPartsTabs(folder).empty());
}

TEST(PartsBinTabs, TabNamesThatCannotNameAFileAreRefused)
{
    // The result is a description of the problem, empty for a usable name. A dot is refused
    // because the name read back ends at the first one: a.b would return as a. Slashes,
    // backslashes and colons would make it a path instead of a plain file name.
    for (const char* bad : {"", "a.b", "../up", "x/y", "back\\slash", "c:", "tab\tname"})
        EXPECT_FALSE(TabNameProblem(bad).empty()) << bad;
    for (const char* good : {"Transistors", "My parts", "op-amps_2"})
        EXPECT_TRUE(TabNameProblem(good).empty()) << good;
}

} // namespace
} // namespace schematic
