// What the translator's tests share: a translation of a few source lines
// with its target lines, messages and report.
#pragma once

#include "texteditor/translator/pspice_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace translatortest {

struct Translation {
    bool completed = false;
    std::vector<std::string> lines;
    std::vector<texteditor::ShownMessage> messages;
    texteditor::TranslationReport report;
};

inline Translation TranslateSource(const std::vector<std::string>& source)
{
    texteditor::CollectingReporter reporter;
    texteditor::PSpiceTranslator translator(reporter);
    texteditor::VectorStatementSource statements(source);
    texteditor::VectorTarget target;
    Translation translation;
    translation.completed = translator.TranslateLines(statements, target);
    translation.lines = target.lines;
    translation.messages = reporter.messages;
    translation.report = translator.Report();
    return translation;
}

// The lines a deck gives after its title and the header line, up to the
// list of ignored items.
inline std::vector<std::string> BodyLines(const Translation& translation)
{
    std::vector<std::string> body;
    for (std::size_t i = 2; i < translation.lines.size(); ++i) {
        if (translation.lines[i].rfind("* The following items were ignored", 0) == 0)
            break;
        body.push_back(translation.lines[i]);
    }
    return body;
}

// The ignored items listed at the end of the target.
inline std::vector<std::string> IgnoredItems(const Translation& translation)
{
    return translation.report.unsupportedItems;
}

// One case of a handler's table: source lines after a title (the last is
// the one the case is about), the lines they give, the items listed as
// ignored and the caption of the message that stops the translation.
struct HandlerCase {
    std::vector<std::string> source;
    std::vector<std::string> body;
    std::vector<std::string> ignored;
    const char* stopCaption; // nullptr: the translation completes
};

inline void ExpectHandlerCases(const std::vector<HandlerCase>& cases)
{
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.source.back());
        std::vector<std::string> source = {"title"};
        source.insert(source.end(), c.source.begin(), c.source.end());
        const Translation translation = TranslateSource(source);
        EXPECT_EQ(BodyLines(translation), c.body);
        EXPECT_EQ(translation.report.unsupportedItems, c.ignored);
        EXPECT_EQ(translation.completed, c.stopCaption == nullptr);
        if (c.stopCaption) {
            ASSERT_FALSE(translation.messages.empty());
            EXPECT_EQ(translation.messages.back().caption, c.stopCaption);
            EXPECT_EQ(translation.messages.back().text, c.source.back());
            // Every stop ends the target with its error line.
            ASSERT_FALSE(translation.lines.empty());
            EXPECT_NE(translation.lines.back().find(" >> "), std::string::npos);
        }
    }
}

} // namespace translatortest
