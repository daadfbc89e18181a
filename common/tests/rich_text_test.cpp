// The rich-text reader: the text it reads and the first fault it notes, the
// formats of the runs and paragraphs, its bounds, and damaged documents read
// without harm.
#include "common/rich_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace korvalen;
using namespace std::string_literals;

namespace {

struct ReadCase {
    std::string rtf;
    std::string plain; // UTF-8, breaks as "\n"
    RichTextFault fault = RichTextFault::None;
    std::size_t offset = 0;
};

TEST(ReadRichText, TextAndTheFirstFault)
{
    using enum RichTextFault;
    const std::string deep = "{\\rtf1 " + std::string(5000, '{') + "deep" + std::string(5000, '}');
    const ReadCase cases[] = {
        {"{\\rtf1 plain}", "plain"},
        {" \r\n{\\rtf1 x}", "x"}, // blanks before the document
        // tables, pictures, headers, {\*...} groups and field instructions
        // are left out; a field's result is text; groups nest
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}{\\colortbl;\\red0;}{\\*\\generator x;}A{\\b B}C}", "ABC"},
        {"{\\rtf1{\\info{\\title T}}{\\pict 0a0b}{\\header H}{\\footerf F}x}", "x"},
        {"{\\rtf1 a\\'e9b \\{x\\} {\\*\\unknown hidden}c}", "a\xC3\xA9"
                                                            "b {x} c"},
        {"{\\rtf1 {\\*\\unknown skipped {nested}} kept}", " kept"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt shown}} {\\field{\\fldinst PAGE}{\\fldrslt 3}}}",
         "shown 3"},
        // \binN data is passed over, braces and all
        {"{\\rtf1 a{\\*\\blob\\bin3 }{x}c}", "ac"},
        {"{\\rtf1 a\\bin99 xyz}", "a", GroupNotClosed, 19}, // no further than the end
        // paragraph, line and tab; the line breaks of the file are not text,
        // a backslash before one is a paragraph
        {"{\\rtf1 a\\par\r\nb\\line c\\tab d}", "a\nb\nc\td"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Gain\\par Bandwidth\\tab 1MHz}", "Gain\nBandwidth\t1MHz"},
        {"{\\rtf1 a\\\nb}", "a\nb"},
        // the space after a control word ends it; a number with its sign
        {"{\\rtf1\\fs18 x\\li-360 y}", "xy"},
        // escapes and special characters; bytes are Windows-1252
        {"{\\rtf1 \\{\\}\\\\}", "{}\\"},
        {"{\\rtf1 \\'b1 5 \\'b0C \\'80 \x80\xE9}", "\xC2\xB1 5 \xC2\xB0"
                                                   "C \xE2\x82\xAC \xE2\x82\xAC\xC3\xA9"},
        {"{\\rtf1 a\\~b\\_c\\emdash\\endash\\bullet\\lquote\\rdblquote}",
         "a\xC2\xA0"
         "b\xE2\x80\x91"
         "c\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x9D"},
        // \uN and its stand-in characters (\ucN, kept to the group)
        {"{\\rtf1 \\u8486?x \\u-4064?}", "\xE2\x84\xA6x \xEF\x80\xA0"},
        {"{\\rtf1 \\u-3?x \\uc0\\u65 B}", "\xEF\xBF\xBDx AB"},
        {"{\\rtf1\\uc2 \\u937\\'cf\\'89z}", "\xCE\xA9z"},
        {"{\\rtf1 {\\uc0 \\u937}?}", "\xCE\xA9?"},
        {"{\\rtf1 \\u-10179?\\u-8694?!}", "\xF0\x9F\x98\x8A!"}, // a surrogate pair
        {"{\\rtf1 \\u-10179?x\\u-8694?}", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        {"{\\rtf1 a}\r\n\0"s, "a"}, // blanks after the document
        // not rich text: returned as it stands
        {"plain text.rtf body", "plain text.rtf body", NotRichText, 0},
        {"", "", NotRichText, 0},
        {"caf\xE9 {\\rtf1", "caf\xC3\xA9 {\\rtf1", NotRichText, 0},
        // damaged documents: read as far as they go, the first fault noted
        {"{\\rtf1 unclosed {\\b bold", "unclosed bold", GroupNotClosed, 24},
        {"{\\rtf1 extra}}} closers}", "extra closers", TextAfterEnd, 13},
        {"{\\rtf1 a}b", "ab", TextAfterEnd, 9},
        {"{\\rtf1 a\\", "a", ControlWordCutOff, 9},
        {"{\\rtf1 \\'4", "\x04", EscapeCutOff, 9},
        {"{\\rtf1 \\'zz\\'4", "zz\x04", EscapeNotHexadecimal, 9},
        {"{\\rtf1 \\" + std::string(40, 'a') + " x}", "x", ControlWordTooLong, 41},
        {"{\\rtf1 \\fs123456789012 big}", "big", NumberTooLong, 20},
        {deep, "deep", NestsTooDeep, 6 + kMaxRichTextDepth},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.rtf.substr(0, 60));
        const RichTextReading reading = ReadRichText(c.rtf);
        EXPECT_EQ(reading.fault, c.fault);
        EXPECT_EQ(reading.fault_offset, c.offset);
        EXPECT_EQ(RichTextToPlain(c.rtf), c.plain);
        EXPECT_EQ(reading.paragraphs.empty(), c.fault == NotRichText);
    }
    EXPECT_EQ(RichTextToPlain("{\\rtf1 a\\par b\\line c}", "\r\n"), "a\r\nb\r\nc");
    EXPECT_EQ(RichTextFaultText(NestsTooDeep), "The document nests too deep");
}

