#include "launcher/brace_expr.h"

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

enum class Kind { Value, Op, Open, Close };

struct Tok {
    Kind kind;
    double value = 0.0;
    int code = 0;
};

struct Function {
    const char* lower;
    const char* upper;
    int code;
};

const Function kFunctions[] = {
    {"log", "LOG", 7},     {"lgt", "LGT", 8},   {"exp", "EXP", 9},     {"ext", "EXT", 10},  {"sin", "SIN", 11},
    {"cos", "COS", 12},    {"tan", "TAN", 17},  {"asin", "ASIN", 14},  {"acos", "ACOS", 15}, {"atan", "ATAN", 16},
    {"sqrt", "SQRT", 19},  {"log10", "LOG10", 18}, {"cosh", "COSH", 20}, {"sinh", "SINH", 21}, {"tanh", "TANH", 22},
    {"ceil", "CEIL", 23},  {"floor", "FLOOR", 24}, {"abs", "ABS", 25},
};

int functionCode(const std::string& word)
{
    for (const auto& f : kFunctions)
        if (word == f.lower || word == f.upper)
            return f.code;
    return 0;
}

bool endsWord(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '+' || c == '-' || c == '*' || c == '/' ||
           c == '^' || c == '(' || c == ')' || c == ',' || c == '\0';
}

bool endsNumber(char c)
{
    return c == ' ' || c == ',' || c == '=' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '\n' || c == '\r' || c == '\t' || c == '\0';
}

struct Failure {
    std::string message;
};

// The names ngspice reads as a node voltage or a branch current when a
// parenthesized node list follows.
bool isSimulatorQuantity(const std::string& word)
{
    return word == "V" || word == "v" || word == "I" || word == "i";
}

// The offset behind the parenthesis that closes the one at `open`, or the end
// of the text.
std::size_t closingParenthesis(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t k = open; k < text.size(); ++k) {
        if (text[k] == '(')
            ++depth;
        else if (text[k] == ')' && --depth == 0)
            return k + 1;
    }
    return text.size();
}

// A value in the fewest digits that read back as the same number.
std::string shortestText(double value)
{
    char buf[64];
    auto written = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, written.ptr);
}

bool apply(int code, double l, double r, double& out)
{
    switch (code) {
    case 2: out = l + r; return true;
    case 3: out = l - r; return true;
    case 4: out = l * r; return true;
    case 5: out = l / r; return true;
    case 6: out = std::pow(l, r); return true;
    case 7: out = std::log(r); return true;
    case 9: out = std::exp(r); return true;
    case 11: out = std::sin(r); return true;
    case 12: out = std::cos(r); return true;
    case 14: out = std::asin(r); return true;
    case 15: out = std::acos(r); return true;
    case 16: out = std::atan(r); return true;
    case 17: out = std::tan(r); return true;
    case 18: out = std::log10(r); return true;
    case 19: out = std::sqrt(r); return true;
    case 20: out = std::cosh(r); return true;
    case 21: out = std::sinh(r); return true;
    case 22: out = std::tanh(r); return true;
    case 23: out = std::ceil(r); return true;
    case 24: out = std::floor(r); return true;
    case 25: out = std::fabs(r); return true;
    default: return false; // lgt and ext have no operation
    }
}

double reduce(std::vector<Tok> t)
{
    for (;;) {
        if (t.size() == 1 && t[0].kind == Kind::Value)
            return t[0].value;
        // The innermost group: the last '(' at the greatest depth.
        int depth = 0, best = 0;
        std::size_t open = std::string::npos;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind == Kind::Open) {
                ++depth;
                if (depth >= best) {
                    best = depth;
                    open = i;
                }
            } else if (t[i].kind == Kind::Close) {
                if (--depth < 0)
                    throw Failure{"Missing operation ->\r"};
            }
        }
        if (depth != 0)
            throw Failure{"Missing operation ->\r"};
        std::size_t first = 0, last = t.size();
        if (open != std::string::npos) {
            first = open + 1;
            last = first;
            while (last < t.size() && t[last].kind != Kind::Close)
                ++last;
            if (last == first + 1 && t[first].kind == Kind::Value) {
                t.erase(t.begin() + static_cast<std::ptrdiff_t>(last));
                t.erase(t.begin() + static_cast<std::ptrdiff_t>(open));
                continue;
            }
        }
        std::size_t op = std::string::npos;
        for (std::size_t i = first; i < last; ++i)
            if (t[i].kind == Kind::Op && (op == std::string::npos || t[i].code > t[op].code))
                op = i;
        if (op == std::string::npos || op == first || op + 1 >= last || t[op - 1].kind != Kind::Value ||
            t[op + 1].kind != Kind::Value)
            throw Failure{"Unknown operation ->\r"};
        double r = 0.0;
        if (!apply(t[op].code, t[op - 1].value, t[op + 1].value, r))
            throw Failure{"Unknown value ->\r"};
        if (!std::isfinite(r))
            throw Failure{"Unknown value ->\r"};
        t[op + 1].value = r;
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(op - 1), t.begin() + static_cast<std::ptrdiff_t>(op + 1));
    }
}

} // namespace

