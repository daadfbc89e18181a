#include "common/token_expression.h"

#include <cctype>
#include <cmath>
#include <iterator>
#include <vector>

namespace tokenexpr {

namespace {

enum class Kind { Value, Op, Open, Close };

struct Token {
    Kind kind;
    double value = 0.0;
    int rank = 0; // of an operation: its code, the higher the sooner reduced
};

struct Function {
    const char* lower;
    const char* upper;
    int rank;
};

// The trigonometric set first: FunctionSet::Trigonometric is the first
// kTrigonometricCount rows.
const Function kFunctions[] = {
    {"log", "LOG", 7},    {"lgt", "LGT", 8},      {"exp", "EXP", 9},    {"ext", "EXT", 10},   {"sin", "SIN", 11},
    {"cos", "COS", 12},   {"tan", "TAN", 17},     {"asin", "ASIN", 14}, {"acos", "ACOS", 15}, {"atan", "ATAN", 16},
    {"sqrt", "SQRT", 19}, {"log10", "LOG10", 18}, {"cosh", "COSH", 20}, {"sinh", "SINH", 21}, {"tanh", "TANH", 22},
    {"ceil", "CEIL", 23}, {"floor", "FLOOR", 24}, {"abs", "ABS", 25},
};
constexpr std::size_t kTrigonometricCount = 10;

int functionRank(const std::string& word, FunctionSet set)
{
    const std::size_t count = set == FunctionSet::Full ? std::size(kFunctions) : kTrigonometricCount;
    for (std::size_t k = 0; k < count; ++k)
        if (word == kFunctions[k].lower || word == kFunctions[k].upper)
            return kFunctions[k].rank;
    return 0;
}

bool isOperatorChar(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

bool endsWord(char c, const Options& o)
{
    return c == ' ' || c == '\n' || c == '(' || c == ')' || c == ',' || c == '\0' || isOperatorChar(c) ||
           (o.tabAndReturnEndTokens && (c == '\t' || c == '\r'));
}

bool endsNumber(char c, const Options& o)
{
    return c == ' ' || c == ',' || c == '=' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '\n' || c == '\0' || (o.tabAndReturnEndTokens && (c == '\t' || c == '\r'));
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

// The routine of an operation or function; false for one without.
bool apply(int rank, double l, double r, double& out)
{
    switch (rank) {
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
    default: return false; // lgt and ext
    }
}

struct Failed {
    Failure failure;
};

// The innermost group: the last "(" at the greatest depth, npos for none.
std::size_t innermostOpen(const std::vector<Token>& t)
{
    int depth = 0, best = 0;
    std::size_t open = std::string::npos;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Kind::Open) {
            if (++depth >= best) {
                best = depth;
                open = i;
            }
        } else if (t[i].kind == Kind::Close && --depth < 0) {
            throw Failed{Failure::UnbalancedGroup};
        }
    }
    if (depth != 0)
        throw Failed{Failure::UnbalancedGroup};
    return open;
}

double reduce(std::vector<Token> t, const Options& o, Result& result)
{
    for (;;) {
        if (t.size() == 1 && t[0].kind == Kind::Value)
            return t[0].value;
        const std::size_t open = innermostOpen(t);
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
            if (t[i].kind == Kind::Op && (op == std::string::npos || t[i].rank > t[op].rank))
                op = i;
        if (op == std::string::npos || op == first || op + 1 >= last || t[op - 1].kind != Kind::Value ||
            t[op + 1].kind != Kind::Value)
            throw Failed{Failure::MissingOperand};
        double r = t[op + 1].value;
        if (!apply(t[op].rank, t[op - 1].value, t[op + 1].value, r)) {
            if (o.noRoutineFails)
                throw Failed{Failure::NoRoutine};
            ++result.noRoutineCount;
        }
        if (o.nonFiniteFails && !std::isfinite(r))
            throw Failed{Failure::NotFinite};
        t[op + 1].value = r;
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(op - 1), t.begin() + static_cast<std::ptrdiff_t>(op + 1));
    }
}

// Cuts the expression into tokens.
class Tokenizer {
public:
    Tokenizer(const std::string& text, const Options& o, Result& result) : text_(text), o_(o), result_(result) {}

    // False when the resolver stopped the evaluation.
    bool run()
    {
        for (;;) {
            skipBlanks();
            const char c = at(i_);
            if (c == '\0' || c == '\n')
                return true;
            if (first_ && c == '-') {
                push({Kind::Value, 0.0, 0});
                push({Kind::Op, 0.0, 3});
                ++i_;
                first_ = false;
                afterValue_ = false;
                continue;
            }
            first_ = false;
            if (!next(c))
                return false;
        }
    }

