// Subcircuits, .FUNC definitions and parameters: the first pass over the
// source, the .SUBCKT, .ENDS and .FUNC handlers and the parameter pass over
// the finished text.
#include "texteditor/translator/pspice_translator.h"

#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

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

bool PSpiceTranslator::ScanSubcktsAndFunctions(StatementSource& source)
{
    functions_.clear();
    subcktStack_.clear();
    std::vector<ScannedSubckt> open;
    // A stop of the first pass writes the statement as the error line, so that
    // the target shows where the translation ended.
    auto stop = [this](const LogicalLine& at, const std::string& message, const std::string& caption) {
        const std::string line = platform::trimmedLeft(at.text, " \t");
        Write("Syntax Error >> " + line);
        reporter_.ShowMessage(message, caption);
        report_.entries.push_back({at.lastLineNumber, StatementFate::Refused, message, line});
        report_.stopMessage = message;
        subcktStack_.clear();
        return false;
    };
    source.Rewind();
    LogicalLine logical;
    while (source.NextStatement(logical)) {
        const std::string line = platform::trimmedLeft(logical.text, " \t");
        if (line.empty())
            continue;
        const std::string number = std::to_string(logical.lastLineNumber);
        if (BeginsWithNoCase(line, ".SUBCKT")) {
            open.push_back({secondToken(line), logical});
            subcktStack_.push_back(open.back().name);
        } else if (BeginsWithNoCase(line, ".ENDS")) {
            if (open.empty())
                return stop(logical, ".ENDS without matching .SUBCKT in line " + number, "Syntax Error");
            open.pop_back();
            subcktStack_.pop_back();
        } else if (BeginsWithNoCase(line, ".FUNC")) {
            const FunctionDefinition definition = DefineFunction(line);
            if (definition == FunctionDefinition::InvalidHead)
                return stop(logical, "Invalid function definition in line " + number, "Syntax Error");
            if (definition == FunctionDefinition::InvalidBody)
                return stop(logical, line, "Syntax Error in Line " + number);
        }
    }
    if (!open.empty()) {
        std::string message = "No .ENDS found for the following .SUBCKT statements:";
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            message += "\r\n" + it->name;
        return stop(open.back().statement, message, "Syntax Error");
    }
    return true;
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
    const std::string converted = ConvertExpression(platform::asciiUpper(cleaned), false);
    if (name.empty() || converted.empty() || converted.find(kNoSupport) != std::string::npos)
        return FunctionDefinition::InvalidBody;
    std::string value = std::to_string(arguments.size()) + "\t";
    for (const std::string& argument : arguments)
        value += argument + "\t";
    functions_[SubcktPath() + name] = value + converted;
    return FunctionDefinition::Stored;
}

bool PSpiceTranslator::ConvertFunc(const std::string& /*line*/)
{
    NoteFate(StatementFate::Dropped, ".FUNC definition: its body is inlined where the function is called");
    return true;
}

bool PSpiceTranslator::ConvertEnds(const std::string& line)
{
    if (subcktStack_.empty()) {
        const std::string message = ".ENDS without matching .SUBCKT in line " + std::to_string(currentLine_);
        return Refuse("Syntax Error >> " + line, message, "Syntax Error");
    }
    Write(line);
    CloseSubckt();
    return true;
}

bool PSpiceTranslator::ConvertSubckt(const std::string& line)
{
    std::string rest = line;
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
        if (BeginsWithNoCase(token, "OPTIONAL:")) {
            AddUnsupported("\"" + token + "\" nodes in " + name);
            writing = false;
            continue;
        }
        if (BeginsWithNoCase(token, "TEXT:")) {
            AddUnsupported("\"" + token + "\" values in " + name);
            break;
        }
        if (BeginsWithNoCase(token, "PARAMS:")) {
            writing = true;
            if (rest.find_first_of("{}") != std::string::npos) {
                std::string defaults;
                for (const char c : platform::trimmedLeft(rest, " \t"))
                    if (c != '{' && c != '}')
                        defaults += c;
                AppendToken(written, "{" + defaults + "}");
                break;
            }
        }
        if (writing)
            AppendToken(written, token);
    }
    if (counted < 3)
        return SyntaxError(line);
    if (!written.empty())
        Write(written);
    return true;
}

