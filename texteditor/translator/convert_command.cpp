#include "texteditor/translator/convert_command.h"

#include <algorithm>
#include <new>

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
    try {
        PSpiceTranslator translator(reporter);
        LineStoreStatementSource statements(source);
        LineStoreTarget lines(target);
        result.completed = translator.TranslateLines(statements, lines, SourceKindOfFileName(sourceTitle));
        result.report = translator.Report();
    } catch (const std::bad_alloc&) {
        // The translation holds several times its source: a large document
        // may not fit. The editor goes on; the new document holds what was
        // written before memory ran out, and is not taken for a translation.
        result.completed = false;
        reporter.ShowMessage("Not enough memory to translate " + sourceTitle + ".", "Convert");
    }
    result.modified = result.completed;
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

std::string MessageBoxText(std::string_view message)
{
    const std::vector<std::string> lines = ShownMessageLines(message, kShownMessageLineBytes);
    std::string shown;
    for (std::size_t i = 0; i < lines.size() && i < kShownMessageLines; ++i)
        shown += (i == 0 ? "" : "\n") + lines[i];
    if (const std::size_t left = lines.size() - std::min(lines.size(), kShownMessageLines); left > 0)
        shown += "\n(" + std::to_string(left) + (left == 1 ? " more line)" : " more lines)");
    return shown;
}

} // namespace texteditor
