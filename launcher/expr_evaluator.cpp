/*
 * Turns expression text into a tree and works out its value. nextToken feeds Parser, which shifts
 * and reduces by the kActions table and builds ExprNode trees whose nodes carry the routine to
 * call; Evaluator then walks such a tree and looks names up in the arguments, the parameter
 * contexts and the names ngspice knows. Evaluation answers with a status: 0 for a value, 1 for an
 * error such as an undefined name, -1 when there is no number yet. With -1, the last swept name
 * tells the two reasons apart: it is empty when ngspice itself will supply the value. Parse has to
 * succeed before Evaluate has a tree to walk.
 */
#include "launcher/expr_evaluator.h"

#include "platform/message_service.h"
#include "platform/text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <utility>

namespace launcher {

namespace {

// Stands in for results that are infinite or out of a routine's domain, so that later arithmetic
// goes on with a finite number.
constexpr double kHuge = 1e100;
constexpr double kPi = 3.14159265358979323846;

// Token kinds.
enum Tok {
    // These values index the rows and columns of kActions, and an operation's node takes its token
    // kind as its type. Renumbering a kind therefore means moving its row and its column as well.
    TEnd = 0,
    TPlus = 1,
    TMinus = 2,
    TTimes = 3,
    TDivide = 4,
    TPower = 5,
    TUMinus = 6,
    TLParen = 7,
    TRParen = 8,
    TValue = 9,
    TComma = 10,
    TGreater = 11,
    TLess = 12,
    TAnd = 13,
    TOr = 14,
    TNot = 15,
    TQuestion = 16,
    TColon = 17,
    TPercent = 18,
    TEqual = 19,
    TNotEqual = 20,
    TLessOrEqual = 21,
    TGreaterOrEqual = 22,
    TBothTrue = 23,   // &&
    TEitherTrue = 24, // ||
    TBang = 25,       // the prefix !
};

// Payload kinds of a value.
enum Payload { PNumber = 0, PName = 1, PTree = 2 };

// ---- routines ------------------------------------------------------------

double opAdd(double a, double b)
{
    return a + b;
}
double opSub(double a, double b)
{
    return a - b;
}
double opMul(double a, double b)
{
    return a * b;
}
double opDiv(double a, double b)
{
    // A zero divisor gives kHuge, 0/0 included. A quotient that overflows to +infinity is capped
    // later, in Evaluator::finish.
    return b == 0.0 ? kHuge : a / b;
}
double opAnd(double a, double b)
{
    return (a > 0.5 && b > 0.5) ? 1.0 : 0.0;
}
double opOr(double a, double b)
{
    return (a > 0.5 || b > 0.5) ? 1.0 : 0.0;
}
double opGreater(double a, double b)
{
    return a > b ? 1.0 : 0.0;
}
double opLess(double a, double b)
{
    return a < b ? 1.0 : 0.0;
}
double opEqual(double a, double b)
{
    return a == b ? 1.0 : 0.0;
}
double opNotEqual(double a, double b)
{
    return a != b ? 1.0 : 0.0;
}
double opLessOrEqual(double a, double b)
{
    return a <= b ? 1.0 : 0.0;
}
double opGreaterOrEqual(double a, double b)
{
    return a >= b ? 1.0 : 0.0;
}
// ngspice's && and ||: any value but zero is true (the suite's & and | take
// values above one half).
double opBothTrue(double a, double b)
{
    // The thresholds differ in practice: 0.3 && 1 is 1, while 0.3 & 1 is 0.
    return a != 0.0 && b != 0.0 ? 1.0 : 0.0;
}
double opEitherTrue(double a, double b)
{
    return a != 0.0 || b != 0.0 ? 1.0 : 0.0;
}

double opPower(double a, double b)
{
    // Zero to the power zero is 0 here, where std::pow would give 1.
    if (a == 0.0 && b == 0.0)
        return 0.0;
    if (a < 0.0) {
        // A negative base has a real power only for a whole exponent. An exponent within 1e-13 of
        // a whole one is rounded to it, so (-2)^3 is -8; for a fractional one the base is replaced
        // by 1e-100, so (-8)^0.5 gives 1e-50 instead of a NaN.
        double t = std::trunc(b + 1e-13);
        if (std::fabs(t - b) <= 1e-13)
            b = t;
        else
            a = 1e-100;
    }
    // The exponent is not zero here, as 0^0 has returned above; a negative one would divide by
    // zero and gives kHuge.
    if (a == 0.0)
        return b > 0.0 ? 0.0 : kHuge;
    double r = std::pow(a, b);
    return r > kHuge ? kHuge : r;
}

// Follows exp up to 230.26, where it is about 1e100, and then its tangent, so value and slope stay
// continuous and large arguments do not overflow. At x = 232.26 the result is exp(230.26) * 3.
double limitedExp(double x)
{
    constexpr double lim = 230.26;
    if (x <= lim)
        return std::exp(x);
    return std::exp(lim) * (x - lim + 1.0);
}

double fAbs(double x, double)
{
    return std::fabs(x);
}
double fAcos(double x, double)
{
    return (x < -1.0 || x > 1.0) ? kHuge : std::acos(x);
}
double fAcosh(double x, double)
{
    // Arguments below the domain count as 1, which gives 0 instead of the NaN of a negative square
    // root.
    if (x < 1.0)
        x = 1.0;
    return std::log(x + std::sqrt(x * x - 1.0));
}
double fAsin(double x, double)
{
    return (x < -1.0 || x > 1.0) ? kHuge : std::asin(x);
}
double fAsinh(double x, double)
{
    return std::log(x + std::sqrt(x * x + 1.0));
}
double fAtan(double x, double)
{
    return std::atan(x);
}
double fAtanh(double x, double)
{
    // Pulls the argument just inside -1..1 so that neither the logarithm nor the division meets
    // zero; the largest result is about 14.16.
    if (std::fabs(x) >= 1.0)
        x = x > 0 ? 0.999999999999 : -0.999999999999;
    return 0.5 * std::log((1.0 + x) / (1.0 - x));
}
double fCeil(double x, double)
{
    return std::ceil(x);
}
// Takes whole turns off an angle before sin or cos. The remainder keeps the sign of x and stays
// within one turn: 7 becomes about 0.717.
double wholeTurns(double x)
{
    return x - 2.0 * kPi * std::trunc(x / (2.0 * kPi));
}
double fCos(double x, double)
{
    return std::cos(wholeTurns(x));
}
double fCosh(double x, double)
{
    return std::cosh(x);
}
double fExp(double x, double)
{
    return limitedExp(x);
}
double fExpl(double x, double y)
{
    // The second argument is the point from which the curve goes on as a straight line: EXPL(5,3)
    // is exp(3) * 3. Both branches agree at x = y.
    return x < y ? limitedExp(x) : limitedExp(y) * (x + 1.0 - y);
}
double fFloor(double x, double)
{
    return std::floor(x);
}
double fFrac(double x, double)
{
    // The fraction keeps the sign of x: -2.75 gives -0.75.
    return x - std::trunc(x);
}
double fInt(double x, double)
{
    return std::trunc(x);
}
double fLn(double x, double)
{
    // Clamped to 1e-100..1e100, so the result stays within about -230.26..230.26.
    if (x <= 0.0)
        x = 1e-100;
    else if (x > 1e100)
        x = 1e100;
    return std::log(x);
}
double fLog(double x, double)
{
    // The same limits as in fLn, given directly as their decimal logarithms.
    if (x <= 0.0)
        return -100.0;
    if (x > 1e100)
        return 100.0;
    return std::log10(x);
}
double fMod2(double x, double)
{
    return std::fmod(x, 2.0);
}
double fSgn(double x, double)
{
    return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
}
double fSin(double x, double)
{
    return std::sin(wholeTurns(x));
}
double fSinh(double x, double)
{
    return std::sinh(x);
}
double fSqrt(double x, double)
{
    return x < 0 ? 0.0 : std::sqrt(x);
}
double fTan(double x, double)
{
    // The tangent repeats after half a turn, hence kPi and not wholeTurns.
    return std::tan(x - kPi * std::trunc(x / kPi));
}
double fTanh(double x, double)
{
    return std::tanh(x);
}
double fNeg(double x, double)
{
    return -x;
}
double fNot(double x, double)
{
    // Uses the one-half threshold of & and |, while fBang below tests for zero as && and || do:
    // ~0.3 is 1, !0.3 is 0.
    return x > 0.5 ? 0.0 : 1.0;
}
double fBang(double x, double)
{
    return x != 0.0 ? 0.0 : 1.0;
}
double fSinc(double x, double)
{
    return x == 0.0 ? 1.0 : std::sin(x) / x;
}
double fPwr(double x, double y)
{
    // Handled before std::pow so that PWR(0,0) is 0, as with ^, and a negative exponent gives
    // kHuge instead of infinity.
    if (x == 0.0)
        return y >= 0 ? 0.0 : kHuge;
    double r = std::pow(std::fabs(x), y);
    return r > kHuge ? kHuge : r;
}
double fPwrs(double x, double y)
{
    // Carries the sign of x over to the result: PWRS(-2,2) is -4, while PWR(-2,2) is 4.
    if (x < 0.0)
        return -std::pow(-x, y);
    return fPwr(x, y);
}
double fMax(double x, double y)
{
    return x > y ? x : y;
}
double fMin(double x, double y)
{
    return x < y ? x : y;
}
double fAtan2(double a, double b)
{
    return std::atan(a / b);
}
double fStp(double x, double)
{
    return x < 0 ? 0.0 : 1.0;
}
double fUramp(double x, double)
{
    return x < 0 ? 0.0 : x;
}

// A null routine marks ",", "?" and ":", which the evaluator handles by node type; calling the
// routine of such a node would crash.
struct OperatorRow {
    int kind;
    const char* text;
    double (*routine)(double, double);
};

// Searched by kind, so the order of the rows does not matter. The text becomes the node's opName
// and appears in range messages.
const OperatorRow kOperators[] = {
    {TComma, ",", nullptr},
    {TPlus, "+", opAdd},
    {TMinus, "-", opSub},
    {TTimes, "*", opMul},
    {TDivide, "/", opDiv},
    {TPower, "^", opPower},
    {TAnd, "&", opAnd},
    {TOr, "|", opOr},
    {TGreater, ">", opGreater},
    {TLess, "<", opLess},
    {TQuestion, "?", nullptr},
    {TColon, ":", nullptr},
    {TEqual, "==", opEqual},
    {TNotEqual, "!=", opNotEqual},
    {TLessOrEqual, "<=", opLessOrEqual},
    {TGreaterOrEqual, ">=", opGreaterOrEqual},
    {TBothTrue, "&&", opBothTrue},
    {TEitherTrue, "||", opEitherTrue},
};

struct FunctionRow {
    const char* name;
    int code;
    double (*routine)(double, double);
};

// One-argument routines ignore their second parameter, which lets all rows share one signature.
// The rows "-", "~" and "!" serve the prefix operators, which Parser::build looks up here by these
// names.
const FunctionRow kFunctions[] = {
    {"ABS", 17, fAbs},  {"ACOS", 0, fAcos},   {"ACOSH", 1, fAcosh},  {"ASIN", 2, fAsin},  {"ASINH", 3, fAsinh},
    {"ATAN", 4, fAtan}, {"ATANH", 5, fAtanh}, {"CEIL", 22, fCeil},   {"COS", 6, fCos},    {"COSH", 7, fCosh},
    {"EXP", 8, fExp},   {"EXPL", 21, fExpl},  {"FLOOR", 23, fFloor}, {"FRAC", 25, fFrac}, {"INT", 24, fInt},
    {"LN", 9, fLn},     {"LOG", 10, fLog},    {"MAG", 27, fAbs},     {"MOD2", 26, fMod2}, {"SGN", 18, fSgn},
    {"SIN", 11, fSin},  {"SINH", 12, fSinh},  {"SQRT", 13, fSqrt},   {"TAN", 14, fTan},   {"TANH", 15, fTanh},
    {"-", 16, fNeg},    {"~", 19, fNot},      {"SINC", 28, fSinc},   {"PWR", 29, fPwr},   {"PWRS", 30, fPwrs},
    {"MAX", 31, fMax},  {"MIN", 32, fMin},    {"ATAN2", 33, fAtan2}, {"STP", 34, fStp},   {"URAMP", 35, fUramp},
    {"!", 36, fBang},
};

// The comparison is exact: "ABS" is found, "abs" is not.
const FunctionRow* findFunction(const std::string& name)
{
    for (const auto& f : kFunctions)
        if (name == f.name)
            return &f;
    return nullptr;
}

// ---- tokenizer -------------------------------------------------------------

struct Token {
    // number is meaningful only with the payload PNumber, name only with PName.
    int kind = TEnd;
    int payload = PNumber;
    double number = 0.0;
    std::string name;
};

// Kind and payload of the token before the next one.
struct PreviousToken {
    // The tokenizer needs this context because "-" and "(" mean different things after a value
    // than elsewhere.
    int kind = TEnd;
    int payload = PNumber;
};

// Includes '\0', which charAt gives past the end, so that scans for the end of a name or number
// stop there.
bool endsName(char c)
{
    switch (c) {
    case ' ':
    case '\t':
    case '(':
    case ')':
    case '^':
    case '+':
    case '-':
    case '*':
    case '/':
    case ',':
    case '<':
    case '>':
    case '=':
    case '!':
    case '&':
    case '|':
    case '?':
    case ':':
    case '\0': return true;
    default: return false;
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char charAt(const std::string& s, std::size_t i)
{
    return i < s.size() ? s[i] : '\0';
}

// Reads one token at pos and moves pos behind it; TEnd consumes nothing but the blanks and "="
// before it. An expression also ends where a second value starts: in "a+1 b" the token after 1 is
// TEnd and pos is left on b, where a caller can go on reading.
Token nextToken(const std::string& text, std::size_t& pos, PreviousToken& previous)
{
    Token t;
    const bool afterValue = previous.kind == TValue || previous.kind == TRParen;
    // An "=" before a value is the assignment's; "==" after one compares.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' ||
                                 (text[pos] == '=' && !(afterValue && charAt(text, pos + 1) == '='))))
        ++pos;
    char c = charAt(text, pos);
    const bool equalsFollows = charAt(text, pos + 1) == '=';
    const bool doubled = charAt(text, pos + 1) == c;
    int kind = -1;
    switch (c) {
    case '\0': kind = TEnd; break;
    case '%': kind = TPercent; break;
    case '&': kind = doubled ? TBothTrue : TAnd; break;
    case ')': kind = TRParen; break;
    case '*': kind = TTimes; break;
    case '+': kind = TPlus; break;
    case ',': kind = TComma; break;
    case '/': kind = TDivide; break;
    case ':': kind = TColon; break;
    case '<': kind = equalsFollows ? TLessOrEqual : TLess; break;
    case '>': kind = equalsFollows ? TGreaterOrEqual : TGreater; break;
    case '=': kind = TEqual; break; // the second byte of "==" follows
    case '!': kind = equalsFollows ? TNotEqual : TBang; break;
    case '?': kind = TQuestion; break;
    case '^': kind = TPower; break;
    case '|': kind = doubled ? TEitherTrue : TOr; break;
    case '~': kind = TNot; break;
    // After a value or ")" this subtracts, elsewhere it negates: "a-b" against "a*-b".
    case '-': kind = afterValue ? TMinus : TUMinus; break;
    case '(': {
        // A "(" right after a name opens a call, even with blanks between. After a number or a ")"
        // it belongs to what follows, so the expression ends before it.
        bool afterName = previous.kind == TValue && previous.payload == PName;
        kind = (afterName || !afterValue) ? TLParen : TEnd;
        break;
    }
    default: break;
    }
    if (kind >= 0) {
        t.kind = kind;
        if (kind != TEnd)
            ++pos;
        // A lone "=" is skipped by the loop above, so TEqual always has a second byte to pass
        // over.
        if (kind == TEqual || kind == TNotEqual || kind == TLessOrEqual || kind == TGreaterOrEqual ||
            kind == TBothTrue || kind == TEitherTrue)
            ++pos; // the second byte
    } else if (afterValue) {
        t.kind = TEnd; // not consumed
    } else {
        bool failed = false;
        // A number is tried first; when that fails pos has not moved and the same characters are
        // taken as a name. The name has at least one character, since those that end a name were
        // skipped or became tokens above. A new character in endsName needs a token of its own to
        // keep this true.
        double v = ParseExprNumber(text, pos, failed);
        t.kind = TValue;
        if (!failed) {
            t.payload = PNumber;
            t.number = v;
        } else {
            std::size_t start = pos;
            while (!endsName(charAt(text, pos)))
                ++pos;
            t.payload = PName;
            t.name = text.substr(start, pos - start);
        }
    }
    previous.kind = t.kind;
    previous.payload = t.payload;
    return t;
}

// ---- parser ------------------------------------------------------------------

// Actions: R reduce, S shift, M match, E error. The operations bind, from the
// loosest: ","; the conditional "c ? a : b" (so that "a ? b : c ? d : e"
// chains in the branch not taken); ||; &&; the comparisons > < == != <= >=
// with the suite's & and |, of one rank from the left; the suite's prefix ~;
// + and -; * / and %; ^ from the right; the prefixes - and !. A prefix
// shifts after any operation ("--2", "~~1" and "-~1" excepted).
const char* const kActions[26] = {
    // end + - * / ^ -u ( ) val , > < & | ~ ? : % == != <= >= && || !
    "ESSSSSSSESESSSSSSSSSSSSSSS", // end
    "RRRSSSSSRSRRRRRSRRSRRRRRRS", // +
    "RRRSSSSSRSRRRRRSRRSRRRRRRS", // -
    "RRRRRSSSRSRRRRRSRRRRRRRRRS", // *
    "RRRRRSSSRSRRRRRSRRRRRRRRRS", // /
    "RRRRRSSSRSRRRRRSRRRRRRRRRS", // ^
    "RRRRRRRSRSRRRRRERRRRRRRRRS", // -u
    "ESSSSSSSMSSSSSSSSSSSSSSSSS", // (
    "RRRRRRRERERRRRRRRRRRRRRRRR", // )
    "RRRRRRRRRERRRRRRRRRRRRRRRR", // val
    "RSSSSSSSRSRSSSSSSSSSSSSSSS", // ,
    "RSSSSSSSRSRRRRRSRRSRRRRRRS", // >
    "RSSSSSSSRSRRRRRSRRSRRRRRRS", // <
    "RSSSSSSSRSRRRRRSRRSRRRRRRS", // &
    "RSSSSSSSRSRRRRRSRRSRRRRRRS", // |
    "RSSSSSSSRSRRRRRRRRSRRRRRRS", // ~
    "RSSSSSSSRSRSSSSSSSSSSSSSSS", // ?
    "RSSSSSSSRSRSSSSSSRSSSSSSSS", // :
    "RRRRRSSSRSRRRRRSRRRRRRRRRS", // %
    "RSSSSSSSRSRRRRRSRRSRRRRRRS", // ==
    "RSSSSSSSRSRRRRRSRRSRRRRRRS", // !=
    "RSSSSSSSRSRRRRRSRRSRRRRRRS", // <=
    "RSSSSSSSRSRRRRRSRRSRRRRRRS", // >=
    "RSSSSSSSRSRSSSSSRRSSSSSRRS", // &&
    "RSSSSSSSRSRSSSSSRRSSSSSSRS", // ||
    "RRRRRRSSRSRRRRRSRRRRRRRRRS", // !
};

// Counts all items, the end token included. Only shifting needs the check, because a reduction
// replaces one or more items by a single one.
constexpr std::size_t kStackLimit = 200;

// Holds either a token as shifted or a finished subtree (TValue with PTree). Subtrees are not
// terminals: the table compares only the terminals around them.
struct StackItem {
    int kind = TEnd;
    int payload = PNumber;
    double number = 0.0;
    std::string name;
    std::unique_ptr<ExprNode> tree;

