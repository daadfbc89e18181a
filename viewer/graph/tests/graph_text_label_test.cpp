/*
 * Checks text labels of a graph from four sides: their archive bytes, the device calls they make
 * when drawn, their copies and script export, and finished images. Archive tests build the bytes
 * by hand, load them and compare both the fields and the bytes stored again. Drawing tests send
 * labels to a recording context with simple font metrics, so that coordinates can be worked out on
 * paper and compared as text lines. Label positions are in ten-thousandths of the drawing area and
 * name the lower left corner of the box. Only the image tests at the end paint real pixels.
 */
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/rich_text.h"
#include "viewer/graph/tests/interpreter_environment.h"
#include "viewer/graph/tests/label_fixtures.h"

#include "platform/device_context.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

using graph::CRichTextLabel;
using graph::CTextLabel;
using graph_test::Bytes;
using graph_test::LabelDocument;
using B = graph_test::ArchiveBytes;

namespace {

// A bold italic "Arial" of height -13, written field by field.
void font_bytes(B& b)
{
    // The order is that of the Windows LOGFONT record: five 32-bit numbers, of which the first is
    // the height and the fifth the weight, then eight single bytes from italic to pitch and
    // family, then the face name.
    b.i32(-13).i32(0).i32(0).i32(0).i32(700);
    b.u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0x22);
    std::string face = "Arial";
    // The face field has a fixed width, so "Arial" is followed by 27 zero bytes. A shorter field
    // would shift whatever is read after it.
    face.resize(32, '\0');
    b.raw(face);
}

Bytes text_label_bytes(bool with_mode)
{
    B b;
    b.new_class("CTextLabel");
    graph_test::base_label_bytes(b, graph::kLabelPlain, graph::kAnchorNone, true);
    // After the text come the rotation (900, read back as HasRotation()), the justification, the
    // transparency flag and the text colour.
    b.text("first\r\nsecond").i32(900).i32(graph::kJustifyRight).i32(1).i32(0x00336699);
    // The font size mode sits between the colour and the font, not at the end. A reader that
    // expects it where it is absent would take the font's height for the mode and read the rest of
    // the font four bytes late.
    if (with_mode)
        b.i32(graph::kFontRelative);
    font_bytes(b);
    return b.b;
}

Bytes rich_label_bytes()
{
    B b;
    b.new_class("CRichTextLabel");
    // The two trailing zeros make a label tied to no trace, so GetTrace() gives null after
    // loading. The plain label leaves these arguments at their defaults and comes back tied to
    // w.a.
    graph_test::base_label_bytes(b, graph::kLabelPlain, graph::kAnchorNone, true, 0, 0);
    b.text("{\\rtf1 hi\\par}").i32(120).i32(40);
    return b.b;
}

TEST(TextLabelArchive, ReadsEveryFieldAndWritesTheSameBytes)
{
    graph_test::LabelArchiveWorld w;
    const Bytes bytes = text_label_bytes(true);
    std::unique_ptr<CTextLabel> label = w.load<CTextLabel>(bytes);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->runtimeClass().name(), "CTextLabel");
    EXPECT_EQ(*label->GetText(), "first\r\nsecond");
    EXPECT_TRUE(label->HasRotation());
    EXPECT_EQ(label->justification, graph::kJustifyRight);
    EXPECT_TRUE(label->GetTransparent());
    EXPECT_EQ(label->GetTextColor(), 0x00336699u);
    EXPECT_EQ(label->GetFontSizeMode(), graph::kFontRelative);
    EXPECT_EQ(label->GetLogFont()->height, -13);
    EXPECT_EQ(label->GetLogFont()->weight, 700);
    EXPECT_EQ(label->GetLogFont()->italic, 1);
    EXPECT_EQ(label->GetLogFont()->pitchAndFamily, 0x22);
    EXPECT_EQ(label->GetLogFont()->face(), "Arial");
    EXPECT_EQ(label->added_text, "added");
    EXPECT_EQ(label->GetTrace(), &w.a);
    // Comparing whole byte strings also catches what the getters above can't show, such as a
    // changed field order or different padding after the face name.
    EXPECT_EQ(w.store(*label), bytes);
}