// The text and format of one run.
struct RunSeen {
    std::string text;
    RichTextCharFormat format;
};

std::vector<std::vector<RunSeen>> RunsOf(const RichTextReading& reading)
{
    std::vector<std::vector<RunSeen>> paragraphs;
    for (const RichTextParagraph& paragraph : reading.paragraphs) {
        paragraphs.emplace_back();
        for (const RichTextRun& run : paragraph.runs)
            paragraphs.back().push_back({run.text, reading.char_formats.at(run.format)});
    }
    return paragraphs;
}

RichTextCharFormat Format(std::string font, int half_points)
{
    RichTextCharFormat format;
    format.font = std::move(font);
    format.half_points = half_points;
    return format;
}

TEST(ReadRichText, RunsAndParagraphsWithTheirFormats)
{
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
                            "{\\f1\\froman\\fcharset0 Times New Roman{\\*\\panose 0}  ;}}\n"
                            "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
                            "\\pard\\qc\\tx900\\tx1800\\f0\\fs16 Gain \\b 20\\b0  dB\\qj\\par\n"
                            "\\pard\\qr\\f1\\fs24\\i\\cf1 red \\cf2\\ul blue\\ulnone\\i0 x\\super 2\\nosupersub"
                            "\\strike s\\strike0\\cf9 n\\sub\\plain p\\fs1\\b0 q\\par}";
    const RichTextReading reading = ReadRichText(rtf);
    ASSERT_EQ(reading.fault, RichTextFault::None);
    const auto runs = RunsOf(reading);
    ASSERT_EQ(runs.size(), 3u); // the closing \par begins an empty paragraph

    // a paragraph's format is the one set before its text
    const RichTextParagraphFormat& first = reading.paragraph_formats.at(reading.paragraphs[0].format);
    EXPECT_EQ(first.alignment, RichTextAlignment::Centre);
    EXPECT_EQ(first.tab_stops, (std::vector<int>{900, 1800}));
    const RichTextParagraphFormat& second = reading.paragraph_formats.at(reading.paragraphs[1].format);
    EXPECT_EQ(second.alignment, RichTextAlignment::Right);
    EXPECT_TRUE(second.tab_stops.empty());
    EXPECT_EQ(reading.char_formats.at(reading.paragraphs[1].mark), Format("Arial", 16));

    RichTextCharFormat bold = Format("Arial", 16);
    bold.bold = true;
    ASSERT_EQ(runs[0].size(), 3u);
    EXPECT_EQ(runs[0][0].text, "Gain ");
    EXPECT_EQ(runs[0][0].format, Format("Arial", 16));
    EXPECT_EQ(runs[0][1].text, "20");
    EXPECT_EQ(runs[0][1].format, bold);
    EXPECT_EQ(runs[0][2].text, " dB");
    // a format is held once
    EXPECT_EQ(reading.paragraphs[0].runs[0].format, reading.paragraphs[0].runs[2].format);

    RichTextCharFormat red = Format("Times New Roman", 24);
    red.italic = true;
    red.colour = RichTextColour{255, 0, 0};
    RichTextCharFormat blue = red;
    blue.colour = RichTextColour{0, 0, 255};
    blue.underline = true;
    RichTextCharFormat upright = blue;
    upright.underline = upright.italic = false;
    RichTextCharFormat raised = upright;
    raised.script = RichTextScript::Superscript;
    RichTextCharFormat struck = upright;
    struck.strike = true;
    RichTextCharFormat automatic = upright;
    automatic.colour.reset();
    RichTextCharFormat smallest = Format("Arial", 2);
    const std::vector<std::pair<std::string, RichTextCharFormat>> expected = {
        {"red ", red},
        {"blue", blue},
        {"x", upright},
        {"2", raised},
        {"s", struck},
        {"n", automatic},
        {"p", Format("Arial", 24)},
        {"q", smallest},
    };
    ASSERT_EQ(runs[1].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(runs[1][i].text, expected[i].first) << i;
        EXPECT_EQ(runs[1][i].format, expected[i].second) << i;
    }
    EXPECT_TRUE(runs[2].empty());
}

