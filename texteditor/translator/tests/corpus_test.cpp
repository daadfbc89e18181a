// A corpus of PSpice models, subcircuits and decks in the forms vendors
// publish (translation_corpus.h): each translates without a crash, the same
// way twice, within the line width, and accounts for every statement; a
// stop ends in an error line. How fast the corpus translates is
// bench/translator_convert_bench.cpp's figure. A hand-written macro model is
// compared with its reviewed translation.
#include "texteditor/translator/tests/translate_fixture.h"
#include "texteditor/translator/tests/translation_corpus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace {

bool keptWhole(const std::string& line, bool inControl)
{
    return inControl || line.rfind("*#ALIAS", 0) == 0 || line.rfind("*DEFINE", 0) == 0;
}

TEST(TranslationCorpus, EveryModelTranslatesOrStopsCleanly)
{
    const std::vector<std::vector<std::string>> corpus = translatortest::VendorCorpus();
    ASSERT_GE(corpus.size(), 200u);
    int completed = 0;
    int stopped = 0;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        SCOPED_TRACE("corpus entry " + std::to_string(i) + ": " + corpus[i].front());
        const translatortest::Translation first = translatortest::TranslateSource(corpus[i]);
        const translatortest::Translation second = translatortest::TranslateSource(corpus[i]);
        EXPECT_EQ(first.lines, second.lines);
        EXPECT_EQ(first.completed, second.completed);
        bool inControl = false;
        for (const std::string& line : first.lines) {
            if (line == ".CONTROL")
                inControl = true;
            else if (line == ".ENDC")
                inControl = false;
            else if (!keptWhole(line, inControl) && first.completed) {
                EXPECT_LE(line.size(), 75u) << line;
            }
        }
        const texteditor::TranslationReport& report = first.report;
        if (first.completed) {
            ++completed;
            EXPECT_EQ(report.statements, report.translated + static_cast<int>(report.entries.size()));
        } else {
            ++stopped;
            ASSERT_FALSE(first.lines.empty());
            EXPECT_NE(first.lines.back().find(" >> "), std::string::npos) << first.lines.back();
            ASSERT_FALSE(report.entries.empty());
            EXPECT_EQ(report.entries.back().fate, texteditor::StatementFate::Refused);
            // The error line names the statement it refused.
            const std::string& refused = report.entries.back().text;
            EXPECT_EQ(first.lines.back().substr(first.lines.back().size() -
                                                std::min(refused.size(), first.lines.back().size())),
                      refused);
            EXPECT_FALSE(first.messages.empty());
        }
    }
    EXPECT_GT(completed, 150);
    EXPECT_GE(stopped, 15);
}

std::vector<std::string> readDataLines(const std::string& name)
{
    texteditor::LineStore store;
    EXPECT_TRUE(store.LoadFile(std::string(KORVALEN_TEST_DATA) + "/" + name).Loaded()) << name;
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < store.LineCount(); ++i)
        lines.emplace_back(store.LineText(i));
    // The line after the file's final line end is none of its lines.
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

TEST(TranslationCorpus, MacroModelMatchesItsReviewedTranslation)
{
    const translatortest::Translation translation = translatortest::TranslateSource(readDataLines("opamp_macro.cir"));
    EXPECT_TRUE(translation.completed);
    EXPECT_EQ(translation.lines, readDataLines("opamp_macro.expected"));
}

} // namespace