TEST(TextLabelArchive, OldFilesHaveNoFontSizeMode)
{
    // Versions 1 and 2 share the layout without the mode, and the label must then fall back to
    // kFontAsDocument. The face check proves that the font was read from the right offset.
    for (int version : {1, 2}) {
        graph_test::LabelArchiveWorld w;
        std::unique_ptr<CTextLabel> label = w.load<CTextLabel>(text_label_bytes(false), version);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->GetFontSizeMode(), graph::kFontAsDocument) << version;
        EXPECT_EQ(label->GetLogFont()->face(), "Arial") << version;
    }
}

TEST(TextLabelArchive, RichLabelReadsTextAndSizeAndWritesTheSameBytes)
{
    graph_test::LabelArchiveWorld w;
    const Bytes bytes = rich_label_bytes();
    std::unique_ptr<CRichTextLabel> label = w.load<CRichTextLabel>(bytes);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->rich_text, "{\\rtf1 hi\\par}");
    EXPECT_EQ(label->text_size, (platform::Size32{120, 40}));
    EXPECT_EQ(label->GetTrace(), nullptr);
    EXPECT_EQ(w.store(*label), bytes);
}

TEST(TextLabelArchive, EveryTruncationAndCorruptionLoadsOrFailsAsArchiveError)
{
    graph_test::LabelArchiveWorld w;
    // The layout with the font size mode is used here, so that field takes part too.
    w.expect_sound_loads<CTextLabel>(text_label_bytes(true));
    w.expect_sound_loads<CRichTextLabel>(rich_label_bytes());
}

// ---------------------------------------------------------------------------
// Measuring and writing text (the recording context: H = 12, A = 6 for a
// font of height -12, tab interval 65)

