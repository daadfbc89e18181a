// Output commands (.PRINT, .PROBE, .WATCH, .SENS, .TEXT) and the directive
// block they collect.
#include "texteditor/translator/pspice_translator.h"

#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <algorithm>
#include <string_view>

namespace texteditor {

namespace {

// A differential output such as V(4,5): a token with a comma after its first
// character.
bool isDifferential(const std::string& token)
{
    const std::size_t comma = token.find(',');
    return comma != std::string::npos && comma > 0;
}

// For V(4,5) readDifferential fills saveLine with "*#SAVE V(4) V(5)", aliasLine with "*#ALIAS
// deltaV4_5 V(4)-V(5)" and name with deltaV4_5, the single vector that then stands for the output
// in the written commands.
struct DifferentialOutput {
    std::string saveLine;
    std::string aliasLine;
    std::string name;
};

// The directives and the vector name of a differential output; false when
// its parentheses and comma do not stand in order.
bool readDifferential(const std::string& token, DifferentialOutput& output)
{
    // The tests keep the substr lengths below from wrapping round: the function name needs at
    // least one character, and the order must be "(", ",", ")". Text after the first ")" is
    // ignored.
    const std::size_t open = token.find('(');
    const std::size_t comma = token.find(',');
    const std::size_t close = token.find(')');
    if (open == std::string::npos || open < 1 || comma == std::string::npos || open > comma ||
        close == std::string::npos || comma > close)
        return false;
    const std::string function = token.substr(0, open);
    const std::string first = token.substr(open + 1, comma - open - 1);
    const std::string second = token.substr(comma + 1, close - comma - 1);
    output.saveLine = "*#SAVE " + function + "(" + first + ") " + function + "(" + second + ")";
    output.name = "delta" + function + first + "_" + second;
    output.aliasLine = "*#ALIAS " + output.name + " " + function + "(" + first + ")-" + function + "(" + second + ")";
    return true;
}

std::string withoutBrackets(const std::string& token)
{
    std::string text;
    for (const char c : token)
        if (c != '[' && c != ']')
            text += c;
    return text;
}

} // namespace

// The outputs start at the third token, after the command and the analysis, so fewer than three
// tokens is a syntax error. A differential output is replaced by its alias name, and the lines
// that define that name wait in directiveLines_ until InsertControlBlock places them.
bool PSpiceTranslator::ConvertPrint(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    const std::vector<std::string> tokens = SplitTokens(parts.statement, " \t");
    std::string written;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::string token = tokens[i];
        if (i == 0 && token.find('/') != std::string::npos)
            return Refuse(token + " Not Supported >> " + line, "Not Supported");
        if (i >= 2) {
            // Brackets go before the comma test, so that they get into neither the directives nor
            // the alias name.
            token = withoutBrackets(token);
            if (isDifferential(token)) {
                DifferentialOutput output;
                if (!readDifferential(token, output))
                    return SyntaxError(line);
                directiveLines_.push_back(output.saveLine);
                directiveLines_.push_back(output.aliasLine);
                token = output.name;
            }
        }
        AppendToken(written, token);
    }
    if (tokens.size() < 3 || written.empty())
        return SyntaxError(line);
    Write(written + parts.comment);
    return true;
}

// The outputs leave the command line and go to a "*#SAVE" directive; only the command word and the
// in-line comment are written. The statement must hold at least one token, since tokens.front() is
// read unchecked.
bool PSpiceTranslator::ConvertProbe(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    const std::vector<std::string> tokens = SplitTokens(parts.statement, " \t");
    std::string command = tokens.front();
    // The suffix is added once, whatever its case: ".PROBE" becomes ".PROBE/CSDF", while
    // ".PROBE/csdf" stays as it is.
    if (FindNoCase(command, "/CSDF", 0) < 0)
        command += "/CSDF";
    std::string save = "*#SAVE ";
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        // Unlike in ConvertPrint, a differential output is reported and left out, and the
        // statement still converts.
        if (isDifferential(tokens[i]))
            AddUnsupported("\"" + tokens[i] + "\" in .PROBE");
        else
            AppendToken(save, tokens[i]);
    }
    if (tokens.size() == 1)
        save = "*#SAVE all";
    directiveLines_.push_back(save);
    Write(parts.comment.empty() ? command : command + " " + parts.comment);
    return true;
}

