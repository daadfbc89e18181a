// Expression conversion: PSpice's functions and operators in the suite's
// form, and the inlining of .FUNC functions.
#include "texteditor/translator/pspice_translator.h"

#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <cstdlib>
#include <cstring>

namespace texteditor {

namespace {

// A text that grows past this while it is rewritten (each exclusive or
// copies its operands twice) is given up rather than built.
constexpr std::size_t kMaxExpressionLength = 1 << 16;
// Functions that call functions are inlined this deep at most (a function
// that calls itself would never end).
constexpr int kMaxExpansionDepth = 32;

constexpr const char* kCallDelimiters = " (),+-*?/:^|~&<>=!";
constexpr const char* kOperandStops = "={}&|,+-";

// Whether name stands at pos as a call: after neither a letter nor a digit,
// and followed by a blank or "(".
bool isCallAt(const std::string& text, std::size_t pos, std::string_view name)
{
    if (pos + name.size() >= text.size())
        return false;
    // The first letter decides at most places, cheaper than the comparison.
    if (platform::asciiUpper(text[pos]) != platform::asciiUpper(name.front()))
        return false;
    if (!platform::equalsNoCase(std::string_view(text).substr(pos, name.size()), name))
        return false;
    if (pos > 0 && IsAsciiAlnum(text[pos - 1]))
        return false;
    const char after = text[pos + name.size()];
    return after == ' ' || after == '(';
}

// The first letter of a name in both cases: the places a call may begin.
struct FirstLetter {
    char both[3];
    explicit FirstLetter(std::string_view name)
        : both{platform::asciiUpper(name.front()), static_cast<char>(platform::asciiUpper(name.front()) | 0x20), 0}
    {
    }
};

std::size_t findCall(const std::string& text, std::string_view name, std::size_t from)
{
    const FirstLetter first(name);
    for (std::size_t pos = text.find_first_of(first.both, from); pos != std::string::npos;
         pos = text.find_first_of(first.both, pos + 1))
        if (isCallAt(text, pos, name))
            return pos;
    return std::string::npos;
}

std::size_t findLastCall(const std::string& text, std::string_view name)
{
    const FirstLetter first(name);
    for (std::size_t pos = text.find_last_of(first.both); pos != std::string::npos;
         pos = pos == 0 ? std::string::npos : text.find_last_of(first.both, pos - 1))
        if (isCallAt(text, pos, name))
            return pos;
    return std::string::npos;
}

void renameCalls(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t pos = findCall(text, from, 0); pos != std::string::npos;
         pos = findCall(text, from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Whether pos lies inside the parentheses of a V( ) or I( ) reference,
// where a word is a node or device name.
bool insideReference(const std::string& text, std::size_t pos)
{
    const std::size_t open = text.rfind('(', pos);
    if (open == std::string::npos || open == 0 || text.find(')', open) < pos)
        return false;
    const char call = static_cast<char>(platform::asciiUpper(text[open - 1]));
    return (call == 'V' || call == 'I') && (open < 2 || !IsAsciiAlnum(text[open - 2]));
}

// PSpice's name of the simulated temperature, TEMP, becomes the
// simulator's, temper, wherever it is a word of its own (not a call, not a
// node or device name, not part of a longer name).
void renameTemperature(std::string& text)
{
    static constexpr std::string_view kName = "TEMP";
    for (std::size_t pos = 0; pos + kName.size() <= text.size(); ++pos) {
        if (platform::asciiUpper(text[pos]) != kName.front() ||
            !platform::equalsNoCase(std::string_view(text).substr(pos, kName.size()), kName))
            continue;
        const std::size_t end = pos + kName.size();
        const bool wordStart = pos == 0 || !(IsAsciiAlnum(text[pos - 1]) || text[pos - 1] == '_');
        const bool wordEnd = end == text.size() || !(IsAsciiAlnum(text[end]) || text[end] == '_' || text[end] == '(');
        if (wordStart && wordEnd && !insideReference(text, pos))
            text.replace(pos, kName.size(), "temper");
    }
}

// EXP(+ x ) becomes EXP(x).
void tidyExpArguments(std::string& text)
{
    for (std::size_t pos = findCall(text, "EXP", 0); pos != std::string::npos; pos = findCall(text, "EXP", pos + 3)) {
        const std::size_t open = text.find('(', pos + 3);
        if (open == std::string::npos)
            return;
        const std::size_t close = text.find(')', open);
        if (close == std::string::npos)
            return;
        std::string argument = text.substr(open + 1, close - open - 1);
        const std::size_t first = argument.find_first_not_of(" +");
        argument = first == std::string::npos ? std::string() : argument.substr(first);
        argument = platform::trimmedRight(argument, " ");
        text.replace(open + 1, close - open - 1, argument);
    }
}

struct Operands {
    std::size_t left = 0;  // first character of the left operand
    std::size_t right = 0; // last character of the right operand
};

// The operands of the operator that stands from first to last.
Operands findOperands(const std::string& text, std::size_t first, std::size_t last)
{
    Operands operands;
    int depth = 0;
    bool passedName = false;
    std::size_t i = first;
    operands.left = 0;
    while (i > 0) {
        --i;
        const char c = text[i];
        if (c == ')') {
            ++depth;
        } else if (c == '(') {
            if (--depth < 0) {
                operands.left = i + 1;
                break;
            }
        } else if (passedName && depth == 0 && std::strchr(kOperandStops, c)) {
            operands.left = i + 1;
            break;
        }
        if (IsAsciiAlnum(c))
            passedName = true;
    }
    depth = 0;
    passedName = false;
    operands.right = text.size() - 1;
    for (std::size_t j = last; j + 1 < text.size();) {
        ++j;
        const char c = text[j];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) {
                operands.right = j - 1;
                break;
            }
        } else if (passedName && depth == 0 && std::strchr(kOperandStops, c)) {
            operands.right = j - 1;
            break;
        }
        if (IsAsciiAlnum(c))
            passedName = true;
    }
    return operands;
}

// Rewrites every occurrence of op with both operands; the format gets L, A,
// B, A, B, R. False when an operand is missing (the text cannot be
// converted).
template <class Format>
bool rewriteBinary(std::string& text, std::string_view op, Format format, std::size_t resume)
{
    for (std::size_t pos = text.find(op); pos != std::string::npos; pos = text.find(op, pos + resume)) {
        if (text.size() > kMaxExpressionLength)
            return false;
        const Operands operands = findOperands(text, pos, pos + op.size() - 1);
        if (operands.left > pos || operands.right < pos + op.size())
            return false;
        const std::string a = platform::trimmedRight(text.substr(operands.left, pos - operands.left), " ");
        const std::string b =
            platform::trimmedLeft(text.substr(pos + op.size(), operands.right + 1 - pos - op.size()), " ");
        if (a.empty() || b.empty())
            return false;
        const std::string before = text.substr(0, operands.left);
        const std::string after = text.substr(operands.right + 1);
        text = format(before, a, b, after);
    }
    return true;
}

// The exclusive or as the simulator reads it (in behavioural sources and
// parameters alike): its operands taken as true when not zero.
std::string xorForm(const std::string& l, const std::string& a, const std::string& b, const std::string& r)
{
    return l + "(((" + a + ")!=0)!=((" + b + ")!=0))" + r;
}

// "**" between two operands, with no third "*" beside it, becomes "^".
void rewritePower(std::string& text)
{
    for (std::size_t pos = text.find("**", 1); pos != std::string::npos; pos = text.find("**", pos + 1)) {
        if (text[pos - 1] == '*' || (pos + 2 < text.size() && text[pos + 2] == '*')) {
            pos = text.find_first_not_of('*', pos) - 1;
            continue;
        }
        text.replace(pos, 2, "^");
    }
}

// Whether a text holds an operator outside parentheses, so that putting it
// beside another operator could change what it means.
bool hasOperatorOutsideParentheses(const std::string& text)
{
    int depth = 0;
    for (const char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (depth == 0 && std::strchr("+-*/^|&~<>?:=!", c))
            return true;
    }
    return false;
}

// The arguments of the call whose "(" stands at open, split at the commas
// of its own level and trimmed; close is set to its ")". False when the
// call is not closed.
bool splitArguments(const std::string& text, std::size_t open, std::vector<std::string>& arguments, std::size_t& close)
{
    arguments.clear();
    int depth = 1;
    std::size_t start = open + 1;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            arguments.push_back(platform::trimmed(text.substr(start, i - start), " \t"));
            close = i;
            return true;
        } else if (c == ',' && depth == 1) {
            arguments.push_back(platform::trimmed(text.substr(start, i - start), " \t"));
            start = i + 1;
        }
    }
    return false;
}

