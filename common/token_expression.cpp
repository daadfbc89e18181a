#include "common/token_expression.h"

#include <cctype>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace tokenexpr {

namespace {

enum class Kind { Value, Op, Open, Close };

// The routine of an operation: + - * / ^, the functions (7..25, their table)
// and ngspice's comparisons, logical operators and conditional.
enum Code : int {
    kAdd = 2,
    kSubtract = 3,
    kMultiply = 4,
    kDivide = 5,
    kPower = 6,
    kEqual = 26,
    kNotEqual,
    kLess,
    kGreater,
    kLessOrEqual,
    kGreaterOrEqual,
    kAnd,
    kOr,
    kNot,
    kQuestion,
    kColon,
};

// The rank of the conditional's "?" and ":", the lowest.
constexpr int kConditionalRank = 0;

// The rank of an operation: the conditional, || , &&, the comparisons, then
// + - * / ^ in that order, the prefix !, and the functions over all.
int rankOf(int code)
{
    switch (code) {
    case kQuestion:
    case kColon: return kConditionalRank;
    case kOr: return 1;
    case kAnd: return 2;
    case kEqual:
    case kNotEqual:
    case kLess:
    case kGreater:
    case kLessOrEqual:
    case kGreaterOrEqual: return 3;
    case kNot: return 2 * kPower + 1;
    default: return 2 * code;
    }
}

struct Token {
    Kind kind;
    double value = 0.0;
    int code = 0; // of an operation: its routine
    int rank = 0; // of an operation: the higher the sooner reduced
};

Token operation(int code)
{
    return {Kind::Op, 0.0, code, rankOf(code)};
}

struct Function {
    const char* lower;
    const char* upper;
    int code;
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

int functionCode(const std::string& word, FunctionSet set)
{
    const std::size_t count = set == FunctionSet::Full ? std::size(kFunctions) : kTrigonometricCount;
    for (std::size_t k = 0; k < count; ++k)
        if (word == kFunctions[k].lower || word == kFunctions[k].upper)
            return kFunctions[k].code;
    return 0;
}

bool isOperatorChar(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

// A byte of ngspice's comparisons, logical operators and conditional.
bool isConditionalChar(char c, const Options& o)
{
    return o.conditionals &&
           (c == '<' || c == '>' || c == '=' || c == '!' || c == '&' || c == '|' || c == '?' || c == ':');
}

bool endsWord(char c, const Options& o)
{
    return c == ' ' || c == '\n' || c == '(' || c == ')' || c == ',' || c == '\0' || isOperatorChar(c) ||
           isConditionalChar(c, o) || (o.tabAndReturnEndTokens && (c == '\t' || c == '\r'));
}

bool endsNumber(char c, const Options& o)
{
    return c == ' ' || c == ',' || c == '=' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '\n' || c == '\0' || isConditionalChar(c, o) || (o.tabAndReturnEndTokens && (c == '\t' || c == '\r'));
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
bool apply(int code, double l, double r, double& out)
{
    switch (code) {
    case kAdd: out = l + r; return true;
    case kSubtract: out = l - r; return true;
    case kMultiply: out = l * r; return true;
    case kDivide: out = l / r; return true;
    case kPower: out = std::pow(l, r); return true;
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
    case kEqual: out = l == r; return true;
    case kNotEqual: out = l != r; return true;
    case kLess: out = l < r; return true;
    case kGreater: out = l > r; return true;
    case kLessOrEqual: out = l <= r; return true;
    case kGreaterOrEqual: out = l >= r; return true;
    case kAnd: out = l != 0.0 && r != 0.0; return true;
    case kOr: out = l != 0.0 || r != 0.0; return true;
    case kNot: out = r == 0.0; return true;
    default: return false; // lgt and ext
    }
}

struct Failed {
    Failure failure;
};

// A conditional that ngspice reads its own way: the expression is the
// simulator's.
struct LeftToSimulator {};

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

// The operation of t[first, last) to reduce next: the highest rank, the
// leftmost of equal ranks (the rightmost for the prefix !, "!!a"); npos for
// none.
std::size_t nextOperation(const std::vector<Token>& t, std::size_t first, std::size_t last)
{
    std::size_t op = std::string::npos;
    for (std::size_t i = first; i < last; ++i)
        if (t[i].kind == Kind::Op &&
            (op == std::string::npos || t[i].rank > t[op].rank || (t[i].rank == t[op].rank && t[i].code == kNot)))
            op = i;
    return op;
}

// Reduces the operation at `op` with its two values.
void reduceOperation(std::vector<Token>& t, std::size_t op, std::size_t first, std::size_t last, const Options& o,
                     Result& result)
{
    if (op == first || op + 1 >= last || t[op - 1].kind != Kind::Value || t[op + 1].kind != Kind::Value)
        throw Failed{Failure::MissingOperand};
    double v = t[op + 1].value;
    if (!apply(t[op].code, t[op - 1].value, t[op + 1].value, v)) {
        if (o.noRoutineFails)
            throw Failed{Failure::NoRoutine};
        ++result.noRoutineCount;
    }
    // Under ngspice's conditionals only the value of the whole counts.
    if (o.nonFiniteFails && !o.conditionals && !std::isfinite(v))
        throw Failed{Failure::NotFinite};
    t[op + 1].value = v;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(op - 1), t.begin() + static_cast<std::ptrdiff_t>(op + 1));
}

// Whether the conditionals of t[first, last) read as ngspice reads them:
// each "?" has its ":" before the next "?" (so that a conditional stands only
// in the branch of another that is not taken, "a ? b : c ? d : e"), and
// each ":" its "?".
bool readAsNgspiceReadsThem(const std::vector<Token>& t, std::size_t first, std::size_t last)
{
    bool open = false; // a "?" waits for its ":"
    for (std::size_t i = first; i < last; ++i) {
        if (t[i].kind != Kind::Op)
            continue;
        if (t[i].code == kQuestion && std::exchange(open, true))
            return false;
        if (t[i].code == kColon && !std::exchange(open, false))
            return false;
    }
    return !open;
}

// Reduces the rightmost conditional of t[first, last), where nothing else is
// left to reduce: its condition chooses the value of one branch.
void reduceConditional(std::vector<Token>& t, std::size_t first, std::size_t last)
{
    if (!readAsNgspiceReadsThem(t, first, last))
        throw LeftToSimulator{};
    std::size_t q = last - 1; // the rightmost "?", which the check above found
    while (t[q].kind != Kind::Op || t[q].code != kQuestion)
        --q;
    if (q == first || q + 3 >= last || t[q - 1].kind != Kind::Value || t[q + 1].kind != Kind::Value ||
        t[q + 2].kind != Kind::Op || t[q + 3].kind != Kind::Value)
        throw Failed{Failure::MissingOperand};
    t[q + 3].value = t[q - 1].value != 0.0 ? t[q + 1].value : t[q + 3].value;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(q - 1), t.begin() + static_cast<std::ptrdiff_t>(q + 3));
}

double reduce(std::vector<Token> t, const Options& o, Result& result)
{
    for (;;) {
        if (t.size() == 1 && t[0].kind == Kind::Value) {
            if (o.nonFiniteFails && o.conditionals && !std::isfinite(t[0].value))
                throw Failed{Failure::NotFinite};
            return t[0].value;
        }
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
        const std::size_t op = nextOperation(t, first, last);
        if (op != std::string::npos && t[op].rank == kConditionalRank)
            reduceConditional(t, first, last);
        else if (op != std::string::npos)
            reduceOperation(t, op, first, last, o, result);
        else
            throw Failed{Failure::MissingOperand};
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
                push({Kind::Value, 0.0});
                operation(kSubtract);
                first_ = false;
                continue;
            }
            first_ = false;
            if (!next(c))
                return false;
        }
    }

