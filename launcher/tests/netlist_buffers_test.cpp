// The segment store's text operations: ranges, positions, keyword search at
// line starts, copying in and out of segments, writing ranges, searches
// inside a segment and the token scanners.
#include "launcher/netlist_buffers.h"
#include "launcher/prep_run.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

using namespace launcher;

namespace {

// A netlist of many segments (lines of 100 bytes) and two libraries.
std::string bigNetlist()
{
    std::string t = ".MODEL ON THE TITLE LINE\n";
    for (int i = 0; i < 40; ++i) {
        std::string line = "R" + std::to_string(i) + " 1 2 1K";
        line.resize(99, ' ');
        t += line + "\n";
        if (i % 7 == 3)
            t += ".model m" + std::to_string(i) + " d\n";
    }
    return t + ".END\n";
}

const char* kLibrary = ".MODEL D1 D (IS=1N)\n*****\n.SUBCKT S 1 2\nR1 1 2 1\n.ENDS\n";

class SegmentTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store().Reset();
        store().ReadNetlistText(bigNetlist(), 0);
        store().ReadNetlistText(kLibrary, 1);
        store().ReadNetlistText("", 2);
    }
    SegmentStore& store() { return store_; }
    launcher::PrepRun run_;
    SegmentStore store_{run_};
    std::string range(const TextPosition& a, const TextPosition& b)
    {
        std::string s;
        store().AppendTextRange(s, a, b);
        return s;
    }
    platform::ScopedRecordingMessages boxes;
};

} // namespace

TEST_F(SegmentTextTest, FileRangesWriteBackEachFilesText)
{
    ASSERT_GT(store().FileStart(1), 3u); // the netlist took several segments
    for (std::size_t f = 0; f < 3; ++f) {
        TextPosition start, end;
        store().FileRange(store().FileStart(f), start, end);
        EXPECT_EQ(start, (TextPosition{store().FileStart(f), 0}));
        EXPECT_FALSE(store().SegmentAt(end.segment).continues);
        EXPECT_EQ(range(start, end), store().FileText(f)) << f;
        // The same through a file.
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(store().WriteTextRange(out, start, end));
        std::rewind(out);
        std::string written(store().FileText(f).size() + 8, '\0');
        written.resize(std::fread(written.data(), 1, written.size(), out));
        std::fclose(out);
        EXPECT_EQ(written, store().FileText(f));
    }
    // Segments after the first carry the line end that closed the one before.
    EXPECT_TRUE(store().SegmentAt(1).carriedLineEnd);
    EXPECT_EQ(store().SegmentBytes(1)[0], '\n');
    // A range that starts inside a segment keeps its first byte.
    EXPECT_EQ(range({1, 1}, {1, 4}), store().SegmentBytes(1).substr(1, 3));
    EXPECT_EQ(range({1, 0}, {1, 4}), store().SegmentBytes(1).substr(1, 3));
}

