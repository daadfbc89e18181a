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
    std::string_view unread(rest);
    for (;;) {
        const std::string item = SplitFirstToken(unread, " \t{}=");
        if (item.empty())
            return false;
        if (item == "=") {
            rest.erase(0, rest.size() - unread.size());
            return true;
        }
        if (item != "{" && item != "}")
            input += item;
    }
}

// The input of a TABLE or FREQ source: an expression in braces (to its own
// closing brace, so that the table may follow without a blank or "="), or
// the text up to "="; rest keeps what follows, the "=" taken off.
bool readBracedInput(std::string& rest, std::string& input)
{
    rest = platform::trimmedLeft(rest, kItemBlanks);
    if (rest.empty() || rest.front() != '{')
        return readInputExpression(rest, input);
    int depth = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        depth += rest[i] == '{' ? 1 : rest[i] == '}' ? -1 : 0;
        if (depth == 0) {
            input = platform::trimmed(rest.substr(1, i - 1), kItemBlanks);
            rest = platform::trimmedLeft(rest.substr(i + 1), kItemBlanks);
            if (!rest.empty() && rest.front() == '=')
                rest.erase(0, 1);
            return !input.empty();
        }
    }
    return false;
}

// The values of a table in every form PSpice takes: pairs or triples in
// parentheses with or without commas, all of them in an outer pair of
// parentheses, or a bare list; a value may be an expression in braces
// (given back in its braces).
std::vector<std::string> readTableValues(const std::string& text)
{
    std::vector<std::string> values;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')') {
            ++pos;
        } else if (c == '{') {
            const std::size_t open = pos;
            pos = ClosingBrace(text, open);
            values.push_back(text.substr(open, pos + 1 - open));
            ++pos;
        } else {
            const std::size_t start = pos;
            while (pos < text.size() && std::string_view(" \t,(){").find(text[pos]) == std::string_view::npos)
                ++pos;
            values.push_back(text.substr(start, pos - start));
        }
    }
    return values;
}

// The items of a POLY source after its dimension: the controlling nodes
// (in parentheses, joined by commas or not) and the coefficients, a braced
// coefficient whole whatever it holds.
std::vector<std::string> polyItems(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (std::string_view(" \t(),").find(text[pos]) != std::string_view::npos) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        int depth = 0;
        for (; pos < text.size(); ++pos) {
            depth += text[pos] == '{' ? 1 : text[pos] == '}' ? -1 : 0;
            if (depth == 0 && std::string_view(" \t(),").find(text[pos]) != std::string_view::npos)
                break;
        }
        items.push_back(text.substr(start, pos - start));
    }
    return items;
}

// The keywords of a FREQ table before its "=", and its DELAY.
struct FreqOptions {
    bool decibels = true;
    bool degrees = true;
    bool realImaginary = false;
    std::string delay;
};

// Reads the keywords at the front of rest (up to the "=" that begins the
// table, when there is one) and takes DELAY=d off its end.
bool readFreqOptions(std::string& rest, FreqOptions& options)
{
    const int delay = FindNoCase(rest, "DELAY", 0);
    if (delay >= 0) {
        std::string tail = rest.substr(static_cast<std::size_t>(delay) + 5);
        rest.erase(static_cast<std::size_t>(delay));
        tail = platform::trimmed(tail, " \t=");
        options.delay = SplitFirstToken(tail, kItemBlanks);
        if (options.delay.empty() || !platform::trimmed(tail, kItemBlanks).empty())
            return false;
    }
    for (;;) {
        rest = platform::trimmedLeft(rest, kItemBlanks);
        std::string word = rest.substr(0, rest.find_first_of(" \t=("));
        const std::string upper = platform::asciiUpper(word);
        if (upper == "MAG" || upper == "DB")
            options.decibels = upper == "DB";
        else if (upper == "DEG" || upper == "RAD")
            options.degrees = upper == "DEG";
        else if (upper == "R_I")
            options.realImaginary = true;
        else
            break;
        rest.erase(0, word.size());
    }
    if (!rest.empty() && rest.front() == '=')
        rest.erase(0, 1);
    return true;
}

// The real and imaginary parts of a FREQ table's gain as expressions of hertz.
struct ComplexGain {
    std::string real;
    std::string imaginary;
};

ComplexGain freqGain(const std::vector<std::string>& values, const FreqOptions& options)
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (std::size_t i = 0; i + 2 < values.size(); i += 3) {
        first.insert(first.end(), {values[i], values[i + 1]});
        second.insert(second.end(), {values[i], values[i + 2]});
    }
    const std::string a = PSpiceTranslator::PiecewiseLinear("hertz", first);
    const std::string b = PSpiceTranslator::PiecewiseLinear("hertz", second);
    ComplexGain parts;
    if (options.realImaginary) {
        parts = {"(" + a + ")", "(" + b + ")"};
    } else {
        const std::string magnitude = options.decibels ? "pow(10," + a + "/20)" : "(" + a + ")";
        const std::string phase = options.degrees ? "(" + b + "*3.141592653589793/180)" : "(" + b + ")";
        parts = {magnitude + "*cos" + phase, magnitude + "*sin" + phase};
    }
    if (!options.delay.empty()) {
        // The delay turns the gain by -omega*delay.
        const std::string turn = "(6.283185307179586*hertz*" + PSpiceTranslator::Parenthesised(options.delay) + ")";
        parts = {"(" + parts.real + "*cos" + turn + "+" + parts.imaginary + "*sin" + turn + ")",
                 "(" + parts.imaginary + "*cos" + turn + "-" + parts.real + "*sin" + turn + ")"};
    }
    return parts;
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
    } else if (BeginsWithNoCase(source.form, "FREQ")) {
        converted = ConvertFreqSource(source);
    } else if (BeginsWithNoCase(source.form, "CHEBYSHEV")) {
        return Refuse("CHEBYSHEV Not Supported >> " + line, "Not Supported");
    } else if (BeginsWithNoCase(source.form, "POLY")) {
        converted = ConvertPolySource(source);
    } else {
        converted = ConvertLinearSource(source);
    }
    // Every refusal ends the target with its error line.
    return converted || Refuse("Syntax Error >> " + line, "Syntax Error");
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