    bool isTerminal() const { return !(kind == TValue && payload == PTree); }
};

// A call keeps its whole argument in left; two arguments arrive there as one "," node.
std::unique_ptr<ExprNode> makeCall(const FunctionRow& f, std::unique_ptr<ExprNode> arg)
{
    auto n = std::make_unique<ExprNode>();
    n->type = kNodeFunction;
    n->left = std::move(arg);
    n->opName = f.name;
    n->routine = f.routine;
    return n;
}

// Thrown once the user has been told of the error; ExprEvaluation::Parse catches it and answers 1.
struct ParseFailure {};

// An operator-precedence parser for a single expression. It holds references to the text, the
// position and the message target, so these must outlive it; the position moves on as tokens are
// read.
class Parser {
public:
    Parser(const std::string& text, std::size_t& pos, const ExprEvaluation& messages)
        : text_(text), pos_(pos), messages_(messages)
    {
    }

    // Compares the topmost terminal with the next token until only the end token is left. For
    // "2+3*4" the table lets "*" shift over "+", so at the end 3*4 is reduced first and then 2 +
    // that tree.
    std::unique_ptr<ExprNode> run()
    {
        stack_.clear();
        stack_.emplace_back(); // the end token
        previous_ = PreviousToken{};
        Token tok = nextToken(text_, pos_, previous_);
        for (;;) {
            std::size_t top = topTerminal(stack_.size());
            char action = kActions[stack_[top].kind][tok.kind];
            // Has to be tested before the action is used, because the table holds E for end
            // against end.
            if (tok.kind == TEnd && top == 0) {
                if (stack_.size() > 2) {
                    messages_.Say("Syntax error.\n");
                    throw ParseFailure{};
                }
                if (stack_.size() == 2)
                    return std::move(stack_[1].tree);
                // Blank text is no syntax error: it gives a null tree, for which the evaluator
                // later answers 1.
                return nullptr;
            }
            switch (action) {
            case 'S':
            // M pushes just as S does. The separate letter matters in reduce, which looks only for
            // S and so keeps "(" and ")" in one handle.
            case 'M':
                if (stack_.size() >= kStackLimit) {
                    messages_.Say("Error: stack overflow\n");
                    throw ParseFailure{};
                }
                stack_.push_back(toItem(std::move(tok)));
                tok = nextToken(text_, pos_, previous_);
                break;
            // The pending token stays as it is and is compared again with the terminal that the
            // reduction uncovers.
            case 'R': reduce(top); break;
            default: messages_.Say("Syntax error.\n"); throw ParseFailure{};
            }
        }
    }

private:
    static StackItem toItem(Token&& t)
    {
        StackItem s;
        s.kind = t.kind;
        s.payload = t.payload;
        s.number = t.number;
        s.name = std::move(t.name);
        return s;
    }

