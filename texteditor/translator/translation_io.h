// What the PSpice translator reads and writes through: a source of logical
// statements (a line and its "+" continuation lines joined, with the line
// number of the last line it took), a target that receives the translated
// lines, and a reporter that shows the translator's messages. The statements
// come from the text editor's line store; the target and the reporter are
// the editor's document and message boxes, or the vector-backed versions
// here for the command-line program and the tests.
#pragma once

#include "texteditor/line_store.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texteditor {

// One logical statement of the source.
struct LogicalLine {
    std::string text;
    int lastLineNumber = 0; // 1-based number of the last source line it took
};

class StatementSource {
public:
    virtual ~StatementSource() = default;
    // The next statement is again the first one.
    virtual void Rewind() = 0;
    // False when no line is left.
    virtual bool NextStatement(LogicalLine& line) = 0;
};

class TranslationTarget {
public:
    virtual ~TranslationTarget() = default;
    virtual void AddTextLine(const std::string& text) = 0;
};

class TranslationReporter {
public:
    virtual ~TranslationReporter() = default;
    // A message the user must see, with the caption that names its kind.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// The lines of a message as a reporter shows them: split at its line ends
// (CR LF or LF), each cut after lineBytes bytes with its control bytes
// escaped (korvalen::EscapedWithin), so that text from a file neither drives
// a terminal nor floods a message box.
std::vector<std::string> ShownMessageLines(std::string_view message, std::size_t lineBytes);

// The statements of a line store, as the editor joins them
// (LineStore::GetStatement): a line and its "+" continuation lines, the ";"
// comment held back and put at the end. The empty line after a text's
// final line end is no statement.
class LineStoreStatementSource : public StatementSource {
public:
    explicit LineStoreStatementSource(const LineStore& store) : store_(store) {}
    void Rewind() override { cursor_ = -1; }
    bool NextStatement(LogicalLine& line) override;

private:
    const LineStore& store_;
    std::int32_t cursor_ = -1;
};

// The statements of physical lines (the program's tests give them so).
class VectorStatementSource : public StatementSource {
public:
    explicit VectorStatementSource(const std::vector<std::string>& lines);
    void Rewind() override { statements_.Rewind(); }
    bool NextStatement(LogicalLine& line) override { return statements_.NextStatement(line); }

private:
    LineStore store_;
    LineStoreStatementSource statements_{store_};
};

class VectorTarget : public TranslationTarget {
public:
    void AddTextLine(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

struct ShownMessage {
    std::string text;
    std::string caption;
};

class CollectingReporter : public TranslationReporter {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back({text, caption});
    }
    std::vector<ShownMessage> messages;
};

} // namespace texteditor
