/*
 * Replaces the quoted expressions of a bin file with numbers and writes the result beside it under
 * the extension .evl. The text is first folded to upper case, then the .PARAM pairs of a second
 * file are gathered, and each '...' is evaluated against them and put back as a number with a
 * scale suffix. Nothing is shared between calls: text and parameters pass from step to step as
 * arguments, and messages go to the caller's stream. A step that returns false ends the run before
 * the output file is opened.
 */
#include "binning/bsim_bin.h"

#include "common/token_expression.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace binning {

namespace {

char upper(char c)
{
    // The cast matters: toupper is undefined for a negative char other than EOF.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool equalNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

// True if the text at i starts with word, whatever the text's case. Only the text is folded, so
// word must be given in upper case. What follows the word is not looked at.
bool wordAt(const std::string& t, std::size_t i, const char* word)
{
    for (std::size_t k = 0; word[k]; ++k)
        if (i + k >= t.size() || upper(t[i + k]) != word[k])
            return false;
    return true;
}

std::string nativePath(std::string p)
{
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

bool readFile(const std::string& path, std::string& text)
{
    // Binary mode leaves carriage returns in the text; the callers deal with them.
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool isPairSeparator(char c)
{
    // Counting '=' as a separator lets "L=1U W=2U" be read as plain alternating words: name,
    // value, name, value.
    return c == ' ' || c == '\t' || c == '(' || c == ')' || c == ',' || c == '=';
}

// The message of a failed expression; the reduction's own failures name the
// bin file.
const char* failureMessage(tokenexpr::Failure failure)
{
    switch (failure) {
    case tokenexpr::Failure::UnbalancedGroup: return "Bad syntax in BinFile\n";
    case tokenexpr::Failure::MissingOperand: return "Missing operation in BinFile\n";
    default: return "Error in evaluating parameter\n";
    }
}

} // namespace

// Works in place and keeps the length. Text between .CONTROL and .ENDC is left byte for byte as it
// was, in case and in unprintable characters.
void UpperCaseOutsideControl(std::string& text)
{
    bool control = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        if (control) {
            // The dot of .ENDC ends the block and falls through, so the word itself is already
            // folded by the normal path.
            if (c == '.' && wordAt(text, i + 1, "ENDC"))
                control = false;
            else
                continue;
        }
        unsigned char u = static_cast<unsigned char>(c);
        // Tabs and carriage returns become blanks here, so a CRLF line end does not leave a return
        // inside a quoted expression. Newlines stay, because the expansion works by lines.
        if (c != '\n' && (u < 32 || u > 126))
            c = ' ';
        c = upper(c);
        if (c == '.' && wordAt(text, i + 1, "CONTROL")) {
            for (std::size_t k = 1; k <= 7; ++k)
                text[i + k] = upper(text[i + k]);
            // With the loop's own step this moves past the seven letters of CONTROL, to the first
            // character to be left alone.
            i += 7;
            control = true;
        }
    }
}

// Gathers digits, signs and dots up to the first letter or '}', then scales by that letter.
// "{2.5U}" gives 2.5 * 1e-6, as the brace in front is passed over. Returns false, with value
// untouched, if no such character comes first.
bool ParseBinNumber(const std::string& text, double& value)
{
    std::string mantissa;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '}')
            break;
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')
            mantissa += c;
    }
    if (mantissa.empty())
        return false;
    double m = std::strtod(mantissa.c_str(), nullptr);
    double factor = 1.0;
    if (i < text.size()) {
        char c = upper(text[i]);
        // E is an exponent, not a suffix: "1E-3" gives 1 * 10^-3. With no digits after it the
        // power is 0 and the factor 1.
        if (c == 'E') {
            std::string exp;
            for (std::size_t k = i + 1; k < text.size() && !std::isalpha(static_cast<unsigned char>(text[k])); ++k)
                if (std::isdigit(static_cast<unsigned char>(text[k])) || text[k] == '+' || text[k] == '-')
                    exp += text[k];
            factor = std::pow(10.0, std::strtod(exp.c_str(), nullptr));
        } else {
            switch (c) {
            case 'F': factor = 1e-15; break;
            case 'P': factor = 1e-12; break;
            case 'N': factor = 1e-9; break;
            case 'U': factor = 1e-6; break;
            // M alone is milli, so MEG has to be tested first: "3M" is 0.003, "3MEG" is 3e6.
            // Letters after a suffix are ignored, as in "10PF".
            case 'M': factor = wordAt(text, i, "MEG") ? 1e6 : 1e-3; break;
            case 'K': factor = 1e3; break;
            case 'G': factor = 1e9; break;
            case 'T': factor = 1e12; break;
            default: break;
            }
        }
    }
    value = m * factor;
    return true;
}