    // The topmost terminal below index `limit`.
    std::size_t topTerminal(std::size_t limit) const
    {
        std::size_t i = limit;
        while (i > 0) {
            --i;
            if (stack_[i].isTerminal())
                return i;
        }
        return 0;
    }

    // Replaces the topmost handle by one subtree. It walks down the terminals until one had
    // shifted the terminal above it; all that lies over that one is the handle. For "2*f(x)" the
    // walk goes from ")" to "(" and stops at "*", so the handle is f ( x ), with the tree of f to
    // the left of its "(".
    void reduce(std::size_t top)
    {
        std::size_t t = top;
        std::size_t below = 0;
        for (;;) {
            below = topTerminal(t);
            if (t == 0 || kActions[stack_[below].kind][stack_[t].kind] == 'S')
                break;
            t = below;
        }
        std::size_t first = below + 1;
        std::vector<StackItem> handle;
        for (std::size_t i = first; i < stack_.size(); ++i)
            handle.push_back(std::move(stack_[i]));
        stack_.resize(first);
        StackItem result;
        result.kind = TValue;
        result.payload = PTree;
        result.tree = build(handle);
        stack_.push_back(std::move(result));
    }

    static bool isTree(const StackItem& s) { return s.kind == TValue && s.payload == PTree; }

