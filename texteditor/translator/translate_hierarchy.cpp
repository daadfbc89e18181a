// Subcircuits, .FUNC definitions and parameters: the first pass over the
// source, the .SUBCKT, .ENDS and .FUNC handlers and the parameter pass over
// the finished text.
#include "texteditor/translator/pspice_translator.h"

#include "common/eng_number.h"
#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <algorithm>

namespace texteditor {

namespace {

// A subcircuit opened in the first pass, with its statement for messages.
struct ScannedSubckt {
    std::string name;
    LogicalLine statement;
};

std::string secondToken(const std::string& line)
{
    std::string rest = line;
    SplitFirstToken(rest, " \t");
    return SplitFirstToken(rest, " \t");
}

} // namespace

// The first pass: the .SUBCKT and .ENDS nesting and the .FUNC definitions.
// What it cannot take (a .SUBCKT never closed, a .FUNC line it cannot read)
// is refused by the main loop where it stands; an .ENDS that closes nothing
// is refused there by its own handler.
void PSpiceTranslator::ScanSubcktsAndFunctions(StatementSource& source)
{
    functions_.clear();
    subcktStack_.clear();
    std::vector<ScannedSubckt> open;
    auto refuse = [this](const LogicalLine& at, const std::string& reason, const std::string& caption) {
        const std::string line = platform::trimmedLeft(at.text, " \t");
        firstPassRefusals_[at.lastLineNumber] = {reason + " >> " + line, caption};
    };
    source.Rewind();
    LogicalLine logical;
    while (source.NextStatement(logical)) {
        const std::string line = platform::trimmedLeft(logical.text, " \t");
        if (line.empty())
            continue;
        if (BeginsWithNoCase(line, ".SUBCKT")) {
            open.push_back({secondToken(line), logical});
            subcktStack_.push_back(open.back().name);
        } else if (BeginsWithNoCase(line, ".ENDS")) {
            if (open.empty())
                continue;
            open.pop_back();
            subcktStack_.pop_back();
        } else if (BeginsWithNoCase(line, ".FUNC")) {
            const FunctionDefinition definition = DefineFunction(line);
            if (definition == FunctionDefinition::InvalidHead)
                refuse(logical, "Invalid Function Definition", "Syntax Error");
            else if (definition == FunctionDefinition::InvalidBody)
                refuse(logical, "Syntax Error", "Syntax Error in Line");
        }
    }
    for (const ScannedSubckt& unclosed : open)
        refuse(unclosed.statement, "No .ENDS For This .SUBCKT", "Syntax Error");
    subcktStack_.clear();
}

PSpiceTranslator::FunctionDefinition PSpiceTranslator::DefineFunction(const std::string& funcLine)
{
    std::string body = funcLine;
    SplitFirstToken(body, " \t");
    std::string head = SplitFirstToken(body, " \t");
    if (head.find(')') == std::string::npos) {
        const std::size_t close = body.find(')');
        if (close == std::string::npos || close == 0)
            return FunctionDefinition::InvalidHead;
        head += body.substr(0, close);
        body.erase(0, close + 1);
    }
    std::string name;
    std::vector<std::string> arguments;
    for (const std::string& token : SplitTokens(platform::asciiUpper(head), " ,()")) {
        if (token == "," || token == "(" || token == ")")
            continue;
        if (name.empty())
            name = token;
        else
            arguments.push_back(token);
    }
    std::string cleaned;
    for (const char c : body)
        if (c != ' ' && c != '{' && c != '}' && c != '\t')
            cleaned += c;
    // The body is stored as written (upper case): where it is inlined, it
    // is converted as the text around it is. Here it is only checked.
    const std::string stored = platform::asciiUpper(cleaned);
    const std::string converted = ConvertExpression(stored, false);
    if (name.empty() || converted.empty() || converted.find(kNoSupport) != std::string::npos)
        return FunctionDefinition::InvalidBody;
    std::string value = std::to_string(arguments.size()) + "\t";
    for (const std::string& argument : arguments)
        value += argument + "\t";
    functions_[SubcktPath() + name] = value + stored;
    return FunctionDefinition::Stored;
}

bool PSpiceTranslator::ConvertFunc(const std::string& /*line*/)
{
    NoteFate(StatementFate::Dropped, ".FUNC definition: its body is inlined where the function is called");
    return true;
}

bool PSpiceTranslator::ConvertEnds(const std::string& line)
{
    if (subcktStack_.empty())
        return Refuse(".ENDS Without .SUBCKT >> " + line, "Syntax Error");
    Write(line);
    CloseSubckt();
    return true;
}

// The header: name and nodes; OPTIONAL: nodes and TEXT: values are
// listed as ignored; the PARAMS: list is kept as written (the parameter
// pass writes its assignments in the simulator's form).
bool PSpiceTranslator::ConvertSubckt(const std::string& line)
{
    std::string_view rest(line);
    std::string written;
    std::string name;
    int counted = 0;
    bool writing = true;
    for (;;) {
        const std::string token = SplitFirstToken(rest, " \t()");
        if (token.empty())
            break;
        if (token == "(" || token == ")")
            continue;
        if (++counted == 2) {
            name = token;
            OpenSubckt(name);
        }
        if (BeginsWithNoCase(token, "OPTIONAL:") || BeginsWithNoCase(token, "TEXT:")) {
            AddUnsupported("\"" + token + "\"" + (BeginsWithNoCase(token, "TEXT:") ? " values in " : " nodes in ") +
                           name);
            writing = false;
            continue;
        }
        if (BeginsWithNoCase(token, "PARAMS:")) {
            std::string parameters = platform::trimmed(token.substr(7) + " " + std::string(rest), " \t");
            const int text = FindNoCase(parameters, "TEXT:", 0);
            if (text >= 0) {
                AddUnsupported("\"" + parameters.substr(static_cast<std::size_t>(text)) + "\" values in " + name);
                parameters = platform::trimmedRight(parameters.substr(0, static_cast<std::size_t>(text)), " \t");
            }
            if (!ConvertBracedExpressions(parameters))
                return SyntaxError(line);
            written += "PARAMS: " + parameters;
            break;
        }
        if (writing)
            AppendToken(written, token);
    }
    if (counted < 3)
        return SyntaxError(line);
    Write(platform::trimmedRight(written, " "));
    return true;
}

namespace {

// One assignment of a parameter list.
struct Assignment {
    std::string name;
    std::string value; // a braced value without its braces
    bool braced = false;
};

// The assignments of a parameter list ("A=1 B = {2 * A}, C={ 3 }"), read
// over blanks around "=" and inside braces. Words without "=" are skipped.
std::vector<Assignment> readAssignments(const std::string& text)
{
    std::vector<Assignment> assignments;
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == ','))
            ++pos;
    };
    while (true) {
        skipBlanks();
        if (pos >= text.size())
            break;
        const std::size_t nameStart = pos;
        while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != '=' && text[pos] != ',')
            ++pos;
        Assignment assignment;
        assignment.name = text.substr(nameStart, pos - nameStart);
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos >= text.size() || text[pos] != '=' || assignment.name.empty()) {
            // A word without a value: the next word may be an assignment.
            if (pos == nameStart)
                ++pos;
            continue;
        }
        ++pos;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos < text.size() && text[pos] == '{') {
            const std::size_t open = pos;
            pos = ClosingBrace(text, open);
            std::string inner = text.substr(open + 1, std::min(pos, text.size()) - open - 1);
            inner.erase(std::remove_if(inner.begin(), inner.end(), [](char c) { return c == '{' || c == '}'; }),
                        inner.end());
            assignment.value = platform::trimmed(inner, " \t");
            assignment.braced = true;
            ++pos;
        } else {
            const std::size_t valueStart = pos;
            while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != ',')
                ++pos;
            assignment.value = text.substr(valueStart, pos - valueStart);
        }
        if (!assignment.value.empty())
            assignments.push_back(std::move(assignment));
    }
    return assignments;
}