// A PSpice function the simulator has not, or has with another meaning,
// and the form that keeps its meaning there. The forms use only what both
// the simulator's behavioural sources and its parameter expressions read
// alike: pow of a magnitude (the two read pow and pwr of a negative base
// differently), abs, sgn, atan, max, min and the conditional.
struct CallForm {
    std::string_view name;
    std::size_t fewest;
    std::size_t most;
    std::string (*write)(const std::vector<std::string>& arguments); // empty: the arguments do not fit
};

std::string limitForm(const std::vector<std::string>& a)
{
    return "(max(" + a[1] + ",min(" + a[2] + "," + a[0] + ")))";
}

std::string ifForm(const std::vector<std::string>& a)
{
    return "(" + a[0] + " ? " + a[1] + " : " + a[2] + ")";
}

// The magnitude of x raised to y. The simulator's derivative of pow fails
// at a base of 0 for an exponent below 1 (a node voltage starts at 0), so
// the base is kept off 0 by 1e-300, which changes no value above 1e-284.
std::string magnitudePower(const std::string& x, const std::string& y)
{
    return "pow(abs(" + x + ")+1e-300," + y + ")";
}

// PWR(x,y) is |x|^y.
std::string pwrForm(const std::vector<std::string>& a)
{
    return magnitudePower(a[0], a[1]);
}

