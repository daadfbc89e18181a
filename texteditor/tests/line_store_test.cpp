/*
 * Loads text into a LineStore from bytes and files and checks what comes out: lines with their
 * ends, saved bytes, ranges of text and joined statements. One table of line-end cases serves both
 * the in-memory and the file test, and random bytes widen it. The rule behind most checks is that
 * each line keeps its own end, only the last line has none, and saving an unedited store gives
 * back the loaded bytes. File tests work in a LineStoreScratch folder that goes away with the
 * object.
 */
#include "texteditor/line_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

namespace texteditor {
namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test programs running at the same time apart. The
// destructor removes the folder with all its files.
class LineStoreScratch {
public:
    LineStoreScratch()
    {
        path_ = fs::temp_directory_path() / ("line_store_test_" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~LineStoreScratch() { fs::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::string Write(const std::string& name, std::string_view bytes) const
    {
        // Binary mode keeps the platform from translating line ends. The stream closes on return,
        // so the bytes are in the file before the caller opens it.
        std::ofstream out(File(name), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return File(name);
    }

private:
    fs::path path_;
};

std::string ReadLineStoreFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The lines of a store as "text|end" strings, the end written as CRLF, LF,
// CR or nothing.
std::vector<std::string> DescribeLines(const LineStore& store)
{
    std::vector<std::string> out;
    for (const LineRecord& line : store.Lines()) {
        const char* end = line.end == LineEnd::CrLf ? "CRLF"
                          : line.end == LineEnd::Lf ? "LF"
                          : line.end == LineEnd::Cr ? "CR"
                                                    : "";
        out.push_back(std::string(line.Text()) + "|" + end);
    }
    return out;
}

struct LineEndCase {
    const char* name;
    std::string bytes;
    // Bytes that finish with a line end give one more, empty line: "a\r" is "a|CR" and "|".
    std::vector<std::string> lines;
    // True as soon as one line end is not CR LF; a text without line ends counts as standard.
    bool nonStandard;
    // The end of the first line, or CR LF when the text has no line end.
    LineEnd newLineEnd;
};

const std::vector<LineEndCase>& LineEndCases()
{
    // The NUL case passes explicit lengths because a plain literal would stop at the NUL; 8 counts
    // a, NUL, b, the bar and CRLF.
    static const std::vector<LineEndCase> cases = {
        {"empty file", "", {"|"}, false, LineEnd::CrLf},
        {"CR LF", "a\r\nb\r\n", {"a|CRLF", "b|CRLF", "|"}, false, LineEnd::CrLf},
        {"LF", "a\nb\n", {"a|LF", "b|LF", "|"}, true, LineEnd::Lf},
        {"CR", "a\rb\r", {"a|CR", "b|CR", "|"}, true, LineEnd::Cr},
        // The fault: a first line ending in LF turned every LF into CR, so a
        // later CR LF became CR CR.
        {"LF first, then CR LF", "a\nb\r\nc\n", {"a|LF", "b|CRLF", "c|LF", "|"}, true, LineEnd::Lf},
        {"CR LF first, then lone LF and CR", "a\r\nb\nc\rd", {"a|CRLF", "b|LF", "c|CR", "d|"}, true, LineEnd::CrLf},
        {"no final line end", "abc", {"abc|"}, false, LineEnd::CrLf},
        {"two final line ends", "abc\r\n\r\n", {"abc|CRLF", "|CRLF", "|"}, false, LineEnd::CrLf},
        {"LF CR is two line ends", "a\n\rb", {"a|LF", "|CR", "b|"}, true, LineEnd::Lf},
        {"CR at the very end", "a\r", {"a|CR", "|"}, true, LineEnd::Cr},
        {"NUL is a character", std::string("a\0b\r\n", 5), {std::string("a\0b|CRLF", 8), "|"}, false, LineEnd::CrLf},
    };
    return cases;
}

TEST(LineStoreTest, LineEndsAreKeptPerLineAndSavedByteForByte)
{
    for (const LineEndCase& c : LineEndCases()) {
        SCOPED_TRACE(c.name);
        LineStore store;
        EXPECT_EQ(store.LoadBytes(c.bytes), c.nonStandard);
        EXPECT_EQ(DescribeLines(store), c.lines);
        EXPECT_EQ(store.NewLineEnd(), c.newLineEnd);
        EXPECT_EQ(store.SavedBytes(), c.bytes);
    }
}

TEST(LineStoreTest, FilesOpenAndSaveByteIdentical)
{
    LineStoreScratch scratch;
    for (const LineEndCase& c : LineEndCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.Write("in.cir", c.bytes);
        LineStore store;
        LoadResult loaded = store.LoadFile(path);
        ASSERT_TRUE(loaded.Loaded()) << loaded.message;
        EXPECT_EQ(loaded.nonStandardLineEnds, c.nonStandard);
        // A successful load can carry a message too, so callers must judge success by Loaded() and
        // not by an empty message.
        EXPECT_EQ(loaded.message, c.nonStandard ? std::string(kLineEndWarning) : std::string());
        const std::string out = scratch.File("out.cir");
        SaveResult saved = store.SaveFile(out);
        ASSERT_TRUE(saved.saved) << saved.message;
        EXPECT_EQ(ReadLineStoreFile(out), c.bytes);
    }
}

TEST(LineStoreTest, RandomBytesSurviveLoadAndSave)
{
    std::mt19937 random(58);
    // CR and LF appear twice to make line ends, and CR next to LF, more frequent.
    const std::string alphabet = std::string("ab \t\r\n\r\n;+$", 12) + std::string(1, '\0') + "\xE9";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        // The length is drawn once, at the start of the loop; 0 tests the empty text.
        for (int i = length(random); i > 0; --i)
            bytes += alphabet[pick(random)];
        LineStore store;
        store.LoadBytes(bytes);
        ASSERT_EQ(store.SavedBytes(), bytes) << "round " << round;
        for (std::int32_t i = 0; i + 1 < store.LineCount(); ++i)
            ASSERT_NE(store.Lines()[static_cast<std::size_t>(i)].end, LineEnd::None);
        ASSERT_EQ(store.Lines().back().end, LineEnd::None);
    }
}

TEST(LineStoreTest, AVeryLongLineLoadsWhole)
{
    LineStoreScratch scratch;
    // 3 << 20 is 3145728 characters, meant to outgrow a fixed line buffer. The single y would show
    // text that was shifted or repeated.
    std::string longLine(3 << 20, 'x');
    longLine[12345] = 'y';
    const std::string bytes = "* title\r\n" + longLine + "\r\n.end";
    LineStore store;
    ASSERT_TRUE(store.LoadFile(scratch.Write("long.cir", bytes)).Loaded());
    ASSERT_EQ(store.LineCount(), 3);
    EXPECT_EQ(store.LineText(1), longLine);
    EXPECT_EQ(store.GetText({0, 2}, {2, 1}), "title\r\n" + longLine + "\r\n.");
    EXPECT_EQ(store.SavedBytes(), bytes);
}

TEST(LineStoreTest, AFileThatCannotBeReadLeavesTheStoreAsItWas)
{
    LineStoreScratch scratch;
    LineStore store;
    store.LoadBytes("kept\n");
    // An empty name gives the scratch folder itself. /dev/zero can be opened but never ends, so
    // the load has to turn it down without reading to the end.
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", scratch.File("missing.cir")},
        {"folder", scratch.File("")},
        {"device", "/dev/zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadResult result = store.LoadFile(c.path);
        EXPECT_EQ(result.status, LoadStatus::CannotOpen);
        EXPECT_FALSE(result.message.empty());
        EXPECT_EQ(store.SavedBytes(), "kept\n");
    }
}

TEST(LineStoreTest, GetLineClampsAndLineIndexFindsOnlyOwnRecords)
{
    LineStore store;
    store.LoadBytes("a\r\nb\r\nc");
    // Only the upper side is clamped: a negative index gives null, an index past the end gives the
    // last line. LineText differs, as it returns an empty text past the end.
    EXPECT_EQ(store.GetLine(-1), nullptr);
    EXPECT_EQ(store.GetLine(1)->Text(), "b");
    EXPECT_EQ(store.GetLine(store.LineCount() + 5)->Text(), "c");
    EXPECT_EQ(store.LineIndex(store.GetLine(2)), 2);
    LineRecord stranger;
    EXPECT_EQ(store.LineIndex(&stranger), -1);
    EXPECT_EQ(store.LineText(7), "");
}

TEST(LineStoreTest, GetTextJoinsLinesWithTheirOwnEndsInEitherOrder)
{
    LineStore store;
    store.LoadBytes("first\nsecond\r\nthird\rfourth");
    struct Case {
        TextPos a, b;
        std::string text;
    } cases[] = {
        {{0, 1}, {0, 3}, "ir"},      {{0, 2}, {2, 3}, "rst\nsecond\r\nthi"}, {{2, 3}, {0, 2}, "rst\nsecond\r\nthi"},
        {{0, 99}, {1, 2}, "\nse"},   // a column past the end counts as the end
        {{3, 0}, {3, 99}, "fourth"}, // the last line has no line end
        {{1, 6}, {2, 0}, "\r\n"},    // a line end alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.GetText(c.a, c.b), c.text);
}

// Starts with the cursor at -1, before the first line. Each call moves it to the last line the
// statement used, and that index goes into lastLines; the loop ends when no statement is left.
std::vector<std::string> AllStatements(const LineStore& store, bool join, std::vector<int>* lastLines = nullptr)
{
    std::vector<std::string> out;
    std::int32_t cursor = -1;
    while (auto statement = store.GetStatement(cursor, join)) {
        out.push_back(*statement);
        if (lastLines)
            lastLines->push_back(cursor);
    }
    return out;
}

TEST(LineStoreTest, StatementsJoinContinuationLines)
{
    // A continuation adds one blank and its text without the plus and the blanks after it: "X1 a"
    // and "  + x" give "X1 a x". The first line's comment goes to the end, later ones are dropped.
    // Empty and "*$" lines are skipped only if a plus line follows; otherwise the cursor stays at
    // 0 and they come out as statements of their own.
    struct Case {
        const char* name;
        std::string text;
        bool join;
        std::vector<std::string> statements;
        std::vector<int> lastLines;
    } cases[] = {
        {"comment moves to the end, separator passed over",
         "R1 1 2 ; load\r\n+ 10k\r\n*$\r\n+TC=1",
         true,
         {"R1 1 2  10k TC=1; load"},
         {3}},
        {"blanks before the plus", "X1 a\n  + x\n", true, {"X1 a x", ""}, {1, 2}},
        {"continuation comments are dropped", "C1 1 0\n+1u ; big\n", true, {"C1 1 0 1u ", ""}, {1, 2}},
        {"passed-over lines come back before a non-continuation",
         "R1 1 2\n\n*$ sep\nR2 2 3",
         true,
         {"R1 1 2", "", "*$ sep", "R2 2 3"},
         {0, 1, 2, 3}},
        {"empty plus line adds a blank", "V1 1 0\n+\n", true, {"V1 1 0 ", ""}, {1, 2}},
        {"without joining every line is a statement", "R1 1 2\n+ 10k", false, {"R1 1 2", "+ 10k"}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        store.LoadBytes(c.text);
        std::vector<int> lastLines;
        EXPECT_EQ(AllStatements(store, c.join, &lastLines), c.statements);
        EXPECT_EQ(lastLines, c.lastLines);
    }
}

TEST(LineStoreTest, TranslatedLinesGoBeforeTheLastLineWithTheStoresLineEnd)
{
    LineStore fresh;
    // A new store already holds one empty last line. Text goes in before it, so the saved bytes
    // finish with a line end.
    fresh.AddTextLine("* translated");
    fresh.AddTextLine(".end");
    EXPECT_EQ(fresh.SavedBytes(), "* translated\r\n.end\r\n");

    LineStore unix;
    unix.LoadBytes("a\n");
    unix.AddTextLine("b");
    EXPECT_EQ(unix.SavedBytes(), "a\nb\n");

    // Replaces the text but keeps the line's LF. The bookmark set next lives in the record and
    // never reaches the saved bytes.
    unix.SetLineText(0, "A");
    unix.SetBookmark(1, true);
    EXPECT_EQ(unix.SavedBytes(), "A\nb\n");
    EXPECT_TRUE(unix.GetLine(1)->bookmark);
}

TEST(LineStoreTest, LineOperationsKeepEveryLineButTheLastEnded)
{
    LineStore store;
    store.LoadBytes("one\r\ntwo");
    // "two" was the last line and had no end; it gains CR LF once another line follows, and
    // "three" becomes the line without one.
    EXPECT_EQ(store.AppendLine(LineRecord("three")), 2);
    EXPECT_EQ(store.SavedBytes(), "one\r\ntwo\r\nthree");

    // Index -1 means in front of the first line.
    EXPECT_EQ(store.InsertLineAfter(LineRecord("zero"), -1), 0);
    EXPECT_EQ(store.SavedBytes(), "zero\r\none\r\ntwo\r\nthree");

    // The record leaves with its own end, and the lines around it keep theirs.
    LineRecord taken = store.UnlinkLine(1);
    EXPECT_EQ(taken.Text(), "one");
    EXPECT_EQ(taken.end, LineEnd::CrLf);
    EXPECT_EQ(store.SavedBytes(), "zero\r\ntwo\r\nthree");

    // A line taken out outlives its store.
    LineRecord survivor;
    {
        LineStore gone;
        gone.LoadBytes("x\ny");
        survivor = gone.UnlinkLine(0);
    }
    EXPECT_EQ(survivor.Text(), "x");

    LineStore single;
    single.LoadBytes("only");
    // Taking out the only line leaves an empty one behind, so the count does not drop to 0.
    EXPECT_EQ(single.UnlinkLine(0).Text(), "only");
    EXPECT_EQ(single.LineCount(), 1);
    EXPECT_EQ(single.SavedBytes(), "");
}

TEST(LineStoreTest, WithLineEndsRewritesEveryKind)
{
    // CR LF is replaced as one end, whereas LF CR in the next check is two and gives two CR LF.
    EXPECT_EQ(WithLineEnds("a\r\nb\nc\rd", LineEnd::Lf), "a\nb\nc\nd");
    EXPECT_EQ(WithLineEnds("a\n\rb", LineEnd::CrLf), "a\r\n\r\nb");
    EXPECT_EQ(WithLineEnds("\r\n", LineEnd::Cr), "\r");
}

TEST(LineStoreTest, CharacterClasses)
{
    // The NUL is appended separately because the literal ends at its own. Failures print the
    // number, as control characters would not be readable.
    for (char c : std::string(" \t\r\n+\"!$%^&-~<>?/,;'{}=()*:") + std::string(1, '\0'))
        EXPECT_TRUE(CharIsDelimiter(c)) << int(c);
    for (char c : std::string("aZ09._@#[]|\\"))
        EXPECT_FALSE(CharIsDelimiter(c)) << c;
    EXPECT_TRUE(CharEqualNoCase('q', 'Q'));
    EXPECT_FALSE(CharEqualNoCase('\xE9', '\xC9')); // only ASCII letters fold
    EXPECT_FALSE(CharEqualNoCase('[', '{'));
    EXPECT_TRUE(TextEqualNoCase(".SubCkt", ".subckt"));
    // A text that is only the beginning of the other is not equal.
    EXPECT_FALSE(TextEqualNoCase(".subckt", ".subck"));
}

} // namespace
} // namespace texteditor