    // Recognises a handle by its length and the kinds in it, and moves its trees into the new
    // node. A handle that fits no form, such as the two items left by "2+", ends in badToken.
    std::unique_ptr<ExprNode> build(std::vector<StackItem>& h)
    {
        if (h.size() == 1 && h[0].kind == TValue && h[0].payload != PTree) {
            auto n = std::make_unique<ExprNode>();
            if (h[0].payload == PNumber) {
                n->type = kNodeConstant;
                n->value = h[0].number;
            } else {
                n->type = kNodeName;
                n->name = std::move(h[0].name);
            }
            return n;
        }
        // Prefixes become calls of the function rows with the same name. As they bind tighter than
        // "^", "-2^2" is (-2)^2, which is 4.
        if (h.size() == 2 && (h[0].kind == TNot || h[0].kind == TUMinus || h[0].kind == TBang)) {
            if (!isTree(h[1]))
                badToken();
            return makeCall(*findFunction(h[0].kind == TNot    ? "~"
                                          : h[0].kind == TBang ? "!"
                                                               : "-"),
                            std::move(h[1].tree));
        }
        if (h.size() == 4 && isTree(h[0]) && h[1].kind == TLParen && h[3].kind == TRParen) {
            if (h[0].tree->type != kNodeName || !isTree(h[2]))
                badToken();
            // The table here goes first, so MAX in capitals is worked out here although ngspice
            // has a function of that name too; "max" misses the table and is left to ngspice.
            const FunctionRow* f = findFunction(h[0].tree->name);
            if (!f && messages_.IsNgspiceFunction(h[0].tree->name)) {
                auto call = std::make_unique<ExprNode>();
                call->type = kNodeNgspiceCall;
                call->opName = h[0].tree->name;
                call->left = std::move(h[2].tree);
                return call;
            }
            if (!f) {
                char buf[600];
                std::snprintf(buf, sizeof buf, " undefined function:   \"%s\" ",
                              h[0].tree->name.substr(0, 500).c_str());
                platform::messages().show(buf, " MARRIKS ", platform::mb::Ok);
                throw ParseFailure{};
            }
            return makeCall(*f, std::move(h[2].tree));
        }
        if (h.size() == 3 && h[0].kind == TLParen && h[2].kind == TRParen) {
            if (!isTree(h[1]))
                badToken();
            // The parentheses leave no node of their own; this flag is their only trace, and
            // bareConditional depends on it.
            h[1].tree->grouped = true;
            return std::move(h[1].tree);
        }
        if (h.size() == 3 && h[1].isTerminal() && h[1].kind != TValue) {
            if (!isTree(h[0]) || !isTree(h[2]))
                badToken();
            int kind = h[1].kind;
            const OperatorRow* row = nullptr;
            for (const auto& o : kOperators)
                if (o.kind == kind)
                    row = &o;
            if (!row) {
                char buf[80];
                std::snprintf(buf, sizeof buf, "Internal Error: no such op num %d\n", kind);
                messages_.Say(buf);
                throw ParseFailure{};
            }
            auto n = std::make_unique<ExprNode>();
            // The token kind serves as the node type, on which evalNode switches.
            n->type = kind;
            n->left = std::move(h[0].tree);
            n->right = std::move(h[2].tree);
            n->opName = row->text;
            n->routine = row->routine;
            return n;
        }
        badToken();
        return nullptr;
    }