// PWRS(x,y) is |x|^y with the sign of x.
std::string pwrsForm(const std::vector<std::string>& a)
{
    return "(sgn(" + a[0] + ")*" + magnitudePower(a[0], a[1]) + ")";
}

// STP(x) is 1 for x > 0, else 0.
std::string stepForm(const std::vector<std::string>& a)
{
    return "(" + PSpiceTranslator::Parenthesised(a[0]) + ">0 ? 1 : 0)";
}

// ATAN2(y,x): the angle of the point (x,y), from -pi to pi.
std::string atan2Form(const std::vector<std::string>& a)
{
    const std::string y = PSpiceTranslator::Parenthesised(a[0]);
    const std::string x = PSpiceTranslator::Parenthesised(a[1]);
    const std::string angle = "atan(" + y + "/" + x + ")";
    const std::string pi = "3.141592653589793";
    return "(" + x + ">0 ? " + angle + " : (" + x + "<0 ? (" + y + "<0 ? " + angle + "-" + pi + " : " + angle + "+" +
           pi + ") : (" + y + ">0 ? " + pi + "/2 : (" + y + "<0 ? -" + pi + "/2 : 0))))";
}

// TABLE(x, x1, y1, x2, y2, ...): the points joined by straight lines, the
// ends held beyond the table.
std::string tableForm(const std::vector<std::string>& a)
{
    if (a.size() % 2 == 0)
        return {};
    return PSpiceTranslator::PiecewiseLinear(a[0], std::vector<std::string>(a.begin() + 1, a.end()));
}

