#include "binning/bsim_bin.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace binning {

namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool equalNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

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
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool isPairSeparator(char c) { return c == ' ' || c == '\t' || c == '(' || c == ')' || c == ',' || c == '='; }

// ---- expressions ------------------------------------------------------------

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
    {"log", "LOG", 7},  {"lgt", "LGT", 8},   {"exp", "EXP", 9},   {"ext", "EXT", 10},  {"sin", "SIN", 11},
    {"cos", "COS", 12}, {"asin", "ASIN", 14}, {"acos", "ACOS", 15}, {"atan", "ATAN", 16}, {"tan", "TAN", 17},
};

constexpr int kFunctionMark = 0x80;

bool separatesWords(char c)
{
    return c == ' ' || c == '\n' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' || c == '-' ||
           c == '/' || c == '^';
}

bool isOperatorChar(char c) { return c == '+' || c == '-' || c == '*' || c == '/' || c == '^'; }

struct Failed {};

double reduce(std::vector<Tok> t, std::ostream& err)
{
    for (;;) {
        if (t.size() == 1 && t[0].kind == Kind::Value)
            return t[0].value;
        int depth = 0, best = 0;
        std::size_t open = std::string::npos;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind == Kind::Open) {
                if (++depth >= best) {
                    best = depth;
                    open = i;
                }
            } else if (t[i].kind == Kind::Close && --depth < 0) {
                err << "Bad syntax in BinFile\n";
                throw Failed{};
            }
        }
        if (depth != 0) {
            err << "Bad syntax in BinFile\n";
            throw Failed{};
        }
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
            t[op + 1].kind != Kind::Value) {
            err << "Missing operation in BinFile\n";
            throw Failed{};
        }
        double l = t[op - 1].value, r = t[op + 1].value, v = r;
        switch (t[op].code) {
        case 2: v = l + r; break;
        case 3: v = l - r; break;
        case 4: v = l * r; break;
        case 5: v = l / r; break;
        case 6: v = std::pow(l, r); break;
        case 7: v = std::log(r); break;
        case 9: v = std::exp(r); break;
        case 11: v = std::sin(r); break;
        case 12: v = std::cos(r); break;
        case 14: v = std::asin(r); break;
        case 15: v = std::acos(r); break;
        case 16: v = std::atan(r); break;
        case 17: v = std::tan(r); break;
        default: err << "Unrecognized operation in BinFile\n"; break;
        }
        t[op + 1].value = v;
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(op - 1), t.begin() + static_cast<std::ptrdiff_t>(op + 1));
    }
}

} // namespace

void UpperCaseOutsideControl(std::string& text)
{
    bool control = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        if (control) {
            if (c == '.' && wordAt(text, i + 1, "ENDC"))
                control = false;
            else
                continue;
        }
        unsigned char u = static_cast<unsigned char>(c);
        if (c != '\n' && (u < 32 || u > 126))
            c = ' ';
        c = upper(c);
        if (c == '.' && wordAt(text, i + 1, "CONTROL")) {
            for (std::size_t k = 1; k <= 7; ++k)
                text[i + k] = upper(text[i + k]);
            i += 7;
            control = true;
        }
    }
}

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
            if (e > p && !ParseBinNumber(line.substr(p, e - p), v))
                v = 0.0;
            params.emplace_back(name, v);
            p = e;
        }
    }
    return true;
}