    [[noreturn]] void badToken() const
    {
        messages_.Say("Internal Error: bad token type\n");
        throw ParseFailure{};
    }

    const std::string& text_;
    std::size_t& pos_;
    const ExprEvaluation& messages_;
    PreviousToken previous_;
    std::vector<StackItem> stack_;
};

// ---- evaluator ---------------------------------------------------------------

constexpr int kDepthLimit = 100;

// Walks a tree and answers 0 with out set, 1 for an error or undefined name, or -1 when no number
// can be given yet. On -1, lastSwept names the swept parameter, or is empty when ngspice gives the
// value; a place that returns -1 for ngspice must therefore clear it.
struct Evaluator {
    ParamChain& chain;
    const ExprEvaluation& evaluation;
    std::string& lastSwept; // the evaluation's last swept name
    int depth = 0;
    bool quiet = false; // while the branch a conditional does not take is checked

    int eval(const ExprNode* n, ParamContext* current, const ArgumentList* args, double& out)
    {
        if (!n)
            return 1;
        // The depth also counts the parameter expressions that resolve enters, so parameters
        // defined by each other (a = b, b = a) end with status 1 instead of exhausting the stack.
        // Each path out has to lower the count again.
        if (++depth > kDepthLimit) {
            --depth;
            return 1;
        }
        int status = evalNode(*n, current, args, out);
        --depth;
        return status;
    }

