// The voltage-controlled sources E and G with their behavioural forms:
// VALUE becomes a B source, TABLE a B source feeding a piecewise-linear
// code-model device, LAPLACE a transfer-function code-model device; POLY and
// the linear form are copied.
#include "texteditor/translator/pspice_translator.h"

#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <cstdlib>

namespace texteditor {

namespace {

// A term of a polynomial in s: its power and its signed coefficient.
struct PolynomialTerm {
    std::size_t power = 0;
    std::string coefficient;
};

// Splits a polynomial at the "+" and "-" outside parentheses that are not
// the sign of an exponent (1e-3); each term keeps its sign.
std::vector<std::string> polynomialTerms(const std::string& text)
{
    std::vector<std::string> terms;
    std::string term;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        const bool exponentSign =
            i >= 2 && (text[i - 1] == 'e' || text[i - 1] == 'E') && (IsAsciiDigit(text[i - 2]) || text[i - 2] == '.');
        if ((c == '+' || c == '-') && depth == 0 && !exponentSign) {
            if (!platform::trimmed(term, kItemBlanks).empty())
                terms.push_back(term);
            term = c == '-' ? "-" : "";
            continue;
        }
        term += c;
    }
    if (!platform::trimmed(term, kItemBlanks).empty())
        terms.push_back(term);
    return terms;
}

bool isVariable(std::string_view factor)
{
    return factor == "s" || factor == "S";
}

// A term is a product of factors ("*" and "/"), of which s and s**n (or
// s^n) give the power and the others the coefficient.
PolynomialTerm readTerm(std::string term)
{
    PolynomialTerm result;
    term = platform::trimmed(term, kItemBlanks);
    bool negative = false;
    if (!term.empty() && term.front() == '-') {
        negative = true;
        term = platform::trimmed(term.substr(1), kItemBlanks);
    }
    std::string coefficient;
    std::string factor;
    char operation = '*';
    auto takeFactor = [&] {
        std::string text = platform::trimmed(factor, kItemBlanks);
        std::size_t power = 1;
        const std::size_t raise = text.find("**") != std::string::npos ? text.find("**") : text.find('^');
        if (raise != std::string::npos) {
            power = static_cast<std::size_t>(std::atoi(text.c_str() + raise + (text[raise] == '^' ? 1 : 2)));
            text = platform::trimmed(text.substr(0, raise), kItemBlanks);
        }
        if (isVariable(text) && operation == '*') {
            result.power += power;
        } else {
            const std::string whole = raise == std::string::npos ? text : platform::trimmed(factor, kItemBlanks);
            coefficient =
                coefficient.empty() ? (operation == '/' ? "1/" + whole : whole) : coefficient + operation + whole;
        }
        factor.clear();
    };
    int depth = 0;
    for (std::size_t i = 0; i < term.size(); ++i) {
        const char c = term[i];
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        const bool power = c == '*' && i + 1 < term.size() && term[i + 1] == '*';
        if (depth == 0 && (c == '/' || (c == '*' && !power))) {
            takeFactor();
            operation = c;
        } else if (power) {
            factor += "**";
            ++i;
        } else {
            factor += c;
        }
    }
    takeFactor();
    if (coefficient.empty())
        coefficient = "1";
    result.coefficient = negative ? "-" + coefficient : coefficient;
    return result;
}

// A coefficient the simulator reads from a list: a number as it is, anything
// else (a parameter, a quotient) as an expression in braces.
std::string listedCoefficient(const std::string& coefficient)
{
    const std::size_t start = coefficient.front() == '-' ? 1 : 0;
    bool plain = start < coefficient.size() && (IsAsciiDigit(coefficient[start]) || coefficient[start] == '.');
    for (std::size_t i = start; plain && i < coefficient.size(); ++i) {
        const char c = coefficient[i];
        const bool exponentSign = (c == '-' || c == '+') && (coefficient[i - 1] == 'e' || coefficient[i - 1] == 'E');
        plain = IsAsciiAlnum(c) || c == '.' || exponentSign;
    }
    return plain ? coefficient : "{" + coefficient + "}";
}

std::string coefficientList(const std::vector<std::string>& coefficients)
{
    std::string list;
    for (std::size_t power = coefficients.size(); power-- > 0;)
        list += (list.empty() ? "" : " ") + listedCoefficient(coefficients[power]);
    return list;
}

// The text between the form's keyword and the "=" that ends its input
// expression, without blanks and braces; rest keeps what follows the "=".
bool readInputExpression(std::string& rest, std::string& input)
{
    input.clear();
    for (;;) {
        const std::string item = SplitFirstToken(rest, " \t{}=");
        if (item.empty())
            return false;
        if (item == "=")
            return true;
        if (item != "{" && item != "}")
            input += item;
    }
}

} // namespace

