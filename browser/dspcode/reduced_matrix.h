// The reduced matrix of a sampled-data network as the engine's listing gives
// it under "##### Reduced Matrix After Gauss Elimination": a heading line of
// node names, then one line of numbers per row. Row r says
//     x[r] + a(r, r+1) x[r+1] + ... + a(r, n-1) x[n-1] = a(r, n)
// after elimination; the generated code solves it by back-substitution.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser::dspcode {

inline constexpr std::string_view kReducedMatrixHeading = "##### Reduced Matrix After Gauss Elimination";

struct ReducedMatrix {
    std::vector<std::string> states; // heading names that do not begin with a digit
    std::vector<double> entries;     // n rows of n + 1 columns

    int size() const noexcept { return static_cast<int>(states.size()); }
    double at(int row, int column) const
    {
        return entries[static_cast<std::size_t>(row) * (states.size() + 1) + column];
    }
    double& at(int row, int column) { return entries[static_cast<std::size_t>(row) * (states.size() + 1) + column]; }
};

// The most states a listing's matrix may have (the matrix is dense: n + 1
// squared doubles).
inline constexpr int kMaxMatrixStates = 4096;

struct MatrixReading {
    bool ok = false;
    std::string message; // why not, when !ok
    ReducedMatrix matrix;
};

// The netlist tokens of a statement (blanks, line ends, "(", ")", "," and
// "=" separate them).
std::vector<std::string> StatementTokens(const std::string& statement);

// Finds the section in a listing and reads it. Heading names that begin with
// a digit (p of them, listed first) are not states: the first p rows and
// columns are skipped. A row with a missing or unreadable entry ends the
// matrix; entries not read are zero.
MatrixReading ReadReducedMatrix(std::string_view listing);

// The section text for a matrix, as the engine writes it (names, then each
// row with n + 1 entries in "%.9e").
std::string FormatReducedMatrix(const ReducedMatrix& matrix);

} // namespace browser::dspcode