TEST_F(SegmentTextTest, PositionsAreOrderedBySegmentThenOffset)
{
    struct Case {
        TextPosition a, b;
        bool notAfter;
    } cases[] = {
        {{1, 5}, {1, 5}, true},   {{1, 4}, {1, 5}, true},    {{1, 6}, {1, 5}, false},
        {{0, 900}, {1, 0}, true}, {{2, 0}, {1, 900}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PositionNotAfter(c.a, c.b), c.notAfter) << c.a.segment << ":" << c.a.offset;
}

TEST_F(SegmentTextTest, KeywordSearchAtLineStarts)
{
    TextPosition start, end;
    store().FileRange(0, start, end);
    // Every .MODEL line of the netlist is found once, in order, across
    // segment ends, without regard to case; the title line never counts.
    std::vector<std::string> names;
    TextPosition p = start;
    while (store().FindLineKeyword(p, end, ".MODEL") == 1) {
        std::array<char, 8> name{};
        store().CopyFromSegment(3, p.offset, p.segment, name);
        names.push_back(name.data());
    }
    EXPECT_EQ(p, end);
    EXPECT_EQ(names, (std::vector<std::string>{"M3 ", "M10", "M17", "M24", "M31", "M38"}));

    // A keyword at the very start of a library file is found; the position is
    // the first character of the name.
    TextPosition libStart, libEnd;
    store().FileRange(store().FileStart(1), libStart, libEnd);
    TextPosition q = libStart;
    ASSERT_EQ(store().FindLineKeyword(q, libEnd, ".model"), 1);
    EXPECT_EQ(q, (TextPosition{libStart.segment, 7}));
    // From a place in another file the search starts at the end's file.
    TextPosition r = start;
    ASSERT_EQ(store().FindLineKeyword(r, libEnd, ".SUBCKT"), 1);
    EXPECT_EQ(store().SegmentBytes(r.segment).substr(r.offset, 1), "S");
    // Nothing behind the last match.
    EXPECT_EQ(store().FindLineKeyword(r, libEnd, ".SUBCKT"), 0);
    EXPECT_EQ(r, libEnd);
}

TEST_F(SegmentTextTest, KeywordSearchFromASegmentNotInUseFails)
{
    TextPosition p{SegmentStore::kSegmentCount - 1, 0};
    TextPosition end{0, 10};
    EXPECT_THROW(store().FindLineKeyword(p, end, ".MODEL"), PassAbort);
    EXPECT_EQ(PassErrorCode(run_), 1);
    EXPECT_EQ(run_.errors.text, "Memory Error\r");
}

TEST_F(SegmentTextTest, CopyingOutAndIn)
{
    std::size_t lib = store().FileStart(1);
    std::array<char, 64> buf{};
    // Never more than the segment holds behind the offset, nor than the
    // destination takes.
    EXPECT_EQ(store().CopyFromSegment(1000, 0, 0, buf), 64u);
    EXPECT_EQ(std::string(buf.data(), 8), ".MODEL O");
    EXPECT_EQ(store().CopyFromSegment(10, store().SegmentBytes(lib).size() - 4, lib, buf), 4u);
    EXPECT_EQ(store().CopyFromSegment(10, 5000, lib, buf), 0u);
    EXPECT_EQ(store().CopyFromSegment(10, 0, SegmentStore::kSegmentCount - 1, buf), 0u);

    // Rewriting a segment changes its file's text; the following segments of
    // the netlist move with it.
    std::string before = store().FileText(0);
    std::string second(store().SegmentBytes(1));
    std::string replacement = "\nC9 1 0 1U\n";
    store().CopyToSegment(replacement.size(), replacement, 1);
    EXPECT_EQ(store().SegmentBytes(1), replacement);
    std::string expected = before;
    expected.replace(expected.find(second.substr(1)), second.size() - 1, "C9 1 0 1U\n");
    EXPECT_EQ(store().FileText(0), expected);
    TextPosition start, end;
    store().FileRange(0, start, end);
    EXPECT_EQ(range(start, end), expected);

    // A segment cannot take more than 1,024 bytes.
    std::string tooLong(SegmentStore::kSegmentSize + 1, 'A');
    EXPECT_THROW(store().CopyToSegment(tooLong.size(), tooLong, 1), PassAbort);
    EXPECT_EQ(run_.errors.text, "Memory Error\r");
}

TEST_F(SegmentTextTest, SearchesInsideASegment)
{
    std::size_t lib = store().FileStart(1);
    std::string_view v = store().SegmentBytes(lib);
    std::size_t sub = v.find(".SUBCKT");
    struct Case {
        const char* pattern;
        std::size_t offset, length, expected;
    } cases[] = {
        {".subckt", 0, v.size(), sub + 7 + 1}, // found: 1-based index behind the match
        {"NOWHERE", 0, v.size(), v.size()},    // not found: offset + length
        {".SUBCKT", 0, sub + 6, sub + 6},      // the match must lie inside the stretch
        {".SUBCKT", sub + 1, 20, sub + 21},    // begins behind the match
    };
    for (const auto& c : cases)
        EXPECT_EQ(store().FindForward(c.pattern, lib, c.offset, c.length), c.expected) << c.pattern;
    EXPECT_EQ(store().FindForward(std::string(256, 'A'), lib, 0, v.size()), v.size());

    // The include marker after a line end, or right at the search start.
    store().ReadNetlistText("*include a.lib\nR1 1 0 1\n*INCLUDE B.LIB\n", 3);
    std::size_t f3 = store().FileStart(3);
    EXPECT_EQ(store().FindIncludeMarker(f3, 0, 40), 10u);
    std::size_t second = store().SegmentBytes(f3).find("\n*INCLUDE B");
    EXPECT_EQ(store().FindIncludeMarker(f3, 1, 40), second + 10);

    // Backwards: the offset before the match, or offset - length.
    std::size_t nl = v.find('\n');
    EXPECT_EQ(store().FindBackward('\n', lib, nl + 5, 10), static_cast<long>(nl) - 1);
    EXPECT_EQ(store().FindBackward('\n', lib, nl - 1, 5), static_cast<long>(nl) - 6);
}

TEST(TokenScanning, SeparatorsTokensAndContinuations)
{
    for (char c : std::string(" \t(),\n\r\x01\x7f"))
        EXPECT_TRUE(SeparatesTokens(c)) << int(c);
    for (char c : std::string("A1.+-*{}=\"/"))
        EXPECT_FALSE(SeparatesTokens(c)) << c;
    EXPECT_TRUE(SeparatesNames('*'));
    EXPECT_FALSE(SeparatesNames('A'));

    std::string_view s = "Q1 C B,E(QMOD) AREA=2\n+ OFF\n.END";
    EXPECT_EQ(TokenEnd(s, 0), 2u);
    EXPECT_EQ(TokenEnd(s, 9), 13u);
    EXPECT_EQ(TokenEnd("ABC", 0), 3u); // the end of the text separates
    EXPECT_EQ(TokenEnd(std::string(600, 'A'), 0), 255u);
    EXPECT_EQ(NextTokenStart(s, 2), 3u);
    EXPECT_EQ(NextTokenStart(s, 8), 9u);
    EXPECT_EQ(NextTokenStart(s, 21), 24u);                     // over "\n+ " to OFF
    EXPECT_EQ(NextTokenStart(s, 27), 27u);                     // a line end without '+'
    EXPECT_EQ(NextTokenStart(std::string(300, ' '), 0), 256u); // at most 256 looked at

    struct Case {
        const char* text;
        const char* token;
    } cases[] = {
        {"  (,MYLIB.LIB rest", "MYLIB.LIB"},
        {" \"MY LIB.LIB\" rest", "\"MY LIB.LIB\""},
        {" \"OPEN\nNEXT", "\"OPEN"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string token = "old";
        FirstToken(token, c.text);
        EXPECT_EQ(token, c.token) << c.text;
    }
}

TEST(SegmentComments, EndOfLineCommentsLeaveOnlyTheStatement)
{
    struct Case {
        const char* line;
        const char* kept;
    };
    const Case cases[] = {
        {"R1 1 2 1K ; load", "R1 1 2 1K "},
        {"R1 1 2 1K $ load", "R1 1 2 1K "},
        {"R1 1 2 1K\t$load", "R1 1 2 1K "}, // tabs read as blanks
        {"R1 1 2 1K // load", "R1 1 2 1K "},
        {"R1 1 2 1K//load", "R1 1 2 1K"},
        // A '$' inside a word is not a comment (ngspice reads "3K$" as a value).
        {"R1 1 2 3K$ Y", "R1 1 2 3K$ Y"},
        // Comment lines keep their '$' and "//" (the netlist's "*$" lines).
        {"*$ SEPARATOR // TEXT", "*$ SEPARATOR // TEXT"},
        {"* NOTE ; GONE", "* NOTE "},
        // Commands keep their variables and ngspice reads their comments.
        {".control\nalter r1 = $rv // x\n.endc\nR1 1 2 1K $ load", ".CONTROL\nalter r1 = $rv // x\n.ENDC\nR1 1 2 1K "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        launcher::PrepRun run;
        SegmentStore store(run);
        store.ReadNetlistText(std::string("TITLE $ KEPT // KEPT\n") + c.line + "\n.END\n", 0);
        EXPECT_EQ(store.FileText(0), std::string("TITLE $ KEPT // KEPT\n") + c.kept + "\n.END\n");
    }
}
