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
std::vector<std::string> elementItems(const std::string& statement, const char* delimiters)
{
    std::vector<std::string> items;
    for (std::string& item : SplitTokens(statement, delimiters))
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
    const CommentedText parts = SplitInlineComment(line);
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
    const CommentedText parts = SplitInlineComment(line);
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
    const CommentedText parts = SplitInlineComment(line);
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
    const CommentedText parts = SplitInlineComment(line);
    std::vector<std::string> items = elementItems(parts.statement, kItemBlanks);
    if (items.size() < 3)
        return SyntaxError(line);
    items[0] = ElementName(items[0], platform::asciiUpper(items[0].substr(0, 1)).front());
    std::string out;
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
        std::string item = items[next];
        if (!parenthesised && IsAsciiLetter(item.front()))
            break;
        if (parenthesised && item.back() == ')') {
            item.pop_back();
            closed = true;
        }
        if (!item.empty())
            parameters.push_back(item);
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
    const CommentedText parts = SplitInlineComment(line);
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
    for (std::size_t i = 1; i < valueAt; ++i)
        for (std::size_t j = i + 1; j < valueAt; ++j)
            Write(name + "_" + std::to_string(i) + std::to_string(j) + " " + items[i] + " " + items[j] + " " +
                  valueText);
    return true;
}

bool PSpiceTranslator::ConvertCapacitor(const std::string& line)
{
    return ConvertInductor(line);
}

// Capacitors and inductors: [model] value [IC=]. With a model the value is
// written as C= or L= before it, the form the model pass completes.
bool PSpiceTranslator::ConvertInductor(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string rest = parts.statement;
    std::string name = SplitFirstToken(rest, kItemBlanks);
    const char letter = platform::asciiUpper(name.substr(0, 1)).front();
    const std::string keyword = letter == 'C' ? "C=" : "L=";
    std::string out;
    AppendToken(out, ElementName(name, letter));
    for (int node = 0; node < 2; ++node) {
        const std::string item = SplitFirstToken(rest, kItemBlanks);
        if (item.empty())
            return SyntaxError(line);
        AppendToken(out, item);
    }
    std::string value = SplitFirstToken(rest, kItemBlanks);
    switch (ReadElementValue(value, rest)) {
    case ValueKind::Plain: AppendToken(out, value); break;
    case ValueKind::Expression: AppendToken(out, keyword + value); break;
    case ValueKind::Model: {
        const std::string number = SplitFirstToken(rest, kItemBlanks);
        if (number.empty() || !IsAsciiDigit(number.front()))
            return SyntaxError(line);
        AppendToken(out, keyword + number);
        AppendToken(out, value);
        break;
    }
    case ValueKind::Missing:
    case ValueKind::Invalid: return SyntaxError(line);
    }
    const std::string initial = SplitFirstToken(rest, kItemBlanks);
    if (!initial.empty() && !BeginsWithNoCase(initial, "IC="))
        return SyntaxError(line);
    out += initial;
    for (std::string more = SplitFirstToken(rest, kItemBlanks); !more.empty();
         more = SplitFirstToken(rest, kItemBlanks))
        AddUnsupported("\"" + more + "\" in " + name);
    Write(WithComment(platform::trimmedRight(out, " "), parts.comment));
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
    std::string tc1;
    std::string tc2;
    std::string joined = first;
    if (BeginsWithNoCase(first, "TC=")) {
        for (std::string item = SplitFirstToken(rest, kItemBlanks); !item.empty();
             item = SplitFirstToken(rest, kItemBlanks)) {
            const bool direct = item.front() == ',' || joined.back() == ',' || joined.back() == '=';
            joined += (direct ? "" : ",") + item;
        }
        const std::string values = joined.substr(3);
        const std::size_t comma = values.find(',');
        tc1 = values.substr(0, comma);
        tc2 = comma == std::string::npos ? std::string() : values.substr(comma + 1);
    } else if (BeginsWithNoCase(first, "TC1=") || BeginsWithNoCase(first, "TC2=")) {
        for (std::string item = SplitFirstToken(rest, kItemBlanks); !item.empty();
             item = SplitFirstToken(rest, kItemBlanks))
            joined += " " + item;
        const bool firstIsTc1 = BeginsWithNoCase(first, "TC1=");
        const int other = FindNoCase(joined, firstIsTc1 ? "TC2=" : "TC1=", 4);
        std::string own = joined.substr(4, other < 0 ? std::string::npos : static_cast<std::size_t>(other) - 4);
        std::string second = other < 0 ? std::string() : joined.substr(static_cast<std::size_t>(other) + 4);
        own = platform::trimmedRight(own, kItemBlanks);
        tc1 = firstIsTc1 ? own : second;
        tc2 = firstIsTc1 ? second : own;
    } else {
        return SyntaxError(line);
    }
    if (tc1.empty() && tc2.empty())
        return SyntaxError(line);
    if (!model.empty()) {
        AddUnsupported("\"" + joined + "\" in " + platform::trimmedRight(element.substr(0, element.find(' '))));
        Write(WithComment(element + " " + model, comment));
        return true;
    }
    const std::string newModel = NewName();
    std::string coefficients = "tc1=" + (tc1.empty() ? std::string("0") : tc1);
    if (!tc2.empty())
        coefficients += " tc2=" + tc2;
    Write(WithComment(element + " " + newModel, comment));
    Write(".MODEL " + newModel + " R " + coefficients);
    SetModelInfo(newModel, coefficients);
    return true;
}

bool PSpiceTranslator::ConvertTransmissionLine(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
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
