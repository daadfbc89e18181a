// The recording device context: its log and the text placement it reports.
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// 4 pixels per millimetre: 25 HIMETRIC units per pixel.
DeviceCaps quarterMm()
{
    // Both axes give the same ratio, 400 / 100 and 200 / 50, so one conversion factor serves x and
    // y.
    DeviceCaps c;
    c.horzRes = 400;
    c.vertRes = 200;
    c.horzSize = 100;
    c.vertSize = 50;
    return c;
}

// A negative height asks for a character height in logical units; escapement counts tenths of a
// degree, so 900 is a quarter turn.
LogFont fontOfHeight(std::int32_t h, std::int32_t escapement = 0)
{
    LogFont lf;
    lf.height = h;
    lf.escapement = escapement;
    lf.setFace("Arial");
    return lf;
}

std::vector<std::string> runs(const RecordingDC& dc)
{
    return dc.lines("TextRun");
}

} // namespace

TEST(RecordingDC, LogsAShortDrawingSequence)
{
    RecordingDC dc;
    dc.setMapMode(MM_HIMETRIC);
    // Colours are logged as blue, green, red, so pure red appears as 0000FF. The style 0x10200 is
    // the geometric bit 0x10000 combined with the flat end cap 0x200.
    const Pen old = dc.selectPen(Pen::createExtended(PS_GEOMETRIC | PS_ENDCAP_FLAT, 50, rgb(255, 0, 0)));
    dc.selectBrush(Brush::hollow());
    dc.setROP2(R2_NOTXORPEN);
    dc.moveTo(10, 20);
    dc.lineTo(30, -40);
    dc.rectangle(0, 0, 100, -100);
    const Point32 pts[] = {{0, 0}, {10, 10}, {20, 0}};
    dc.polyline(pts, 3);
    dc.fillRect(Rect32{0, 0, 5, -5}, Brush::solid(rgb(0, 0, 255)));
    dc.getTextExtent("not logged");
    // Putting back the pen that the first selection returned logs the context's initial pen: style
    // 0, width 0, black.
    dc.selectPen(old);
    const std::vector<std::string> expected = {
        "SetMapMode 3",
        "SelectExtPen style=0x10200 width=50 color=0000FF",
        "SelectBrush style=1",
        "SetROP2 10",
        "MoveTo 10 20",
        "LineTo 30 -40",
        "Rectangle 0 0 100 -100",
        "Polyline 0 0 10 10 20 0",
        "FillRect 0 0 5 -5 style=0 color=FF0000",
        "SelectPen style=0 width=0 color=000000",
    };
    EXPECT_EQ(dc.log(), expected);
    // The rectangle, polyline and fill came after LineTo, yet the position is still the line's end
    // point.
    EXPECT_EQ(dc.currentPosition(), (Point32{30, -40}));
    EXPECT_EQ(dc.count("MoveTo"), 1u);

    // Queries appear on request; nested calls are not logged twice.
    dc.clear();
    dc.setLogQueries(true);
    dc.selectFont(fontOfHeight(-20));
    dc.setMapMode(MM_TEXT);
    // The tab and the quote count as ordinary characters here, so four characters of 10 units give
    // 40. The log escapes both to keep the entry readable on one line.
    dc.getTextExtent("AB\t\"");
    const Rect32 r{0, 0, 50, 20};
    dc.extTextOut(1, 2, ETO_OPAQUE, &r, "x");
    const std::vector<std::string> expected2 = {
        "SelectFont height=-20 width=0 escapement=0 weight=0 italic=0 underline=0 strikeout=0 face=\"Arial\"",
        "SetMapMode 1",
        "GetTextExtent \"AB\\t\\\"\" -> 40 20",
        "ExtTextOut 1 2 0x2 0 0 50 20 \"x\"",
        "TextRun 1 2 \"x\"",
    };
    EXPECT_EQ(dc.log(), expected2);
}