// One name=value token of a .PARAM line or of the PARAMS: of a .SUBCKT line:
// the name is declared, the value's parameter names braced. A token without
// "=" after its first character gives the empty text (it is dropped).
std::string PSpiceTranslator::ParameterToken(const std::string& token, std::unordered_set<std::string>& declaredKeys,
                                             bool& changed) const
{
    const std::size_t equals = token.find('=');
    if (equals == std::string::npos || equals == 0)
        return {};
    const std::string name = token.substr(0, equals);
    const std::string value = token.substr(equals + 1);
    declaredKeys.insert(platform::asciiUpper(SubcktPath() + name));
    const std::string braced = BraceParameterNames(declaredKeys, value);
    if (braced == value)
        return token;
    changed = true;
    return name + "=" + braced;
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
            std::string text = keyword + " " + name + rest.substr(0, static_cast<std::size_t>(params) + 7);
            bool changed = false;
            for (const std::string& token : SplitTokens(rest.substr(static_cast<std::size_t>(params) + 7), " \t")) {
                const std::string kept = ParameterToken(token, declaredKeys, changed);
                if (!kept.empty())
                    text += " " + kept;
            }
            if (changed)
                line = text;
        } else if (BeginsWithNoCase(line, ".ENDS")) {
            CloseSubckt();
        } else if (BeginsWithNoCase(line, ".PARAM")) {
            std::string text = line.substr(0, 6);
            bool changed = false;
            for (const std::string& token : SplitTokens(line.substr(6), " \t")) {
                const std::string kept = ParameterToken(token, declaredKeys, changed);
                if (!kept.empty())
                    text += " " + kept;
            }
            if (changed)
                line = text;
        } else if (const std::size_t assign = line.find("={"); assign != std::string::npos && assign > 0) {
            std::size_t tokenStart = line.find_last_of(" \t", assign);
            std::string text = tokenStart == std::string::npos ? std::string() : line.substr(0, tokenStart);
            std::string rest = tokenStart == std::string::npos ? line : line.substr(tokenStart);
            for (;;) {
                std::string token = SplitFirstToken(rest, " ;\t");
                if (token.empty())
                    break;
                const std::size_t at = token.find("={");
                if (at == std::string::npos || at == 0) {
                    text += " " + token;
                    continue;
                }
                // Gather the braced expression, which may run over blanks.
                int depth = 0;
                std::size_t close = std::string::npos;
                for (;;) {
                    depth = 0;
                    for (std::size_t i = at + 1; i < token.size(); ++i) {
                        if (token[i] == '{')
                            ++depth;
                        else if (token[i] == '}' && --depth == 0) {
                            close = i;
                            break;
                        }
                    }
                    if (close != std::string::npos)
                        break;
                    const std::string more = SplitFirstToken(rest, " \t");
                    if (more.empty()) {
                        token += '}';
                        close = token.size() - 1;
                        break;
                    }
                    token += (more == "?" || more == ":") ? " " + more + " " : more;
                }
                const std::string expression = token.substr(at + 2, close - at - 2);
                text += " " + token.substr(0, at) + "=" + BraceParameterNames(declaredKeys, expression);
            }
            line = tokenStart == std::string::npos ? platform::trimmedLeft(text, " ") : text;
        }
    }
    subcktStack_.clear();
}

std::string PSpiceTranslator::BraceParameterNames(const std::unordered_set<std::string>& declaredKeys,
                                                  const std::string& expression) const
{
    const std::string path = platform::asciiUpper(SubcktPath());
    std::string result;
    std::string rest = expression;
    std::string previous;
    for (;;) {
        std::string token = platform::trimmedRight(SplitFirstToken(rest, "/+-*<>()?:^,&|~{}"), " \t");
        if (token.empty())
            break;
        if (token == "(" && (platform::equalsNoCase(previous, "V") || platform::equalsNoCase(previous, "I"))) {
            const std::size_t close = rest.find(')');
            const std::size_t take = close == std::string::npos ? rest.size() : close + 1;
            result += "(" + rest.substr(0, take);
            rest.erase(0, take);
            previous = ")";
            continue;
        }
        previous = token;
        if (IsAsciiLetter(token.front())) {
            if (declaredKeys.count(path + platform::asciiUpper(token)) != 0)
                result += "{" + token + "}";
            else if (platform::trimmedLeft(rest, " \t").rfind('(', 0) == 0)
                result += token;
            else if (platform::equalsNoCase(token, "temp") || platform::equalsNoCase(token, "temper") ||
                     platform::equalsNoCase(token, "time") || platform::equalsNoCase(token, "freq"))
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
