// What the translator's tests share: a translation of a few source lines
// with its target lines, messages and report.
#pragma once

#include "texteditor/translator/pspice_translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace translatortest {

struct Translation {
    bool completed = false;
    std::vector<std::string> lines;
    std::vector<texteditor::ShownMessage> messages;
    texteditor::TranslationReport report;
};

inline Translation TranslateSource(const std::vector<std::string>& source,
                                   texteditor::SourceKind kind = texteditor::SourceKind::Netlist)
{
    texteditor::CollectingReporter reporter;
    texteditor::PSpiceTranslator translator(reporter);
    texteditor::VectorStatementSource statements(source);
    texteditor::VectorTarget target;
    Translation translation;
    translation.completed = translator.TranslateLines(statements, target, kind);
    translation.lines = target.lines;
    translation.messages = reporter.messages;
    translation.report = translator.Report();
    return translation;
}

// The lines a deck gives after its title and the header line, up to the
// list of ignored items or of refused statements.
inline std::vector<std::string> BodyLines(const Translation& translation)
{
    std::vector<std::string> body;
    for (std::size_t i = 2; i < translation.lines.size(); ++i) {
        if (translation.lines[i].rfind("* The following items were ignored", 0) == 0 ||
            translation.lines[i].rfind("* The following statements were refused", 0) == 0)
            break;
        body.push_back(translation.lines[i]);
    }
    return body;
}

// The report's entry of the statement refused in the source's line; null
// when none.
inline const texteditor::ReportEntry* RefusedEntry(const Translation& translation, int line)
{
    for (const texteditor::ReportEntry& entry : translation.report.entries)
        if (entry.fate == texteditor::StatementFate::Refused && entry.lineNumber == line)
            return &entry;
    return nullptr;
}

// The ignored items listed at the end of the target.
inline std::vector<std::string> IgnoredItems(const Translation& translation)
{
    return translation.report.unsupportedItems;
}

// One case of a handler's table: source lines after a title (the last is
// the one the case is about), the lines they give, the items listed as
// ignored and the caption of the refusal of the last line.
struct HandlerCase {
    std::vector<std::string> source;
    std::vector<std::string> body;
    std::vector<std::string> ignored;
    const char* refusalCaption; // nullptr: the translation completes
};

// The statement of the source's line was refused with the caption: the
// report lists it, the message of refusals names it and the target ends
// with their list.
inline void ExpectRefusal(const Translation& translation, int line, const std::string& statement,
                          const std::string& caption)
{
    EXPECT_FALSE(translation.completed);
    const texteditor::ReportEntry* refused = RefusedEntry(translation, line);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->caption, caption);
    EXPECT_EQ(refused->text, statement);
    ASSERT_FALSE(translation.messages.empty());
    EXPECT_EQ(translation.messages.back().caption, "Statements Refused");
    EXPECT_NE(translation.messages.back().text.find("line " + std::to_string(line) + ": " + refused->reason),
              std::string::npos);
    EXPECT_TRUE(std::any_of(translation.lines.begin(), translation.lines.end(), [](const std::string& text) {
        return text.rfind("* The following statements were refused", 0) == 0;
    }));
}

inline void ExpectHandlerCases(const std::vector<HandlerCase>& cases)
{
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.source.back());
        std::vector<std::string> source = {"title"};
        source.insert(source.end(), c.source.begin(), c.source.end());
        const Translation translation = TranslateSource(source);
        EXPECT_EQ(BodyLines(translation), c.body);
        EXPECT_EQ(translation.report.unsupportedItems, c.ignored);
        EXPECT_EQ(translation.completed, c.refusalCaption == nullptr);
        if (c.refusalCaption)
            ExpectRefusal(translation, static_cast<int>(source.size()), c.source.back(), c.refusalCaption);
    }
}

} // namespace translatortest