bool PSpiceTranslator::ConvertWatch(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::vector<std::string> tokens = SplitTokens(parts.statement, " \t");
    std::string pending;
    bool pendingDifferential = false;
    bool failed = false;
    // Writes the waiting output and clears the state, so that the next token starts a new output.
    // The limits passed in bring their own leading blank.
    auto view = [this, &pending, &pendingDifferential](const std::string& limits) {
        Write(".VIEW " + pending + limits);
        if (pendingDifferential)
            Write(".PRINT " + pending);
        pendingDifferential = false;
        pending.clear();
    };
    for (std::size_t i = 2; i < tokens.size() && !failed;) {
        const std::string& token = tokens[i];
        if (!pending.empty()) {
            if (token.front() != '(') {
                // The index stays where it is; with pending now empty, the next pass takes this
                // token as an output, so the loop still moves on.
                view({}); // the token is read again
                continue;
            }
            std::string limits = token;
            // Limits with a blank inside, such as "(-1V, 4V)", arrive as two tokens and are joined
            // up to the one holding ")". Without a ")" all remaining tokens are taken.
            while (limits.find(')') == std::string::npos && i + 1 < tokens.size())
                limits += " " + tokens[++i];
            ++i;
            // For "( )" first is 2 and last is 0; the comparison below catches this, as the
            // unsigned length would wrap. The empty result then fails the test for two limits.
            const std::size_t first = limits.find_first_not_of("( ");
            const std::size_t last = limits.find_last_not_of(") ");
            limits =
                first == std::string::npos || last < first ? std::string() : limits.substr(first, last - first + 1);
            const std::size_t comma = limits.find(',');
            const std::string low = platform::trimmed(limits.substr(0, comma), " ");
            const std::string high =
                comma == std::string::npos ? std::string() : platform::trimmed(limits.substr(comma + 1), " ");
            if (low.empty() || high.empty()) {
                failed = true;
                break;
            }
            view(" " + low + " " + high);
            continue;
        }
        ++i;
        if (!isDifferential(token)) {
            if (!IsAsciiLetter(token.front()))
                failed = true;
            else
                pending = token;
            continue;
        }
        DifferentialOutput output;
        if (readDifferential(token, output)) {
            directiveLines_.push_back(output.saveLine);
            directiveLines_.push_back(output.aliasLine);
            pending = output.name;
            pendingDifferential = true;
        }
    }
    if (failed || tokens.size() < 3)
        return SyntaxError(line);
    // The last output has no token after it to trigger its writing when it comes without limits.
    if (!pending.empty())
        view({});
    return true;
}

bool PSpiceTranslator::ConvertSens(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string rest = parts.statement;
    const std::string keyword = SplitFirstToken(rest, " \t");
    if (platform::equalsNoCase(keyword, ".SENS") && !platform::trimmedLeft(rest, " \t").empty()) {
        // The analysis must come before "print all", which prints its results. Both wait in
        // controlLines_ for InsertControlBlock, and nothing is written in place of the statement.
        controlLines_.push_back("SENS" + rest);
        controlLines_.push_back("print all");
    } else {
        NoteFate(StatementFate::Dropped, ".SENS without outputs");
    }
    return true;
}

// Each NAME=VALUE item becomes a "*DEFINE" line; the value ends at the first
// blank. The statement is read through a view that moves past each item, so
// that a statement of many items takes time in proportion to its length.
bool PSpiceTranslator::ConvertText(const std::string& line)
{
    // This string must outlive the loop, because rest only views its characters.
    const std::string statement = SplitInlineComment(line).statement;
    std::string_view rest(statement);
    const std::string keyword = SplitFirstToken(rest, kItemBlanks);
    if (!platform::equalsNoCase(keyword, ".TEXT"))
        return true;
    const auto skipBlanks = [](std::string_view& text) {
        // When only blanks are left the search gives npos; the minimum turns that into the full
        // length, which empties the view and ends the loop.
        text.remove_prefix(std::min(text.size(), text.find_first_not_of(kItemBlanks)));
    };
    for (skipBlanks(rest); !rest.empty(); skipBlanks(rest)) {
        const std::size_t equals = rest.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return SyntaxError(line);
        const std::string_view name = platform::trimmedView(rest.substr(0, equals), kItemBlanks);
        rest.remove_prefix(equals + 1);
        // Blanks on either side of "=" are accepted, so "A = 5" gives the same define as "A=5".
        skipBlanks(rest);
        const std::string value(rest.substr(0, rest.find_first_of(kItemBlanks)));
        rest.remove_prefix(value.size());
        if (value.find('|') != std::string::npos)
            return Refuse("Expressions Not Supported >> " + line, "Expressions Not Supported");
        directiveLines_.push_back("*DEFINE " + std::string(name) + "=" + UnquoteString(value.c_str(), true));
    }
    return true;
}

void PSpiceTranslator::InsertControlBlock()
{
    // The directives come first, then the control commands, which get their .CONTROL and .ENDC
    // frame only when there are some.
    std::vector<std::string> block = directiveLines_;
    if (!controlLines_.empty()) {
        block.emplace_back(".CONTROL");
        block.insert(block.end(), controlLines_.begin(), controlLines_.end());
        block.emplace_back(".ENDC");
    }
    // The first line is the title in SPICE and must stay first, so the search starts after it.
    // With a title, "* note", an empty line and "R1 1 0 1k", the block goes in at index 3, before
    // R1. If out_ is empty, 1 is already past its end, and the limit below brings it back to 0.
    std::size_t at = 1;
    while (at < out_.size() && (out_[at].empty() || out_[at].front() == '*'))
        ++at;
    // A text of comments only gets the block at its end rather than losing it.
    at = std::min(at, out_.size());
    out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
}

} // namespace texteditor
