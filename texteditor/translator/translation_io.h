// What the PSpice translator reads and writes through: a source of logical
// statements (a line and its "+" continuation lines joined, with the line
// number of the last line it took), a target that receives the translated
// lines, and a reporter that shows the translator's messages. The text
// editor's line store and message boxes implement them; the vector-backed
// versions here serve the command-line program and the tests.
#pragma once

#include <cstddef>
#include <string>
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

// The statement that starts at lines[index], joined as the editor joins a
// statement: the text from a ";" on is held back and put at the end; the
// following lines whose first non-blank character is "+" continue it (a
// blank is put in front of the continued text unless the "+" is followed by
// one; their own ";" comments are dropped); empty lines and lines whose
// second character is "$" are passed over on the way to a continuation, as
// long as a line follows them. index comes back at the last line taken.
std::string JoinStatementAt(const std::vector<std::string>& lines, std::size_t& index);

// The physical lines of a text: split at CR LF, lone LF and lone CR; a final
// line end makes no extra empty line.
std::vector<std::string> SplitSourceLines(const std::string& text);

class VectorStatementSource : public StatementSource {
public:
    explicit VectorStatementSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    void Rewind() override { next_ = 0; }
    bool NextStatement(LogicalLine& line) override;

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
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
