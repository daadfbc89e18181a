/*
 * Checks how a listing is cut into lines and words, and how the index of its tables is built from
 * it. The tests open stored listings or write small ones to scratch files, then hand a
 * ListingFile's descriptor to ListingLines or the file itself to buildListingIndex. Results are
 * held against values worked out by hand, against offsets noted while the text was composed, or
 * against a second reading in one part. Line limits and part sizes are made very small so that
 * borders fall inside lines, rows and titles.
 */
#include "filters/pellmark/listing_index.h"
#include "filters/pellmark/listing_lines.h"

#include "listing_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace filters;
using listingtest::dataPath;
using listingtest::scratchFile;

// Reads the whole file through ListingLines and copies each view into a string, so the result
// outlives the reader. The ListingFile stays in scope throughout because the lines are read from
// its descriptor.
std::vector<std::string> linesOf(const std::string& path, std::size_t maxLine, bool& failed)
{
    const ListingFile file(path);
    EXPECT_TRUE(file.isOpen());
    ListingLines lines(file.descriptor(), 0, file.stamp().size, maxLine);
    std::vector<std::string> out;
    std::string_view line;
    while (lines.next(line))
        out.emplace_back(line);
    // Asked only after the loop, since next() returns false both at the end of the file and on a
    // line that is too long.
    failed = lines.failed();
    return out;
}

TEST(ListingLines, SplitsAtLineEndsAcrossBlocks)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A final line end opens no further line, so "one" and "one\n" both give one line, while
    // "\n\n" gives two empty ones. A "\r" before the end is dropped even without a "\n" after it.
    // In the last case the first 16 bytes stop just after the "n", which parts it from its "\r\n".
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
        // Starts as true so that the check below shows linesOf has set it.
        bool failed = true;
        // Each case overwrites the same scratch file; the one before it was closed when linesOf
        // returned.
        EXPECT_EQ(linesOf(scratchFile("lines", c.text), 16, failed), c.lines) << c.text;
        EXPECT_FALSE(failed);
    }
}

TEST(ListingLines, LineLongerThanTheLimitFails)
{
    bool failed = false;
    const std::vector<std::string> got =
        linesOf(scratchFile("long", "short\n" + std::string(40, 'x') + "\nend\n"), 16, failed);
    // The 40 characters exceed the limit of 16. Reading stops there for good: lines before the
    // long one are kept, and "end" after it is not reached.
    EXPECT_EQ(got, std::vector<std::string>{"short"});
    EXPECT_TRUE(failed);
}

