#include "texteditor/translator/convert_command.h"

namespace texteditor {

bool ConvertCommandEnabled(const LineStore& source)
{
    return source.LineCount() > 1 || (source.LineCount() == 1 && !source.LineText(0).empty());
}

ConvertedDocument ConvertPSpiceDocument(const LineStore& source, const std::string& sourceTitle, LineStore& target,
                                        TranslationReporter& reporter)
{
    ConvertedDocument result;
    result.proposedName = ProposedTranslationName(sourceTitle);
    PSpiceTranslator translator(reporter);
    LineStoreStatementSource statements(source);
    LineStoreTarget lines(target);
    result.completed = translator.TranslateLines(statements, lines);
    result.modified = result.completed;
    result.report = translator.Report();
    return result;
}

ConvertedText ConvertPSpiceText(const std::string& sourceText, const std::string& sourceTitle,
                                TranslationReporter& reporter)
{
    LineStore source;
    source.LoadBytes(sourceText);
    LineStore target;
    ConvertedText result;
    result.document = ConvertPSpiceDocument(source, sourceTitle, target, reporter);
    // The store's last line is the empty line after the text.
    for (std::int32_t i = 0; i + 1 < target.LineCount(); ++i) {
        result.text += target.LineText(i);
        result.text += '\n';
    }
    return result;
}

} // namespace texteditor
