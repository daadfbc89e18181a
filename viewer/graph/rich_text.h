// Rich text of the graph labels: the RTF that documents store, read into a
// QTextDocument for drawing and editing, and written back from one.
//
// The RTF is read by the suite's rich-text reader (common/rich_text.h); the
// RTF written is the subset that labels use: paragraphs with left, centred,
// right or justified alignment and tab stops; runs with a font face, a size
// in half points, bold, italic, underline, strike-out, superscript,
// subscript and a colour. Text is Windows-1252 in the RTF (with \'hh
// escapes) and \uN for characters outside it.
#pragma once

#include <string>
#include <string_view>

class QTextDocument;

namespace graph {

// Replaces the document's content with the RTF's. Text that is not RTF
// (no "{\rtf" at its start) is taken as plain text. Never throws on bad
// input: an unbalanced or truncated text gives what was read up to there.
void RichTextToDocument(std::string_view rtf, QTextDocument& document);

// The document as RTF: a font table of the faces used, a colour table of the
// colours used, then one \par per paragraph.
std::string DocumentToRichText(const QTextDocument& document);

// The plain text of the RTF as Windows-1252, paragraph and line breaks as
// "\r\n" (characters outside the code page become '?'). Text that is not
// RTF is returned as it stands.
std::string RichTextToPlain(std::string_view rtf);

// Plain text as RTF in Arial of 8 points with one tab stop at 900 twips,
// the format of new rich measurement labels.
std::string PlainToRichText(std::string_view plain);

} // namespace graph