// One E or G line while it is translated.
struct PSpiceTranslator::SourceLine {
    std::string line;    // the source line
    std::string comment; // its in-line comment
    std::string name;    // the element name (a bare letter already replaced)
    std::string positive;
    std::string negative;
    bool current = false; // G: the output is a current
    std::string form;     // item 4
    std::string rest;     // the text after item 4
    std::string out;      // the element line: name and nodes, then the form's text
};

std::size_t PSpiceTranslator::ParsePolynomial(const std::string& text, std::vector<std::string>& coefficients)
{
    std::string body = platform::trimmed(text, kItemBlanks);
    // Parentheses around the whole polynomial go.
    while (body.size() >= 2 && body.front() == '(' && body.back() == ')') {
        int depth = 0;
        bool enclosing = true;
        for (std::size_t i = 0; i + 1 < body.size() && enclosing; ++i) {
            depth += body[i] == '(' ? 1 : body[i] == ')' ? -1 : 0;
            enclosing = depth > 0;
        }
        if (!enclosing)
            break;
        body = platform::trimmed(body.substr(1, body.size() - 2), kItemBlanks);
    }
    coefficients.clear();
    for (const std::string& termText : polynomialTerms(body)) {
        const PolynomialTerm term = readTerm(termText);
        if (coefficients.size() <= term.power)
            coefficients.resize(term.power + 1, "0");
        coefficients[term.power] = term.coefficient;
    }
    return coefficients.size();
}

bool PSpiceTranslator::ConvertControlledSource(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    SourceLine source;
    source.line = line;
    source.comment = parts.comment;
    source.rest = parts.statement;
    const std::string name = SplitFirstToken(source.rest, kItemBlanks);
    source.current = name.front() == 'G' || name.front() == 'g';
    source.name = ElementName(name, source.current ? 'G' : 'E');
    source.positive = SplitFirstToken(source.rest, kItemBlanks);
    source.negative = SplitFirstToken(source.rest, kItemBlanks);
    source.form = SplitFirstToken(source.rest, kItemBlanks);
    if (source.form.empty())
        return SyntaxError(line);
    source.out = source.name + " " + source.positive + " " + source.negative + " ";
    bool converted = false;
    if (BeginsWithNoCase(source.form, "VALUE")) {
        converted = ConvertValueSource(source);
    } else if (BeginsWithNoCase(source.form, "TABLE")) {
        converted = ConvertTableSource(source);
    } else if (BeginsWithNoCase(source.form, "LAPLACE")) {
        converted = ConvertLaplaceSource(source);
    } else if (BeginsWithNoCase(source.form, "FREQ") || BeginsWithNoCase(source.form, "CHEBYSHEV")) {
        return Refuse(source.form.substr(0, BeginsWithNoCase(source.form, "FREQ") ? 4 : 9) + " Not Supported >> " +
                          line,
                      line, "Not Supported");
    } else if (BeginsWithNoCase(source.form, "POLY")) {
        converted = ConvertPolySource(source);
    } else {
        converted = ConvertLinearSource(source);
    }
    // Every refusal ends the target with its error line.
    return converted || Refuse("Syntax Error >> " + line, line, "Syntax Error");
}

bool PSpiceTranslator::ConvertValueSource(SourceLine& source)
{
    const std::string text = source.form + source.rest;
    std::string expression;
    const std::size_t open = text.find('{');
    if (open != std::string::npos) {
        const std::size_t close = text.rfind('}');
        if (close == std::string::npos || close < open)
            return false;
        expression = text.substr(open + 1, close - open - 1);
    } else if (const std::size_t equals = text.find('='); equals != std::string::npos) {
        expression = text.substr(equals + 1);
    } else {
        return false;
    }
    // The source's own current is that of the B source it becomes.
    const std::string own = "(" + source.name + ")";
    for (std::size_t at = expression.find(own); at != std::string::npos; at = expression.find(own, at + own.size()))
        expression.replace(at, own.size(), "(B" + source.name + ")");
    expression = ConvertExpression(expression, true);
    if (platform::trimmed(expression, kItemBlanks).empty() || expression.find(kNoSupport) != std::string::npos)
        return false;
    std::string out = "B" + source.out + (source.current ? "I={" : "V={") + expression + "}";
    if (!source.comment.empty())
        out += " " + source.comment;
    Write(out);
    return true;
}

