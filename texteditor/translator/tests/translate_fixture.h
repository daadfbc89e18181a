// What the translator's tests share: a translation of a few source lines
// with its target lines, messages and report.
#pragma once

#include "texteditor/translator/pspice_translator.h"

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

} // namespace translatortest
