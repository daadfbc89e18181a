/*
 * Evaluates the text of a brace expression and writes numbers in the forms a netlist uses.
 * EvaluateBraceExpression leaves the parsing to tokenexpr::Evaluate and supplies two callbacks,
 * one reading numbers and one deciding what each name means. The name callback also records swept
 * text, tolerance and a copy of the expression with known values filled in, so these are complete
 * only after Evaluate has returned.
 */
#include "launcher/brace_expr.h"

#include "common/token_expression.h"
#include "launcher/expr_evaluator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace launcher {

namespace {

// The names ngspice reads as a node voltage or a branch current when a
// parenthesized node list follows.
bool isSimulatorQuantity(const std::string& word)
{
    return word == "V" || word == "v" || word == "I" || word == "i";
}

// Several failures share one text. The caller asks only when there is a failure, so None is listed
// just to complete the switch.
const char* failureMessage(tokenexpr::Failure failure)
{
    using tokenexpr::Failure;
    switch (failure) {
    case Failure::UnbalancedGroup:
    case Failure::Empty: return "Missing operation ->\r";
    case Failure::NoRoutine:
    case Failure::NotFinite: return "Unknown value ->\r";
    case Failure::BadNumber: return "Value not in parameter list ->\r";
    case Failure::UnknownName: return "Parameter not known ->\r";
    case Failure::MissingOperand:
    case Failure::BadCharacter:
    case Failure::None: break;
    }
    return "Unknown operation ->\r";
}

} // namespace

// Without a precision argument, to_chars writes the fewest digits that read back as the same
// double. It adds no terminating zero, hence the end pointer.
std::string ShortestNumberText(double value)
{
    char buf[64];
    auto written = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, written.ptr);
}

BraceResult EvaluateBraceExpression(const std::string& text, const BraceResolver& resolve,
                                    const NgspiceFunctionTest& isNgspiceFunction)
{
    BraceResult result;
    std::string withKnownValues;
    std::size_t copied = 0; // the text up to here is in withKnownValues
    tokenexpr::Options options;
    options.conditionals = true;
    options.simulatorReadsUnknownBytes = true;
    options.readNumber = [](const std::string& number, double& value) {
        std::size_t pos = 0;
        bool failed = true;
        value = ParseExprNumber(number, pos, failed);
        return !failed;
    };
    options.resolveName = [&](const std::string& word, std::size_t start, std::size_t end) {
        using tokenexpr::NameKind;
        // Only a parenthesis directly after the name makes it a call. Calls are sorted out before
        // the resolver is asked, so a parameter named V does not hide V(1), while a plain V still
        // reaches the resolver.
        const bool called = end < text.size() && text[end] == '(';
        if (called && isSimulatorQuantity(word))
            return tokenexpr::NameValue{NameKind::SimulatorQuantity};
        if (called && (IsSimulatorFunction(word) || (isNgspiceFunction && isNgspiceFunction(word))))
            return tokenexpr::NameValue{NameKind::SimulatorCall};
        const BraceName n = resolve(word);
        if (n.status == -1 && !n.sweptName.empty()) {
            // Keeps the text before the name as written, adds the swept name and drops the rest;
            // Stop then ends the evaluation.
            result.sweptText = text.substr(0, start) + n.sweptName;
            return tokenexpr::NameValue{NameKind::Stop};
        }
        // A swept parameter itself or a name ngspice gives a value: the
        // expression stays as written, once every other name in it is known.
        if (n.status == -1)
            return tokenexpr::NameValue{NameKind::KeepAsWritten};
        if (n.status != 0)
            return tokenexpr::NameValue{NameKind::Unknown};
        // If several names carry a tolerance, the last one resolved is kept.
        if (!n.tolerance.empty())
            result.tolerance = n.tolerance;
        // With RL = 1000, "2*RL+X" becomes "2*(1000)" here, and "+X" is added after the
        // evaluation. The parentheses keep a negative value intact: "3-RL" with -2 gives "3-(-2)".
        // Names must arrive from left to right, because `copied` only moves forward.
        withKnownValues += text.substr(copied, start - copied) + "(" + ShortestNumberText(n.value) + ")";
        copied = end;
        return tokenexpr::NameValue{NameKind::Value, n.value};
    };
    const tokenexpr::Result evaluated = tokenexpr::Evaluate(text, options);
    if (evaluated.stopped) {
        result.status = -1;
    } else if (evaluated.failure != tokenexpr::Failure::None) {
        result.status = 1;
        result.message = failureMessage(evaluated.failure);
    } else {
        result.withKnownValues = withKnownValues + text.substr(std::min(copied, text.size()));
        // Status -1 also stands for a stopped evaluation; `keepAsWritten` tells the two apart.
        if (evaluated.keptAsWritten) {
            result.status = -1;
            result.keepAsWritten = true;
        } else {
            result.value = evaluated.value;
        }
    }
    return result;
}