// TABLE in a parameter or an element's braced value, which the simulator
// and the launcher evaluate without pwl(): conditionals, the first point's
// value below it, the straight line between two points, the last point's
// value beyond it.
std::string tableConditionalForm(const std::vector<std::string>& a)
{
    if (a.size() % 2 == 0)
        return {};
    const std::string x = PSpiceTranslator::Parenthesised(a[0]);
    auto point = [&a](std::size_t i) { return PSpiceTranslator::Parenthesised(a[i]); };
    std::string written = point(a.size() - 1);
    // The segments from the last to the first, each ending at a[end], a[end + 1].
    for (std::size_t end = a.size() - 2; end >= 3; end -= 2) {
        const std::string x1 = point(end - 2);
        const std::string y1 = point(end - 1);
        const std::string x2 = point(end);
        const std::string y2 = point(end + 1);
        written = "(" + x + "<=" + x2 + " ? " + y1 + "+(" + y2 + "-" + y1 + ")*(" + x + "-" + x1 + ")/(" + x2 + "-" +
                  x1 + ") : " + written + ")";
    }
    return "(" + x + "<=" + point(1) + " ? " + point(2) + " : " + written + ")";
}

constexpr std::size_t kAnyCount = static_cast<std::size_t>(-1);
constexpr CallForm kCallForms[] = {
    {"LIMIT", 3, 3, limitForm}, {"IF", 3, 3, ifForm},    {"PWRS", 2, 2, pwrsForm},
    {"PWR", 2, 2, pwrForm},     {"STP", 1, 1, stepForm}, {"ATAN2", 2, 2, atan2Form},
};
// A behavioural source takes a table as the simulator's pwl(), every other
// place as conditionals.
constexpr CallForm kSourceTable = {"TABLE", 3, kAnyCount, tableForm};
constexpr CallForm kParameterTable = {"TABLE", 3, kAnyCount, tableConditionalForm};

// Every call of the form's function rewritten, the last call first (so
// that calls in its arguments are rewritten before it). False when a call
// is not closed or its arguments do not fit.
bool rewriteCalls(std::string& text, const CallForm& form)
{
    for (std::size_t pos = findLastCall(text, form.name); pos != std::string::npos;
         pos = findLastCall(text, form.name)) {
        const std::size_t open = text.find('(', pos + form.name.size());
        std::vector<std::string> arguments;
        std::size_t close = 0;
        if (open == std::string::npos || !splitArguments(text, open, arguments, close))
            return false;
        if (arguments.size() < form.fewest || arguments.size() > form.most)
            return false;
        for (const std::string& argument : arguments)
            if (argument.empty())
                return false;
        const std::string written = form.write(arguments);
        if (written.empty())
            return false;
        text = text.substr(0, pos) + written + text.substr(close + 1);
        if (text.size() > kMaxExpressionLength)
            return false;
    }
    return true;
}

// PSpice's Boolean operators as the simulator reads them: & and | doubled,
// ~ as !.
void writeSimulatorLogic(std::string& text)
{
    std::string written;
    written.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool doubled = (i + 1 < text.size() && text[i + 1] == c) || (i > 0 && text[i - 1] == c);
        if ((c == '&' || c == '|') && !doubled)
            written += std::string(2, c);
        else if (c == '~')
            written += '!';
        else
            written += c;
    }
    text.swap(written);
}

bool isCallToken(const std::string& token)
{
    return !token.empty() && (IsAsciiAlnum(token.front()) || token.front() == '{' || token.front() == '$');
}

bool holdsCallParentheses(const std::string& text)
{
    return text.find('(', 1) != std::string::npos && text.find(')') != std::string::npos;
}

} // namespace

std::string PSpiceTranslator::ConvertExpression(std::string text, bool expand)
{
    // .FUNC bodies are kept as written: inlined first, they take the
    // conversion of the place that calls them.
    expansionFailed_ = false;
    expansionDepth_ = 0;
    text = expand ? ExpandFunctionCalls(text) : ExpandDefinedCalls(text);
    if (expansionFailed_)
        return {};
    if (findCall(text, "SDT", 0) != std::string::npos) {
        reporter_.ShowMessage("The \"SDT\" function is not supported by Simtrel.", "Not Supported");
        return kNoSupport;
    }
    renameCalls(text, "LOG", "LN");
    renameCalls(text, "ARCTAN", "atan");
    renameTemperature(text);
    tidyExpArguments(text);
    // The simulator reads ==, != and the doubled Boolean operators, in
    // behavioural sources and parameters alike (and so does the launcher).
    if (!rewriteBinary(text, "^", xorForm, 2))
        return {};
    writeSimulatorLogic(text);
    rewritePower(text);
    for (const CallForm& form : kCallForms)
        if (!rewriteCalls(text, form))
            return {};
    if (!rewriteCalls(text, expand ? kSourceTable : kParameterTable))
        return {};
    return text;
}

