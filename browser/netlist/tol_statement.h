// The check of a tolerance definition, ".tol model [lot = value] dev = value
// [distribution = type]", that the drawing keeps for its Monte Carlo runs.
// Keywords and values are compared without regard to case; the statement
// itself keeps its case.
#pragma once

#include <string>
#include <string_view>

namespace browser {

// What the check found: valid, or the first fault as the user is told it.
struct TolStatementCheck {
    bool valid = true;
    std::string message;
};

// Checks a statement: ".tol", a model name that is no keyword and does not
// begin with a digit, then "key = value" pairs of the keys "lot" and "dev"
// (a number with digits and at most one ".", maybe ended by "%") and
// "distribution" (normal, uniform or binary), "dev" required. Keys may
// repeat. An empty text is valid (nothing to define).
TolStatementCheck ParseTolStatement(std::string_view statement);

// ParseTolStatement that tells the user the fault in a message box
// captioned "Error"; true when the statement is valid.
bool ConfirmTolStatement(std::string_view statement);

} // namespace browser