BraceResult EvaluateBraceExpression(const std::string& text, const BraceResolver& resolve)
{
    BraceResult result;
    std::vector<Tok> tokens;
    bool afterValue = false;
    bool first = true;
    bool keepAsWritten = false;
    std::string withKnownValues;
    std::size_t copied = 0; // the text up to here is in withKnownValues
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    try {
        for (;;) {
            for (;;) {
                char c = at(i);
                if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
                    ++i;
                } else if (c == '\n' && at(i + 1) == '+') {
                    i += 2;
                } else {
                    break;
                }
            }
            char c = at(i);
            if (c == '\0' || c == '\n')
                break;
            if (first && c == '-') {
                tokens.push_back({Kind::Value, 0.0, 0});
                tokens.push_back({Kind::Op, 0.0, 3});
                ++i;
                first = false;
                afterValue = false;
                continue;
            }
            first = false;
            if ((c == '+' || c == '-') && afterValue) {
                tokens.push_back({Kind::Op, 0.0, c == '+' ? 2 : 3});
                ++i;
                afterValue = false;
            } else if (c == '*' || c == '/' || c == '^') {
                tokens.push_back({Kind::Op, 0.0, c == '*' ? 4 : c == '/' ? 5 : 6});
                ++i;
                afterValue = false;
            } else if (c == '(') {
                tokens.push_back({Kind::Open});
                ++i;
                afterValue = false;
            } else if (c == ')') {
                tokens.push_back({Kind::Close});
                ++i;
                afterValue = true;
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
                       ((c == '+' || c == '-') &&
                        (std::isdigit(static_cast<unsigned char>(at(i + 1))) || at(i + 1) == '.'))) {
                std::size_t start = i++;
                while (!endsNumber(at(i))) {
                    char d = at(i);
                    if (d == '/' || d == '*' || d == '^')
                        break;
                    if ((d == '+' || d == '-') && at(i - 1) != 'E' && at(i - 1) != 'e')
                        break;
                    ++i;
                }
                std::string number = text.substr(start, i - start);
                std::size_t pos = 0;
                bool failed = true;
                double v = ParseExprNumber(number, pos, failed);
                if (failed)
                    throw Failure{"Value not in parameter list ->\r"};
                tokens.push_back({Kind::Value, v, 0});
                afterValue = true;
            } else if (std::isalpha(static_cast<unsigned char>(c))) {
                std::size_t start = i;
                while (!endsWord(at(i)))
                    ++i;
                std::string word = text.substr(start, i - start);
                int code = at(i) == '(' ? functionCode(word) : 0;
                if (code) {
                    tokens.push_back({Kind::Value, 1.0, 0});
                    tokens.push_back({Kind::Op, 0.0, code});
                    afterValue = false;
                    continue;
                }
                if (at(i) == '(' && isSimulatorQuantity(word)) {
                    // A node voltage or branch current: its nodes are no names.
                    i = closingParenthesis(text, i);
                    keepAsWritten = true;
                    tokens.push_back({Kind::Value, 1.0, 0});
                    afterValue = true;
                    continue;
                }
                if (at(i) == '(' && IsSimulatorFunction(word)) {
                    keepAsWritten = true;
                    tokens.push_back({Kind::Value, 1.0, 0});
                    afterValue = false;
                    continue;
                }
                BraceName n = resolve(word);
                if (n.status == -1 && !n.sweptName.empty()) {
                    result.status = -1;
                    result.sweptText = text.substr(0, start) + n.sweptName;
                    return result;
                }
                if (n.status == -1) {
                    // A swept parameter itself or a name ngspice gives a value:
                    // the expression stays as written, once every other name
                    // in it is known.
                    keepAsWritten = true;
                    tokens.push_back({Kind::Value, 1.0, 0});
                    afterValue = true;
                    continue;
                }
                if (n.status != 0)
                    throw Failure{"Parameter not known ->\r"};
                if (!n.tolerance.empty())
                    result.tolerance = n.tolerance;
                tokens.push_back({Kind::Value, n.value, 0});
                afterValue = true;
                withKnownValues += text.substr(copied, start - copied) + "(" + shortestText(n.value) + ")";
                copied = i;
            } else {
                throw Failure{"Unknown operation ->\r"};
            }
        }
        if (tokens.empty())
            throw Failure{"Missing operation ->\r"};
        if (keepAsWritten) {
            result.status = -1;
            result.keepAsWritten = true;
            result.withKnownValues = withKnownValues + text.substr(std::min(copied, text.size()));
            return result;
        }
        result.value = reduce(std::move(tokens));
        result.status = 0;
    } catch (const Failure& f) {
        result.status = 1;
        result.message = f.message;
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
    std::size_t digits = s.size() - (e + 2);
    if (digits < 3)
        s.insert(e + 2, 3 - digits, '0');
    return s;
}

bool FormatParamNumber(std::string& text, double value, int digits)
{
    if (value == 0.0) {
        text = "0";
        return false;
    }
    double a = std::fabs(value);
    if (a >= 9.99e11 || a < 1e-15) {
        text = FormatExponent(value, 4);
        return false;
    }
    static const double kScale[] = {1e-18, 1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12};
    static const char* const kSuffix[] = {"", "F", "P", "N", "U", "M", " ", "K", "MEG", "G", ""};
    std::size_t k = 1; // index of the factor reached
    while (k + 1 < std::size(kScale) && a > kScale[k])
        ++k;
    std::size_t s = k - 1; // the scale: the factor reached divided by 1000
    double m = a / kScale[s];
    if (m >= 999.5 && s + 1 < std::size(kScale)) {
        m /= 1000.0;
        ++s;
    }
    if (value < 0)
        m = -m;
    char buf[96];
    double am = std::fabs(m);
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

void TrimNumberText(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && std::isalpha(static_cast<unsigned char>(text[end - 1])))
        --end;
    // An exponent form ends in digits that must stay.
    std::size_t lastSpace = text.rfind(' ', end == 0 ? 0 : end - 1);
    std::string lastWord = text.substr(lastSpace == std::string::npos ? 0 : lastSpace + 1);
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