bool PSpiceTranslator::ConvertBracedExpressions(std::string& statement)
{
    if (statement.find_first_of("{}") == std::string::npos)
        return true;
    std::string written;
    written.reserve(statement.size());
    int depth = 0;
    std::size_t open = 0;
    for (std::size_t i = 0; i < statement.size(); ++i) {
        const char c = statement[i];
        if (c == '{' && depth++ == 0) {
            open = i;
        } else if (c == '}' && --depth == 0) {
            const std::string converted = ConvertExpression(statement.substr(open + 1, i - open - 1), false);
            if (platform::trimmed(converted, " \t").empty() || converted.find(kNoSupport) != std::string::npos)
                return false;
            written += '{' + converted + '}';
        } else if (depth < 0) {
            return false;
        } else if (depth == 0) {
            written += c;
        }
    }
    if (depth != 0)
        return false;
    statement.swap(written);
    return true;
}

std::string PSpiceTranslator::Parenthesised(const std::string& text)
{
    return hasOperatorOutsideParentheses(text) ? "(" + text + ")" : text;
}

std::string PSpiceTranslator::PiecewiseLinear(const std::string& input, const std::vector<std::string>& points)
{
    if (points.size() == 2)
        return points[1];
    std::string function = "pwl(min(max(" + input + "," + points.front() + ")," + points[points.size() - 2] + ")";
    for (const std::string& point : points)
        function += "," + point;
    return function + ")";
}

const std::string* PSpiceTranslator::FindFunction(const std::string& upperName) const
{
    return FindInnermost(functions_, upperName);
}

std::string PSpiceTranslator::ExpandFunctionCalls(const std::string& text)
{
    if (expansionFailed_)
        return {};
    if (++expansionDepth_ > kMaxExpansionDepth) {
        expansionFailed_ = true;
        --expansionDepth_;
        return {};
    }
    std::string result;
    std::string pending;
    std::string callName;
    bool callOpen = false;
    std::vector<std::string> arguments;
    int depth = 0;
    int callDepth = 0;
    auto argument = [this](const std::string& piece) {
        return holdsCallParentheses(piece) ? ExpandFunctionCalls(piece) : piece;
    };
    std::string_view rest(text);
    for (std::string token = SplitFirstToken(rest, kCallDelimiters); !token.empty();
         token = SplitFirstToken(rest, kCallDelimiters)) {
        if (isCallToken(token)) {
            if (pending.empty())
                pending = token;
            else if (!callOpen) {
                result += pending;
                pending = token;
            } else {
                pending += token;
            }
        } else if (token == "(") {
            if (callOpen) {
                pending += "(";
            } else if (pending.empty()) {
                result += "(";
            } else if (pending == "V" || pending == "v" ||
                       pending.find_first_of(kCallDelimiters) != std::string::npos) {
                result += pending + "(";
                pending.clear();
            } else {
                callName = pending;
                pending.clear();
                callOpen = true;
                callDepth = depth;
            }
            ++depth;
        } else if (token == ")") {
            --depth;
            if (callOpen && depth > callDepth) {
                pending += ")";
            } else if (callOpen) {
                arguments.push_back(argument(pending));
                result += ExpandFunctionCall(callName, std::move(arguments));
                arguments.clear();
                callName.clear();
                pending.clear();
                callOpen = false;
                callDepth = 0;
            } else {
                result += pending + ")";
                pending.clear();
            }
        } else if (token == ",") {
            if (callOpen && depth == callDepth + 1) {
                arguments.push_back(argument(pending));
                pending.clear();
            } else {
                pending += ",";
            }
        } else {
            const std::string written = token == "?" ? " ? " : token == ":" ? " : " : token;
            if (!callOpen && depth == callDepth) {
                result += pending + written;
                pending.clear();
            } else {
                pending += written;
            }
        }
    }
    // A call left open would lose its name and arguments.
    if (callOpen)
        expansionFailed_ = true;
    --expansionDepth_;
    return result + pending;
}

