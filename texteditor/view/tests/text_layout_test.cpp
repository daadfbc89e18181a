/*
 * Checks the pixel arithmetic of the text view and the page arithmetic of printing without a
 * window, font or printer. Measures with made-up character widths stand in for a font, so the
 * expected numbers can be worked out by hand. Most view tests start from the same small window,
 * load a LineStore, and compare positions, scroll origins or paint runs with those numbers. The
 * long-line tests use a second measure that makes the cutting of a line into pieces visible in its
 * width. The last two tests need no store: they check page counts and header texts.
 */
#include "texteditor/view/print_layout.h"
#include "texteditor/view/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace texteditor {
namespace {

// Characters 10 pixels wide, lines 16 high, tabs every 40 pixels.
constexpr int kCharW = 10;
// The window shows ten lines of 16 pixels and is 400 pixels wide. Tests that need it scrolled set
// scrollX and scrollY on their own copy.
ViewGeometry LayoutGeometry()
{
    ViewGeometry g;
    g.lineHeight = 16;
    g.tabWidth = 4 * kCharW;
    g.clientWidth = 400;
    g.clientHeight = 160;
    return g;
}

// A tab carries the width to the next multiple of 40, even from a multiple: "abcd" ends at 40, so
// its tab ends at 80. In "a\t\tb" the widths run 10, 40, 80, 90. A count beyond the text stops at
// its end, and a negative one gives 0.
TEST(TextLayoutTest, TabsStopAtMultiplesOfTheTabWidthFromTheLineStart)
{
    const FixedWidthMeasure measure(kCharW);
    struct Case {
        const char* text;
        int count;
        int width;
    } const cases[] = {
        {"abc", 2, 20},   {"abc", 9, 30},     {"abc", -1, 0},    {"\tx", 1, 40},
        {"ab\tx", 3, 40}, {"abcd\tx", 5, 80}, {"a\t\tb", 4, 90}, {"", 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextExtent(measure, c.text, c.count, 40), c.width) << c.text << " " << c.count;
}

TEST(TextLayoutTest, PointsMapToTheNearestCharacterBoundary)
{
    LineStore store;
    store.LoadBytes("R1 1 2 1k\r\n\tC1\r\nlast");
    const FixedWidthMeasure measure(kCharW);
    ViewGeometry g = LayoutGeometry();
    struct Case {
        const char* name;
        ViewPoint point;
        TextPos pos;
        int caretX;
    } const cases[] = {
        {"margin edge is column 0", {20, 3}, {0, 0}, 20},    {"just right of the margin", {21, 3}, {0, 0}, 20},
        {"left half of a character", {24, 3}, {0, 0}, 20},   {"right half of a character", {26, 3}, {0, 1}, 30},
        {"right of the text", {390, 3}, {0, 9}, 110},        {"inside a tab's left half", {35, 20}, {1, 0}, 20},
        {"inside a tab's right half", {45, 20}, {1, 1}, 60}, {"below the text", {25, 150}, {2, 0}, 20},
        {"above the text", {26, -40}, {0, 1}, 30},           {"in the margin", {5, 40}, {2, 0}, 20},
    };
    for (const Case& c : cases) {
        const HitResult hit = PositionFromPoint(store, measure, g, c.point);
        EXPECT_EQ(hit.pos, c.pos) << c.name;
        EXPECT_EQ(hit.caret.x, c.caretX) << c.name;
        // The way back from the position must land on the caret the hit reported, or a click would
        // draw the caret in a different place from a later repaint.
        const ViewPoint back = PointFromPosition(store, measure, g, hit.pos);
        EXPECT_EQ(back.x, hit.caret.x) << c.name;
        EXPECT_EQ(back.y, hit.caret.y) << c.name;
    }
    g.scrollX = 30;
    g.scrollY = 16;
    EXPECT_EQ(PositionFromPoint(store, measure, g, {25, 3}).pos, (TextPos{1, 1})) << "scrolled origin added";
    EXPECT_EQ(PointFromPosition(store, measure, g, {2, 4}).x, 20 + 40 - 30);
}

TEST(TextLayoutTest, OnlyTheClipBandsLinesArePainted)
{
    ViewGeometry g = LayoutGeometry();
    g.scrollY = 16 * 999'990;
    const LineSpan span = LinesToPaint(g, 0, 160, 1'000'000);
    EXPECT_EQ(span.first, 999'988);
    EXPECT_EQ(span.last, 999'999);
    g.scrollY = 0;
    const LineSpan top = LinesToPaint(g, 32, 48, 100);
    EXPECT_EQ(top.first, 0);
    EXPECT_EQ(top.last, 4);
}

TEST(TextLayoutTest, ScrollingBringsTheCaretIntoView)
{
    LineStore store;
    std::string text;
    // Line i holds i characters, so {60, 60} below is the end of its line, 600 pixels from the
    // line's start.
    for (int i = 0; i < 100; ++i)
        text += std::string(std::size_t(i), 'x') + "\n";
    store.LoadBytes(text);
    const FixedWidthMeasure measure(kCharW);
    const ViewGeometry g = LayoutGeometry();
    // With the quarter flag the line's bottom lands 40 pixels down, a quarter of 160; without it,
    // on the window's bottom edge. Sideways, 600 + 16 - 400 + 20 = 236 leaves the caret at x = 620
    // - 236 = 384, one line height short of the right edge.
    struct Case {
        const char* name;
        TextPos pos;
        bool quarter;
        ViewPoint origin;
    } const cases[] = {
        {"visible stays", {3, 2}, true, {0, 0}},
        {"below, quarter down", {50, 0}, true, {0, 51 * 16 - 40}},
        {"below, at the bottom", {50, 0}, false, {0, 51 * 16 - 160}},
        {"right of the window", {60, 60}, false, {600 + 16 - 400 + 20, 61 * 16 - 160}},
    };
    for (const Case& c : cases) {
        const ViewPoint o = ScrollToShow(store, measure, g, c.pos, c.quarter);
        EXPECT_EQ(o.x, c.origin.x) << c.name;
        EXPECT_EQ(o.y, c.origin.y) << c.name;
    }
    ViewGeometry scrolled = g;
    scrolled.scrollY = 800;
    scrolled.scrollX = 300;
    const ViewPoint up = ScrollToShow(store, measure, scrolled, {10, 5}, true);
    EXPECT_EQ(up.y, 160) << "above: the line becomes the top line";
    // An origin of 54 puts the caret at 20 + 50 - 54 = 16, one line height in from the left edge.
    EXPECT_EQ(up.x, 50 - 16 + 20) << "left: the column comes back into view";
}

// The expected widths leave at least 100 pixels beyond the line and grow in hundreds: 900 still
// fits 1000, 901 needs 1001 and so gets 1100, and 1350 needs 1450 and gets 1500.
TEST(TextLayoutTest, TheHorizontalExtentGrowsInStepsAndNeverShrinks)
{
    EXPECT_EQ(GrownWidestLine(1000, 900), 1000);
    EXPECT_EQ(GrownWidestLine(1000, 901), 1100);
    EXPECT_EQ(GrownWidestLine(1000, 1350), 1500);
    EXPECT_EQ(GrownWidestLine(1500, 10), 1500);
}

// Widths with a cost per run on top of the characters' (as a measure that
// rounds each run would have), so the pieces a line is cut into show in the
// sums; remembers the longest run it was handed.
class PerRunMeasure final : public TextMeasure {
public:
    int RunWidth(std::string_view run) const override
    {
        longestRun = std::max(longestRun, run.size());
        // An empty run costs nothing; otherwise a count of 0 would measure 3 pixels.
        return run.empty() ? 0 : static_cast<int>(run.size()) * kCharW + 3;
    }
    // Mutable because RunWidth is const in the interface but has to record what it was handed.
    mutable std::size_t longestRun = 0;
};

TEST(TextLayoutTest, RunsBetweenTabsAreMeasuredInPiecesFromTheirStart)
{
    // The x characters fill columns 0 to 1199, the tab is column 1200, and the y characters fill
    // 1201 to 1900.
    const std::string text = std::string(1200, 'x') + "\t" + std::string(700, 'y');
    // Pieces are counted from the start of the run, not of the line. Column 512 already belongs to
    // the second piece, which ends at 1024. The piece holding column 1100 would end at 1536 but
    // stops at the tab, and the one holding 1800 stops at the end of the text.
    const struct {
        std::int32_t runStart;
        std::int32_t column;
        std::int32_t end;
    } pieces[] = {
        {0, 0, kMeasurePiece},    {0, 511, kMeasurePiece}, {0, 512, 2 * kMeasurePiece},     {0, 1100, 1200},
        {1201, 1201, 1201 + 512}, {1201, 1800, 1901},      {100, 100, 100 + kMeasurePiece},
    };
    for (const auto& p : pieces)
        EXPECT_EQ(PieceEnd(text, p.runStart, p.column), p.end) << p.runStart << " " << p.column;

    const PerRunMeasure measure;
    // Each piece adds 3 pixels, so the width tells how many there were. The 1200 characters before
    // the tab measure 12'009, and the next multiple of 40 is 12'040.
    const struct {
        std::int32_t count;
        int width;
    } extents[] = {
        {0, 0},
        {1, 13},
        {512, 5123},
        {513, 5123 + 13},             // a second piece begins at 512
        {1200, 12000 + 3 * 3},        // three pieces: 512, 512, 176
        {1201, 12040},                // the tab stops at the next multiple of 40
        {1202, 12040 + 13},           // the run after the tab starts its own pieces
        {1901, 12040 + 7000 + 2 * 3}, // 512 and 188
        {5000, 12040 + 7000 + 2 * 3}, // beyond the text
    };
    for (const auto& e : extents)
        EXPECT_EQ(TextExtent(measure, text, e.count, 40), e.width) << e.count;
    EXPECT_LE(measure.longestRun, std::size_t(kMeasurePiece));
}

TEST(TextLayoutTest, ALongLineIsLaidOutFromItsStartToItsEnd)
{
    // One line of two million characters: its start and its end are there,
    // reachable by the caret and by the pointer, and every place between
    // maps to its column and back through the pieces.
    const std::string head = "R1 in out 1k ";
    const std::string tail = " the end";
    std::string line = head;
    for (int i = 0; line.size() < 2'000'000; ++i)
        line += (i % 97 == 0 ? '\t' : char('a' + i % 26));
    line += tail;
    LineStore store;
    store.LoadBytes(line);
    ASSERT_EQ(store.LineCount(), 1);
    const std::string_view text = store.LineText(0);
    ASSERT_EQ(text.size(), line.size());
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    const PerRunMeasure measure;
    const ViewGeometry g = LayoutGeometry();
    const auto length = static_cast<std::int32_t>(text.size());
    const TextPos end{0, length};
    const ViewPoint origin = ScrollToShow(store, measure, g, end, false);
    const int endWidth = TextExtent(measure, text, length, g.tabWidth);
    // Tabs and the extra 3 pixels per run make the line wider than its characters alone.
    EXPECT_GT(endWidth, length * kCharW);
    EXPECT_EQ(origin.x, endWidth + g.lineHeight - g.clientWidth + kTextMargin);
    ViewGeometry atEnd = g;
    atEnd.scrollX = origin.x;
    const ViewPoint caret = PointFromPosition(store, measure, atEnd, end);
    EXPECT_GE(caret.x, kTextMargin);
    EXPECT_LE(caret.x, g.clientWidth);
    // The scroll leaves the caret one line height, 16 pixels, short of the right edge, so a point
    // at the last pixel lies beyond the text and must give its end.
    EXPECT_EQ(PositionFromPoint(store, measure, atEnd, {g.clientWidth - 1, 3}).pos, end) << "right of the end";
    EXPECT_EQ(PositionFromPoint(store, measure, g, {kTextMargin + 1, 3}).pos, (TextPos{0, 0})) << "the start";
    EXPECT_GE(GrownWidestLine(kInitialWidestLine, endWidth + kTextMargin), endWidth + kTextMargin);

    for (std::int32_t column : {1, 511, 512, 513, 100'000, 1'000'003, length - 1, length}) {
        ViewGeometry scrolled = g;
        // Scrolls the column to 200 pixels right of the margin; column 1, only 13 pixels in, is
        // left unscrolled because the origin may not go below 0.
        scrolled.scrollX = std::max(0, TextExtent(measure, text, column, g.tabWidth) - 200);
        const ViewPoint point = PointFromPosition(store, measure, scrolled, {0, column});
        const HitResult hit = PositionFromPoint(store, measure, scrolled, {point.x, 3});
        EXPECT_EQ(hit.pos, (TextPos{0, column})) << column;
        EXPECT_EQ(hit.caret.x, point.x) << column;
    }
}

// The 5000 characters would measure 5'000'000'000 pixels, more than an int holds, so the extent
// stops at its cap; three characters stay exact. Growing the widest line must not overflow either
// when it adds its spare pixels to INT32_MAX.
TEST(TextLayoutTest, ExtentsOfImmenseLinesStayWithinAnInt)
{
    const FixedWidthMeasure wide(1'000'000);
    const std::string text(5000, 'w');
    EXPECT_EQ(TextExtent(wide, text, 5000, 40), kMaxTextExtent);
    EXPECT_EQ(TextExtent(wide, text, 3, 40), 3'000'000);
    EXPECT_EQ(GrownWidestLine(1000, INT32_MAX), INT32_MAX);
    EXPECT_EQ(GrownWidestLine(1000, 1'000'050), 1'000'200);
}

// Writes runs as text, such as "0-2P 2-7S ", so that a failed case prints readably. The letter is
// picked by the kind's number, so "PSH" must follow the order of the enumerators.
std::string RunsText(const std::vector<PaintRun>& runs)
{
    std::string out;
    for (const PaintRun& r : runs)
        out += std::to_string(r.begin) + "-" + std::to_string(r.end) + "PSH"[int(r.kind)] + " ";
    return out;
}

// A run's end is exclusive, and the runs go one column past the text: a line of length 5 gives
// 0-6. That extra column is selected or highlighted when the range goes on to the next line, as in
// 2-7S for length 6.
TEST(TextLayoutTest, LinesAreCutIntoPlainSelectedAndHighlightedRuns)
{
    const TextRange sel{{1, 2}, {3, 4}};
    const TextRange endsAtColumn0{{1, 2}, {2, 0}};
    const std::vector<TextRange> none;
    const std::vector<TextRange> marks = {{{0, 1}, {0, 3}}, {{0, 5}, {1, 2}}, {{1, 4}, {1, 6}}};
    struct Case {
        const char* name;
        std::int32_t line;
        std::int32_t length;
        const TextRange* selection;
        const std::vector<TextRange>* highlights;
        const char* runs;
    } const cases[] = {
        {"no selection", 0, 5, nullptr, &none, "0-6P "},
        {"selection starts: runs to the blank", 1, 6, &sel, &none, "0-2P 2-7S "},
        {"inside a selection: whole line", 2, 3, &sel, &none, "0-4S "},
        {"selection ends", 3, 8, &sel, &none, "0-4S 4-9P "},
        {"ends at column 0: nothing selected", 2, 3, &endsAtColumn0, &none, "0-4P "},
        {"outside the selection", 4, 2, &sel, &none, "0-3P "},
        {"two highlights, one running on", 0, 8, nullptr, &marks, "0-1P 1-3H 3-5P 5-9H "},
        {"a highlight from an earlier line", 1, 8, nullptr, &marks, "0-2H 2-4P 4-6H 6-9P "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunsText(LineRuns(c.line, c.length, c.selection, *c.highlights)), c.runs) << c.name;
}

// The page of 1000 keeps 100 pixels for the header, and 900 / 18 = 50 lines. The page of 40 with
// headers of 30 has less than no room, yet still takes one line, so five lines need five pages.
TEST(PrintLayoutTest, PagesHoldWhatFitsBelowTheHeader)
{
    struct Case {
        std::int32_t lines;
        int pageHeight;
        int header;
        int lineHeight;
        PageLayout layout;
    } const cases[] = {
        {100, 1000, 50, 18, {50, 2}},
        {101, 1000, 50, 18, {50, 3}},
        {0, 1000, 50, 18, {50, 1}},
        {5, 40, 30, 18, {1, 5}},
    };
    for (const Case& c : cases) {
        const PageLayout got = LayOutPages(c.lines, c.pageHeight, c.header, c.lineHeight);
        EXPECT_EQ(got.linesPerPage, c.layout.linesPerPage) << c.lines << " " << c.pageHeight;
        EXPECT_EQ(got.pageCount, c.layout.pageCount) << c.lines << " " << c.pageHeight;
    }
    EXPECT_EQ(FirstLineOfPage({50, 3}, 7, 3), 107);
}

TEST(PrintLayoutTest, HeadersLoseLeadingFoldersUntilTheyFit)
{
    EXPECT_EQ(PrintHeader("/w/amp.cir", true, "x"), "/w/amp.cir (Not Saved)");
    EXPECT_EQ(PrintHeader("/w/amp.cir", false, "12:00"), "/w/amp.cir (12:00) ");
    // The returned check holds its own copy of n, since it is called after shorterThan has
    // returned.
    auto shorterThan = [](std::size_t n) { return [n](const std::string& h) { return h.size() <= n; }; };
    EXPECT_EQ(ShortenHeader("/home/eng/amp.cir", shorterThan(40)), "/home/eng/amp.cir");
    // The first step gives "...home/eng/amp.cir", 19 characters and longer than the 17 before it,
    // so shortening has to go on to the 14 of the next step.
    EXPECT_EQ(ShortenHeader("/home/eng/amp.cir", shorterThan(16)), "...eng/amp.cir");
    EXPECT_EQ(ShortenHeader("/home/eng/amp.cir", shorterThan(3)), "...amp.cir") << "stops with no folder left";
}

} // namespace
} // namespace texteditor
