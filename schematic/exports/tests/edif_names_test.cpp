// The names and strings of the EDIF export: what is and is not an EDIF
// identifier, how illegal names are made legal (and keep their name in
// a rename clause), escaped strings, and the names built from the drawing.
#include "schematic/exports/edif_names.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

// Each byte outside printable ASCII, and the quote and percent sign themselves, becomes its
// decimal code between percent signs: a quote is 34, so "hi" in quotes turns into %34%hi%34%.
// Neighbouring escapes do not share a percent sign, as the bytes 0xCE 0xA9 show with %206%%169%.
TEST(EdifQuoted, EscapesEverythingButPrintableAscii)
{
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"plain text ~!", "\"plain text ~!\""},
        {"say \"hi\"", "\"say %34%hi%34%\""},
        {"50%", "\"50%37%\""},
        {"a\tb\nc\r", "\"a%9%b%10%c%13%\""},
        {"bell\x07 del\x7f", "\"bell%7% del%127%\""},
        {"10k\xCE\xA9", "\"10k%206%%169%\""}, // a UTF-8 character, byte by byte
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EdifQuoted(c.text), c.quoted) << c.text;
}

TEST(EdifIdentifier, AcceptsOnlyEdifNames)
{
    struct Case {
        const char* text;
        bool legal;
    };
    // A letter may stand alone, but an ampersand needs at least one character after it; digits and
    // underscores are legal after the start, yet cannot start a name without the ampersand.
    const Case cases[] = {
        {"R1", true},   {"NODE_OUT_1", true}, {"&12", true},   {"&_", true},  {"a", true},
        {"", false},    {"&", false},         {"12", false},   {"_A", false}, {"A-B", false},
        {"A B", false}, {"A.B", false},       {"A\"B", false}, {"É", false},  {"A(B)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEdifIdentifier(c.text), c.legal) << c.text;
}

TEST(EdifNameTable, MakesNamesLegalAndKeepsTheOriginal)
{
    struct Case {
        const char* name;
        const char* definition;
    };
    const Case cases[] = {
        {"R1", "R1"},
        {"12", "(rename &12 \"12\")"},
        {"V+", "(rename V_ \"V+\")"},
        {"TEST POINT_1", "(rename TEST_POINT_1 \"TEST POINT_1\")"},
        {"A\"B", "(rename A_B \"A%34%B\")"},
        {"", "(rename &_ \"\")"},
    };
    for (const Case& c : cases) {
        // A fresh table for each case keeps names taken by one case from adding a suffix in the
        // next.
        EdifNameTable names;
        EXPECT_EQ(names.Definition(c.name), c.definition) << c.name;
        EXPECT_TRUE(IsEdifIdentifier(names.Legal(c.name))) << c.name;
    }
}

// The order of the calls matters: the first name to reach N_1 gets it bare, and later ones take
// the next number, giving N_1_2, N_1_3 and n_1_4. The last keeps its lower case but still counts
// as a clash.
TEST(EdifNameTable, DifferentNamesNeverShareAnIdentifier)
{
    EdifNameTable names;
    const std::string first = names.Legal("N-1");
    const std::string second = names.Legal("N+1");
    const std::string third = names.Legal("N_1");
    const std::string lower = names.Legal("n_1");
    EXPECT_EQ(first, "N_1");
    EXPECT_EQ(second, "N_1_2");
    EXPECT_EQ(third, "N_1_3");
    // EDIF names do not differ by case alone.
    EXPECT_EQ(lower, "n_1_4");
    EXPECT_EQ(names.Legal("N-1"), first) << "the same name keeps its identifier";
    // N_1 is a legal name, yet it needs a rename clause because N-1 took that identifier first.
    EXPECT_EQ(names.Definition("N_1"), "(rename N_1_3 \"N_1\")");
}

TEST(EdifDrawingNames, FollowTheTitleConfigurationAndNode)
{
    EXPECT_EQ(EdifDrawingName("amp.dwg"), "AMP");
    // Only the last extension is dropped, and the dot that stays is legal here, while a node name
    // has its dot replaced.
    EXPECT_EQ(EdifDrawingName("my.amp.dwg"), "MY.AMP");
    EXPECT_EQ(EdifDrawingName("untitled"), "UNTITLED");
    // A dot in first place does not begin an extension, so the name stays whole.
    EXPECT_EQ(EdifDrawingName(".hidden"), ".HIDDEN");
    EXPECT_EQ(EdifViewName("Main Config"), "MAIN_CONFIG");
    EXPECT_EQ(EdifViewName(" lead"), " LEAD");
    EXPECT_EQ(EdifNodeName("out.1"), "OUT_1");
    EXPECT_EQ(EdifNodeName("vcc"), "VCC");
}

TEST(EdifOrientationName, NamesTheEightOrientations)
{
    // The array is indexed by orientation code. Code 4 has no name and gives the same empty string
    // as codes outside 0 to 8; note that code 1 is R270 and code 3 is R90.
    const char* expected[] = {"R0", "R270", "R180", "R90", "", "MY", "MXR90", "MX", "MYR90"};
    for (int code = 0; code <= 8; ++code)
        EXPECT_EQ(EdifOrientationName(code), expected[code]) << code;
    EXPECT_EQ(EdifOrientationName(-1), "");
    EXPECT_EQ(EdifOrientationName(9), "");
}

TEST(EdifSymbolSource, KeepsTheLibraryFileAndSymbolName)
{
    // The path with a drive is cut to its last two components, whereas the relative path in the
    // last case comes back unchanged.
    EXPECT_EQ(EdifSymbolSource("C:\\lib\\dv\\symlib.sym\\R"), "symlib.sym\\R");
    EXPECT_EQ(EdifSymbolSource("symlib.sym\\R"), "symlib.sym\\R");
    EXPECT_EQ(EdifSymbolSource("lib\\R"), "lib\\R");
    EXPECT_EQ(EdifSymbolSource("..\\dv\\symlib.sym\\R"), "..\\dv\\symlib.sym\\R");
}

} // namespace
} // namespace schematic