    int finish(double r, double a, double b, bool isFunction, const ExprNode& n, double& out)
    {
        // Only +infinity is caught. It is reported unless quiet is set, becomes kHuge and still
        // counts as a value.
        if (r == std::numeric_limits<double>::infinity()) {
            char buf[200];
            if (isFunction)
                std::snprintf(buf, sizeof buf, "Error: %lg out of range for %s\n", a, n.opName.c_str());
            else
                std::snprintf(buf, sizeof buf, "Error: %lg, %lg out of range for %s\n", a, b, n.opName.c_str());
            if (!quiet)
                evaluation.Say(buf);
            r = kHuge;
        }
        out = r;
        return 0;
    }

    // Status -1 without a swept name: a value ngspice gives while it simulates.
    bool givenByNgspice(int status) const { return status == -1 && lastSwept.empty(); }

    // After an operand ngspice gives a value: the other operand has no value
    // either, but a name in it that nothing defines is still an error.
    int alsoKnown(const ExprNode* other, ParamContext* current, const ArgumentList* args)
    {
        // A value turns into -1, since the whole has none. Other statuses pass through, so an
        // undefined name gives 1 and a swept name in this operand stays recorded in lastSwept.
        double unused = 0.0;
        int s = eval(other, current, args, unused);
        return s == 0 ? -1 : s;
    }

    int evalNode(const ExprNode& n, ParamContext* current, const ArgumentList* args, double& out)
    {
        switch (n.type) {
        case kNodeConstant: out = n.value; return 0;
        case kNodeName: return resolve(n.name, current, args, out);
        case kNodeNgspiceCall: {
            // ngspice gives the call's value; a name in its arguments that
            // nothing defines is still an error.
            if (argumentsDefined(n.left.get(), current, args) == 1)
                return 1;
            lastSwept.clear();
            return -1;
        }
        case kNodeFunction: {
            double a = 0.0, b = 0.0;
            int s;
            // A "," node carries two arguments. "," groups from the left, so with a third one the
            // left part is again a "," node, which evalNode rejects with status 1.
            if (n.left && n.left->type == TComma) {
                s = eval(n.left->left.get(), current, args, a);
                if (givenByNgspice(s))
                    return alsoKnown(n.left->right.get(), current, args);
                if (s != 0)
                    return s;
                s = eval(n.left->right.get(), current, args, b);
            } else {
                s = eval(n.left.get(), current, args, a);
            }
            if (s != 0)
                return s;
            return finish(n.routine(a, b), a, b, true, n, out);
        }
        case TQuestion: return conditional(n, current, args, out);
        case TColon: return ngspiceReadsItsOwnWay(n, current, args);
        case TPlus:
        case TMinus:
        case TTimes:
        case TDivide:
        case TPower:
        case TGreater:
        case TLess:
        case TAnd:
        case TOr:
        case TEqual:
        case TNotEqual:
        case TLessOrEqual:
        case TGreaterOrEqual:
        case TBothTrue:
        case TEitherTrue: {
            double a = 0.0, b = 0.0;
            int s = eval(n.left.get(), current, args, a);
            // With "time + x" the right side is still examined: the status is -1 if x is 2, but 1
            // if nothing defines x. A left side that follows a swept parameter returns at once.
            if (givenByNgspice(s))
                return alsoKnown(n.right.get(), current, args);
            if (s != 0)
                return s;
            s = eval(n.right.get(), current, args, b);
            if (s != 0)
                return s;
            return finish(n.routine(a, b), a, b, false, n, out);
        }
        default: {
            char buf[80];
            std::snprintf(buf, sizeof buf, "Internal Error: bad node type %d\n", n.type);
            evaluation.Say(buf);
            return 1;
        }
        }
    }

    // 1 when an argument of a call (the arguments joined by "," nodes) uses
    // a name nothing defines.
    int argumentsDefined(const ExprNode* arguments, ParamContext* current, const ArgumentList* args)
    {
        if (arguments && arguments->type == TComma)
            return argumentsDefined(arguments->left.get(), current, args) == 1
                       ? 1
                       : argumentsDefined(arguments->right.get(), current, args);
        // Only status 1 matters here; an argument that is swept or known to ngspice counts as
        // defined.
        double unused = 0.0;
        return eval(arguments, current, args, unused) == 1 ? 1 : 0;
    }