std::string PSpiceTranslator::ExpandFunctionCall(const std::string& name, std::vector<std::string> arguments)
{
    const std::string upperName = platform::asciiUpper(name);
    const std::string* definition = FindFunction(upperName);
    if (!definition) {
        std::string call = upperName + "(";
        for (std::size_t i = 0; i < arguments.size(); ++i)
            call += (i ? "," : "") + arguments[i];
        return call + ")";
    }
    std::size_t tab = definition->find('\t');
    const int count = std::atoi(definition->substr(0, tab).c_str());
    std::vector<std::string> parameters;
    for (int i = 0; i < count && tab != std::string::npos; ++i) {
        const std::size_t next = definition->find('\t', tab + 1);
        parameters.push_back(definition->substr(tab + 1, next - tab - 1));
        tab = next;
    }
    // Every parameter needs its argument: a call with fewer cannot be inlined.
    if (arguments.size() < parameters.size()) {
        expansionFailed_ = true;
        return {};
    }
    std::string body = platform::trimmed(tab == std::string::npos ? std::string() : definition->substr(tab + 1), " \t");
    if (body.size() > 1 && body.front() == '(') {
        int depth = 0;
        std::size_t match = 0;
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '(')
                ++depth;
            else if (body[i] == ')' && --depth == 0) {
                match = i;
                break;
            }
        }
        if (match == body.size() - 1)
            body = body.substr(1, body.size() - 2);
    }
    body = ExpandFunctionCalls(body);
    for (std::string& argument : arguments)
        if (holdsCallParentheses(argument))
            argument = ExpandFunctionCalls(argument);
    std::string inlined;
    std::string_view rest(body);
    for (std::string token = SplitFirstToken(rest, kCallDelimiters); !token.empty();
         token = SplitFirstToken(rest, kCallDelimiters)) {
        bool replaced = false;
        if (IsAsciiLetter(token.front())) {
            for (std::size_t i = 0; i < parameters.size() && !replaced; ++i) {
                if (token == parameters[i]) {
                    inlined += Parenthesised(arguments[i]);
                    replaced = true;
                }
            }
        }
        if (!replaced)
            inlined += token;
        if (inlined.size() > kMaxExpressionLength) {
            expansionFailed_ = true;
            return {};
        }
    }
    return Parenthesised(inlined);
}

// Without expansion only the calls of .FUNC functions are inlined, each in
// its place; the rest of the text keeps its form.
std::string PSpiceTranslator::ExpandDefinedCalls(const std::string& text)
{
    if (functions_.empty())
        return text;
    std::string result;
    std::size_t copied = 0;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (!IsAsciiLetter(text[pos]) || (pos > 0 && (IsAsciiAlnum(text[pos - 1]) || text[pos - 1] == '_')))
            continue;
        std::size_t end = pos;
        while (end < text.size() && (IsAsciiAlnum(text[end]) || text[end] == '_'))
            ++end;
        const std::string name = platform::asciiUpper(std::string_view(text).substr(pos, end - pos));
        std::size_t open = end;
        while (open < text.size() && text[open] == ' ')
            ++open;
        if (open >= text.size() || text[open] != '(' || name == "V" || name == "I" || !FindFunction(name)) {
            pos = end - 1;
            continue;
        }
        int depth = 0;
        std::size_t close = std::string::npos;
        for (std::size_t i = open; i < text.size(); ++i) {
            if (text[i] == '(')
                ++depth;
            else if (text[i] == ')' && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close == std::string::npos) {
            expansionFailed_ = true;
            return {};
        }
        const std::string expanded = ExpandFunctionCalls(text.substr(pos, close + 1 - pos));
        if (expansionFailed_)
            return {};
        result += text.substr(copied, pos - copied) + expanded;
        copied = close + 1;
        pos = close;
    }
    return result + text.substr(copied);
}

} // namespace texteditor