// A braced value of a table converted as an expression of a behavioural
// source, in parentheses when it holds an operator; false when it cannot be.
bool PSpiceTranslator::ConvertTableValue(std::string& value)
{
    if (value.front() != '{')
        return true;
    const std::size_t close = value.rfind('}');
    value = ConvertExpression(value.substr(1, close == 0 ? std::string::npos : close - 1), true);
    if (platform::trimmed(value, kItemBlanks).empty() || value.find(kNoSupport) != std::string::npos)
        return false;
    value = Parenthesised(value);
    return true;
}

// The braced input of a TABLE or FREQ source (its keyword keywordLength
// long), converted; rest is left holding what follows it.
bool PSpiceTranslator::ReadSourceInput(const SourceLine& source, std::size_t keywordLength, std::string& rest,
                                       std::string& input)
{
    rest = source.form.substr(keywordLength) + " " + source.rest;
    if (!readBracedInput(rest, input))
        return false;
    input = ConvertExpression(input, true);
    return !input.empty() && input.find(kNoSupport) == std::string::npos;
}

// A table becomes a B source over the simulator's piecewise-linear function
// of its input, held to the table's ends (PiecewiseLinear).
bool PSpiceTranslator::ConvertTableSource(SourceLine& source)
{
    std::string rest, input;
    if (!ReadSourceInput(source, 5, rest, input))
        return false;
    std::vector<std::string> points = readTableValues(rest);
    // A table is pairs of points, at least one.
    if (points.empty() || points.size() % 2 != 0)
        return false;
    for (std::string& point : points)
        if (!ConvertTableValue(point))
            return false;
    Write(WithComment("B" + source.out + (source.current ? "I={" : "V={") + PiecewiseLinear(input, points) + "}",
                      source.comment));
    return true;
}

// A FREQ table: the gain by frequency, magnitude in dB (MAG: as a ratio)
// and phase in degrees (RAD: radians), or real and imaginary parts (R_I),
// interpolated linearly between its points and held beyond them; DELAY=
// turns the phase by -2*pi*f*delay. It becomes B sources over the
// simulator's frequency, hertz: the real part of the gain directly, the
// imaginary part as the current of a 1 F capacitor (its j*omega) driven by
// that part divided by omega. A DC analysis and the operating point take
// the gain at zero frequency, as PSpice does; so does a transient analysis,
// where PSpice would convolve with the impulse response (listed).
bool PSpiceTranslator::ConvertFreqSource(SourceLine& source)
{
    std::string rest, input;
    if (!ReadSourceInput(source, 4, rest, input))
        return false;
    FreqOptions options;
    if (!readFreqOptions(rest, options))
        return false;
    std::vector<std::string> values = readTableValues(rest);
    if (values.empty() || values.size() % 3 != 0)
        return false;
    for (std::string& value : values)
        if (!ConvertTableValue(value))
            return false;
    const ComplexGain parts = freqGain(values, options);
    const std::string node = source.name + "_F";
    const std::string sense = "V" + source.name + "_FJW";
    const std::string omega = "(6.283185307179586*hertz)";
    Write("B" + source.name + "_FRE " + node + "RE 0 V={" + Parenthesised(input) + "*" + parts.real + "}");
    Write("B" + source.name + "_FIM " + node + "IM 0 V={(hertz>0 ? " + Parenthesised(input) + "*" + parts.imaginary +
          "/" + omega + " : 0)}");
    Write("C" + source.name + "_FIM " + node + "IM " + node + "JW 1");
    Write(sense + " " + node + "JW 0 0");
    Write(WithComment("B" + source.out + (source.current ? "I={" : "V={") + "V(" + node + "RE)+I(" + sense + ")}",
                      source.comment));
    AddUnsupported("\"FREQ\" response of " + source.name + " in a transient analysis: its gain at zero frequency");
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

// POLY(n) and its items; the dimension may stand apart from the keyword
// ("POLY (2)") and commas may join the items to it ("POLY(2),(3,0),(4,0)").
bool PSpiceTranslator::ConvertPolySource(SourceLine& source)
{
    std::string rest = source.form.substr(4) + " " + source.rest;
    rest = platform::trimmedLeft(rest, kItemBlanks);
    if (!ConvertBracedExpressions(rest))
        return false;
    const std::size_t close = rest.find(')');
    if (rest.empty() || rest.front() != '(' || close == std::string::npos)
        return false;
    const std::string dimension = platform::trimmed(rest.substr(1, close - 1), kItemBlanks);
    const int dimensions = std::atoi(dimension.c_str());
    if (dimensions < 1 || dimension.find_first_not_of("0123456789") != std::string::npos)
        return false;
    AppendToken(source.out, source.form.substr(0, 4) + "(" + dimension + ")");
    int items = 4;
    for (const std::string& item : polyItems(rest.substr(close + 1))) {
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
    if (!ConvertBracedExpressions(rest))
        return false;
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
    std::string_view unread(rest);
    for (std::string item = SplitFirstToken(unread, kItemBlanks); !item.empty();
         item = SplitFirstToken(unread, kItemBlanks)) {
        AppendToken(source.out, item);
        ++items;
    }
    if (items < 6)
        return false;
    Write(source.out + source.comment);
    return true;
}

} // namespace texteditor