// An assignment as the simulator and the launcher read it: a number as it
// is, anything else as one expression in braces.
std::string writtenAssignment(const Assignment& assignment)
{
    double number = 0;
    if (!assignment.braced && ParseEngNumber(assignment.value.c_str(), number) == 1)
        return assignment.name + "=" + assignment.value;
    return assignment.name + "={" + assignment.value + "}";
}

// A braced element value as the simulator reads it: one pair of braces
// around the whole expression.
std::string wholeBraced(std::string expression)
{
    expression.erase(std::remove_if(expression.begin(), expression.end(), [](char c) { return c == '{' || c == '}'; }),
                     expression.end());
    return "{" + platform::trimmed(expression, " \t") + "}";
}

} // namespace

// The assignments of a .PARAM line or of a .SUBCKT line's PARAMS: list in
// the simulator's form; each name is declared under the open subcircuits.
std::string PSpiceTranslator::WriteAssignments(const std::string& list, std::unordered_set<std::string>& declaredKeys)
{
    std::string written;
    for (const Assignment& assignment : readAssignments(list)) {
        declaredKeys.insert(platform::asciiUpper(SubcktPath() + assignment.name));
        written += " " + writtenAssignment(assignment);
    }
    return written;
}

void PSpiceTranslator::ConvertParameters(std::vector<std::string>& lines)
{
    std::unordered_set<std::string> declaredKeys;
    subcktStack_.clear();
    bool inControl = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string& line = lines[index];
        if (BeginsWithNoCase(line, ".CONTROL"))
            inControl = true;
        else if (BeginsWithNoCase(line, ".ENDC"))
            inControl = false;
        // Comments (and the directives, which are written as comments) and
        // the commands of a control block keep their text.
        if (inControl || line.empty() || line.front() == '*')
            continue;
        if (BeginsWithNoCase(line, ".SUBCKT")) {
            std::string rest = line;
            const std::string keyword = SplitFirstToken(rest, " \t");
            const std::string name = SplitFirstToken(rest, " \t");
            OpenSubckt(name);
            const int params = FindNoCase(rest, "PARAMS:", 0);
            if (params < 0)
                continue;
            const std::size_t list = static_cast<std::size_t>(params) + 7;
            line = keyword + " " + name + rest.substr(0, list) + WriteAssignments(rest.substr(list), declaredKeys);
        } else if (BeginsWithNoCase(line, ".ENDS")) {
            CloseSubckt();
        } else if (BeginsWithNoCase(line, ".PARAM")) {
            const CommentedText parts = SplitInlineComment(line);
            line = WithComment(parts.statement.substr(0, 6) + WriteAssignments(parts.statement.substr(6), declaredKeys),
                               parts.comment);
        } else if (const std::size_t assign = line.find("={"); assign != std::string::npos && assign > 0) {
            line = WriteBracedValues(line, assign, declaredKeys);
        }
    }
    subcktStack_.clear();
}

