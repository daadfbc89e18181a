// The view's coordinate model, without windows: a text margin of 20 pixels,
// one line height per line, tabs expanded to multiples of the tab width
// measured from the margin, and the mapping between pixels and (line, column)
// positions. Widths of character runs come from a TextMeasure, so the same
// rules serve a screen font, a printer font and the tests' fixed widths.
#pragma once

#include "texteditor/line_store.h"
#include "texteditor/text_pos.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace texteditor {

inline constexpr int kTextMargin = 20;
inline constexpr int kTabSize = 4;
inline constexpr int kWidthStep = 100;
inline constexpr int kInitialWidestLine = 1000;
// A run of characters between tabs is measured (and painted) in pieces of at
// most this many characters counted from the run's start: no measure is
// handed a whole long line, and a place far along a line is found piece by
// piece, so a line's layout costs time in proportion to its length.
inline constexpr std::int32_t kMeasurePiece = 512;
// Extents stop growing here (a line wider than this scrolls no further), so
// that pixel sums of very long lines stay within an int with room to spare.
inline constexpr int kMaxTextExtent = 1 << 30;

// The width in pixels of a run of characters without tabs.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual int RunWidth(std::string_view run) const = 0;
};

// Every character the same width: the tests' font, and a fixed font's.
class FixedWidthMeasure final : public TextMeasure {
public:
    explicit FixedWidthMeasure(int charWidth) : charWidth_(charWidth) {}
    int RunWidth(std::string_view run) const override { return static_cast<int>(run.size()) * charWidth_; }

private:
    int charWidth_;
};

// The end of the measured piece that holds column `column` (not a tab) of
// `text`, whose run of characters without tabs began at `runStart`: the next
// tab, the piece's end or the text's end, whichever comes first.
std::int32_t PieceEnd(std::string_view text, std::int32_t runStart, std::int32_t column);

// The width of the first `count` characters of `text`, tabs stopping at
// multiples of tabWidth from the text's start, each run between tabs
// measured in pieces (at most kMaxTextExtent). Count beyond the text counts
// as its length, a negative count as 0.
int TextExtent(const TextMeasure& measure, std::string_view text, std::int32_t count, int tabWidth);

struct ViewPoint {
    int x = 0;
    int y = 0;
};

// What the view knows of its window: the measures of its font, its scroll
// origin and its client size, all in pixels.
struct ViewGeometry {
    int lineHeight = 16;
    int tabWidth = 32;
    int scrollX = 0;
    int scrollY = 0;
    int clientWidth = 0;
    int clientHeight = 0;
};

struct HitResult {
    TextPos pos;
    ViewPoint caret; // the snapped caret point of pos, in client coordinates
};

// The client point of a caret standing before `pos` (a column beyond the
// line counts as its length, a negative one as 0).
ViewPoint PointFromPosition(const LineStore& store, const TextMeasure& measure, const ViewGeometry& geometry,
                            TextPos pos);
// The position nearest a client point: the nearer character boundary, the
// line's end right of its text, the last line below the text, column 0 in
// the margin.
HitResult PositionFromPoint(const LineStore& store, const TextMeasure& measure, const ViewGeometry& geometry,
                            ViewPoint point);

struct LineSpan {
    std::int32_t first = 0;
    std::int32_t last = -1; // inclusive; last < first when there is nothing
};

// The lines to paint for a clip band (client y from clipTop to clipBottom):
// two lines of slack above and one below, within the text.
LineSpan LinesToPaint(const ViewGeometry& geometry, int clipTop, int clipBottom, std::int32_t lineCount);

// The scroll origin that shows `pos`; the current one when it is visible.
// quarterDown: a position below the window ends a quarter of the window
// below the top, else at the bottom.
ViewPoint ScrollToShow(const LineStore& store, const TextMeasure& measure, const ViewGeometry& geometry, TextPos pos,
                       bool quarterDown);

// The horizontal extent kept for scrolling: grows by 100 pixels when a line
// of `lineWidth` comes within 100 pixels of it, and never shrinks.
int GrownWidestLine(int widestLine, int lineWidth);

// One run of a painted line: columns [begin, end) of the line's text and
// the blank painted after it (column = length), and how it is coloured.
enum class RunKind { Plain, Selected, Highlighted };
struct PaintRun {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    RunKind kind = RunKind::Plain;
};

// The runs of line `line` (text of `length` characters and one blank after
// it): a selection (ordered start and end; a line wholly inside it is
// selected up to and including the blank, the end's line up to the end
// column) or, without one, the Show All matches (in document order), each
// clipped to the line. Runs cover columns 0 to length + 1 without gaps.
std::vector<PaintRun> LineRuns(std::int32_t line, std::int32_t length, const TextRange* selection,
                               const std::vector<TextRange>& highlights);

} // namespace texteditor