TEST(LabelText, MeasureSkipsEmptyLinesAndExpandsTabs)
{
    platform::RecordingDC dc;
    dc.selectFont(graph::BuiltinLabelFont());
    struct Case {
        const char* text;
        std::size_t max;
        platform::Size32 size;
    };
    // A line is 12 high and a character 6 wide; the width is that of the longest line plus one
    // extra 6. So "cdef" gives 24 + 6 by two lines, 24. Empty lines add no height, whichever mix
    // of \r and \n makes them. In "a\tb" the tab moves to 65, and "b" and the extra 6 end at 77. A
    // maximum of 2 measures just "ab", and empty text still has width 6.
    const Case cases[] = {
        {"ab\r\ncdef", std::string::npos, {24 + 6, 24}},
        {"ab\r\n\r\n\n\rcdef\r\n", std::string::npos, {30, 24}},
        {"a\tb", std::string::npos, {65 + 6 + 6, 12}},
        {"ab\r\ncdef", 2, {12 + 6, 12}},
        {"", std::string::npos, {6, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graph::MeasureLabelText(dc, c.text, c.max), c.size) << c.text;
}

TEST(LabelText, JustificationPlacesEachLineInTheRectangle)
{
    struct Case {
        int justify;
        std::vector<std::string> lines;
    };
    // The rectangle is 30 wide. "ab" is 12 wide, so it starts at 46, at 46 + (30 - 12) / 2 = 55,
    // or at 76 - 12 = 64. The extra 6 of the measured width isn't part of a line's own width here.
    // The tab origin moves with the start of the line, which keeps tab stops relative to the text.
    const Case cases[] = {
        {graph::kJustifyLeft,
         {"TabbedTextOut 46 70 \"ab\" tabs=65 origin=46", "TabbedTextOut 46 82 \"cdef\" tabs=65 origin=46"}},
        {graph::kJustifyCenter,
         {"TabbedTextOut 55 70 \"ab\" tabs=65 origin=55", "TabbedTextOut 49 82 \"cdef\" tabs=65 origin=49"}},
        {graph::kJustifyRight,
         {"TabbedTextOut 64 70 \"ab\" tabs=65 origin=64", "TabbedTextOut 52 82 \"cdef\" tabs=65 origin=52"}},
    };
    for (const Case& c : cases) {
        platform::RecordingDC dc;
        dc.selectFont(graph::BuiltinLabelFont());
        // The empty line between the two takes no room: "cdef" is drawn at 82, directly below "ab"
        // at 70, in agreement with what MeasureLabelText counts.
        graph::DrawLabelText(dc, "ab\r\n\r\ncdef", {46, 70, 76, 94}, c.justify);
        EXPECT_EQ(dc.lines("TabbedTextOut"), c.lines) << c.justify;
    }
}

TEST(LabelText, RotatedLinesRunUpwardsSideBySide)
{
    platform::RecordingDC dc;
    platform::LogFont font = graph::BuiltinLabelFont();
    // DrawLabelText gets no rotation argument, so the font selected into the context is what tells
    // it to run the lines upwards. It must be selected before the call.
    font.escapement = font.orientation = graph::kLabelRotation;
    dc.selectFont(font);
    graph::DrawLabelText(dc, "ab\r\ncdef", {46, 64, 70, 94}, graph::kJustifyLeft);
    // Left justified means starting at the bottom edge, 94, and each further line moves right by
    // the line height, from 46 to 58.
    EXPECT_EQ(dc.lines("TextOut"), (std::vector<std::string>{"TextOut 46 94 \"ab\"", "TextOut 58 94 \"cdef\""}));
    // Drops the recorded calls, so that the next comparison sees the second drawing alone. The
    // rotated font stays in effect.
    dc.clear();
    graph::DrawLabelText(dc, "ab\r\ncdef", {46, 64, 70, 94}, graph::kJustifyRight);
    // Right justified lines end at the top edge, 64: "ab" starts 12 below it at 76, "cdef" 24
    // below it at 88.
    EXPECT_EQ(dc.lines("TextOut"), (std::vector<std::string>{"TextOut 46 76 \"ab\"", "TextOut 58 88 \"cdef\""}));
    dc.clear();
    // Tabs move along the text to the next multiple of the interval.
    graph::TextOutRotatedTabbed(dc, 10, 200, "ab\tc\tdd");
    // Upwards means a smaller y. "ab" is 12 long, so its tab goes to 65 and "c" stands at 200 - 65
    // = 135; "c" ends at 71, so the next tab goes to 130 and "dd" stands at 70.
    EXPECT_EQ(dc.lines("TextOut"),
              (std::vector<std::string>{"TextOut 10 200 \"ab\"", "TextOut 10 135 \"c\"", "TextOut 10 70 \"dd\""}));
}

TEST(LabelText, PixelRectangleInTwips)
{
    platform::DeviceCaps caps;
    caps.logPixelsX = 96;
    caps.logPixelsY = 120;
    platform::RecordingDC dc(caps);
    // There are 1440 twips to an inch, so a pixel is 15 twips across at 96 dpi and 12 down at 120
    // dpi. The different resolutions reveal a mix-up of the axes: 97 becomes 1455, 121 becomes
    // 1452.
    EXPECT_EQ(graph::RectPixelsToTwips(dc, {10, 12, 97, 121}), (platform::Rect32{150, 144, 1455, 1452}));
}

// ---------------------------------------------------------------------------
// Drawing a plain label into a 400 x 200 area

struct DrawnLabel {
    // The label is built with a pointer to this document, so the document must be declared first;
    // it is then also destroyed after the label.
    LabelDocument doc;
    CTextLabel label{&doc, 1000, 5000, "ab\r\ncdef", graph::BuiltinLabelFont()};
    platform::RecordingDC dc;
    void draw(platform::Rect32 area = {0, 0, 400, 200}) { label.Draw(dc, area); }
};

TEST(TextLabelDraw, BoxSurroundsTheTextAtThePosition)
{
    DrawnLabel d;
    d.draw();
    // 1000 of 10000 across 400 pixels is 40, and 5000 of 10000 down 200 pixels is 100. This is the
    // bottom edge: the box extends upwards from it, to row 64.
    EXPECT_EQ(d.label.box_origin, (platform::Point32{40, 100}));
    // The text measures 30 by 24, and a margin of 6 on each side makes 42 by 36.
    EXPECT_EQ(d.label.box_size, (platform::Size32{42, 36}));
    EXPECT_EQ(d.dc.lines("Rectangle"), (std::vector<std::string>{"Rectangle 40 64 82 100"}));
    EXPECT_EQ(d.dc.lines("SetTextColor"), (std::vector<std::string>{"SetTextColor 400080"}));
    EXPECT_EQ(d.dc.lines("SelectPen").front(), "SelectPen style=0 width=1 color=802000");
    EXPECT_EQ(d.dc.lines("TabbedTextOut").front(), "TabbedTextOut 46 70 \"ab\" tabs=65 origin=46");
}

TEST(TextLabelDraw, RotatedBoxIsAsWideAsTheLinesAreHigh)
{
    DrawnLabel d;
    d.label.SetRotation(true);
    d.draw();
    // The measured 30 by 24 changes places before the margins are added: 24 + 12 = 36 wide and 30
    // + 12 = 42 high, still standing on the point (40, 100).
    EXPECT_EQ(d.label.GetBoxRect(), (platform::Rect32{40, 58, 76, 100}));
    EXPECT_EQ(d.dc.lines("TextOut"), (std::vector<std::string>{"TextOut 46 94 \"ab\"", "TextOut 58 94 \"cdef\""}));
}

TEST(TextLabelDraw, BoxIsPushedInsideWithoutMovingTheStoredPosition)
{
    struct Case {
        const char* what;
        platform::Point32 position;
        platform::Rect32 box;
    };
    // The box is 42 by 36. At 9900 it would start at pixel 396, so it is moved left to 400 - 42 =
    // 358. At y = 100 its bottom would be at row 2 and its top at -34, so it is moved down to
    // start at 0.
    const Case cases[] = {
        {"right edge", {9900, 5000}, {358, 64, 400, 100}},
        {"corner", {10000, 10000}, {358, 164, 400, 200}},
        {"top", {1000, 100}, {40, 0, 82, 36}},
    };
    for (const Case& c : cases) {
        DrawnLabel d;
        d.label.position = c.position;
        d.draw();
        EXPECT_EQ(d.label.GetBoxRect(), c.box) << c.what;
        // Only the drawn box moves. If the position followed it, drawing once in a small area
        // would displace the label for later, larger ones.
        EXPECT_EQ(d.label.position, c.position) << c.what;
    }
}

TEST(TextLabelDraw, RelativeFontFollowsThePlotWidthButKeepsOnePixel)
{
    struct Case {
        int mode;
        bool document_relative;
        int plot_width;
        const char* font;
    };
    // A relative height is in ten-thousandths of the plot width: 200 * 500 / 10000 = 10. With a
    // width of 40 the result is 0.8, and the height is held at 1, since a height of 0 would ask
    // for the default font size. kFontAsDocument takes the document's setting; kFontFixed ignores
    // it.
    const Case cases[] = {
        {graph::kFontRelative, false, 500, "SelectFont height=-10 "},
        {graph::kFontRelative, false, 40, "SelectFont height=-1 "},
        {graph::kFontAsDocument, true, 500, "SelectFont height=-10 "},
        {graph::kFontAsDocument, false, 500, "SelectFont height=-200 "},
        {graph::kFontFixed, true, 500, "SelectFont height=-200 "},
    };
    for (const Case& c : cases) {
        DrawnLabel d;
        graph::CGraphPlot plot;
        plot.width = c.plot_width;
        d.doc.first = &plot;
        d.doc.relative = c.document_relative;
        d.label.GetLogFont()->height = -200;
        d.label.SetFontSizeMode(c.mode);
        d.draw();
        EXPECT_EQ(d.label.HasRelativeFont(),
                  c.mode == graph::kFontRelative || (c.mode == graph::kFontAsDocument && c.document_relative));
        // rfind with position 0 tests for a prefix. The blank that ends each expected string
        // matters: without it "height=-1" would also accept "height=-10".
        EXPECT_EQ(d.dc.lines("SelectFont").front().rfind(c.font, 0), 0u) << d.dc.lines("SelectFont").front();
    }
}

TEST(TextLabelDraw, BrushFollowsSelectionTransparencyAndEmbedding)
{
    struct Case {
        const char* what;
        bool selected, transparent, printing, embedded, in_place;
        std::uint32_t bkgnd;
        const char* brush;
    };
    // Selection fills the box with grey even if the label is transparent, and with a darker grey
    // where the document's background is that same grey. It doesn't show in print, nor in an
    // embedded document that isn't active in place; the label's own colour or the hollow brush
    // (style 1) is then used.
    const Case cases[] = {
        {"plain", false, false, false, false, false, 0xFFFFFF, "SelectBrush style=0 color=E0F0FF"},
        {"transparent", false, true, false, false, false, 0xFFFFFF, "SelectBrush style=1"},
        {"selected transparent", true, true, false, false, false, 0xFFFFFF, "SelectBrush style=0 color=C0C0C0"},
        {"selected on grey", true, false, false, false, false, 0xC0C0C0, "SelectBrush style=0 color=808080"},
        {"selected printed", true, true, true, false, false, 0xFFFFFF, "SelectBrush style=1"},
        {"embedded inactive", true, false, false, true, false, 0xFFFFFF, "SelectBrush style=0 color=E0F0FF"},
        {"embedded active", true, false, false, true, true, 0xFFFFFF, "SelectBrush style=0 color=C0C0C0"},
    };
    for (const Case& c : cases) {
        DrawnLabel d;
        d.dc.setPrinting(c.printing);
        d.doc.bkgnd = c.bkgnd;
        d.doc.embedded = c.embedded;
        d.doc.in_place = c.in_place;
        d.label.background_colour = 0xE0F0FF;
        d.label.selected = c.selected;
        d.label.SetTransparent(c.transparent);
        d.draw();
        // The whole list is compared, so a drawing must select exactly one brush.
        EXPECT_EQ(d.dc.lines("SelectBrush"), (std::vector<std::string>{c.brush})) << c.what;
    }
}

TEST(TextLabelDraw, NoBorderDrawsWithANullPen)
{
    DrawnLabel d;
    d.label.border = false;
    d.draw();
    // Style 5 is PS_NULL. A pen is still selected without a border, because Rectangle would
    // otherwise outline the box with whatever pen the context held.
    EXPECT_EQ(d.dc.lines("SelectPen").front().rfind("SelectPen style=5 ", 0), 0u);
}

TEST(RichLabelDraw, BoxAroundTheTextSizeWithFontMargins)
{
    LabelDocument doc;
    CRichTextLabel label(&doc, 1000, 5000, 80, 30, "{\\rtf1 hi\\par}");
    platform::RecordingDC dc;
    label.Draw(dc, {0, 0, 400, 200});
    // Text rectangle {46, 67, 126, 97}: A = 6 right, H/4 = 3 up.
    EXPECT_EQ(label.GetBoxRect(), (platform::Rect32{40, 61, 132, 100}));
    EXPECT_EQ(label.screen_dpi_x, 96);
    EXPECT_EQ(label.screen_dpi_y, 96);
}

class RecordingRenderer : public graph::RichTextRenderer {
public:
    void RenderRichText(platform::DeviceContext&, const std::string& rtf, const platform::Rect32& text,
                        const platform::Rect32& clip, std::uint32_t background) override
    {
        // Keeps copies of the arguments, so they can be examined after Draw has returned.
        calls.push_back({rtf, text, clip, background});
    }
    struct Call {
        std::string rtf;
        platform::Rect32 text, clip;
        std::uint32_t background;
    };
    std::vector<Call> calls;
};

TEST(RichLabelDraw, TheDocumentsRendererDrawsTheTextOverTheBoxColour)
{
    RecordingRenderer renderer;
    LabelDocument doc;
    // Set before the label is built, so that the label has a renderer by the time it draws.
    doc.renderer = &renderer;
    CRichTextLabel label(&doc, 1000, 5000, 80, 30, "{\\rtf1 hi\\par}");
    label.background_colour = 0x00102030;
    platform::RecordingDC dc;
    label.Draw(dc, {0, 0, 400, 200});
    label.selected = true;
    label.Draw(dc, {0, 0, 400, 200});
    ASSERT_EQ(renderer.calls.size(), 2u);
    EXPECT_EQ(renderer.calls[0].rtf, "{\\rtf1 hi\\par}");
    EXPECT_EQ(renderer.calls[0].text, (platform::Rect32{46, 67, 126, 97}));
    // The clip is the whole drawing area, not the label's box.
    EXPECT_EQ(renderer.calls[0].clip, (platform::Rect32{0, 0, 400, 200}));
    EXPECT_EQ(renderer.calls[0].background, 0x00102030u);
    // The renderer is given the colour the box is really filled with, so a selected label passes
    // the selection grey in place of its own colour.
    EXPECT_EQ(renderer.calls[1].background, 0x00C0C0C0u);
    // A label without a document's renderer takes one when it joins a document.
    CRichTextLabel loose(nullptr, 0, 0, 10, 10, "");
    EXPECT_EQ(loose.renderer, nullptr);
    loose.SetDocument(&doc);
    EXPECT_EQ(loose.renderer, &renderer);
}

TEST(RichLabelDraw, PrintingScalesTheScreenSizeByTheResolutions)
{
    LabelDocument doc;
    CRichTextLabel label(&doc, 0, 10000, 80, 30, "");
    platform::RecordingDC screen;
    // The screen drawing must come first: it records the 96 dpi for which the text size of 80 by
    // 30 holds, and the printer's 192 dpi is then taken relative to it.
    label.Draw(screen, {0, 0, 400, 200});
    platform::DeviceCaps printer_caps;
    printer_caps.logPixelsX = printer_caps.logPixelsY = 192;
    platform::RecordingDC printer(printer_caps, true);
    label.Draw(printer, {0, 0, 4000, 2000});
    // Twice the text size; the margin font doubles as well (A = 12, H = 24).
    EXPECT_EQ(label.box_size, (platform::Size32{160 + 2 * 12, 60 + 24 / 2 + 24 / 4}));
    // Printing leaves the recorded screen resolution alone. Were it overwritten with 192, the next
    // print would no longer double the size.
    EXPECT_EQ(label.screen_dpi_x, 96);
}

// ---------------------------------------------------------------------------
// Copies, swaps and script text

TEST(TextLabelCopy, DuplicateAndSwapCarryTheTextFields)
{
    LabelDocument doc;
    CTextLabel a(&doc, 10, 20, "one", graph::BuiltinLabelFont());
    a.SetRotation(true);
    a.justification = graph::kJustifyCenter;
    a.SetTransparent(true);
    a.SetTextColor(0x123456);
    a.SetFontSizeMode(graph::kFontFixed);
    a.selected = true;
    // Duplicate returns a raw pointer that the caller owns. The cast below checks that the copy is
    // a text label and not just its base.
    std::unique_ptr<graph::CBaseLabel> copy(a.Duplicate());
    auto* c = dynamic_cast<CTextLabel*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(*c->GetText(), "one");
    EXPECT_TRUE(c->HasRotation());
    EXPECT_EQ(c->justification, graph::kJustifyCenter);
    EXPECT_EQ(c->GetTextColor(), 0x123456u);
    EXPECT_EQ(c->GetFontSizeMode(), graph::kFontFixed);
    // Selection is deliberately left out of the copy, although the source is selected.
    EXPECT_FALSE(c->selected);
    CTextLabel b(&doc, 30, 40, "two", graph::BuiltinLabelFont());
    // The swap exchanges position and rotation as well as the text, so each label takes over the
    // other's place. The copy made earlier has its own values and is checked before this.
    a.SwapValues(b);
    EXPECT_EQ(*a.GetText(), "two");
    EXPECT_EQ(*b.GetText(), "one");
    EXPECT_TRUE(b.HasRotation());
    EXPECT_FALSE(a.HasRotation());
    EXPECT_EQ(b.GetFontSizeMode(), graph::kFontFixed);
    EXPECT_EQ(a.position, (platform::Point32{30, 40}));

    CRichTextLabel r(&doc, 1, 2, 50, 60, "{\\rtf1 x\\par}");
    std::unique_ptr<graph::CBaseLabel> rcopy(r.Duplicate());
    auto* rc = dynamic_cast<CRichTextLabel*>(rcopy.get());
    ASSERT_TRUE(rc);
    EXPECT_EQ(rc->rich_text, r.rich_text);
    EXPECT_EQ(rc->text_size, (platform::Size32{50, 60}));
}

TEST(TextLabelScript, PlainAndRichLabelsExportTheirSettings)
{
    CTextLabel plain(nullptr, 2345, 6789, "note: a b", graph::BuiltinLabelFont());
    plain.justification = graph::kJustifyRight;
    plain.SetTransparent(true);
    // movelabel takes thousandths, so the stored position is divided by ten and the remainder
    // dropped: 2345 becomes 234, 6789 becomes 678. No line break follows the last command. Both
    // labels here have no document, so export must work without one.
    EXPECT_EQ(plain.ExportScript(), "setlabeltype plaintext\n"
                                    "makelabel \"note: a b\"\n"
                                    "setlabel border true\n"
                                    "setlabel justify right\n"
                                    "setlabel rotated false\n"
                                    "setlabel transparent true\n"
                                    "movelabel 234 678");
    CRichTextLabel rich(nullptr, 500, 500, 10, 10, graph::PlainToRichText("two\r\nlines"));
    rich.border = false;
    // Rich text is exported as plain text, with line breaks written as the escapes \r\n so that
    // the command stays on one line. Formatting is lost, and the justification, rotation and
    // transparency settings aren't written.
    EXPECT_EQ(rich.ExportScript(), "setlabeltype richtext\n"
                                   "makelabel \"two\\r\\nlines\"\n"
                                   "setlabel border false\n"
                                   "movelabel 50 50");
}

// ---------------------------------------------------------------------------
// Offscreen images

QImage render(graph::CBaseLabel& label)
{
    QImage image(200, 100, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it must be filled before drawing or the comparison
    // would depend on leftover memory.
    image.fill(Qt::white);
    platform::PainterDC dc(image);
    label.Draw(dc, {0, 0, 200, 100});
    return image;
}

TEST(TextLabelGolden, ImagesMatchTheStoredOnes)
{
    LabelDocument doc;
    CTextLabel plain(&doc, 500, 4000, "Vout = 1.25V\r\nmean", graph::BuiltinLabelFont());
    plain.justification = graph::kJustifyCenter;
    graph_test::expect_golden(render(plain), "label_text_plain", 40);

    CTextLabel rotated(&doc, 5000, 9000, "rotated\r\ntext", graph::BuiltinLabelFont());
    rotated.SetRotation(true);
    graph_test::expect_golden(render(rotated), "label_text_rotated", 40);

    // render() starts from plain white, where a transparent box would look like a white one. A
    // coloured stripe is therefore painted first, and the label, whose bottom edge is at row 70,
    // reaches up over it.
    QImage striped(200, 100, QImage::Format_RGB32);
    striped.fill(Qt::white);
    {
        // The inner block destroys the painting context before the image is compared.
        platform::PainterDC dc(striped);
        dc.fillSolidRect({0, 40, 200, 60}, 0x00A0E0A0);
        CTextLabel clear(&doc, 1000, 7000, "see through", graph::BuiltinLabelFont());
        clear.SetTransparent(true);
        clear.Draw(dc, {0, 0, 200, 100});
    }
    graph_test::expect_golden(striped, "label_text_transparent", 40);

    // The colour table opens with an empty entry, the default colour, so \cf1 is the red and \cf0
    // returns to the default. \fs20 counts half points, which makes 10 point text.
    CRichTextLabel rich(&doc, 500, 8000, 150, 40,
                        "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                        "\\f0\\fs20 plain \\b bold\\b0  \\cf1 red\\cf0\\par \\i italic\\i0\\par}");
    graph_test::expect_golden(render(rich), "label_rich", 40);
}

} // namespace
