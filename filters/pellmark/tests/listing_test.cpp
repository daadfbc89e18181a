#include "filters/pellmark/listing_index.h"
#include "filters/pellmark/listing_lines.h"

#include "listing_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace filters;
using listingtest::scratchFile;

std::vector<std::string> linesOf(const std::string& path, std::size_t maxLine, bool& failed)
{
    const ListingFile file(path);
    EXPECT_TRUE(file.isOpen());
    ListingLines lines(file.descriptor(), 0, file.stamp().size, maxLine);
    std::vector<std::string> out;
    std::string_view line;
    while (lines.next(line))
        out.emplace_back(line);
    failed = lines.failed();
    return out;
}

TEST(ListingLines, SplitsAtLineEndsAcrossBlocks)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"a\n\nb\r", {"a", "", "b"}},
        {"\n\n", {"", ""}},
        {"abcdef\nghijklm\nn\r\nopqrstu", {"abcdef", "ghijklm", "n", "opqrstu"}},
    };
    // A limit of 16 makes blocks of 16 bytes, so lines cross block ends.
    for (const Case& c : cases) {
        bool failed = true;
        EXPECT_EQ(linesOf(scratchFile("lines", c.text), 16, failed), c.lines) << c.text;
        EXPECT_FALSE(failed);
    }
}

TEST(ListingLines, LineLongerThanTheLimitFails)
{
    bool failed = false;
    const std::vector<std::string> got =
        linesOf(scratchFile("long", "short\n" + std::string(40, 'x') + "\nend\n"), 16, failed);
    EXPECT_EQ(got, std::vector<std::string>{"short"});
    EXPECT_TRUE(failed);
}

TEST(ListingWords, BlankOrTabSeparatedAndBounded)
{
    EXPECT_EQ(listingWords(" a\tb  c\t"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(listingWords(" \t ").empty());
    std::string many;
    for (std::size_t w = 0; w < kMaxListingWords + 10; ++w)
        many += "w ";
    EXPECT_EQ(listingWords(many).size(), kMaxListingWords);
}

TEST(ListingIndex, FindsDeckFactsAndTables)
{
    const ListingFile file(listingtest::dataPath("classic.out"));
    ListingIndex index;
    ASSERT_TRUE(buildListingIndex(file, index));
    EXPECT_TRUE(index.deckEnded);
    ASSERT_EQ(index.prints.size(), 6u);
    EXPECT_EQ(index.prints[0].keyword, "TRAN");
    EXPECT_EQ(index.prints[0].names.size(), 7u);
    EXPECT_EQ(index.prints[1].names, (std::vector<std::string>{"TIME", "V(2)"}));
    EXPECT_EQ(index.noiseWords, (std::vector<std::string>{"V(2)", "IIN"}));
    EXPECT_EQ(index.aliases.at("OUT"), "I(VIN)");

    struct Expected {
        std::uint32_t titles;
        std::size_t words;
        std::size_t rows;
    };
    const Expected tables[] = {{1u << 0, 4, 3}, {1u << 0, 5, 3}, {1u << 1, 5, 2}, {1u << 3, 3, 1},
                               {1u << 4, 3, 2}, {1u << 5, 3, 1}, {1u << 1, 3, 3}};
    ASSERT_EQ(index.tables.size(), std::size(tables));
    for (std::size_t t = 0; t < std::size(tables); ++t) {
        EXPECT_EQ(index.tables[t].titles, tables[t].titles) << t;
        EXPECT_EQ(index.tables[t].words.size(), tables[t].words) << t;
        EXPECT_EQ(index.tables[t].rows, tables[t].rows) << t;
    }
    EXPECT_EQ(index.tables[2].column("vdb(2)"), 3);
    EXPECT_TRUE(index.tables[2].complexAt(1));
    EXPECT_FALSE(index.tables[2].complexAt(3));
}

TEST(ListingIndex, MarksEveryBlockOfRows)
{
    std::string text = "marks\n.PRINT TRAN V(1)\n.END\n**** TRANSIENT ANALYSIS\n\ntime V(1)\n\n";
    std::vector<std::size_t> offsets;
    for (int r = 0; r < 3000; ++r) {
        offsets.push_back(text.size());
        text += std::to_string(r) + " " + std::to_string(2 * r) + "\n";
    }
    text += "\nafter the table\n";
    const ListingFile file(scratchFile("marks", text));
    ListingIndex index;
    ASSERT_TRUE(buildListingIndex(file, index));
    ASSERT_EQ(index.tables.size(), 1u);
    const ListingTable& table = index.tables[0];
    EXPECT_EQ(table.rows, 3000u);
    EXPECT_EQ(table.firstRow, offsets[0]);
    ASSERT_EQ(table.marks.size(), 3u);
    for (std::size_t m = 0; m < table.marks.size(); ++m)
        EXPECT_EQ(table.marks[m], offsets[m * ListingTable::kRowsPerMark]) << m;
}

TEST(ListingIndex, TablesOnlyAfterTheDeck)
{
    // A title inside the deck is no table; without ".END" nothing is.
    const char* const withEnd = "TRANSIENT ANALYSIS of an amplifier\nV1 1 0 1\n.END\n**** TRANSIENT ANALYSIS\n"
                                "time V(1)\n1 2\n";
    const char* const withoutEnd = "title\n.PRINT TRAN V(1)\n**** TRANSIENT ANALYSIS\ntime V(1)\n1 2\n";
    ListingIndex index;
    ASSERT_TRUE(buildListingIndex(ListingFile(scratchFile("deck", withEnd)), index));
    ASSERT_EQ(index.tables.size(), 1u);
    EXPECT_EQ(index.tables[0].words.front(), "time");
    ASSERT_TRUE(buildListingIndex(ListingFile(scratchFile("noend", withoutEnd)), index));
    EXPECT_FALSE(index.deckEnded);
    EXPECT_TRUE(index.tables.empty());
    EXPECT_EQ(index.prints.size(), 1u);
}

} // namespace
