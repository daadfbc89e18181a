/*
 * Turns columns of text into pixels and back, and decides which lines and coloured runs are
 * painted. TextExtent and PositionFromPoint both walk a line through StepOver, one tab or measured
 * piece at a time, carrying x and the start of the current run, so a caret and a click agree on
 * where a column stands. Results depend on the arguments alone. Along a line, x counts from the
 * text's start; margin and scroll offsets come in only where client points are read or formed.
 */
#include "texteditor/view/text_layout.h"

#include <algorithm>
#include <cstdint>

namespace texteditor {

std::int32_t PieceEnd(std::string_view text, std::int32_t runStart, std::int32_t column)
{
    // Pieces count from runStart, not from column, so walks entering at different columns share
    // the same boundaries: runStart 10 and column 600 give 10 + (590 / 512 + 1) * 512 = 1034.
    const std::int32_t pieceEnd = runStart + ((column - runStart) / kMeasurePiece + 1) * kMeasurePiece;
    const auto limit = static_cast<std::size_t>(std::min<std::int64_t>(pieceEnd, std::int64_t(text.size())));
    const std::size_t tab = text.substr(0, limit).find('\t', static_cast<std::size_t>(column));
    return static_cast<std::int32_t>(tab == std::string_view::npos ? limit : tab);
}

namespace {

int Capped(std::int64_t x)
{
    return static_cast<int>(std::min<std::int64_t>(x, kMaxTextExtent));
}

std::int64_t NextTabStop(std::int64_t x, int tabWidth)
{
    // An x already on a stop moves to the next: with a width of 32, both 32 and 40 go to 64. A
    // width of zero or less leaves x alone and avoids the division.
    return tabWidth > 0 ? (x / tabWidth + 1) * tabWidth : x;
}

// One step of a walk along a line: the piece from `column` (a tab alone, or
// characters up to PieceEnd) and the x after it.
struct PieceStep {
    std::int32_t end = 0;
    std::int64_t xAfter = 0;
    bool tab = false;
};

// Needs column to be inside the text. After a tab the caller moves runStart to the step's end;
// after a piece it keeps runStart, since the next piece counts from the same run.
PieceStep StepOver(const TextMeasure& measure, std::string_view text, std::int32_t runStart, std::int32_t column,
                   std::int64_t x, int tabWidth)
{
    if (text[static_cast<std::size_t>(column)] == '\t')
        return {column + 1, NextTabStop(x, tabWidth), true};
    const std::int32_t end = PieceEnd(text, runStart, column);
    const auto begin = static_cast<std::size_t>(column);
    return {end, x + measure.RunWidth(text.substr(begin, static_cast<std::size_t>(end) - begin)), false};
}

} // namespace

int TextExtent(const TextMeasure& measure, std::string_view text, std::int32_t count, int tabWidth)
{
    const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, std::int64_t(text.size())));
    std::int64_t x = 0;
    std::int32_t runStart = 0;
    for (std::int32_t column = 0; column < n && x < kMaxTextExtent;) {
        const PieceStep step = StepOver(measure, text, runStart, column, x, tabWidth);
        // The width of a whole piece doesn't tell the width of its first part, so that part is
        // measured by itself. A tab never gets here: it ends at column + 1, which is at most n.
        if (step.end > n) { // count ends inside this piece
            const auto begin = static_cast<std::size_t>(column);
            return Capped(x + measure.RunWidth(text.substr(begin, static_cast<std::size_t>(n) - begin)));
        }
        x = step.xAfter;
        column = step.end;
        runStart = step.tab ? column : runStart;
    }
    return Capped(x);
}

ViewPoint PointFromPosition(const LineStore& store, const TextMeasure& measure, const ViewGeometry& geometry,
                            TextPos pos)
{
    const int x = TextExtent(measure, store.LineText(pos.line), pos.column, geometry.tabWidth);
    return {x + kTextMargin - geometry.scrollX, pos.line * geometry.lineHeight - geometry.scrollY};
}

HitResult PositionFromPoint(const LineStore& store, const TextMeasure& measure, const ViewGeometry& geometry,
                            ViewPoint point)
{
    // A point above the text counts as y 0, so the line index can't go negative.
    const int y = std::max(0, point.y + geometry.scrollY);
    const std::int64_t x = std::int64_t(point.x) + geometry.scrollX - kTextMargin;
    const std::int32_t lastLine = std::max(0, store.LineCount() - 1);
    const std::int32_t line = std::min<std::int32_t>(y / std::max(1, geometry.lineHeight), lastLine);
    const std::string_view text = store.LineText(line);
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t column = 0;
    std::int64_t columnX = 0;
    std::int32_t runStart = 0;
    // Piece by piece to the one whose end reaches x, then a binary search
    // inside it for the first column whose extent reaches x: extents grow
    // with the column, and a long line costs one walk.
    while (x > 0 && column < length && columnX < kMaxTextExtent) {
        const PieceStep step = StepOver(measure, text, runStart, column, columnX, geometry.tabWidth);
        if (step.xAfter < x) {
            column = step.end;
            columnX = step.xAfter;
            runStart = step.tab ? column : runStart;
            continue;
        }
        // A tab is only asked for its two edges. Inside a piece, widths are measured from the
        // piece's start as in TextExtent, so both give the same pixels.
        const auto extentAt = [&](std::int32_t c) {
            if (step.tab)
                return c == column ? columnX : step.xAfter;
            const auto begin = static_cast<std::size_t>(column);
            return columnX + measure.RunWidth(text.substr(begin, static_cast<std::size_t>(c) - begin));
        };
        // The column sought stays within lo to hi: the piece's end is already known to reach x,
        // and starting at column + 1 keeps lo - 1 inside the piece.
        std::int32_t lo = column + 1;
        std::int32_t hi = step.end;
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (extentAt(mid) >= x)
                hi = mid;
            else
                lo = mid + 1;
        }
        const std::int64_t before = extentAt(lo - 1);
        const std::int64_t after = extentAt(lo);
        // With 8-pixel characters, x 12 lies between 8 and 16; the midpoint 12 isn't below x, so
        // the caret goes left to column 1, while x 13 goes to column 2.
        const bool right = (before + after) / 2 < x;
        column = right ? lo : lo - 1;
        columnX = right ? after : before;
        break;
    }
    return {{line, column},
            {Capped(columnX) + kTextMargin - geometry.scrollX, line * geometry.lineHeight - geometry.scrollY}};
}

