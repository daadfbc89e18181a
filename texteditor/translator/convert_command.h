// The text editor's Convert command over the translator: the active
// document's lines are translated into a new document's line store, the
// messages go to the editor's reporter (its message boxes), and the new
// document learns the file name its first Save offers and whether it starts
// modified. The window layer only picks the documents and shows the wait
// cursor.
#pragma once

#include "texteditor/line_store.h"
#include "texteditor/translator/pspice_translator.h"
#include "texteditor/translator/translation_io.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace texteditor {

// The target of a translation: the new document's line store, each line
// added before the store's last line (a new document's empty last line
// stays last).
class LineStoreTarget : public TranslationTarget {
public:
    explicit LineStoreTarget(LineStore& store) : store_(store) {}
    void AddTextLine(const std::string& text) override { store_.AddTextLine(text); }

private:
    LineStore& store_;
};

// What the command did to the new document.
struct ConvertedDocument {
    bool completed = false;   // every statement was translated (false: some refused, or memory ran out)
    bool modified = false;    // the new document starts modified (only when completed)
    std::string proposedName; // the name the first Save offers; empty: none
    TranslationReport report;
};

// Whether the command is offered for a document: its first line holds text
// or it has more than one line.
bool ConvertCommandEnabled(const LineStore& source);

// Translates the source document (titled sourceTitle) into target, a new
// document's store; the source is not changed.
ConvertedDocument ConvertPSpiceDocument(const LineStore& source, const std::string& sourceTitle, LineStore& target,
                                        TranslationReporter& reporter);

// The same over texts, for callers that hold a document as one text: the
// new document's text has a line feed after every line.
struct ConvertedText {
    ConvertedDocument document;
    std::string text;
};
ConvertedText ConvertPSpiceText(const std::string& sourceText, const std::string& sourceTitle,
                                TranslationReporter& reporter);

// The most of a translation's message that a message box shows: lines, and
// bytes of a line.
constexpr std::size_t kShownMessageLines = 30;
constexpr std::size_t kShownMessageLineBytes = 240;

// A translation's message as the editor's message box shows it: its lines
// (ended by CR LF or LF) one a line, each cut after kShownMessageLineBytes
// bytes and its control bytes escaped (korvalen::EscapedWithin), the first
// kShownMessageLines of them and then a line that counts the rest; a
// message about a huge deck stays a box that fits on the screen.
std::string MessageBoxText(std::string_view message);

} // namespace texteditor