// A table becomes a B source over the simulator's piecewise-linear function
// of its input. The input is held to the table's first and last points, so
// the output stays at the end values outside the table, as PSpice keeps it
// (the function alone would go on along the end segments).
bool PSpiceTranslator::ConvertTableSource(SourceLine& source)
{
    std::string rest = source.form.substr(5) + source.rest;
    std::string input;
    if (!readInputExpression(rest, input))
        return false;
    input = ConvertExpression(input, true);
    if (input.empty() || input.find(kNoSupport) != std::string::npos)
        return false;
    std::vector<std::string> points;
    for (const std::string& item : SplitTokens(rest, " \t(),{}")) {
        if (item != "(" && item != ")" && item != "," && item != "{" && item != "}")
            points.push_back(item);
    }
    // A table is pairs of points, at least one.
    if (points.empty() || points.size() % 2 != 0)
        return false;
    std::string function;
    if (points.size() == 2) {
        function = points[1];
    } else {
        function = "pwl(min(max(" + input + "," + points.front() + ")," + points[points.size() - 2] + ")";
        for (const std::string& point : points)
            function += "," + point;
        function += ")";
    }
    std::string out = "B" + source.out + (source.current ? "I={" : "V={") + function + "}";
    if (!source.comment.empty())
        out += " " + source.comment;
    Write(out);
    return true;
}

bool PSpiceTranslator::ConvertLaplaceSource(SourceLine& source)
{
    std::string rest = source.form.substr(7) + source.rest;
    std::string input;
    if (!readInputExpression(rest, input) || input.empty())
        return false;
    if ((input.front() == 'V' || input.front() == 'v') && input.find('(', 1) != std::string::npos &&
        input.find(',', input.find('(', 1)) != std::string::npos)
        input.insert(1, "D");
    const std::size_t open = rest.find('{');
    const std::size_t slash = open == std::string::npos ? open : rest.find('/', open);
    const std::size_t close = slash == std::string::npos ? slash : rest.find('}', slash);
    if (close == std::string::npos)
        return false;
    std::vector<std::string> numerator;
    std::vector<std::string> denominator;
    ParsePolynomial(rest.substr(open + 1, slash - open - 1), numerator);
    ParsePolynomial(rest.substr(slash + 1, close - slash - 1), denominator);
    // Only strictly proper transfer functions have a device of their own.
    if (numerator.empty() || numerator.size() >= denominator.size())
        return false;
    const std::string modelName = NewName();
    Write("A" + source.name + " %" + input + " " + (source.current ? "%ID(" : "%VD(") + source.positive + "," +
          source.negative + ") " + modelName);
    // The device starts from rest: one initial value per integrator.
    std::string initial;
    for (std::size_t i = 1; i < denominator.size(); ++i)
        initial += i == 1 ? "0" : " 0";
    Write(".MODEL " + modelName + " S_XFER (NUM_COEFF=[" + coefficientList(numerator) + "] DEN_COEFF=[" +
          coefficientList(denominator) + "] INT_IC=[" + initial + "])" +
          (source.comment.empty() ? "" : " " + source.comment));
    return true;
}

bool PSpiceTranslator::ConvertPolySource(SourceLine& source)
{
    AppendToken(source.out, source.form);
    const std::size_t open = source.form.find('(');
    const int dimensions = open == std::string::npos ? 0 : std::atoi(source.form.c_str() + open + 1);
    int items = 4;
    for (const std::string& item : SplitTokens(source.rest, " \t(,)")) {
        if (item == "(" || item == "," || item == ")")
            continue;
        AppendToken(source.out, item);
        ++items;
    }
    if (source.positive.empty() || source.negative.empty() || items < 2 * dimensions + 5)
        return false;
    Write(source.out + source.comment);
    return true;
}

bool PSpiceTranslator::ConvertLinearSource(SourceLine& source)
{
    int items = 3;
    std::string rest = source.rest;
    if (source.form.front() == '(') {
        // The control node pair, joined from its items up to its ")".
        std::string pair = source.form;
        auto complete = [&pair] {
            const std::size_t comma = pair.find(',');
            return pair.find(')', comma == std::string::npos ? 0 : comma) != std::string::npos;
        };
        while (!complete()) {
            const std::string more = SplitFirstToken(rest, kItemBlanks);
            if (more.empty())
                return false;
            if (IsAsciiDigit(pair.back()) && IsAsciiDigit(more.front()))
                pair += ' ';
            pair += more;
        }
        const std::size_t comma = pair.find(',');
        const std::size_t close = pair.find(')', comma == std::string::npos ? 0 : comma);
        if (comma == std::string::npos) {
            AppendToken(source.out, pair.substr(1, close - 1));
        } else {
            AppendToken(source.out, pair.substr(1, comma - 1));
            AppendToken(source.out, pair.substr(comma + 1, close - comma - 1));
        }
        items += 2;
    } else {
        AppendToken(source.out, source.form);
        ++items;
    }
    for (std::string item = SplitFirstToken(rest, kItemBlanks); !item.empty();
         item = SplitFirstToken(rest, kItemBlanks)) {
        AppendToken(source.out, item);
        ++items;
    }
    if (items < 6)
        return false;
    Write(source.out + source.comment);
    return true;
}

} // namespace texteditor