TEST(RecordingDC, FixedMetricsFollowTheFontHeight)
{
    RecordingDC dc;
    // The metrics are fixed fractions of the height: four fifths ascent, one fifth descent, half
    // for each character's width. Height 20 gives 16, 4 and 10, so "ABC" is 30 wide.
    dc.selectFont(fontOfHeight(-20));
    TextMetric tm = dc.getTextMetrics();
    EXPECT_EQ(tm.height, 20);
    EXPECT_EQ(tm.ascent, 16);
    EXPECT_EQ(tm.descent, 4);
    EXPECT_EQ(tm.aveCharWidth, 10);
    EXPECT_EQ(dc.getTextExtent("ABC"), (Size32{30, 20}));

    // The same font in 0.01 mm under HIMETRIC stays exact in logical units.
    dc.setMapMode(MM_HIMETRIC);
    dc.selectFont(fontOfHeight(-500));
    tm = dc.getTextMetrics();
    EXPECT_EQ(tm.height, 500);
    EXPECT_EQ(tm.ascent, 400);
    EXPECT_EQ(dc.getTextExtent("AB"), (Size32{500, 500}));
    // A font of height 0 falls back to a height of 16.
    LogFont zero;
    dc.selectFont(zero);
    EXPECT_EQ(dc.getTextMetrics().height, 16);
}

TEST(RecordingDC, TextAlignmentPlacesTheCell)
{
    // Each expected corner is the reference point moved back by the alignment. In MM_TEXT, right
    // alignment gives 100 - 20 = 80 and baseline gives 100 - 16 = 84. With y up the top lies at a
    // larger y, so baseline gives -1000 + 400 = -600. Turned by 900, the width acts along y and
    // the ascent along x: right alignment gives 100 + 20 = 120 in MM_TEXT, and baseline gives 1000
    // + 400 = 1400 in HIMETRIC.
    struct Case {
        int mapMode;
        std::int32_t fontHeight, escapement;
        std::uint32_t align;
        Point32 ref;
        const char* run; // where the top-left corner of "AB" lands
    } cases[] = {
        // MM_TEXT: H = 20, ascent 16, descent 4, "AB" 20 wide.
        {MM_TEXT, -20, 0, TA_LEFT | TA_TOP, {100, 100}, "TextRun 100 100 \"AB\""},
        {MM_TEXT, -20, 0, TA_RIGHT | TA_TOP, {100, 100}, "TextRun 80 100 \"AB\""},
        {MM_TEXT, -20, 0, TA_CENTER | TA_TOP, {100, 100}, "TextRun 90 100 \"AB\""},
        {MM_TEXT, -20, 0, TA_LEFT | TA_BASELINE, {100, 100}, "TextRun 100 84 \"AB\""},
        {MM_TEXT, -20, 0, TA_RIGHT | TA_BOTTOM, {100, 100}, "TextRun 80 80 \"AB\""},
        // Turned by 900 in MM_TEXT the line reads upwards.
        {MM_TEXT, -20, 900, TA_RIGHT | TA_TOP, {100, 100}, "TextRun 100 120 \"AB\" esc=900"},
        // HIMETRIC, y up: H = 500, ascent 400, "AB" 500 wide.
        {MM_HIMETRIC, -500, 0, TA_LEFT | TA_TOP, {1000, -1000}, "TextRun 1000 -1000 \"AB\""},
        {MM_HIMETRIC, -500, 0, TA_LEFT | TA_BASELINE, {1000, -1000}, "TextRun 1000 -600 \"AB\""},
        {MM_HIMETRIC, -500, 0, TA_RIGHT | TA_BOTTOM, {1000, -1000}, "TextRun 500 -500 \"AB\""},
        // Turned by 900 with y up the line reads downwards, tops to the right.
        {MM_HIMETRIC, -500, 900, TA_RIGHT | TA_TOP, {1000, -1000}, "TextRun 1000 -500 \"AB\" esc=900"},
        {MM_HIMETRIC, -500, 900, TA_LEFT | TA_BASELINE, {1000, -1000}, "TextRun 1400 -1000 \"AB\" esc=900"},
    };
    for (const Case& c : cases) {
        // A new context for each case keeps the font, mode and alignment of one row out of the
        // next.
        RecordingDC dc(quarterMm());
        dc.setMapMode(c.mapMode);
        dc.selectFont(fontOfHeight(c.fontHeight, c.escapement));
        dc.setTextAlign(c.align);
        dc.textOut(c.ref.x, c.ref.y, "AB");
        // This must stop the test on failure, because the next line indexes the first run.
        ASSERT_EQ(runs(dc).size(), 1u);
        EXPECT_EQ(runs(dc)[0], c.run) << "mode " << c.mapMode << " align " << c.align << " esc " << c.escapement;
    }
}