    std::vector<Token> tokens;

private:
    char at(std::size_t k) const { return k < text_.size() ? text_[k] : '\0'; }
    void push(Token t) { tokens.push_back(t); }
    bool isDigit(char c) const { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

    void skipBlanks()
    {
        for (;;) {
            const char c = at(i_);
            if (c == ' ' || c == ',' || c == '\t' || c == '\r')
                ++i_;
            else if (c == '\n' && at(i_ + 1) == '+')
                i_ += 2;
            else
                return;
        }
    }

    bool next(char c)
    {
        const bool startsNumber =
            isDigit(c) || c == '.' || ((c == '+' || c == '-') && (isDigit(at(i_ + 1)) || at(i_ + 1) == '.'));
        if ((c == '+' || c == '-') && afterValue_) {
            operation(c == '+' ? 2 : 3);
        } else if (c == '*' || c == '/' || c == '^' ||
                   ((c == '+' || c == '-') && !startsNumber && o_.signAloneIsOperator)) {
            operation(c == '+' ? 2 : c == '-' ? 3 : c == '*' ? 4 : c == '/' ? 5 : 6);
        } else if (c == '(') {
            push({Kind::Open});
            ++i_;
            afterValue_ = false;
        } else if (c == ')') {
            push({Kind::Close});
            ++i_;
            afterValue_ = true;
        } else if (startsNumber) {
            number();
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            return name();
        } else {
            throw Failed{Failure::BadCharacter};
        }
        return true;
    }

    void operation(int rank)
    {
        push({Kind::Op, 0.0, rank});
        ++i_;
        afterValue_ = false;
    }

    void value(double v)
    {
        if (afterValue_ && o_.valueAfterValueFails)
            throw Failed{Failure::BadCharacter};
        push({Kind::Value, v, 0});
    }

    void number()
    {
        const std::size_t start = i_++;
        while (!endsNumber(at(i_), o_)) {
            const char d = at(i_);
            if (d == '/' || d == '*' || d == '^')
                break;
            if ((d == '+' || d == '-') && at(i_ - 1) != 'E' && at(i_ - 1) != 'e')
                break;
            ++i_;
        }
        double v = 0.0;
        if (!o_.readNumber(text_.substr(start, i_ - start), v))
            throw Failed{Failure::BadNumber};
        value(v);
        afterValue_ = true;
    }

    bool name()
    {
        const std::size_t start = i_;
        while (!endsWord(at(i_), o_))
            ++i_;
        const std::string word = text_.substr(start, i_ - start);
        // Without tabs and CRs as token ends, a name behind one is no function.
        const bool mayCall =
            o_.tabAndReturnEndTokens || start == 0 || (text_[start - 1] != '\t' && text_[start - 1] != '\r');
        if (const int rank = at(i_) == '(' && mayCall ? functionRank(word, o_.functions) : 0) {
            value(1.0);
            push({Kind::Op, 0.0, rank});
            afterValue_ = false;
            return true;
        }
        const NameValue n = o_.resolveName(word, start, i_);
        switch (n.kind) {
        case NameKind::Stop: result_.stopped = true; return false;
        case NameKind::Unknown: throw Failed{Failure::UnknownName};
        case NameKind::SimulatorQuantity: i_ = closingParenthesis(text_, i_); [[fallthrough]];
        case NameKind::KeepAsWritten:
        case NameKind::SimulatorCall:
            result_.keptAsWritten = true;
            push({Kind::Value, 1.0, 0});
            afterValue_ = n.kind != NameKind::SimulatorCall;
            return true;
        case NameKind::Value: break;
        }
        push({Kind::Value, n.value, 0});
        afterValue_ = true;
        return true;
    }

    const std::string& text_;
    const Options& o_;
    Result& result_;
    std::size_t i_ = 0;
    bool first_ = true;
    bool afterValue_ = false;
};

} // namespace

Result Evaluate(const std::string& text, const Options& options)
{
    Result result;
    try {
        Tokenizer tokenizer(text, options, result);
        if (!tokenizer.run())
            return result;
        if (tokenizer.tokens.empty())
            throw Failed{Failure::Empty};
        if (result.keptAsWritten)
            return result;
        result.value = reduce(std::move(tokenizer.tokens), options, result);
    } catch (const Failed& f) {
        result.failure = f.failure;
    }
    return result;
}

} // namespace tokenexpr
