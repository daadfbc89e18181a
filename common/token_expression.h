// The token-list expressions of the parameter pass's braces and of BSIM bin
// files: numbers, names, + - * / ^, parentheses and one-argument functions,
// reduced innermost group first and, inside a group, the operation of the
// highest rank first (^ over / over * over - over +, functions over all),
// the leftmost of equal ranks first. The braces also take ngspice's
// comparisons, logical operators and conditional (Options::conditionals).
// The two users differ only in the points that Options names.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tokenexpr {

// Why an expression has no value.
enum class Failure {
    None,
    UnbalancedGroup, // a ")" without its "(" or the reverse
    MissingOperand,  // an operation without a value on each side, or no operation between values
    NoRoutine,       // a function with no routine (lgt, ext)
    NotFinite,       // an operation gave an infinite or undefined value
    BadNumber,       // a number the number reader refused
    UnknownName,     // a name the resolver does not know
    BadCharacter,    // a byte that starts no token, or a value right after a value
    Empty,           // nothing to evaluate
};

// What a name stands for, as the user's resolver says.
enum class NameKind {
    Value,             // its value
    Unknown,           // nothing: the expression fails
    KeepAsWritten,     // a value only the simulator knows: a stand-in value, and the result is kept as written
    SimulatorCall,     // a function only the simulator knows, called: as KeepAsWritten, the call's
                       // parenthesis then follows as a group
    SimulatorQuantity, // a node voltage or branch current: its node list is passed over
    Stop,              // the evaluation ends here; the user has what it needs
};

struct NameValue {
    NameKind kind = NameKind::Unknown;
    double value = 0.0;
};

// The functions known by name.
enum class FunctionSet {
    Trigonometric, // log lgt exp ext sin cos tan asin acos atan
    Full,          // and log10 sqrt cosh sinh tanh ceil floor abs
};

struct Options {
    FunctionSet functions = FunctionSet::Full;
    // Tabs and CRs end a number or a name (and a name behind one may be a
    // function); otherwise they belong to it.
    bool tabAndReturnEndTokens = true;
    // A "+" or "-" that is neither behind a value nor in front of a number
    // is an operation; otherwise it is a bad character.
    bool signAloneIsOperator = false;
    // A number or function right behind a value fails the expression at
    // once; otherwise the reduction finds the missing operation.
    bool valueAfterValueFails = false;
    // A function without a routine fails the expression; otherwise it gives
    // its argument and is counted in Result::noRoutineCount.
    bool noRoutineFails = true;
    // An operation that gives an infinite or undefined value fails it.
    bool nonFiniteFails = true;
    // ngspice's comparisons (== != < > <= >=, all of one rank below + and
    // -), its logical operators (&& over ||, below the comparisons; the
    // prefix !, over ^ and below the functions) and its conditional
    // "c ? a : b" (below all), any value but zero being true; and its
    // arithmetic of infinite and undefined steps, which fail the expression
    // (nonFiniteFails) only when its value is one ("1/0 > 1" is 1). A
    // conditional that ngspice reads its own way (one in the branch taken of
    // another without parentheses, a "?" without its ":" or the reverse)
    // leaves the expression to the simulator as written. Without them,
    // their bytes start no token.
    bool conditionals = false;
    // A byte that starts no token fails the expression unless it also holds
    // a value only the simulator knows (NameKind::KeepAsWritten,
    // SimulatorCall, SimulatorQuantity): such an expression, a behavioural
    // source's, is the simulator's to read, and it is kept as written.
    bool simulatorReadsUnknownBytes = false;
    // Reads the text of a number; false refuses it.
    std::function<bool(const std::string& text, double& value)> readNumber;
    // Says what the name text[start, end) stands for.
    std::function<NameValue(const std::string& name, std::size_t start, std::size_t end)> resolveName;
};

struct Result {
    Failure failure = Failure::None;
    double value = 0.0;
    bool keptAsWritten = false; // a name of kind KeepAsWritten, SimulatorCall or SimulatorQuantity was met,
                                // or a conditional that ngspice reads its own way
    bool stopped = false;       // the resolver stopped the evaluation
    int noRoutineCount = 0;     // functions without a routine that gave their argument
};

// Evaluates the text (continuation marks "\n+" allowed; a line feed
// otherwise ends it).
Result Evaluate(const std::string& text, const Options& options);

} // namespace tokenexpr