TEST(ReadRichText, StateIsBoundedAndFormatsAreShared)
{
    std::string tabs = "{\\rtf1\\pard";
    for (int i = 0; i < 1000; ++i)
        tabs += "\\tx" + std::to_string(i);
    const RichTextReading tabbed = ReadRichText(tabs + " x}");
    EXPECT_EQ(tabbed.paragraph_formats.at(tabbed.paragraphs[0].format).tab_stops.size(), kMaxRichTextTabStops);

    const std::string face(1000, 'F');
    const RichTextReading named = ReadRichText("{\\rtf1{\\fonttbl{\\f0 " + face + ";}}\\f0 x}");
    ASSERT_EQ(named.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(named.char_formats.at(named.paragraphs[0].runs[0].format).font, face.substr(0, kMaxRichTextFontName));

    std::string many = "{\\rtf1\\pard\\tx100\\f0\\b ";
    for (int i = 0; i < 10000; ++i)
        many += "\\par x";
    const RichTextReading lines = ReadRichText(many + "}");
    EXPECT_EQ(lines.paragraphs.size(), 10001u);
    EXPECT_EQ(lines.paragraph_formats.size(), 2u); // the first paragraph's default, then one
    EXPECT_EQ(lines.char_formats.size(), 2u);
}

bool IsWellFormedUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 6    ? 2
                                   : (lead >> 4) == 14   ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// What is wrong with the reading of a damaged document, if anything: its
// text must be well-formed UTF-8 no longer than three bytes per byte read,
// its fault inside the text and its runs' formats in the table.
std::string HarmIn(const std::string& text, const RichTextReading& reading)
{
    const std::string plain = RichTextPlain(reading, "\n");
    if (!IsWellFormedUtf8(plain))
        return "malformed text";
    if (plain.size() > 3 * text.size())
        return "text too long";
    if (reading.fault_offset > text.size())
        return "fault outside the text";
    for (const RichTextParagraph& paragraph : reading.paragraphs)
        for (const RichTextRun& run : paragraph.runs)
            if (run.format >= reading.char_formats.size())
                return "format outside the table";
    return "";
}

// Every cut and every mutation of a document reads without harm.
TEST(ReadRichText, DamagedDocumentsReadWithoutHarm)
{
    const std::string seed = "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}{\\*\\x y}\\f0\\fs18{\\b Sheet}\\par\n"
                             "M39014/01-1234  4700\\tab 50\\'b1\\u937?\\u-10179?\\u-8694?\\bin2 {}\\line\\par}";
    ASSERT_EQ(ReadRichText(seed).fault, RichTextFault::None);
    for (std::size_t cut = 0; cut < seed.size(); ++cut) {
        const std::string text = seed.substr(0, cut);
        const RichTextReading reading = ReadRichText(text);
        ASSERT_EQ(HarmIn(text, reading), "") << text;
        EXPECT_NE(reading.fault, RichTextFault::None) << text;
    }
    const char alphabet[] = "{}\\'*u-0123456789abfx \r\n\x80\xC2\xFF";
    std::mt19937 random(61);
    int sound = 0, faulty = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % (text.size() + 1);
            const char c = alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 3) {
            case 0: text.insert(at, 1, c); break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = c;
            }
        }
        const RichTextReading reading = ReadRichText(text);
        ASSERT_EQ(HarmIn(text, reading), "") << text;
        (reading.fault == RichTextFault::None ? sound : faulty) += 1;
    }
    // the mutations reach both ways out
    EXPECT_GT(sound, 100);
    EXPECT_GT(faulty, 100);
}

} // namespace
