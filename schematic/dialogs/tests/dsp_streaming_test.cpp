/*
 * Covers the DSP settings and the helpers that stream values to a drawing. The first tests turn
 * colours, unit names and numbers into stored text and back, up to a full save and load through a
 * temporary registry hive. The others check pure functions on positions, scripts and readouts, and
 * the list that pairs each streamed name with its item.
 */
#include "schematic/dialogs/dsp_streaming.h"

#include "platform/registry.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

TEST(DspPreferences, ColourListEncodesAndDecodesEveryByte)
{
    // A colour is written as its three low bytes, lowest first, with commas between them and a tab
    // between colours: 0x408000 gives 00, 80, 40. That is five bytes a colour, so two colours with
    // their tab take 11. Texts holding zero bytes need that explicit length, or they would end at
    // the first zero.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> colors;
        std::string text;
    } cases[] = {
        {"start colours", {0x408000, 0x0000FF}, std::string("\x00,\x80,\x40\t\xFF,\x00,\x00", 11)},
        {"one colour", {0x030201}, "\x01,\x02\x2C\x03"},
        {"a byte equal to a tab", {0x090909, 0x000009}, std::string("\t,\t,\t\t\t,\x00,\x00", 11)},
        {"a byte equal to a comma", {0x2C2C2C}, ",,,,,"},
        {"none", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatColorList(c.colors), c.text) << c.name;
        if (!c.colors.empty()) {
            // Bytes may equal the comma or the tab, so a full group has to be read by position;
            // splitting at each tab would break 0x090909 apart.
            EXPECT_EQ(ParseColorList(c.text), c.colors) << c.name;
        }
    }
    // A text written by hand with short groups is still cut at its tabs.
    EXPECT_EQ(ParseColorList(std::string("\x01,\x02,\x03\t\x04", 7)), (std::vector<std::uint32_t>{0x030201, 0x000004}));
}