LineSpan LinesToPaint(const ViewGeometry& geometry, int clipTop, int clipBottom, std::int32_t lineCount)
{
    const int h = std::max(1, geometry.lineHeight);
    const std::int32_t first = std::max(0, (geometry.scrollY + clipTop) / h - 2);
    const std::int32_t last = std::min(lineCount - 1, (geometry.scrollY + clipBottom) / h + 1);
    return {first, last};
}

ViewPoint ScrollToShow(const LineStore& store, const TextMeasure& measure, const ViewGeometry& geometry, TextPos pos,
                       bool quarterDown)
{
    const ViewPoint point = PointFromPosition(store, measure, geometry, pos);
    const int visibleBottom = geometry.clientHeight - geometry.lineHeight;
    ViewPoint origin{geometry.scrollX, geometry.scrollY};
    if (point.y < 0)
        origin.y = pos.line * geometry.lineHeight;
    else if (point.y > visibleBottom)
        origin.y =
            (pos.line + 1) * geometry.lineHeight - (quarterDown ? geometry.clientHeight / 4 : geometry.clientHeight);
    const int w = TextExtent(measure, store.LineText(pos.line), pos.column, geometry.tabWidth);
    if (point.x < kTextMargin)
        origin.x = std::max(0, w - geometry.lineHeight + kTextMargin);
    else if (point.x > geometry.clientWidth)
        origin.x = w + geometry.lineHeight - geometry.clientWidth + kTextMargin;
    origin.x = std::max(0, origin.x);
    origin.y = std::max(0, origin.y);
    return origin;
}

int GrownWidestLine(int widestLine, int lineWidth)
{
    // The steps a loop of 100-pixel growth would take, counted at once: a
    // line millions of pixels wide grows the extent in one go.
    const std::int64_t shortfall = std::int64_t(lineWidth) - (std::int64_t(widestLine) - kWidthStep);
    if (shortfall <= 0)
        return widestLine;
    // Rounded up: 1000 with a line of 950 falls short by 50 and grows one step to 1100; a line of
    // 1150 falls short by 250 and grows three steps to 1300.
    const std::int64_t steps = (shortfall + kWidthStep - 1) / kWidthStep;
    return static_cast<int>(std::min<std::int64_t>(widestLine + steps * kWidthStep, INT32_MAX));
}

namespace {

void AppendRun(std::vector<PaintRun>& runs, std::int32_t begin, std::int32_t end, RunKind kind)
{
    if (end > begin)
        runs.push_back({begin, end, kind});
}

} // namespace

std::vector<PaintRun> LineRuns(std::int32_t line, std::int32_t length, const TextRange* selection,
                               const std::vector<TextRange>& highlights)
{
    const std::int32_t full = length + 1; // the text and the blank after it
    std::vector<PaintRun> runs;
    auto spanOn = [&](const TextRange& r) -> std::pair<std::int32_t, std::int32_t> {
        const std::int32_t b = r.start.line < line ? 0 : std::min(r.start.column, full);
        const std::int32_t e = r.end.line > line ? full : std::min(r.end.column, full);
        return {b, e};
    };
    // Only lines the selection touches leave out the highlights; other lines still show theirs.
    if (selection && selection->start.line <= line && line <= selection->end.line) {
        const auto [b, e] = spanOn(*selection);
        AppendRun(runs, 0, b, RunKind::Plain);
        AppendRun(runs, b, e, RunKind::Selected);
        AppendRun(runs, std::max(b, e), full, RunKind::Plain);
        if (runs.empty())
            runs.push_back({0, full, RunKind::Plain});
        return runs;
    }
    // The first highlight that may touch the line: they are in order.
    auto it = std::lower_bound(highlights.begin(), highlights.end(), line,
                               [](const TextRange& r, std::int32_t l) { return r.end.line < l; });
    std::int32_t at = 0;
    for (; it != highlights.end() && it->start.line <= line; ++it) {
        const auto [b, e] = spanOn(*it);
        // Skips what is empty here or already covered. An overlapping match is trimmed: [0,3) and
        // [2,5) become [0,3) and [3,5).
        if (e <= at || e <= b)
            continue;
        AppendRun(runs, at, std::max(at, b), RunKind::Plain);
        AppendRun(runs, std::max(at, b), e, RunKind::Highlighted);
        at = e;
    }
    AppendRun(runs, at, full, RunKind::Plain);
    return runs;
}

} // namespace texteditor