TEST(ListingWords, BlankOrTabSeparatedAndBounded)
{
    // Runs of separators count as one, and those at either end make no empty words.
    EXPECT_EQ(listingWords(" a\tb  c\t"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(listingWords(" \t ").empty());
    std::string many;
    for (std::size_t w = 0; w < kMaxListingWords + 10; ++w)
        many += "w ";
    // Words beyond the limit are dropped without any error, so a line of ten too many still gives
    // exactly the limit.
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
    // The titles are a bit mask, one bit per kind of title, so 1u << 3 means that only bit 3 is
    // set. The words are those of the header line, and the rows are the data lines under it.
    const Expected tables[] = {{1u << 0, 4, 3}, {1u << 0, 5, 3}, {1u << 1, 5, 2}, {1u << 3, 3, 1},
                               {1u << 4, 3, 2}, {1u << 5, 3, 1}, {1u << 1, 3, 3}};
    ASSERT_EQ(index.tables.size(), std::size(tables));
    for (std::size_t t = 0; t < std::size(tables); ++t) {
        EXPECT_EQ(index.tables[t].titles, tables[t].titles) << t;
        EXPECT_EQ(index.tables[t].words.size(), tables[t].words) << t;
        EXPECT_EQ(index.tables[t].rows, tables[t].rows) << t;
    }
    // Columns count from 0. Column 1 holds complex values and column 3 plain ones, so a reader has
    // to ask per column.
    EXPECT_EQ(index.tables[2].column("vdb(2)"), 3);
    EXPECT_TRUE(index.tables[2].complexAt(1));
    EXPECT_FALSE(index.tables[2].complexAt(3));
}

TEST(ListingIndex, MarksEveryBlockOfRows)
{
    std::string text = "marks\n.PRINT TRAN V(1)\n.END\n**** TRANSIENT ANALYSIS\n\ntime V(1)\n\n";
    std::vector<std::size_t> offsets;
    for (int r = 0; r < 3000; ++r) {
        // Taken before the row is appended, so offsets[r] is the byte at which row r begins. The
        // scratch file is written in binary mode, which keeps these equal to the file's offsets.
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
    // Marks stand at rows 0, K and 2K, with K for kRowsPerMark. Three marks for 3000 rows hold
    // only while K lies between 1000 and 1499, so a change of that constant may need a change
    // here.
    ASSERT_EQ(table.marks.size(), 3u);
    for (std::size_t m = 0; m < table.marks.size(); ++m) {
        const std::size_t row = m * ListingTable::kRowsPerMark;
        EXPECT_EQ(table.marks[m], (filters::RowMark{row, offsets[row]})) << m;
    }
}

// The offsets of a table's rows, read line by line from its first.
std::vector<std::uint64_t> rowOffsetsOf(const ListingFile& file, const ListingTable& table)
{
    std::vector<std::uint64_t> offsets;
    filters::ListingLines lines(file.descriptor(), table.firstRow, file.stamp().size);
    std::string_view line;
    // The size is tested first so that no line is read once all rows are found, and none at all
    // for a table without rows. The loop counts lines, not rows, and so relies on the rows of a
    // table following one another without a gap.
    while (offsets.size() < table.rows && lines.next(line))
        offsets.push_back(lines.lineOffset());
    return offsets;
}

// The tables are read in parts on threads of their own; wherever the parts
// begin and end (within a run of rows, at a title, between a title and its
// header), the index is the one a reading in one part makes, and its marks
// (where the parts make more of them) stand at the rows they name.
TEST(ListingIndex, PartsGiveTheIndexOfOneReading)
{
    // Text and number rows ahead of the first title check that a row by itself opens no table.
    // Lines end in "\r\n" throughout, so offsets must count both bytes.
    std::string tricky = "tricky\r\n.PRINT TRAN V(1)\r\n.END\r\nnote before the tables\r\n1 2 rows of no table\r\n"
                         "**** TRANSIENT ANALYSIS\r\n***********\r\n\r\n  time\tV(1)\r\n\r\n";
    for (int r = 0; r < 2500; ++r)
        tricky += std::to_string(r) + " " + std::to_string(-r) + "\r\n";
    // Puts title words inside a row, a header made of numbers, a title directly after rows, and a
    // last line with no line end.
    tricky += "7 8 TRANSIENT ANALYSIS in a row\r\n9 10\r\n\r\n**** AC ANALYSIS\r\n1 2 3\r\n4 5 6\r\n"
              "**** DC TRANSFER CURVES\r\n**** BEGIN TEXT\r\nhead er\r\n\r\n\r\n-1 -2\r\n** stars\r\n3 4\r\n"
              "**** DC TRANSFER CURVES\r\nv V(1)\r\n1 1\r\ntext\r\n2 2\r\n5 5";
    const std::vector<std::string> paths = {dataPath("classic.out"), dataPath("engine_sample.out"),
                                            dataPath("engine_kinds.out"), dataPath("control_alias.out"),
                                            scratchFile("tricky.out", tricky)};
    {
        // The tricky listing's tables, as a reading line by line finds them:
        // a row with a title continues its table, a row may be a header, a
        // title line with "**" before a header is passed over, rows outside a
        // table and after a "**" line count for none.
        ListingIndex index;
        ASSERT_TRUE(buildListingIndex(ListingFile(paths.back()), index));
        const std::vector<std::vector<std::string>> words = {
            {"time", "V(1)"}, {"1", "2", "3"}, {"head", "er"}, {"v", "V(1)"}};
        // The first table has the 2500 rows of the loop plus "7 8 TRANSIENT ANALYSIS in a row" and
        // "9 10", hence 2502. In the last one "text" ends the table after "1 1", so "2 2" and "5
        // 5" are not counted.
        const std::vector<std::size_t> rows = {2502, 1, 1, 1};
        const std::vector<std::uint32_t> titles = {1, 2, 4, 4};
        ASSERT_EQ(index.tables.size(), words.size());
        for (std::size_t t = 0; t < words.size(); ++t) {
            EXPECT_EQ(index.tables[t].words, words[t]) << t;
            EXPECT_EQ(index.tables[t].rows, rows[t]) << t;
            EXPECT_EQ(index.tables[t].titles, titles[t]) << t;
        }
    }
    for (const std::string& path : paths) {
        const ListingFile file(path);
        ListingIndex whole;
        // A part size of 2^40 bytes is far beyond these listings, so this index comes from one
        // part and serves as the measure for the others.
        ASSERT_TRUE(buildListingIndex(file, whole, std::uint64_t{1} << 40)) << path;
        // Sizes from a single byte up to 4096 shift the borders, so that they fall in the middle
        // of words and lines as well as between them.
        for (const std::uint64_t part : {1u, 5u, 64u, 700u, 4096u}) {
            ListingIndex parted;
            ASSERT_TRUE(buildListingIndex(file, parted, part)) << path;
            ASSERT_EQ(parted.tables.size(), whole.tables.size()) << path << " " << part;
            for (std::size_t t = 0; t < whole.tables.size(); ++t) {
                const ListingTable& a = whole.tables[t];
                const ListingTable& b = parted.tables[t];
                const std::string what = path + " part " + std::to_string(part) + " table " + std::to_string(t);
                EXPECT_EQ(b.titles, a.titles) << what;
                EXPECT_EQ(b.words, a.words) << what;
                EXPECT_EQ(b.rows, a.rows) << what;
                EXPECT_EQ(b.firstRow, a.firstRow) << what;
                const std::vector<std::uint64_t> offsets = rowOffsetsOf(file, a);
                ASSERT_EQ(offsets.size(), a.rows) << what;
                // A table has marks exactly when it has rows.
                ASSERT_EQ(b.marks.empty(), a.rows == 0) << what;
                for (std::size_t m = 0; m < b.marks.size(); ++m) {
                    // Marks are not compared with those of the whole reading, because parts may
                    // add some. What must hold is that the first stands at row 0, that rows rise
                    // strictly, and that no gap exceeds kRowsPerMark.
                    const std::size_t from = m == 0 ? 0 : b.marks[m - 1].row;
                    EXPECT_TRUE(m == 0 ? b.marks[m].row == 0 : b.marks[m].row > from) << what;
                    EXPECT_LE(b.marks[m].row - from, ListingTable::kRowsPerMark) << what;
                    // Fatal, since the next line uses the row as an index into offsets.
                    ASSERT_LT(b.marks[m].row, offsets.size()) << what;
                    EXPECT_EQ(b.marks[m].offset, offsets[b.marks[m].row]) << what << " mark " << m;
                }
                if (!b.marks.empty()) {
                    // The same bound for the stretch after the last mark, so that any row can be
                    // reached from a mark by passing over fewer than kRowsPerMark rows.
                    EXPECT_LE(b.rows - b.marks.back().row, ListingTable::kRowsPerMark) << what;
                }
            }
        }
    }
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
    // Builds into the index that still holds the table found above, so the empty list below also
    // shows that a build discards earlier results.
    ASSERT_TRUE(buildListingIndex(ListingFile(scratchFile("noend", withoutEnd)), index));
    EXPECT_FALSE(index.deckEnded);
    EXPECT_TRUE(index.tables.empty());
    // The .PRINT line is recorded although the deck never ends; only the tables depend on ".END".
    EXPECT_EQ(index.prints.size(), 1u);
}

} // namespace