bool ReadParamFile(const std::string& path, BinParams& params, std::ostream& err)
{
    std::string text;
    if (!readFile(path, text)) {
        err << "Can't open file " << path << "\n";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t semi = line.find(';');
        if (semi != std::string::npos)
            line.erase(semi);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || !wordAt(line, 0, ".PARAM"))
            continue;
        // Six is the length of ".PARAM".
        std::size_t p = 6;
        for (;;) {
            while (p < line.size() && isPairSeparator(line[p]))
                ++p;
            if (p >= line.size())
                break;
            if (line.find('=', p) == std::string::npos) {
                err << "Bad syntax for  " << line.substr(p) << "  in file  " << path;
                return false;
            }
            std::size_t e = p;
            while (e < line.size() && !isPairSeparator(line[e]))
                ++e;
            std::string name = line.substr(p, e - p);
            p = e;
            while (p < line.size() && isPairSeparator(line[p]))
                ++p;
            e = p;
            while (e < line.size() && !isPairSeparator(line[e]))
                ++e;
            double v = 0.0;
            // A missing or unreadable value counts as 0 and is not an error.
            if (e > p && !ParseBinNumber(line.substr(p, e - p), v))
                v = 0.0;
            params.emplace_back(name, v);
            p = e;
        }
    }
    return true;
}

// Sets value only on success. Numbers in an expression follow the same suffix rules as those in
// the parameter file.
bool EvaluateBinExpression(const std::string& text, const BinParams& params, double& value, std::ostream& err)
{
    tokenexpr::Options options;
    options.functions = tokenexpr::FunctionSet::Trigonometric;
    options.tabAndReturnEndTokens = false;
    options.signAloneIsOperator = true;
    options.valueAfterValueFails = true;
    options.noRoutineFails = false;
    options.nonFiniteFails = false;
    options.readNumber = [](const std::string& number, double& v) { return ParseBinNumber(number, v); };
    options.resolveName = [&params](const std::string& name, std::size_t, std::size_t) {
        // The first match wins, so of two parameters with the same name the earlier one is used.
        for (const auto& p : params)
            if (equalNoCase(p.first, name))
                return tokenexpr::NameValue{tokenexpr::NameKind::Value, p.second};
        return tokenexpr::NameValue{tokenexpr::NameKind::Unknown};
    };
    const tokenexpr::Result result = tokenexpr::Evaluate(text, options);
    // These messages alone do not fail the evaluation; only result.failure does.
    for (int k = 0; k < result.noRoutineCount; ++k)
        err << "Unrecognized operation in BinFile\n";
    if (result.failure != tokenexpr::Failure::None) {
        err << failureMessage(result.failure);
        return false;
    }
    value = result.value;
    return true;
}

std::string FormatBinValue(double value)
{
    // Rounds to single precision first, so a value too small for a float prints as "0".
    double v = static_cast<float>(value);
    if (v == 0.0)
        return "0";
    double a = std::fabs(v);
    char buf[64];
    if (a >= 9.99e11 || a < 1e-15) {
        std::snprintf(buf, sizeof buf, "%1.4e", v);
        std::string s = buf;
        std::size_t e = s.find('e');
        // Pads the exponent to three digits: "1.0000e-16" becomes "1.0000e-016".
        if (e != std::string::npos && s.size() - (e + 2) < 3)
            s.insert(e + 2, 3 - (s.size() - (e + 2)), '0');
        return s;
    }
    static const double kScale[] = {1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9};
    static const char* const kSuffix[] = {"F", "P", "N", "U", "M", " ", "K", "MEG", "G"};
    std::size_t k = 0;
    // Picks the first scale that leaves less than 999.5. For 1.8e-7 that is 1e-9, giving
    // "180.00N". Values from 9.99e11 up were handled above, so G is enough as the last step.
    while (k + 1 < std::size(kScale) && a / kScale[k] >= 999.5)
        ++k;
    double m = v / kScale[k];
    double am = std::fabs(m);
    if (am > 100)
        std::snprintf(buf, sizeof buf, "%3.2f", m);
    else if (am > 10)
        std::snprintf(buf, sizeof buf, "%2.3f", m);
    else
        std::snprintf(buf, sizeof buf, "%1.4f", m);
    return std::string(buf) + kSuffix[k];
}