    std::vector<Token> tokens;
    // A byte that started no token, passed over (Options::simulatorReadsUnknownBytes).
    bool passedABadByte = false;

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
        if (o_.conditionals && conditionalOperation(c))
            return true;
        const bool startsNumber =
            isDigit(c) || c == '.' || ((c == '+' || c == '-') && (isDigit(at(i_ + 1)) || at(i_ + 1) == '.'));
        if ((c == '+' || c == '-') && afterValue_) {
            operation(c == '+' ? kAdd : kSubtract);
        } else if (c == '*' || c == '/' || c == '^' ||
                   ((c == '+' || c == '-') && !startsNumber && o_.signAloneIsOperator)) {
            operation(c == '+' ? kAdd : c == '-' ? kSubtract : c == '*' ? kMultiply : c == '/' ? kDivide : kPower);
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
        } else if (o_.simulatorReadsUnknownBytes) {
            passedABadByte = true; // the expression fails unless the simulator is to read it
            ++i_;
        } else {
            throw Failed{Failure::BadCharacter};
        }
        return true;
    }

    void operation(int code, std::size_t length = 1)
    {
        push(tokenexpr::operation(code));
        i_ += length;
        afterValue_ = false;
    }

    // One of ngspice's comparisons, logical operators and conditional at
    // text_[i_]: false for none.
    bool conditionalOperation(char c)
    {
        const char d = at(i_ + 1);
        if (!afterValue_) {
            if (c != '!' || d == '=')
                return false;
            push({Kind::Value, 1.0}); // the operand a prefix operation passes over, as a function does
            operation(kNot);
            return true;
        }
        if (d == '=' && (c == '=' || c == '!' || c == '<' || c == '>'))
            operation(c == '=' ? kEqual : c == '!' ? kNotEqual : c == '<' ? kLessOrEqual : kGreaterOrEqual, 2);
        else if ((c == '&' || c == '|') && d == c)
            operation(c == '&' ? kAnd : kOr, 2);
        else if (c == '<' || c == '>' || c == '?' || c == ':')
            operation(c == '<' ? kLess : c == '>' ? kGreater : c == '?' ? kQuestion : kColon);
        else
            return false;
        return true;
    }

    void value(double v)
    {
        if (afterValue_ && o_.valueAfterValueFails)
            throw Failed{Failure::BadCharacter};
        push({Kind::Value, v});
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
        if (const int code = at(i_) == '(' && mayCall ? functionCode(word, o_.functions) : 0) {
            value(1.0);
            push(tokenexpr::operation(code));
            afterValue_ = false;
            return true;
        }
        const NameValue n = o_.resolveName(word, start, i_);
        switch (n.kind) {
        case NameKind::Stop:
            if (passedABadByte)
                throw Failed{Failure::BadCharacter};
            result_.stopped = true;
            return false;
        case NameKind::Unknown: throw Failed{Failure::UnknownName};
        case NameKind::SimulatorQuantity: i_ = closingParenthesis(text_, i_); [[fallthrough]];
        case NameKind::KeepAsWritten:
        case NameKind::SimulatorCall:
            result_.keptAsWritten = true;
            push({Kind::Value, 1.0});
            afterValue_ = n.kind != NameKind::SimulatorCall;
            return true;
        case NameKind::Value: break;
        }
        push({Kind::Value, n.value});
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
    Tokenizer tokenizer(text, options, result);
    try {
        if (!tokenizer.run())
            return result;
        if (tokenizer.tokens.empty())
            throw Failed{Failure::Empty};
        if (result.keptAsWritten)
            return result;
        if (tokenizer.passedABadByte)
            throw Failed{Failure::BadCharacter};
        result.value = reduce(std::move(tokenizer.tokens), options, result);
    } catch (const Failed& f) {
        // A byte passed over is the first fault met.
        result.failure = tokenizer.passedABadByte ? Failure::BadCharacter : f.failure;
    } catch (const LeftToSimulator&) {
        result.keptAsWritten = true;
    }
    return result;
}

} // namespace tokenexpr