std::string FormatExponent(double value, int precision)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision, value);
    std::string s = buf;
    std::size_t e = s.find_last_of("eE");
    if (e == std::string::npos || e + 2 > s.size())
        return s;
    // Pads the exponent to three digits: "1.2000e-05" becomes "1.2000e-005". Infinity and NaN
    // contain no 'e' and were returned above.
    std::size_t digits = s.size() - (e + 2);
    if (digits < 3)
        s.insert(e + 2, 3 - digits, '0');
    return s;
}

// Returns true when the text has the scaled form, and false for zero and the exponent form.
bool FormatParamNumber(std::string& text, double value, int digits)
{
    if (value == 0.0) {
        text = "0";
        return false;
    }
    double a = std::fabs(value);
    // Below 9.99e11 the G scale gives at most 999, so the step to the next scale further down
    // cannot run past G.
    if (a >= 9.99e11 || a < 1e-15) {
        text = FormatExponent(value, 4);
        return false;
    }
    static const double kScale[] = {1e-18, 1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12};
    static const char* const kSuffix[] = {"", "F", "P", "N", "U", "M", " ", "K", "MEG", "G", ""};
    std::size_t k = 1; // index of the factor reached
    // For 4700 the loop stops at 1e6, so the scale is 1e3 and the text, with `digits` 0, is
    // "4.7000K".
    while (k + 1 < std::size(kScale) && a > kScale[k])
        ++k;
    std::size_t s = k - 1; // the scale: the factor reached divided by 1000
    double m = a / kScale[s];
    // Exactly 1000 stops at the factor 1e3 and would read 1000 in units of 1; this step turns it
    // into 1 with suffix K.
    if (m >= 999.5 && s + 1 < std::size(kScale)) {
        m /= 1000.0;
        ++s;
    }
    if (value < 0)
        m = -m;
    char buf[96];
    double am = std::fabs(m);
    // A value of 999.95 arrives here as 0.99995 K. Four decimals could round it up to 1, so ten
    // are printed.
    if (am > 0.9999 && am < 1.0)
        std::snprintf(buf, sizeof buf, "%12.10Lf", static_cast<long double>(m));
    else if (am > 100)
        std::snprintf(buf, sizeof buf, "%3.*f", digits + 2, m);
    else if (am > 10)
        std::snprintf(buf, sizeof buf, "%2.*f", digits + 3, m);
    else
        std::snprintf(buf, sizeof buf, "%1.*f", digits + 4, m);
    text = buf;
    text += kSuffix[s];
    return true;
}

std::string BraceReplacementText(double value, const std::string& tolerance)
{
    std::string text = ShortestNumberText(value);
    if (!tolerance.empty()) {
        std::string trimmed = tolerance;
        TrimNumberText(trimmed);
        text += " " + trimmed;
    }
    return text;
}

// Shortens trailing zeros but leaves one and keeps the suffix: "4.7000K" becomes "4.70K". A single
// blank before the suffix, or at the end, is dropped.
void TrimNumberText(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && std::isalpha(static_cast<unsigned char>(text[end - 1])))
        --end;
    // An exponent form ends in digits that must stay.
    std::size_t lastSpace = text.rfind(' ', end == 0 ? 0 : end - 1);
    std::string lastWord = text.substr(lastSpace == std::string::npos ? 0 : lastSpace + 1);
    // Signed exponents are left alone, since trimming would turn "1e+100" into "1e+10".
    if (end == text.size() && lastWord.find_first_of("eE") != std::string::npos &&
        lastWord.find_first_of("eE") + 1 < lastWord.size() &&
        (lastWord[lastWord.find_first_of("eE") + 1] == '+' || lastWord[lastWord.find_first_of("eE") + 1] == '-'))
        return;
    std::string suffix = text.substr(end);
    std::string body = text.substr(0, end);
    if (!body.empty() && body.back() == ' ')
        body.pop_back();
    while (body.size() >= 2 && body.back() == '0' && body[body.size() - 2] == '0')
        body.pop_back();
    text = body + suffix;
}

} // namespace launcher