TEST(RecordingDC, CurrentPositionTabsAndDrawText)
{
    RecordingDC dc;
    dc.selectFont(fontOfHeight(-20)); // 10 units per character

    // TA_UPDATECP: each output starts where the last one ended.
    dc.moveTo(100, 100);
    dc.setTextAlign(TA_UPDATECP);
    // With TA_UPDATECP the coordinates passed are ignored, so 0, 0 does not matter and the run
    // starts at the current position.
    dc.textOut(0, 0, "AB");
    dc.textOut(0, 0, "C");
    EXPECT_EQ(runs(dc), (std::vector<std::string>{"TextRun 100 100 \"AB\"", "TextRun 120 100 \"C\""}));
    EXPECT_EQ(dc.currentPosition(), (Point32{130, 100}));
    // Right-aligned text ends at the current position and moves it to the text's left edge: "DE"
    // is 20 wide, so 130 becomes 110.
    dc.setTextAlign(TA_UPDATECP | TA_RIGHT);
    dc.textOut(0, 0, "DE");
    EXPECT_EQ(dc.currentPosition(), (Point32{110, 100}));
    // TA_UPDATECP has to be switched off again, or the x and y given to the calls below would be
    // ignored.
    dc.setTextAlign(TA_LEFT | TA_TOP);

    // Tab stops: a listed stop, then repeats of the last interval; ten equal
    // stops behave as one.
    struct TabCase {
        // Stops are distances from the tab origin, which is 100 here. With 30 and 50 the pieces
        // start at 100, 130 and 150, and the last character ends at 160, a width of 60. An empty
        // list uses stops of eight average characters, 8 * 10 = 80.
        std::vector<std::int32_t> stops;
        std::vector<std::string> runs;
        std::int32_t width;
    } tabCases[] = {
        {{80}, {"TextRun 100 0 \"A\"", "TextRun 180 0 \"B\"", "TextRun 260 0 \"C\""}, 170},
        {std::vector<std::int32_t>(10, 80), {"TextRun 100 0 \"A\"", "TextRun 180 0 \"B\"", "TextRun 260 0 \"C\""}, 170},
        {{30, 50}, {"TextRun 100 0 \"A\"", "TextRun 130 0 \"B\"", "TextRun 150 0 \"C\""}, 60},
        {{}, {"TextRun 100 0 \"A\"", "TextRun 180 0 \"B\"", "TextRun 260 0 \"C\""}, 170},
    };
    for (const TabCase& c : tabCases) {
        // Clearing empties the log but leaves the selected font, so characters stay 10 units wide.
        dc.clear();
        const Size32 s = dc.tabbedTextOut(100, 0, "A\tB\tC", c.stops, 100);
        EXPECT_EQ(runs(dc), c.runs);
        EXPECT_EQ(s, (Size32{c.width, 20}));
        EXPECT_EQ(dc.getTabbedTextExtent("A\tB\tC", c.stops).cx, c.width);
    }

    // DrawText: lines, alignment, vertical centring, measuring only.
    struct DrawCase {
        // All cases draw into a 100 by 100 rectangle. The returned height runs from its top to the
        // bottom of the text, so a centred line at y 40 gives 40 + 20 = 60. Word breaking keeps
        // "aaaa bbbb" at 90 units, as a third word would need 140. With expanded tabs "A\tB" is 80
        // + 10 = 90 wide, so right alignment starts it at 10.
        const char* text;
        std::uint32_t format;
        std::vector<std::string> runs;
        std::int32_t height;
    } drawCases[] = {
        {"AB", DT_CENTER | DT_SINGLELINE | DT_VCENTER, {"TextRun 40 40 \"AB\""}, 60},
        {"A\r\nBB", DT_RIGHT, {"TextRun 90 0 \"A\"", "TextRun 80 20 \"BB\""}, 40},
        {"&File", 0, {"TextRun 0 0 \"File\""}, 20},
        {"&File", DT_NOPREFIX, {"TextRun 0 0 \"&File\""}, 20},
        {"aaaa bbbb cccc", DT_WORDBREAK, {"TextRun 0 0 \"aaaa bbbb\"", "TextRun 0 20 \"cccc\""}, 40},
        {"A\r\nB", DT_SINGLELINE, {"TextRun 0 0 \"AB\""}, 20},
        // Expanded tabs: a run per piece, at stops of eight characters or
        // of the count given; a line aligns by its expanded width.
        {"A\tB", DT_EXPANDTABS, {"TextRun 0 0 \"A\"", "TextRun 80 0 \"B\""}, 20},
        {"A\tB", DT_EXPANDTABS | DT_TABSTOP | (3 << 8), {"TextRun 0 0 \"A\"", "TextRun 30 0 \"B\""}, 20},
        {"A\tB", DT_EXPANDTABS | DT_RIGHT, {"TextRun 10 0 \"A\"", "TextRun 90 0 \"B\""}, 20},
    };
    for (const DrawCase& c : drawCases) {
        dc.clear();
        Rect32 r{0, 0, 100, 100};
        EXPECT_EQ(dc.drawText(c.text, r, c.format), c.height) << c.text;
        EXPECT_EQ(runs(dc), c.runs) << c.text;
    }
    // Measuring keeps the top-left corner and moves the other one: the widest line is 30, giving
    // 10 + 30 = 40, and two lines of 20 give 10 + 40 = 50.
    Rect32 calc{10, 10, 100, 100};
    dc.clear();
    EXPECT_EQ(dc.drawText("A\nBBB", calc, DT_CALCRECT), 40);
    EXPECT_EQ(calc, (Rect32{10, 10, 40, 50}));
    EXPECT_TRUE(runs(dc).empty());

    // In HIMETRIC the lines go down (y decreasing) from the top.
    RecordingDC metric(quarterMm());
    metric.setMapMode(MM_HIMETRIC);
    metric.selectFont(fontOfHeight(-500));
    Rect32 r{0, 0, 5000, -5000};
    // A lone carriage return also breaks the line. The returned height is positive although y
    // decreases down the page.
    EXPECT_EQ(metric.drawText("A\rB", r, DT_LEFT), 1000);
    EXPECT_EQ(runs(metric), (std::vector<std::string>{"TextRun 0 0 \"A\"", "TextRun 0 -500 \"B\""}));
    Rect32 m{0, 0, 5000, -5000};
    metric.drawText("AB", m, DT_CALCRECT);
    // The measured bottom follows the axis too: a height of 500 puts it at -500.
    EXPECT_EQ(m, (Rect32{0, 0, 500, -500}));
}