TEST(DspPreferences, UnitListKeepsItsCount)
{
    // Names are joined by tabs, so a tab inside a name is stored as a space, and an empty name
    // keeps its place. Otherwise the units would no longer line up with their colours.
    struct Case {
        std::vector<std::string> names;
        std::string text;
        std::vector<std::string> back;
    } cases[] = {
        {{"amps", "volts"}, "amps\tvolts", {"amps", "volts"}},
        {{"a\tb", "c"}, "a b\tc", {"a b", "c"}},
        {{"", "x"}, "\tx", {"", "x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatTextList(c.names), c.text);
        EXPECT_EQ(ParseTextList(c.text), c.back);
    }
}

TEST(DspPreferences, ProfileValuesReadBackWithinTheirBounds)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    EXPECT_EQ(LoadDspPreferences("Drav5", "Preferences"), DspPreferences{}) << "nothing stored: the start values";

    DspPreferences p;
    p.units = {"amps", "volts", "watts"};
    // These colours contain tab, comma and zero bytes, which must survive the trip through the
    // registry.
    p.colors = {0x090909, 0x2C0000, 0x00FF00};
    p.fontHeight = 12;
    p.refreshRate = 7;
    p.numDigits = 5;
    p.fillColor = 0x123456;
    p.borderColor = 0x654321;
    SaveDspPreferences(p, "Drav5", "Preferences");
    EXPECT_EQ(LoadDspPreferences("Drav5", "Preferences"), p);

    struct Case {
        const char* entry;
        int stored;
        // Pointer to the member that the entry is loaded into, so one loop can check different
        // fields.
        std::int32_t DspPreferences::*field;
        std::int32_t expected;
    } cases[] = {
        {"DspFontHeight", 0, &DspPreferences::fontHeight, kDspFontHeightMin},
        {"DspFontHeight", 5000, &DspPreferences::fontHeight, kDspFontHeightMax},
        {"DspRefRate", -3, &DspPreferences::refreshRate, kDspRefreshMin},
        {"DspRefRate", 1 << 30, &DspPreferences::refreshRate, kDspRefreshMax},
        {"DspNumDigits", 40, &DspPreferences::numDigits, kDspDigitsMax},
    };
    for (const Case& c : cases) {
        // Saves the good values again, so the out-of-range number of the previous case does not
        // carry over.
        SaveDspPreferences(p, "Drav5", "Preferences");
        platform::writeProfileInt("Drav5", "Preferences", c.entry, c.stored);
        EXPECT_EQ(LoadDspPreferences("Drav5", "Preferences").*c.field, c.expected) << c.entry << " " << c.stored;
    }
    // Fewer colours than units: the units keep a colour each.
    platform::writeProfileBinary("Drav5", "Preferences", "DspColorArray", "\x01,\x02,\x03", 5);
    // Three units are stored but only one colour of five bytes; the missing colours are filled
    // with 0.
    const DspPreferences fewer = LoadDspPreferences("Drav5", "Preferences");
    ASSERT_EQ(fewer.colors.size(), fewer.units.size());
    EXPECT_EQ(fewer.colors[0], 0x030201u);
    EXPECT_EQ(fewer.colors[2], 0u);
}

TEST(DspStreaming, PositionNamesAndScriptLabels)
{
    // The prefix is the file name up to its last dot, dot included. Either kind of slash ends the
    // folder part, and an "_AS_" at the end of the name is dropped.
    struct Prefix {
        const char* path;
        const char* prefix;
    } prefixes[] = {
        {"/home/u/amp.dwg", "amp."},
        {"C:\\work\\Amp.DWG", "Amp."},
        {"/home/u/amp_AS_.DWG", "amp."},
        {"/home/u/my.filter.dwg", "my.filter."},
    };
    for (const Prefix& p : prefixes)
        EXPECT_EQ(DspPositionPrefix(p.path), p.prefix) << p.path;

    // One large negative and one positive coordinate, so both the sign and the full 32 bits must
    // survive the encoding.
    const Point32 far{-2000000000, 123456};
    EXPECT_EQ(DecodeDspPosition(EncodeDspPosition(far)), far);
    EXPECT_EQ(DecodeDspPosition({1, 2, 3}), std::nullopt);

    // A script needs "DSP", in either case, alone on its first line, then an expression,
    // "streamto" and a target. Spaces around the two parts are trimmed and none is needed before
    // "streamto", but neither part may be empty.
    struct Script {
        const char* text;
        bool valid;
        const char* expression;
        const char* target;
    } scripts[] = {
        {"DSP\r\n gain*2 streamto R1 ", true, "gain*2", "R1"},
        {"dsp\r\nv(3)streamto Y2", true, "v(3)", "Y2"},
        {"DSP\r\nstreamto R1", false, "", ""},
        {"DSP\r\nx streamto  ", false, "", ""},
        {"DSP x streamto R1", false, "", ""},
        {"DSP\r\nx stream R1", false, "", ""},
    };
    for (const Script& s : scripts) {
        const auto parsed = ParseDspScript(s.text);
        ASSERT_EQ(parsed.has_value(), s.valid) << s.text;
        if (parsed) {
            EXPECT_EQ(parsed->expression, s.expression);
            EXPECT_EQ(parsed->target, s.target);
        }
    }
}

TEST(DspStreaming, QuadrantsAndReadouts)
{
    EXPECT_EQ(DspQuadrant({10, 10}, {0, 0}), 3);
    // Coinciding points still get a definite quadrant, 2.
    EXPECT_EQ(DspQuadrant({0, 0}, {0, 0}), 2);
    EXPECT_EQ(DspQuadrant({-1, 5}, {0, 0}), 1);
    EXPECT_EQ(DspQuadrant({-1, -5}, {0, 0}), 4);

    // 0.0125 is 12.5 times a thousandth, hence the suffix "m"; 3.5 needs no scaling and gets an
    // empty suffix.
    const DspReadout milli = SplitDspValue(0.0125, 4);
    EXPECT_DOUBLE_EQ(milli.number, 12.5);
    EXPECT_EQ(milli.suffix, "m");
    const DspReadout plain = SplitDspValue(3.5, 4);
    EXPECT_DOUBLE_EQ(plain.number, 3.5);
    EXPECT_EQ(plain.suffix, "");
    const DspReadout giga = SplitDspValue(2.5e9, 4);
    EXPECT_DOUBLE_EQ(giga.number, 2.5);
    EXPECT_EQ(giga.suffix, "G");
}

TEST(DspStreaming, NamesStayWithTheirItemsWhenATargetIsMissing)
{
    int a = 0, b = 0, c = 0; // stand-ins for items: only their addresses matter
    // The addresses are only stored and compared; reading through these pointers would be invalid.
    auto* tp1 = reinterpret_cast<CDravDrwgItem*>(&a);
    auto* tp2 = reinterpret_cast<CDravDrwgItem*>(&b);
    auto* r1 = reinterpret_cast<CDravDrwgItem*>(&c);
    DspStreamList list;
    list.AddTestPoint("Y1", tp1);
    list.AddTestPoint("Y2", tp2);
    // A null target is reported with false and adds no entry, so "level" takes the next place
    // together with its own item.
    EXPECT_FALSE(list.AddScriptValue("gain", nullptr));
    EXPECT_TRUE(list.AddScriptValue("level", r1));
    ASSERT_EQ(list.Entries().size(), 3u);
    EXPECT_EQ(list.Entries()[0].name, "Y2") << "test points come in reverse order of discovery";
    EXPECT_EQ(list.Entries()[1].item, tp1);
    EXPECT_EQ(list.Entries()[2].name, "level");
    EXPECT_EQ(list.Entries()[2].item, r1) << "the value after a missing target keeps its own item";
}

} // namespace
} // namespace schematic
