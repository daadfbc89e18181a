#include "texteditor/view/text_layout.h"

#include <algorithm>

namespace texteditor {

int TextExtent(const TextMeasure& measure, std::string_view text, std::int32_t count, int tabWidth)
{
    const std::size_t n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, std::int64_t(text.size())));
    int x = 0;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] != '\t')
            continue;
        x += measure.RunWidth(text.substr(runStart, i - runStart));
        x = tabWidth > 0 ? (x / tabWidth + 1) * tabWidth : x;
        runStart = i + 1;
    }
    return x + measure.RunWidth(text.substr(runStart, n - runStart));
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
    const int y = std::max(0, point.y + geometry.scrollY);
    const int x = point.x + geometry.scrollX - kTextMargin;
    const std::int32_t lastLine = std::max(0, store.LineCount() - 1);
    const std::int32_t line = std::min<std::int32_t>(y / std::max(1, geometry.lineHeight), lastLine);
    const std::string_view text = store.LineText(line);
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t column = 0;
    int columnX = 0;
    if (x > 0) {
        // Binary search for the first n whose extent reaches x: extents grow
        // with n, and long lines stay fast to hit.
        std::int32_t lo = 1;
        std::int32_t hi = length + 1;
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (TextExtent(measure, text, mid, geometry.tabWidth) >= x)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo > length) {
            column = length;
            columnX = TextExtent(measure, text, length, geometry.tabWidth);
        } else {
            const int before = TextExtent(measure, text, lo - 1, geometry.tabWidth);
            const int after = TextExtent(measure, text, lo, geometry.tabWidth);
            const bool right = (before + after) / 2 < x;
            column = right ? lo : lo - 1;
            columnX = right ? after : before;
        }
    }
    return {{line, column}, {columnX + kTextMargin - geometry.scrollX, line * geometry.lineHeight - geometry.scrollY}};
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
    while (lineWidth > widestLine - kWidthStep)
        widestLine += kWidthStep;
    return widestLine;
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
