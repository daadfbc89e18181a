// The parameter pages (PULSE, SIN, SFFM, EXP) from a loaded text to the text
// OK writes, and the set of six pages the sheet hosts.
#include "browser/generators/generator_pages.h"

#include <gtest/gtest.h>

using namespace browser::generators;

namespace {

struct LoadToOkCase {
    const ParameterPageSpec& spec;
    const char* loaded;              // loaded text, null: nothing loaded
    std::vector<std::string> typed;  // what the fields show at OK; empty: as loaded
    std::vector<std::string> stored; // the parameters after OK
    const char* output;              // the page's output text
};

TEST(ParameterPages, LoadToOkTexts)
{
    const LoadToOkCase cases[] = {
        {ExpPageSpec(), "EXP(0 5 1n 2n 3n 4n)", {}, {"0", "5", "1n", "2n", "3n", "4n"}, " 0 5 1n 2n 3n 4n\r\n"},
        {ExpPageSpec(), "EXP 0 5", {}, {"0", "5", "", "", "", ""}, " 0 5    \r\n"},
        {PulsePageSpec(),
         nullptr,
         {"0", "", "", "", "", "", "1u", ""},
         {"0", "0", "0", "0", "0", "0", "1u", ""},
         " 0 0 0 0 0 0 1u \r\n"},
        {PulsePageSpec(),
         "PULSE 0 5 1n 1n 1n 1u 2u",
         {"", "5", "", "1n", "", "", "", ""},
         {"0", "5", "0", "1n", "", "", "", ""},
         " 0 5 0 1n    \r\n"},
        // Tokens beyond the last field are read and ignored.
        {SinPageSpec(), "SIN 0 1 1k 0 0 0 7 8\r\n", {}, {"0", "1", "1k", "0", "0", "0"}, " 0 1 1k 0 0 0\r\n"},
        // A field keeps its first token; a braced expression stays whole.
        {SffmPageSpec(),
         nullptr,
         {"1 2", "{a b}", "1k", "", "", ""},
         {"1", "{a b}", "1k", "", "", ""},
         " 1 {a b} 1k   \r\n"},
        // The "???" of an untouched page goes out as it is.
        {SinPageSpec(), nullptr, {}, {"???", "???", "", "", "", ""}, " ??? ???    \r\n"},
    };
    for (const LoadToOkCase& c : cases) {
        SCOPED_TRACE(std::string(c.spec.kind) + " " + (c.loaded ? c.loaded : "(fresh)"));
        ParameterPage page(c.spec);
        if (c.loaded)
            page.LoadWaveformText(c.loaded);
        page.Store(c.typed.empty() ? page.parameters() : c.typed);
        page.BuildOutputText();
        EXPECT_EQ(page.parameters(), c.stored);
        EXPECT_EQ(page.outputText(), c.output);
    }
}

TEST(ParameterPages, GivenMaskCountsFieldsFromTheSecondOn)
{
    ParameterPage page(ExpPageSpec());
    page.Store({"1", "", "3", "", "", "6"});
    EXPECT_EQ(page.givenMask(), (1 << 2) | (1 << 5));
    page.Store({"1", "", "", "", "", ""});
    EXPECT_EQ(page.givenMask(), 0);
}

TEST(ParameterPages, ShortTextKeepsTheRestOfThePreviousValues)
{
    ParameterPage page(SinPageSpec());
    page.LoadWaveformText("SIN 1 2 3 4 5 6");
    page.LoadWaveformText("SIN 9");
    EXPECT_EQ(page.parameters(), (std::vector<std::string>{"9", "2", "3", "4", "5", "6"}));
}

TEST(GeneratorPages, LoadsOnlyThePageAtThePositionAndAnswersItsText)
{
    GeneratorPages pages;
    pages.LoadWaveformText(3, "EXP 0 5 1n 2n 3n 4n");
    EXPECT_EQ(pages.exp.parameters()[5], "4n");
    EXPECT_EQ(pages.pulse.parameters()[0], "???");
    pages.LoadWaveformText(5, "PWL input_file=\"/tmp/my points.txt\"\r\n");
    EXPECT_EQ(pages.file.path, "/tmp/my points.txt");
    EXPECT_EQ(pages.PageText(kFileTemplate), "/tmp/my points.txt");
    pages.exp.BuildOutputText();
    EXPECT_EQ(pages.PageText(145), " 0 5 1n 2n 3n 4n\r\n");
    EXPECT_EQ(pages.PageText(kSheetDelete), "");
    for (int position = 0; position < kPageCount; ++position)
        EXPECT_NE(TemplateAt(position), 0);
    EXPECT_EQ(TemplateAt(6), 0);
}

} // namespace