bool EvaluateBinExpression(const std::string& source, const BinParams& params, double& value, std::ostream& err)
{
    // Functions become binary operations whose left operand is ignored.
    std::string text = source;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && !separatesWords(text[i - 1]))
            continue;
        for (const auto& f : kFunctions) {
            std::size_t n = std::char_traits<char>::length(f.lower);
            if ((text.compare(i, n, f.lower) == 0 || text.compare(i, n, f.upper) == 0) && i + n < text.size() &&
                text[i + n] == '(') {
                // The operation is marked by a byte that upper-cased bin text
                // never holds (bytes above 126 have become blanks).
                std::string replacement = "1 " + std::string(1, static_cast<char>(kFunctionMark + f.code));
                replacement.resize(n, ' ');
                text.replace(i, n, replacement);
                i += n - 1;
                break;
            }
        }
    }
    std::vector<Tok> tokens;
    bool afterValue = false;
    bool first = true;
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    auto fail = [&]() {
        err << "Error in evaluating parameter\n";
        return false;
    };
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
                continue;
            }
            first = false;
            if (static_cast<unsigned char>(c) >= kFunctionMark + 7 && static_cast<unsigned char>(c) <= kFunctionMark + 17) {
                tokens.push_back({Kind::Op, 0.0, static_cast<unsigned char>(c) - kFunctionMark});
                ++i;
                afterValue = false;
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
                       ((c == '+' || c == '-') &&
                        (std::isdigit(static_cast<unsigned char>(at(i + 1))) || at(i + 1) == '.'))) {
                if (afterValue) {
                    if (c != '+' && c != '-')
                        return fail();
                    tokens.push_back({Kind::Op, 0.0, c == '+' ? 2 : 3});
                    ++i;
                    afterValue = false;
                    continue;
                }
                std::size_t start = i++;
                for (;;) {
                    char d = at(i);
                    if (d == '\0' || d == ' ' || d == '\n' || d == '(' || d == ')' || d == ',' || d == '=' ||
                        d == '[' || d == ']' || d == '{' || d == '}' || d == '*' || d == '/' || d == '^')
                        break;
                    if ((d == '+' || d == '-') && upper(at(i - 1)) != 'E')
                        break;
                    ++i;
                }
                double v = 0.0;
                if (!ParseBinNumber(text.substr(start, i - start), v))
                    return fail();
                tokens.push_back({Kind::Value, v, 0});
                afterValue = true;
            } else if (isOperatorChar(c)) {
                tokens.push_back({Kind::Op, 0.0, c == '+' ? 2 : c == '-' ? 3 : c == '*' ? 4 : c == '/' ? 5 : 6});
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
            } else if (std::isalpha(static_cast<unsigned char>(c))) {
                std::size_t start = i;
                while (at(i) != '\0' && at(i) != ' ' && at(i) != '\n' && at(i) != '(' && at(i) != ')' &&
                       at(i) != ',' && !isOperatorChar(at(i)))
                    ++i;
                std::string name = text.substr(start, i - start);
                const std::pair<std::string, double>* found = nullptr;
                for (const auto& p : params)
                    if (equalNoCase(p.first, name)) {
                        found = &p;
                        break;
                    }
                if (!found)
                    return fail();
                tokens.push_back({Kind::Value, found->second, 0});
                afterValue = true;
            } else {
                return fail();
            }
        }
        if (tokens.empty())
            return fail();
        value = reduce(std::move(tokens), err);
        return true;
    } catch (const Failed&) {
        return false;
    }
}

std::string FormatBinValue(double value)
{
    double v = static_cast<float>(value);
    if (v == 0.0)
        return "0";
    double a = std::fabs(v);
    char buf[64];
    if (a >= 9.99e11 || a < 1e-15) {
        std::snprintf(buf, sizeof buf, "%1.4e", v);
        std::string s = buf;
        std::size_t e = s.find('e');
        if (e != std::string::npos && s.size() - (e + 2) < 3)
            s.insert(e + 2, 3 - (s.size() - (e + 2)), '0');
        return s;
    }
    static const double kScale[] = {1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9};
    static const char* const kSuffix[] = {"F", "P", "N", "U", "M", " ", "K", "MEG", "G"};
    std::size_t k = 0;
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

bool ExpandBinExpressions(std::string& text, const BinParams& params, std::ostream& err)
{
    std::size_t p = text.find('\n');
    while (p != std::string::npos && p < text.size()) {
        std::size_t ls = p + 1;
        if (ls >= text.size())
            break;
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
            if (open == std::string::npos || open >= le) {
                p = le < text.size() ? le : std::string::npos;
                break;
            }
            std::string expr;
            std::size_t c = open + 1;
            for (;;) {
                if (c >= text.size() || (text[c] == '\n' && !(c + 1 < text.size() && text[c + 1] == '+'))) {
                    err << "Missing right single qoute\n";
                    err << "Can't find right single quote\n";
                    return false;
                }
                if (text[c] == '\'')
                    break;
                if (text[c] == '\n') {
                    expr += ' ';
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
            q = open + number.size();
        }
    }
    return true;
}

std::string EvaluatedPath(const std::string& binPath)
{
    std::size_t sep = binPath.find_last_of("\\/");
    std::size_t dot = binPath.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return binPath + ".evl";
    return binPath.substr(0, dot) + ".evl";
}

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
    if (!binFile || !paramFile)
        return 1;
    return binning::EvaluateBinFile(binFile, paramFile, std::cerr);
}