// The name={...} fields of a line from the first, at assign. A behavioural
// source's expression gets its parameter names braced, which the launcher
// replaces by their values in every copy of a subcircuit; other values stay
// one braced expression, the form the simulator evaluates.
std::string PSpiceTranslator::WriteBracedValues(const std::string& line, std::size_t assign,
                                                const std::unordered_set<std::string>& declaredKeys) const
{
    const bool behavioural = line.front() == 'B' || line.front() == 'b';
    const std::size_t tokenStart = line.find_last_of(" \t", assign);
    std::string text = tokenStart == std::string::npos ? std::string() : line.substr(0, tokenStart);
    std::string_view rest(line);
    rest.remove_prefix(tokenStart == std::string::npos ? 0 : tokenStart);
    for (std::string token = SplitFirstToken(rest, " ;\t"); !token.empty(); token = SplitFirstToken(rest, " ;\t")) {
        const std::size_t at = token.find("={");
        if (at == std::string::npos || at == 0) {
            text += " " + token;
            continue;
        }
        // Gather the braced expression, which may run over blanks.
        int depth = 0;
        std::size_t close = std::string::npos;
        for (std::size_t i = at + 1; close == std::string::npos;) {
            for (; i < token.size() && close == std::string::npos; ++i) {
                depth += token[i] == '{' ? 1 : token[i] == '}' ? -1 : 0;
                if (token[i] == '}' && depth == 0)
                    close = i;
            }
            if (close != std::string::npos)
                break;
            const std::string more = SplitFirstToken(rest, " \t");
            if (more.empty()) {
                token += '}';
                close = token.size() - 1;
            } else {
                token += (more == "?" || more == ":") ? " " + more + " " : more;
            }
        }
        const std::string expression = token.substr(at + 2, close - at - 2);
        text += " " + token.substr(0, at) + "=" +
                (behavioural ? BraceParameterNames(declaredKeys, expression) : wholeBraced(expression)) +
                token.substr(close + 1);
    }
    return tokenStart == std::string::npos ? platform::trimmedLeft(text, " ") : text;
}

std::string PSpiceTranslator::BraceParameterNames(const std::unordered_set<std::string>& declaredKeys,
                                                  const std::string& expression) const
{
    const std::string path = platform::asciiUpper(SubcktPath());
    std::string result;
    std::string_view rest(expression);
    std::string previous;
    auto nextIsCall = [&rest] {
        const std::size_t next = rest.find_first_not_of(" \t");
        return next != std::string_view::npos && rest[next] == '(';
    };
    for (;;) {
        std::string token = platform::trimmedRight(SplitFirstToken(rest, "/+-*<>()?:^,&|~{}!="), " \t");
        if (token.empty())
            break;
        if (token == "(" && (platform::equalsNoCase(previous, "V") || platform::equalsNoCase(previous, "I"))) {
            const std::size_t close = rest.find(')');
            const std::size_t take = close == std::string_view::npos ? rest.size() : close + 1;
            result += "(";
            result += rest.substr(0, take);
            rest.remove_prefix(take);
            previous = ")";
            continue;
        }
        previous = token;
        if (IsAsciiLetter(token.front())) {
            if (declaredKeys.count(path + platform::asciiUpper(token)) != 0)
                result += "{" + token + "}";
            else if (nextIsCall())
                result += token;
            else if (platform::equalsNoCase(token, "temp") || platform::equalsNoCase(token, "temper") ||
                     platform::equalsNoCase(token, "time") || platform::equalsNoCase(token, "freq") ||
                     platform::equalsNoCase(token, "hertz"))
                result += token;
            else
                result += "{" + token + "}";
        } else if (token == "?" || token == ":") {
            result = platform::trimmedRight(result, " ") + " " + token + " ";
        } else if (token != "{" && token != "}") {
            result += token;
        }
    }
    return result;
}

} // namespace texteditor
