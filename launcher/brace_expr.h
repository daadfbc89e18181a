// Brace expressions of the parameter pass: a small evaluator of its own
// (arithmetic, eighteen functions, parentheses, and ngspice's comparisons,
// logical operators and conditional with its precedence), the full-precision
// text that replaces an evaluated expression, and the netlist number format
// with scale suffixes that tolerance texts use.
#pragma once

#include <functional>
#include <string>

namespace launcher {

// The value of a name met in a brace expression.
struct BraceName {
    int status = 1; // 0 known, 1 unknown, -1 swept or given by ngspice
    double value = 0.0;
    std::string tolerance; // "TOL=..." text supplied by the parameter, or empty
    std::string sweptName; // for status -1: the swept parameter a passed value follows;
                           // empty for a swept parameter itself or a name whose
                           // value ngspice gives while it simulates
};

using BraceResolver = std::function<BraceName(const std::string& name)>;
// Whether ngspice evaluates a call of the named function (its own functions
// and those the netlist defines with ".func").
using NgspiceFunctionTest = std::function<bool(const std::string& name)>;

struct BraceResult {
    int status = 0; // 0 value, -1 swept, 1 error
    double value = 0.0;
    std::string tolerance;       // from the last name that supplied one
    std::string message;         // on error: the message of the failure
    std::string sweptText;       // on -1: the text to write in place of the braces
    bool keepAsWritten = false;  // on -1: a swept parameter itself or a name that
                                 // ngspice gives a value (a node voltage v(..), a
                                 // branch current i(..), a function only ngspice
                                 // knows) was met, and every other name is known,
                                 // or a conditional ngspice reads its own way;
                                 // the expression stays as written, braces included
    std::string withKnownValues; // on a value and on keepAsWritten: the expression
                                 // with each name the resolver knows replaced by
                                 // its value
};

// Evaluates the text between the braces (continuation marks "\n+" allowed).
// A call of a function that only ngspice evaluates (IsSimulatorFunction, or
// one `isNgspiceFunction` names) keeps the expression as written, and so do
// a value ngspice gives while it simulates (a node voltage, a branch current,
// time ...), whatever else the expression holds (a behavioural source's
// expression is ngspice's to read), and a conditional that ngspice reads its
// own way ("1 ? 0 ? 5 : 6 : 7", a "?" without its ":").
BraceResult EvaluateBraceExpression(const std::string& text, const BraceResolver& resolve,
                                    const NgspiceFunctionTest& isNgspiceFunction = {});

// A value in the fewest digits that read back as the same number ("4700",
// "0.3333333333333333", "2.2e-12"): how the pass hands ngspice a value.
std::string ShortestNumberText(double value);

// The text that takes the place of an evaluated brace expression: the value
// at full precision (ShortestNumberText), ngspice reading back the number
// the expression has; a tolerance text ("TOL=..."), when the parameter used
// supplied one, follows after a blank, trimmed by TrimNumberText.
std::string BraceReplacementText(double value, const std::string& tolerance);

// A value as a netlist number with the digits setting `digits`: "0", the
// exponent form "%1.4e" (three exponent digits) for magnitudes of at least
// 9.99e11 or below 1e-15, else a fixed-point mantissa with a scale suffix
// (F P N U M, a blank, K MEG G). Returns whether the fixed-point form was used.
bool FormatParamNumber(std::string& text, double value, int digits);

// The same exponent form as the C runtime of the suite writes it, with at
// least three exponent digits ("%.*e").
std::string FormatExponent(double value, int precision);

// Trims a number text: a scale suffix at the very end is kept, a blank
// before it removed, then trailing zeros that follow a zero are removed.
void TrimNumberText(std::string& text);

} // namespace launcher