    // A conditional "c ? a : b" ("?" over ":"): the branch the condition
    // chooses, any value but zero being true; a name nothing defines in the
    // other branch is still an error, as it is to ngspice.
    int conditional(const ExprNode& n, ParamContext* current, const ArgumentList* args, double& out)
    {
        const ExprNode* branches = n.right.get();
        // Only the left branch is tested. In "a ? b : c ? d : e" the second conditional is the
        // whole right branch and is worked out here by recursion.
        if (!branches || branches->type != TColon || bareConditional(branches->left.get()))
            return ngspiceReadsItsOwnWay(n, current, args);
        double c = 0.0;
        const int s = eval(n.left.get(), current, args, c);
        // branches is the ":" node, so this checks both branches by way of the TColon case.
        if (givenByNgspice(s))
            return alsoKnown(branches, current, args);
        if (s != 0)
            return s;
        const ExprNode* taken = c != 0.0 ? branches->left.get() : branches->right.get();
        const ExprNode* other = c != 0.0 ? branches->right.get() : branches->left.get();
        double unused = 0.0;
        // The branch not taken is evaluated only to find undefined names, so its range messages
        // are held back; the former setting is restored because conditionals nest. It runs before
        // the taken branch so that lastSwept ends up describing the taken one.
        const bool wasQuiet = std::exchange(quiet, true);
        const int otherStatus = eval(other, current, args, unused);
        quiet = wasQuiet;
        if (otherStatus == 1)
            return 1;
        return eval(taken, current, args, out);
    }

    // A conditional without parentheses of its own, which ngspice reads its
    // own way in the branch another conditional takes ("1 ? 0 ? 5 : 6 : 7"
    // is 5 to ngspice).
    static bool bareConditional(const ExprNode* n)
    {
        return n && !n->grouped && (n->type == TQuestion || n->type == TColon);
    }

    // A conditional that ngspice reads its own way (one in the branch
    // another takes, a "?" without its ":" or the reverse): ngspice gives its
    // value; a name nothing defines in it is still an error.
    int ngspiceReadsItsOwnWay(const ExprNode& n, ParamContext* current, const ArgumentList* args)
    {
        double unused = 0.0;
        const bool wasQuiet = std::exchange(quiet, true);
        const bool undefined =
            eval(n.left.get(), current, args, unused) == 1 || eval(n.right.get(), current, args, unused) == 1;
        quiet = wasQuiet;
        if (undefined)
            return 1;
        // The checks above may have recorded a swept name, which would make this status look like
        // a sweep.
        lastSwept.clear();
        return -1;
    }

