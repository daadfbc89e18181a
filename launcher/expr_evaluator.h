// The launcher's expression language: SPICE numbers, an operator-precedence
// parser that builds a tree, and a recursive evaluator that resolves names
// through the parameter contexts of the parameter reader.
//
// It is not the language of brace expressions and bin files
// (common/token_expression), and the two give different values for the same
// text: there + - * / ^ reduce by rank, leftmost first (2^3^2 is 64 there and
// 512 here; a*b/c is a*(b/c) there), LOG is the natural logarithm, and an
// infinite or undefined step fails where this one clamps (1/0, LOG(0)).
//
// Both read ngspice's comparisons (> < == != <= >=, of one rank below + and
// -), its && over || below them, its prefix ! (over ^) and its conditional
// "c ? a : b" (below all but ",", chained in the branch not taken) as ngspice
// does, any value but zero being true; here the suite's own & | (beside the
// comparisons) and ~ (over them) take values above one half as true. A
// conditional that ngspice reads its own way (one without parentheses in the
// branch another takes, a "?" without its ":" or the reverse) has its value
// from ngspice: Evaluate gives -1 with an empty LastSweptName().
//
// The state of a parse (the previous token) and of an evaluation (the
// if-then-else state, the depth) lives in that call; what a caller keeps
// between calls (the swept names, the last swept name, where messages go)
// lives in its ExprEvaluation, next to the parameter chain it evaluates.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace launcher {

// One node of an expression tree.
struct ExprNode {
    // 1..5, 10..14, 16, 17, 19..24: two-operand operator of that token kind;
    // 6: function call; 7: constant; 8: parameter name; 9: a call of a function
    // only ngspice evaluates (its arguments in `left`, joined by "," nodes).
    int type = 0;
    std::unique_ptr<ExprNode> left;  // first operand, or a function's argument
    std::unique_ptr<ExprNode> right; // second operand
    double value = 0.0;              // constant
    std::string name;                // parameter name
    std::string opName;              // operator or function text, for messages
    double (*routine)(double, double) = nullptr;
    bool grouped = false; // written in parentheses of its own
};

constexpr int kNodeFunction = 6;
constexpr int kNodeConstant = 7;
constexpr int kNodeName = 8;
constexpr int kNodeNgspiceCall = 9;

struct CompiledExpr {
    std::unique_ptr<ExprNode> root;
};

// A parameter of a context: its value once computed, and its expression
// (absent for a parameter written "???").
struct ParamEntry {
    std::string name;
    std::optional<double> value;
    std::unique_ptr<CompiledExpr> expression;
    std::size_t line = 0; // the netlist line that defines it; 0 when unknown
};

// The parameters of one owner: "mainckt" or a subcircuit name.
struct ParamContext {
    std::string name;
    std::vector<ParamEntry> entries;
};

using ParamChain = std::vector<ParamContext>;

// An actual parameter passed to a subcircuit instance. `text` names the swept
// parameter the value depends on (or holds an unresolved tolerance name);
// `swept` marks such a value.
struct PassedParam {
    std::string name;
    double value = 0.0;
    std::optional<std::string> text;
    bool swept = false;
    // A value only ngspice gives (a random function, a ".func" function, the
    // temperature): the expression it is given, else empty. Such a value
    // has the swept mark and an empty `text`.
    std::string ngspiceExpression;
};

using ArgumentList = std::vector<PassedParam>;

// The two swept-parameter names taken from the ".SWEEP" line; empty by default.
using SweptNames = std::array<std::string, 2>;
// Whether `name` is one of the non-empty swept names.
bool IsSweepName(const SweptNames& sweepNames, const std::string& name);
// The names ngspice itself gives a value while it simulates (any case): the
// time of a transient point, the temperature, the frequency of an AC point,
// and the constants pi and e of its behavioural expressions.
// An expression that uses one has no value before the simulation and goes to
// ngspice as written: Evaluate gives -1 for it, with an empty
// LastSweptName().
bool IsSimulatorName(const std::string& name);
// The functions ngspice evaluates in an expression that the preprocessor's
// own evaluators do not know (any case): min, max, pow, ln, log10, the random
// functions of its Monte Carlo (agauss, gauss, aunif, unif, limit), the step
// functions of behavioural sources and their like. An expression that calls
// one goes to ngspice as written.
bool IsSimulatorFunction(const std::string& name);

// Where the parser's and evaluator's messages go; an empty one writes to
// standard error. The undefined-function message goes to a message box instead.
using ExprMessageSink = std::function<void(const std::string&)>;

// The expressions of one netlist as its parameter reader and pass evaluate
// them: the swept names they read, the swept name behind the last status -1
// and where messages go. The owner of the parameter chain owns one.
class ExprEvaluation {
public:
    SweptNames sweepNames;
    ExprMessageSink messageSink;
    // The functions the netlist defines for ngspice with ".func", in upper case.
    std::set<std::string> netlistFunctions;

    bool IsSweepName(const std::string& name) const { return launcher::IsSweepName(sweepNames, name); }
    // Whether ngspice evaluates a call of `name` (any case) that this
    // language does not know: one of its own functions or one the netlist
    // defines. Such a call parses; its value is ngspice's, so Evaluate gives
    // -1 with an empty LastSweptName() for an expression that makes one.
    bool IsNgspiceFunction(const std::string& name) const;

    // The swept-parameter name that made the last Evaluate give status -1:
    // a name of the ".SWEEP" line, or the one an actual parameter of the
    // argument list depends on (an argument with the swept mark gives -1);
    // empty for a name ngspice gives a value.
    const std::string& LastSweptName() const { return lastSweptName_; }

    // Parses the expression at `text[pos]`, advancing `pos` past what it used.
    // Returns 0 and sets `result`, or 1 after a message.
    int Parse(const std::string& text, std::size_t& pos, std::unique_ptr<CompiledExpr>& result) const;

    // Evaluates a compiled expression. Status 0: `value` is set; 1: error or a
    // name no context defines; -1: a swept-parameter name was met.
    int Evaluate(ParamChain& chain, ParamContext* current, const ArgumentList* args, const CompiledExpr& expr,
                 double& value);

    // Parses the whole text and evaluates it without parameters.
    int EvaluateText(const std::string& text, double& value);

    // Writes one message to the sink.
    void Say(const std::string& message) const;

private:
    std::string lastSweptName_;
};

// Parses one number at `text[pos]`. On success advances `pos` and clears
// `failed`; otherwise leaves `pos` unchanged and sets `failed`. With
// `takeToken` the next token (up to blank, tab, "(", ")", "," or "=") is cut
// first and the number is read from it; `pos` then moves behind that token.
double ParseExprNumber(const std::string& text, std::size_t& pos, bool& failed, bool takeToken = false);

} // namespace launcher
