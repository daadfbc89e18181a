// Element lines: the passive elements, the semiconductors, the independent
// sources, couplings, switches, transmission lines and subcircuit calls.
#include "texteditor/translator/pspice_translator.h"

#include "common/eng_number.h"
#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <cstdio>

namespace texteditor {

namespace {

bool isSeparatorToken(const std::string& item)
{
    return item == "(" || item == ")" || item == "," || item == "[" || item == "]";
}

// The items of a statement at the delimiters, separator items left out.
// The room for them is taken at once (a word per run of non-blanks, at
// least), so that a statement of a million items is not moved again and
// again while the list grows.
std::vector<std::string> elementItems(const std::string& statement, const char* delimiters)
{
    std::size_t words = 0;
    for (std::size_t i = 0; i < statement.size(); ++i)
        words += statement[i] != ' ' && statement[i] != '\t' &&
                 (i == 0 || statement[i - 1] == ' ' || statement[i - 1] == '\t');
    std::vector<std::string> items;
    items.reserve(words);
    std::string_view rest(statement);
    for (std::string item = SplitFirstToken(rest, delimiters); !item.empty(); item = SplitFirstToken(rest, delimiters))
        if (!isSeparatorToken(item))
            items.push_back(std::move(item));
    return items;
}

bool beginsAsNumber(const std::string& item)
{
    return !item.empty() && (IsAsciiDigit(item.front()) || item.front() == '.' || item.front() == '-');
}

std::string printFixed(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// The most inductors one K statement couples: each pair becomes a coupling
// of its own, so n inductors give n(n-1)/2 lines (32,640 for 256). A
// transformer has a few windings and a model of coupled lines some dozens
// of conductors; a statement of thousands of names is refused rather than
// written as millions of lines.
constexpr std::size_t kMostCoupledInductors = 256;

std::string printShort(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// A transient function of an independent source and how many parameters
// PSpice takes for it: the first two are required, the rest have defaults.
struct TransientFunction {
    const char* keyword;
    std::size_t fewest;
    std::size_t most; // 0: any number
};
constexpr TransientFunction kTransientFunctions[] = {
    {"EXP", 2, 6}, {"PULSE", 2, 7}, {"PWL", 0, 0}, {"SFFM", 2, 5}, {"SIN", 2, 6},
};

// Temperature coefficients of an element line from items[at]: TC=a[,b]
// (the comma may stand apart from the values) or TC1=a, TC2=b; at moves
// past what was read and written gets the items read. False when
// items[at] is none of them.
bool readCoefficient(const std::vector<std::string>& items, std::size_t& at, std::string& tc1, std::string& tc2,
                     std::string& written)
{
    const std::string& item = items[at];
    if (BeginsWithNoCase(item, "TC1=") || BeginsWithNoCase(item, "TC2=")) {
        (BeginsWithNoCase(item, "TC1=") ? tc1 : tc2) = item.substr(4);
        written += (written.empty() ? "" : " ") + item;
        ++at;
        return true;
    }
    if (!BeginsWithNoCase(item, "TC="))
        return false;
    std::string joined = item.substr(3);
    for (++at; at < items.size() && (joined.empty() || joined.back() == ',' || items[at].front() == ','); ++at)
        joined += items[at];
    written += (written.empty() ? "TC=" : " TC=") + joined;
    const std::size_t comma = joined.find(',');
    tc1 = joined.substr(0, comma);
    tc2 = comma == std::string::npos ? std::string() : joined.substr(comma + 1);
    return true;
}

// The simulator's instance coefficients: tc1 (0 when only tc2 is given) and tc2.
std::string instanceCoefficients(const std::string& tc1, const std::string& tc2)
{
    std::string written = "tc1=" + (tc1.empty() ? std::string("0") : tc1);
    if (!tc2.empty())
        written += " tc2=" + tc2;
    return written;
}

// The variable of a charge expression, the capacitor's voltage x, replaced
// by the voltage across the capacitor wherever it is a word of its own.
std::string withCapacitorVoltage(const std::string& charge, const std::string& voltage)
{
    std::string written;
    for (std::size_t pos = 0; pos < charge.size(); ++pos) {
        const char c = charge[pos];
        const bool wordStart = pos == 0 || !(IsAsciiAlnum(charge[pos - 1]) || charge[pos - 1] == '_');
        const bool wordEnd = pos + 1 == charge.size() || !(IsAsciiAlnum(charge[pos + 1]) || charge[pos + 1] == '_');
        if ((c == 'x' || c == 'X') && wordStart && wordEnd)
            written += voltage;
        else
            written += c;
    }
    return written;
}

} // namespace

std::string PSpiceTranslator::ElementName(const std::string& item, char letter)
{
    return item.size() == 1 ? NewElementName(letter) : item;
}

// Item 4 of a capacitor, inductor or resistor: a number, an expression in
// braces (completed from rest up to its "}" and converted in place) or a
// model name.
PSpiceTranslator::ValueKind PSpiceTranslator::ReadElementValue(std::string& item, std::string& rest)
{
    if (item.empty())
        return ValueKind::Missing;
    if (beginsAsNumber(item))
        return ValueKind::Plain;
    if (item.front() != '{')
        return ValueKind::Model;
    if (item.find('}') == std::string::npos) {
        const std::size_t close = rest.find('}');
        if (close == std::string::npos)
            return ValueKind::Invalid;
        item += rest.substr(0, close + 1);
        rest.erase(0, close + 1);
    }
    item = ConvertExpression(item, false);
    if (item.empty() || item.find(kNoSupport) != std::string::npos)
        return ValueKind::Invalid;
    return ValueKind::Expression;
}

// A line whose items (at the delimiters, separators left out) are copied,
// its name given newLetter when that is not 0 (prefix: put in front of the
// name instead); a one-letter name becomes a generated one.
bool PSpiceTranslator::WriteItemCountedElement(const std::string& line, const ItemRules& rules)
{
    CommentedText parts = SplitInlineComment(line);
    if (!ConvertBracedExpressions(parts.statement))
        return SyntaxError(line);
    std::vector<std::string> items = elementItems(parts.statement, rules.delimiters);
    if (items.size() < rules.fewest || items.size() > rules.most)
        return SyntaxError(line);
    const char letter = rules.newLetter ? rules.newLetter : platform::asciiUpper(items[0].front());
    if (items[0].size() == 1)
        items[0] = NewElementName(letter);
    else if (rules.prefix)
        items[0].insert(items[0].begin(), rules.newLetter);
    else if (rules.newLetter)
        items[0][0] = rules.newLetter;
    std::string out;
    for (const std::string& item : items)
        AppendToken(out, item);
    Write(out + parts.comment);
    return true;
}

bool PSpiceTranslator::ConvertGaAsFet(const std::string& line)
{
    return WriteItemCountedElement(line, {kItemBlanks, 'Z', false, 5, 6});
}

bool PSpiceTranslator::ConvertDiode(const std::string& line)
{
    return WriteItemCountedElement(line, {kItemBlanks, 0, false, 4, 5});
}

bool PSpiceTranslator::CopyElement(const std::string& line)
{
    return WriteItemCountedElement(line, {kItemBlanks, 0, false, 5, std::string::npos});
}

bool PSpiceTranslator::ConvertCurrentSwitch(const std::string& line)
{
    return WriteItemCountedElement(line, {kItemBlanks, 'W', false, 5, 5});
}

bool PSpiceTranslator::ConvertBjt(const std::string& line)
{
    // A substrate node in square brackets is written without them.
    return WriteItemCountedElement(line, {" \t[]", 0, false, 5, std::string::npos});
}

bool PSpiceTranslator::ConvertMosfet(const std::string& line)
{
    CommentedText parts = SplitInlineComment(line);
    if (!ConvertBracedExpressions(parts.statement))
        return SyntaxError(line);
    std::vector<std::string> items = elementItems(parts.statement, kItemBlanks);
    if (items.size() < 5)
        return SyntaxError(line);
    items[0] = ElementName(items[0], 'M');
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        if (i >= 5 &&
            (FindNoCase(item, "NRG=", 0) >= 0 || FindNoCase(item, "NRB=", 0) >= 0 || FindNoCase(item, "N=", 0) >= 0)) {
            AddUnsupported("\"" + item + "\" in " + items[0]);
        } else if (const int np = FindNoCase(item, "NP=", 0); i >= 5 && np >= 0) {
            AppendToken(out, "M=" + item.substr(static_cast<std::size_t>(np) + 3));
        } else {
            AppendToken(out, item);
        }
    }
    Write(out + parts.comment);
    return true;
}

bool PSpiceTranslator::ConvertVoltageSwitch(const std::string& line)
{
    // The switch becomes a code-model device: A in front of its name.
    return WriteItemCountedElement(line, {" \t(,)", 'A', true, 6, 6});
}

bool PSpiceTranslator::ConvertSubcktCall(const std::string& line)
{
    CommentedText parts = SplitInlineComment(line);
    if (!ConvertBracedExpressions(parts.statement))
        return SyntaxError(line);
    std::vector<std::string> items = elementItems(parts.statement, kItemBlanks);
    if (items.size() < 3)
        return SyntaxError(line);
    items[0] = ElementName(items[0], 'X');
    std::string subckt;
    bool inParams = false;
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string item = items[i];
        if (i > 0 && subckt.empty() && !IsAsciiDigit(item.front()))
            subckt = item;
        if (BeginsWithNoCase(item, "TEXT:")) {
            AddUnsupported("\"" + item + "\" values in " + subckt);
            break;
        }
        inParams = inParams || BeginsWithNoCase(item, "PARAMS:");
        // A braced number loses its braces; a braced expression keeps them,
        // as the simulator evaluates only braced expressions on a call.
        const std::size_t open = item.find('{');
        if (inParams && open != std::string::npos && item.back() == '}') {
            double number = 0;
            const std::string inner = item.substr(open + 1, item.size() - open - 2);
            if (ParseEngNumber(inner.c_str(), number) == 1)
                item = item.substr(0, open) + inner;
        }
        AppendToken(out, item);
    }
    Write(out + parts.comment);
    return true;
}

bool PSpiceTranslator::ConvertIndependentSource(const std::string& line)
{
    CommentedText parts = SplitInlineComment(line);
    if (!ConvertBracedExpressions(parts.statement))
        return SyntaxError(line);
    std::vector<std::string> items = elementItems(parts.statement, kItemBlanks);
    if (items.size() < 3)
        return SyntaxError(line);
    items[0] = ElementName(items[0], platform::asciiUpper(items[0].substr(0, 1)).front());
    std::string out;
    out.reserve(parts.statement.size() + 8);
    for (std::size_t i = 0; i < 3; ++i)
        AppendToken(out, items[i]);
    std::size_t next = 3;
    if (next < items.size() && FindNoCase(items[next], "STIMULUS=", 0) >= 0) {
        AddUnsupported("\"" + items[next] + "\" in " + items[0]);
        ++next;
    }
    const TransientFunction* function = nullptr;
    if (next < items.size())
        for (const TransientFunction& candidate : kTransientFunctions)
            if (BeginsWithNoCase(items[next], candidate.keyword))
                function = &candidate;
    if (!function) {
        for (; next < items.size(); ++next)
            AppendToken(out, items[next]);
        Write(WithComment(platform::trimmedRight(out, " "), parts.comment));
        return true;
    }
    // The keyword, then its parameters: in parentheses they end at the item
    // that closes them (items after it, such as AC 1, are copied too).
    AppendToken(out, function->keyword);
    std::string afterKeyword = items[next].substr(std::string_view(function->keyword).size());
    ++next;
    std::vector<std::string> parameters;
    parameters.reserve(items.size() - next + 1);
    bool parenthesised = false;
    if (!afterKeyword.empty() && afterKeyword.front() == '(') {
        parenthesised = true;
        afterKeyword.erase(0, 1);
    } else if (!afterKeyword.empty()) {
        return SyntaxError(line);
    }
    if (!afterKeyword.empty())
        parameters.push_back(afterKeyword);
    if (!parenthesised && next < items.size() && items[next].front() == '(') {
        parenthesised = true;
        items[next].erase(0, 1);
    }
    bool closed = !parenthesised;
    if (parenthesised && !parameters.empty() && parameters.back().back() == ')') {
        parameters.back().pop_back();
        closed = true;
    }
    // Without parentheses the parameters end at a word (AC 1 after them).
    for (; next < items.size() && !(parenthesised && closed); ++next) {
        if (!parenthesised && IsAsciiLetter(items[next].front()))
            break;
        std::string item = std::move(items[next]);
        if (parenthesised && item.back() == ')') {
            item.pop_back();
            closed = true;
        }
        if (!item.empty())
            parameters.push_back(std::move(item));
    }
    if (!closed)
        return SyntaxError(line);
    if (function->most != 0 && (parameters.size() < function->fewest || parameters.size() > function->most))
        return SyntaxError(line);
    for (const std::string& parameter : parameters)
        AppendToken(out, parameter);
    for (; next < items.size(); ++next)
        AppendToken(out, items[next]);
    Write(WithComment(platform::trimmedRight(out, " "), parts.comment));
    return true;
}

bool PSpiceTranslator::ConvertCoupling(const std::string& line)
{
    CommentedText parts = SplitInlineComment(line);
    if (!ConvertBracedExpressions(parts.statement))
        return SyntaxError(line);
    std::vector<std::string> items = elementItems(parts.statement, kItemBlanks);
    if (items.empty())
        return SyntaxError(line);
    const std::string name = ElementName(items[0], 'K');
    std::size_t valueAt = 0;
    double value = 0;
    std::string expression;
    for (std::size_t i = 1; i < items.size(); ++i) {
        double number = 0;
        if (ParseEngNumber(items[i].c_str(), number) == 1) {
            valueAt = i;
            value = number;
            expression.clear();
        } else if (items[i].front() == '{' && items[i].back() == '}') {
            valueAt = i;
            expression = items[i];
        }
    }
    // Checked before anything is written: a refused coupling leaves no line.
    if (valueAt < 3 || (expression.empty() && (value < 0 || value > 1)))
        return SyntaxError(line);
    const std::size_t inductors = valueAt - 1;
    if (inductors > kMostCoupledInductors)
        return Refuse("Too Many Coupled Inductors (" + std::to_string(inductors) + ", at most " +
                          std::to_string(kMostCoupledInductors) + ") >> " + line,
                      "Too Many Coupled Inductors");
    if (expression.empty() && value == 1) {
        value = 0.99999;
        AddUnsupported("Value 1 changed to " + printShort(value) + " in " + name);
    } else if (expression.empty() && value == 0) {
        value = 1e-05;
        AddUnsupported("Value 0 changed to " + printShort(value) + " in " + name);
    }
    for (std::size_t i = valueAt + 1; i < items.size(); ++i)
        AddUnsupported("\"" + items[i] + "\" in " + name);
    const std::string valueText = expression.empty() ? printFixed(value) : expression;
    if (valueAt == 3) {
        Write(name + " " + items[1] + " " + items[2] + " " + valueText);
        return true;
    }
    // One coupling per pair, named by the positions of its two inductors
    // apart (K1_1_12 and K1_11_2 must differ).
    for (std::size_t i = 1; i < valueAt; ++i)
        for (std::size_t j = i + 1; j < valueAt; ++j)
            Write(name + "_" + std::to_string(i) + "_" + std::to_string(j) + " " + items[i] + " " + items[j] + " " +
                  valueText);
    return true;
}

bool PSpiceTranslator::ConvertCapacitor(const std::string& line)
{
    return ConvertInductor(line);
}

// Capacitors and inductors: [model] value [IC=] [TC=]. With a model the
// value is written as C= or L= before it, the form the model pass
// completes. A capacitor given by its charge (Q=) has a translation of its
// own. The line's own temperature coefficients are the simulator's instance
// coefficients (a model's are listed as ignored, as the model's hold).
bool PSpiceTranslator::ConvertInductor(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string rest = parts.statement;
    std::string name = SplitFirstToken(rest, kItemBlanks);
    const char letter = platform::asciiUpper(name.substr(0, 1)).front();
    const std::string keyword = letter == 'C' ? "C=" : "L=";
    const std::string element = ElementName(name, letter);
    std::string nodes[2];
    for (std::string& node : nodes) {
        node = SplitFirstToken(rest, kItemBlanks);
        if (node.empty())
            return SyntaxError(line);
    }
    if (const std::string charge = platform::trimmedLeft(rest, kItemBlanks);
        letter == 'C' && BeginsWithNoCase(charge, "Q") &&
        platform::trimmedLeft(charge.substr(1), kItemBlanks)[0] == '=')
        return ConvertChargeCapacitor(line, element, nodes[0], nodes[1], charge.substr(charge.find('=') + 1),
                                      parts.comment);
    std::string out = element + " " + nodes[0] + " " + nodes[1] + " ";
    std::string value = SplitFirstToken(rest, kItemBlanks);
    bool modelled = false;
    switch (ReadElementValue(value, rest)) {
    case ValueKind::Plain: AppendToken(out, value); break;
    case ValueKind::Expression: AppendToken(out, keyword + value); break;
    case ValueKind::Model: {
        const std::string number = SplitFirstToken(rest, kItemBlanks);
        if (number.empty() || !IsAsciiDigit(number.front()))
            return SyntaxError(line);
        AppendToken(out, keyword + number);
        AppendToken(out, value);
        modelled = true;
        break;
    }
    case ValueKind::Missing:
    case ValueKind::Invalid: return SyntaxError(line);
    }
    const std::vector<std::string> items = SplitTokens(rest, kItemBlanks);
    std::string initial;
    std::string tc1;
    std::string tc2;
    std::string coefficients;
    for (std::size_t at = 0; at < items.size();) {
        if (readCoefficient(items, at, tc1, tc2, coefficients))
            continue;
        if (BeginsWithNoCase(items[at], "IC=") && initial.empty())
            initial = items[at];
        else if (at == 0)
            return SyntaxError(line);
        else
            AddUnsupported("\"" + items[at] + "\" in " + name);
        ++at;
    }
    out += initial;
    if (!coefficients.empty() && modelled)
        AddUnsupported("\"" + coefficients + "\" in " + name);
    else if (!coefficients.empty())
        out = platform::trimmedRight(out, " ") + " " + instanceCoefficients(tc1, tc2);
    Write(WithComment(platform::trimmedRight(out, " "), parts.comment));
    return true;
}

// A capacitor given by its charge, Q={f(x)} with x the voltage across it,
// as the simulator takes it: the charge is the voltage of a B source, whose
// 1 F capacitor draws dQ/dt through a zero-volt source; an F source copies
// that current between the capacitor's nodes. It holds in every analysis
// (the small signal of AC included), as the charge's own capacitor would.
bool PSpiceTranslator::ConvertChargeCapacitor(const std::string& line, const std::string& name,
                                              const std::string& positive, const std::string& negative,
                                              std::string charge, const std::string& comment)
{
    charge = platform::trimmed(charge, kItemBlanks);
    if (charge.size() < 2 || charge.front() != '{' || charge.back() != '}')
        return SyntaxError(line);
    const std::string voltage = "V(" + positive + "," + negative + ")";
    const std::string expression =
        ConvertExpression(withCapacitorVoltage(charge.substr(1, charge.size() - 2), voltage), true);
    if (expression.empty() || expression.find(kNoSupport) != std::string::npos)
        return SyntaxError(line);
    const std::string node = name + "_Q";
    const std::string sense = "V" + name + "_Q";
    Write("B" + name + "_Q " + node + " 0 V={" + expression + "}");
    Write("C" + name + "_Q " + node + " " + node + "S 1");
    Write(sense + " " + node + "S 0 0");
    Write(WithComment("F" + name + " " + positive + " " + negative + " " + sense + " 1", comment));
    return true;
}

bool PSpiceTranslator::ConvertResistor(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string rest = parts.statement;
    const std::string name = ElementName(SplitFirstToken(rest, kItemBlanks), 'R');
    std::string out;
    AppendToken(out, name);
    for (int node = 0; node < 2; ++node) {
        const std::string item = SplitFirstToken(rest, kItemBlanks);
        if (item.empty())
            return SyntaxError(line);
        AppendToken(out, item);
    }
    std::string model;
    std::string value = SplitFirstToken(rest, kItemBlanks);
    ValueKind kind = ReadElementValue(value, rest);
    if (kind == ValueKind::Model) {
        model = value;
        value = SplitFirstToken(rest, kItemBlanks);
        kind = ReadElementValue(value, rest);
    }
    if (kind == ValueKind::Plain)
        AppendToken(out, value);
    else if (kind == ValueKind::Expression)
        AppendToken(out, "R=" + value);
    else
        return SyntaxError(line);
    const std::string coefficients = SplitFirstToken(rest, kItemBlanks);
    if (coefficients.empty()) {
        Write(WithComment(model.empty() ? out : out + " " + model, parts.comment));
        return true;
    }
    return ConvertResistorCoefficients(line, out, model, coefficients, rest, parts.comment);
}

// The temperature coefficients of a resistor line: TC=a,b or TC1=a TC2=b.
// Without a model they become a model of their own; with one they are
// listed as ignored (the model's own coefficients hold).
bool PSpiceTranslator::ConvertResistorCoefficients(const std::string& line, const std::string& element,
                                                   const std::string& model, std::string first, std::string& rest,
                                                   const std::string& comment)
{
    std::vector<std::string> items = SplitTokens(rest, kItemBlanks);
    items.insert(items.begin(), std::move(first));
    std::string tc1;
    std::string tc2;
    std::string joined;
    for (std::size_t at = 0; at < items.size();)
        if (!readCoefficient(items, at, tc1, tc2, joined))
            return SyntaxError(line);
    if (tc1.empty() && tc2.empty())
        return SyntaxError(line);
    if (!model.empty()) {
        AddUnsupported("\"" + joined + "\" in " + platform::trimmedRight(element.substr(0, element.find(' '))));
        Write(WithComment(element + " " + model, comment));
        return true;
    }
    const std::string newModel = NewName();
    const std::string coefficients = instanceCoefficients(tc1, tc2);
    Write(WithComment(element + " " + newModel, comment));
    Write(".MODEL " + newModel + " R " + coefficients);
    SetModelInfo(newModel, coefficients);
    return true;
}

bool PSpiceTranslator::ConvertTransmissionLine(const std::string& line)
{
    CommentedText parts = SplitInlineComment(line);
    if (!ConvertBracedExpressions(parts.statement))
        return SyntaxError(line);
    std::string rest = parts.statement;
    const std::string name = SplitFirstToken(rest, kItemBlanks);
    // An ideal line (ZO= or Z0=) is one the simulator takes as it is.
    if (FindNoCaseFrom(line, "ZO=", 1) != std::string::npos || FindNoCaseFrom(line, "Z0=", 1) != std::string::npos) {
        Write(ElementName(name, 'T') + rest + (parts.comment.empty() ? "" : " " + parts.comment));
        return true;
    }
    std::string out = name.size() == 1 ? NewElementName('O') : "O" + name.substr(1);
    out += ' ';
    for (int node = 0; node < 4; ++node) {
        const std::string item = SplitFirstToken(rest, kItemBlanks);
        if (item.empty())
            return SyntaxError(line);
        AppendToken(out, item);
    }
    const std::string sixth = SplitFirstToken(rest, kItemBlanks);
    if (sixth.empty())
        return SyntaxError(line);
    const std::string modelName = NewName();
    if (sixth.find('=', 1) == std::string::npos) {
        const std::string length = SplitFirstToken(rest, kItemBlanks);
        if (length.empty())
            return SyntaxError(line);
        AddModelVariant(sixth, modelName + "\tLTRA LEN=" + length);
        Write(WithComment(out + modelName, parts.comment));
        return true;
    }
    // The line's own parameters (LEN, R, L, G, C) are those of the model.
    Write(WithComment(out + modelName, parts.comment));
    Write(".MODEL " + modelName + " LTRA " + sixth + rest);
    return true;
}

} // namespace texteditor