    // Searches the arguments, then the current context, then the rest of the chain in order, then
    // the sweep names and last the names ngspice knows. The first match ends the search, so a
    // parameter called "time" hides the simulator's.
    int resolve(const std::string& name, ParamContext* current, const ArgumentList* args, double& out)
    {
        if (args) {
            for (const auto& a : *args)
                if (a.name == name) {
                    if (a.swept) {
                        // The actual value follows a swept parameter: it has
                        // no number yet.
                        lastSwept = a.text ? *a.text : name;
                        return -1;
                    }
                    out = a.value;
                    return 0;
                }
        }
        if (current) {
            for (auto& e : current->entries)
                if (e.name == name) {
                    // An entry without an expression counts as 1.
                    if (!e.expression) {
                        out = 1.0;
                        return 0;
                    }
                    // In the current context the expression is evaluated anew at each use, even if
                    // a value is stored, because it may depend on the arguments of this
                    // evaluation.
                    double v = 0.0;
                    int s = eval(e.expression->root.get(), current, args, v);
                    if (s != 0)
                        return s;
                    e.value = v;
                    out = v;
                    return 0;
                }
        }
        for (auto& ctx : chain) {
            // Compares addresses: current was searched above and is passed over only if it is an
            // element of the chain itself.
            if (&ctx == current)
                continue;
            for (auto& e : ctx.entries)
                if (e.name == name) {
                    // Outside the current context a stored value is final, so an expression there
                    // is worked out once and then reused.
                    if (e.value) {
                        out = *e.value;
                        return 0;
                    }
                    if (e.expression) {
                        double v = 0.0;
                        // Evaluated in the context that holds the entry and without arguments, so
                        // its names are looked up there first and not where the entry is used. A
                        // status other than 0 stores nothing.
                        int s = eval(e.expression->root.get(), &ctx, nullptr, v);
                        if (s != 0)
                            return s;
                        e.value = v;
                        out = v;
                        return 0;
                    }
                    out = 1.0;
                    return 0;
                }
        }
        if (evaluation.IsSweepName(name)) {
            lastSwept = name;
            return -1;
        }
        if (IsSimulatorName(name)) {
            // Clears a name that an earlier operand or a branch not taken may have left, so that
            // the status reads as ngspice's.
            lastSwept.clear();
            return -1;
        }
        return 1;
    }
};

bool isNumberEnd(char c)
{
    return endsName(c);
}

} // namespace

bool IsSweepName(const SweptNames& s, const std::string& name)
{
    // An unused slot is empty and must not match an empty name.
    return (!s[0].empty() && name == s[0]) || (!s[1].empty() && name == s[1]);
}

bool IsSimulatorName(const std::string& name)
{
    for (const char* known : {"time", "temper", "hertz", "pi", "e"})
        if (platform::equalsNoCase(name, known))
            return true;
    return false;
}

bool IsSimulatorFunction(const std::string& name)
{
    for (const char* known :
         {"min",   "max",   "pow",   "pwr", "ln", "log10", "int",    "nint",  "sgn",   "sqr",  "arctan", "ternary_fcn",
          "asinh", "acosh", "atanh", "u",   "u2", "uramp", "agauss", "gauss", "aunif", "unif", "limit"})
        if (platform::equalsNoCase(name, known))
            return true;
    return false;
}

bool ExprEvaluation::IsNgspiceFunction(const std::string& name) const
{
    // The netlist's functions are looked up in capitals, so the set has to hold its names that
    // way.
    return IsSimulatorFunction(name) || netlistFunctions.count(platform::asciiUpper(name)) != 0;
}

void ExprEvaluation::Say(const std::string& message) const
{
    if (messageSink)
        messageSink(message);
    else
        std::cerr << message;
}

// Reads a decimal number with an optional exponent and scale suffix. On failure it returns 0, sets
// failed and leaves pos alone, so the caller can try another reading.
double ParseExprNumber(const std::string& text, std::size_t& pos, bool& failed, bool takeToken)
{
    failed = true;
    // Skips separators, then reads the number from the next token alone: in " (4.7k, 3)" it gives
    // 4700 and leaves pos on the comma. pos moves to the token's end even when the number stops
    // earlier within it.
    if (takeToken) {
        std::size_t p = pos;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '(' || text[p] == ')' ||
                                   text[p] == ',' || text[p] == '='))
            ++p;
        std::size_t e = p;
        while (e < text.size() && !(text[e] == ' ' || text[e] == '\t' || text[e] == '(' || text[e] == ')' ||
                                    text[e] == ',' || text[e] == '='))
            ++e;
        std::string token = text.substr(p, e - p);
        std::size_t q = 0;
        double v = ParseExprNumber(token, q, failed, false);
        if (!failed)
            pos = e;
        return v;
    }
    std::size_t p = pos;
    // Signs matter only to direct callers; nextToken has already taken "+" and "-" as operators.
    if (charAt(text, p) == '+')
        ++p;
    bool negative = false;
    if (charAt(text, p) == '-') {
        negative = true;
        ++p;
    }
    char c = charAt(text, p);
    if (!isDigit(c) && c != '.')
        return 0.0;
    // The digits are gathered without their point and the places after it counted: "4.75" becomes
    // 475 with 2 decimals.
    std::string digits;
    int decimals = 0;
    while (isDigit(charAt(text, p)))
        digits += text[p++];
    if (charAt(text, p) == '.') {
        ++p;
        while (isDigit(charAt(text, p))) {
            digits += text[p++];
            ++decimals;
        }
    }
    if (digits.empty())
        return 0.0;
    long exponent = 0;
    c = charAt(text, p);
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        std::size_t q = p + 1;
        bool eneg = false;
        if (charAt(text, q) == '+' || charAt(text, q) == '-') {
            eneg = charAt(text, q) == '-';
            ++q;
        }
        // Without a digit after it the letter is no exponent; it is then read as a suffix, and E
        // and D have no scale there. D works like E: "1D3" is 1000.
        if (isDigit(charAt(text, q))) {
            long e = 0;
            while (isDigit(charAt(text, q))) {
                // Stops growing the exponent before a long could overflow, while the remaining
                // digits are still passed over.
                if (e < 100000)
                    e = e * 10 + (text[q] - '0');
                ++q;
            }
            exponent = eneg ? -e : e;
            p = q;
        }
    }
    long scale = 0;
    double factor = 1.0;
    c = charAt(text, p);
    auto upper = [&](std::size_t i) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(charAt(text, i))));
    };
    // Case does not count, so M and m both mean 1e-3 and only MEG gives 1e6. F is 1e-15: "5F" is
    // 5e-15. MIL needs a factor because 25.4e-6 is not a power of ten.
    switch (upper(p)) {
    case 'F': scale = -15; break;
    case 'P': scale = -12; break;
    case 'N': scale = -9; break;
    case 'U': scale = -6; break;
    case 'M':
        if (upper(p + 1) == 'E' && upper(p + 2) == 'G')
            scale = 6;
        else if (upper(p + 1) == 'I' && upper(p + 2) == 'L')
            factor = 25.4e-6;
        else
            scale = -3;
        break;
    case 'K': scale = 3; break;
    case 'G': scale = 9; break;
    case 'T': scale = 12; break;
    default: break;
    }
    // Unit letters after the suffix carry no meaning: "10pF" reads as 10p.
    while (!isNumberEnd(charAt(text, p)))
        ++p;
    // Exponent, suffix and decimals are merged into one literal so that strtod rounds only once:
    // "4.7k" becomes "47e2". It contains no decimal point, so the locale cannot affect it.
    long total = exponent + scale - decimals;
    std::string literal = digits + "e" + std::to_string(total);
    double v = std::strtod(literal.c_str(), nullptr) * factor;
    pos = p;
    failed = false;
    return negative ? -v : v;
}

// On success pos stands where the expression ended, which need not be the end of the text. On
// failure result is null.
int ExprEvaluation::Parse(const std::string& text, std::size_t& pos, std::unique_ptr<CompiledExpr>& result) const
{
    result.reset();
    try {
        Parser parser(text, pos, *this);
        auto root = parser.run();
        result = std::make_unique<CompiledExpr>();
        result->root = std::move(root);
        return 0;
    } catch (const ParseFailure&) {
        return 1;
    }
}

int ExprEvaluation::Evaluate(ParamChain& chain, ParamContext* current, const ArgumentList* args,
                             const CompiledExpr& expr, double& value)
{
    // Cleared for each evaluation, since the evaluator writes to it by reference and a name from
    // an earlier call would give a wrong reason for -1.
    lastSweptName_.clear();
    Evaluator ev{chain, *this, lastSweptName_};
    double v = 0.0;
    int s = ev.eval(expr.root.get(), current, args, v);
    // value keeps its former content unless the status is 0.
    if (s == 0)
        value = v;
    return s;
}

// Works without parameters, so names can only be sweep names or ngspice's, which give -1. Text
// behind the expression is ignored: "2 3" gives 2.
int ExprEvaluation::EvaluateText(const std::string& text, double& value)
{
    std::size_t pos = 0;
    std::unique_ptr<CompiledExpr> e;
    if (Parse(text, pos, e) != 0)
        return 1;
    ParamChain none;
    return Evaluate(none, nullptr, nullptr, *e, value);
}

} // namespace launcher