// Edits text in place, and a failure leaves the earlier replacements in it. The search starts
// after the first newline, so the first line is never expanded.
bool ExpandBinExpressions(std::string& text, const BinParams& params, std::ostream& err)
{
    std::size_t p = text.find('\n');
    while (p != std::string::npos && p < text.size()) {
        std::size_t ls = p + 1;
        if (ls >= text.size())
            break;
        // A line starting with '*' is a comment, and quotes in it are left alone.
        if (text[ls] == '*') {
            p = text.find('\n', ls);
            continue;
        }
        std::size_t q = ls;
        for (;;) {
            std::size_t le = text.find('\n', q);
            if (le == std::string::npos)
                le = text.size();
            std::size_t open = text.find('\'', q);
            // A quote beyond this line's end must wait until its own line has passed the comment
            // test.
            if (open == std::string::npos || open >= le) {
                p = le < text.size() ? le : std::string::npos;
                break;
            }
            std::string expr;
            std::size_t c = open + 1;
            for (;;) {
                // An expression may run over a newline only if the next line starts with '+'.
                if (c >= text.size() || (text[c] == '\n' && !(c + 1 < text.size() && text[c + 1] == '+'))) {
                    err << "Missing right single qoute\n";
                    err << "Can't find right single quote\n";
                    return false;
                }
                if (text[c] == '\'')
                    break;
                if (text[c] == '\n') {
                    expr += ' ';
                    // Skips the newline and the '+', for which one blank was added: "L*", newline,
                    // "+2" is evaluated as "L* 2".
                    c += 2;
                    continue;
                }
                expr += text[c++];
                if (expr.size() > 499) {
                    err << "Expression too long\n";
                    return false;
                }
            }
            double v = 0.0;
            if (!EvaluateBinExpression(expr, params, v, err)) {
                err << "Can't evaluate expression\n";
                return false;
            }
            std::string number = FormatBinValue(v);
            text.replace(open, c + 1 - open, number);
            // Goes on behind the inserted number; the line end is searched again, since the
            // replacement may have changed the length.
            q = open + number.size();
        }
    }
    return true;
}

std::string EvaluatedPath(const std::string& binPath)
{
    std::size_t sep = binPath.find_last_of("\\/");
    std::size_t dot = binPath.rfind('.');
    // A dot before the last separator belongs to a folder: "v1.2/model" gives "v1.2/model.evl",
    // while "a/m.bin" gives "a/m.evl".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return binPath + ".evl";
    return binPath.substr(0, dot) + ".evl";
}

// Returns 1 if the bin file cannot be read or the result cannot be written. Errors in parameters
// or expressions are reported on err and return 0, with no output written.
int EvaluateBinFile(const std::string& binPath, const std::string& paramPath, std::ostream& err)
{
    std::string text;
    if (!readFile(binPath, text)) {
        err << "Can't open " << binPath << "\n";
        return 1;
    }
    UpperCaseOutsideControl(text);
    BinParams params;
    if (!ReadParamFile(paramPath, params, err)) {
        err << "Error in processing model ParamFile " << paramPath << "\n";
        return 0;
    }
    if (!ExpandBinExpressions(text, params, err)) {
        err << "Error in evaluating BinFile " << binPath << " parameters\n";
        return 0;
    }
    std::string evl = EvaluatedPath(binPath);
    std::ofstream out(nativePath(evl), std::ios::binary | std::ios::trunc);
    if (!out) {
        err << "Can't open " << evl << "\n";
        return 1;
    }
    out << text;
    out.close();
    // Closing flushes the buffer, so a write that failed late shows only now.
    if (!out) {
        err << "Can't open " << evl << "\n";
        return 1;
    }
    return 0;
}

} // namespace binning

extern "C" int InitBinning(const char* /*library*/, double /*unused1*/, double /*unused2*/, const char* binFile,
                           const char* paramFile)
{
    // A null path returns 1 without a message.
    if (!binFile || !paramFile)
        return 1;
    return binning::EvaluateBinFile(binFile, paramFile, std::cerr);
}