TEST(RecordingDC, StateIsKeptLikeAnyContext)
{
    RecordingDC dc(quarterMm(), true, false);
    EXPECT_TRUE(dc.isPrinting());
    EXPECT_FALSE(dc.isMetafile());
    dc.setMapMode(MM_HIMETRIC);
    // At 25 units per pixel 2500 becomes 100, and y changes sign because device y grows downwards.
    EXPECT_EQ(dc.lpToDp(Point32{2500, -2500}), (Point32{100, 100}));

    // Save and restore, by depth and relatively.
    dc.selectBrush(Brush::solid(rgb(1, 2, 3)));
    // Saving returns the new depth, which can later be passed to restoreDC; a negative argument
    // counts back from the latest save instead.
    EXPECT_EQ(dc.saveDC(), 1);
    dc.selectBrush(Brush::hollow());
    dc.setMapMode(MM_TEXT);
    EXPECT_EQ(dc.saveDC(), 2);
    dc.selectStockObject(BLACK_PEN);
    EXPECT_TRUE(dc.restoreDC(-1));
    EXPECT_EQ(dc.mapMode(), MM_TEXT);
    EXPECT_TRUE(dc.currentBrush().isNull());
    // The state restored is the one from the first save, with the HIMETRIC mode and the solid
    // brush, and that level is used up as well.
    EXPECT_TRUE(dc.restoreDC(1));
    EXPECT_EQ(dc.mapMode(), MM_HIMETRIC);
    EXPECT_EQ(dc.currentBrush(), Brush::solid(rgb(1, 2, 3)));
    EXPECT_FALSE(dc.restoreDC(1)); // nothing saved any more
    EXPECT_EQ(dc.log().back(), "RestoreDC 1");

    // Clipping is tracked in device pixels.
    EXPECT_EQ(dc.intersectClipRect(0, 0, 2500, -2500), SIMPLEREGION);
    Rect32 box;
    dc.getClipBox(box);
    // The box comes back in logical units, although 0 to 2500 is held as pixels 0 to 100.
    EXPECT_EQ(box, (Rect32{0, 0, 2500, -2500}));
    // This rectangle covers pixels 200 to 300 across, which does not meet the current clip of 0 to
    // 100, so nothing is left.
    EXPECT_EQ(dc.intersectClipRect(5000, -5000, 7500, -7500), NULLREGION);
    // A null rectangle removes the clip, so the region is a plain rectangle again instead of
    // staying empty.
    EXPECT_EQ(dc.selectClipRect(nullptr), SIMPLEREGION);
    // The intersection that left an empty region is logged like the first one.
    EXPECT_EQ(dc.lines("IntersectClipRect").size(), 2u);
}
