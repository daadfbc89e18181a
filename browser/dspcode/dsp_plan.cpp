/*
 * Works out everything the text writers need from a reduced matrix and the parameters. MakeDspPlan
 * classifies the states by their names, checks those names, reads RADIX, finds which rows have to
 * be solved, and has PlanWalk fix the order of the multiplications and the fixed-point
 * coefficients; last, PairDelays matches delay inputs with outputs. The order matters, since
 * PlanWalk relies on the radix, the first solved row and the check for constant terms. A refusal
 * leaves the plan partly filled, so callers must look at ok first.
 */
#include "browser/dspcode/dsp_plan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace browser::dspcode {

namespace {

std::string Lower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Only the text is lowered, so the suffix must be given in lower case; the same holds for the part
// passed to ContainsNoCase.
bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length && Lower(text.substr(text.size() - length)) == suffix;
}

// The channel digit of an A/D input named `name` (its last character).
int ChannelOf(const std::string& name)
{
    const char last = name.back();
    return last >= '0' && last <= '8' ? last - '0' : -1;
}

bool ExceedsSixteenBits(long value)
{
    return value < -32768 || value > 32767;
}

// Counts from one: row 0, column 2 is "A13".
std::string CoefficientName(int row, int column)
{
    return "A" + std::to_string(row + 1) + std::to_string(column + 1);
}

// The rows the routine solves, in walk order, with their visited entries;
// the coefficients are appended in the same order.
void PlanWalk(DspPlan& plan)
{
    const ReducedMatrix& a = plan.matrix;
    const int n = a.size();
    const int j = plan.firstSolvedRow;
    const double scale = std::ldexp(1.0, plan.radix);
    int markedRow = -1; // the backward row that must pass markedColumn
    int markedColumn = -1;
    // Rows are solved from the bottom up and the direction alternates. Starting this way makes row
    // 0 a backward row for any number of solved rows: with j = 3 the rows 2, 1, 0 go backward,
    // forward, backward.
    bool forward = j % 2 == 0;
    for (int r = j - 1; r >= 0; --r, forward = !forward) {
        WalkRow row;
        row.row = r;
        row.forward = forward;
        // Visits the n - r columns right of the diagonal, including the right-hand side at n. With
        // n = 4 and r = 1 that is 2, 3, 4 forward or 4, 3, 2 backward.
        for (int step = 0; step < n - r; ++step) {
            const int c = forward ? r + 1 + step : n - step;
            const bool marked = r == markedRow && c == markedColumn;
            if (a.at(r, c) == 0.0 && !marked)
                continue;
            WalkEntry entry;
            entry.column = c;
            if (a.at(r, c) == 0.0) {
                // A marker holds a place in the walk without a coefficient, as the matrix entry is
                // zero.
                entry.marker = true;
            } else {
                // The size before the push below is the index the new coefficient gets; both must
                // stay in step.
                entry.coefficient = static_cast<int>(plan.coefficients.size());
                // Clamped before the conversion: a value far outside the
                // 16-bit range stays outside it and is refused by name.
                const double fixed = std::clamp(std::floor(0.5 - a.at(r, c) * scale), -1e9, 1e9);
                // The sign turns because the matrix keeps all terms on the left: x - 0.9*y = 0
                // means x = 0.9*y. With RADIX 10 the entry -0.9 gives floor(0.5 + 921.6) = 922,
                // which is rounding to the nearest integer.
                plan.coefficients.push_back({r, c, static_cast<long>(fixed), CoefficientName(r, c)});
                // Ends as the last nonzero column in walking order, so the leftmost one for a
                // backward row; markers do not count.
                row.lastTermColumn = c;
            }
            row.entries.push_back(entry);
        }
        if (forward) {
            // The next row, walked backward, stores this row's result when it
            // reaches column r + 1; it must visit that column.
            markedRow = r - 1;
            markedColumn = r + 1;
        }
        plan.rows.push_back(std::move(row));
    }
}

// Reports the first coefficient that does not fit. A factor of 2 at RADIX 14 becomes 32768, one
// too many, while at RADIX 13 it is 16384 and passes.
std::string CheckCoefficients(const DspPlan& plan)
{
    for (const Coefficient& coefficient : plan.coefficients) {
        if (ExceedsSixteenBits(coefficient.value))
            return "The coefficient " + coefficient.name + " (row " + std::to_string(coefficient.row + 1) +
                   ", column " + std::to_string(coefficient.column + 1) + ") is " + std::to_string(coefficient.value) +
                   " at RADIX " + plan.radixText +
                   ", outside the 16-bit range -32768 to 32767.\r\nLower the RADIX parameter.";
    }
    return {};
}

std::string CheckNames(const DspPlan& plan)
{
    if (!IsCIdentifier(plan.block))
        return "The configuration name \"" + plan.block +
               "\" is not a C identifier (letters, digits and _, not starting with a digit).";
    for (const StateInfo& state : plan.states) {
        if (!IsCIdentifier(state.name))
            return "The node name \"" + state.name +
                   "\" of the Reduced Matrix is not a C identifier (letters, digits and _, not starting with a "
                   "digit).";
        if ((state.input == StateInput::RelativeAdc || state.input == StateInput::PlainAdc) && state.channel < 0)
            return "The A/D input node \"" + state.name + "\" must end in a channel digit between 0 and 8.";
    }
    return {};
}

} // namespace

bool IsDsPic(DspTarget target) noexcept
{
    return target == DspTarget::DsPic30 || target == DspTarget::DsPic33;
}

bool IsTi(DspTarget target) noexcept
{
    return target == DspTarget::TiC2812 || target == DspTarget::TiC28027;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) noexcept
{
    const std::size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool ContainsNoCase(const std::string& text, const char* part) noexcept
{
    return Lower(text).find(part) != std::string::npos;
}

bool IsCIdentifier(const std::string& text) noexcept
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    for (const char c : text) {
        // The test against 127 keeps out letters that isalnum may accept in some locales but which
        // lie outside ASCII.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_') || static_cast<unsigned char>(c) > 127)
            return false;
    }
    return true;
}

StateInfo ClassifyState(const std::string& name)
{
    StateInfo info;
    info.name = name;
    const std::size_t length = name.size();
    // The order of the tests decides. "Vin" ends in "in" and is user supplied; "Vind1" has "ind"
    // in its last four characters and is a relative A/D input on channel 1; "Vin1" reaches the
    // last test and is a plain one. Testing for "in" before "ind" would take "Vind" for a plain
    // input. Names that match nothing keep the default.
    if (length > 1 && EndsWithNoCase(name, "in")) {
        info.input = StateInput::UserSupplied;
    } else if (length > 3 && ContainsNoCase(name.substr(length - 4), "ind")) {
        info.input = StateInput::RelativeAdc;
        info.channel = ChannelOf(name);
    } else if (length > 2 && ContainsNoCase(name.substr(length - 3), "in")) {
        info.input = StateInput::PlainAdc;
        info.channel = ChannelOf(name);
    }
    return info;
}

// The result is also the number of rows to solve, as these all stand above it. The last row has no
// column to its right, so the loop returns for any matrix that is not empty. The right-hand side
// is not looked at here.
int FirstSolvedRow(const ReducedMatrix& matrix)
{
    const int n = matrix.size();
    for (int r = 0; r < n; ++r) {
        bool free = true;
        for (int c = r + 1; c < n && free; ++c)
            free = matrix.at(r, c) == 0.0;
        if (free)
            return r;
    }
    return 0;
}

// Pairs a "zi" state with "zo" states further down the list by the text after those two letters:
// "zi1" goes with "zo1". The prefixes match in any case, but the compared text must agree in case
// too.
std::vector<DelayCopy> PairDelays(const std::vector<StateInfo>& states)
{
    std::vector<DelayCopy> copies;
    for (std::size_t s = 0; s < states.size(); ++s) {
        const std::string& input = states[s].name;
        if (!StartsWithNoCase(input, "zi"))
            continue;
        const std::string inSuffix = input.substr(2);
        // Input endings such as "in" or "ind1" are not part of the delay's own name, so they are
        // left out of the comparison. The size tests keep the unsigned count from wrapping: "zin"
        // leaves only "n", and the count becomes 0.
        std::size_t compared = inSuffix.size();
        if (EndsWithNoCase(input, "in"))
            compared = compared >= 2 ? compared - 2 : 0;
        else if (input.size() > 3 && ContainsNoCase(input.substr(input.size() - 4), "ind"))
            compared = compared >= 4 ? compared - 4 : 0;
        for (std::size_t o = s + 1; o < states.size(); ++o) {
            const std::string& output = states[o].name;
            if (!StartsWithNoCase(output, "zo"))
                continue;
            const std::string outSuffix = output.substr(2);
            if (std::strncmp(inSuffix.c_str(), outSuffix.c_str(), compared) != 0)
                continue;
            // An equal beginning is not enough: "zi1" must not pair with "zo12", whose text is
            // longer, unless the extra length may come from an input ending.
            if (inSuffix.size() >= outSuffix.size() || ContainsNoCase(outSuffix, "in"))
                copies.push_back({static_cast<int>(s), static_cast<int>(o)});
        }
    }
    return copies;
}

// Column n, the right-hand side, is no state and gets a name of its own; the range test also keeps
// it from reading past the list.
std::string DspPlan::stateName(int column) const
{
    return column >= 0 && column < stateCount() ? states[column].name : std::string("rhs");
}

PlanResult MakeDspPlan(const std::string& block, ReducedMatrix matrix, const ParameterFile& parameters)
{
    PlanResult result;
    DspPlan& plan = result.plan;
    plan.block = block;
    plan.stateType = block + "_State";
    plan.stateVariable = plan.stateType + "i";
    plan.coefType = block + "_Coef";
    plan.coefVariable = plan.coefType + "i";
    plan.matrix = std::move(matrix);
    for (const std::string& name : plan.matrix.states) {
        plan.states.push_back(ClassifyState(name));
        // The first state with a character after "ind" sets the channel for the whole plan, and
        // later ones leave it alone: "Vind3" gives '3'.
        const std::size_t ind = Lower(name).find("ind");
        if (plan.channel == ' ' && ind != std::string::npos && ind + 3 < name.size())
            plan.channel = name[ind + 3];
    }
    if (std::string problem = CheckNames(plan); !problem.empty()) {
        result.message = problem;
        return result;
    }
    const std::optional<long> radix = parameters.rounded("RADIX");
    if (!radix || *radix < 0 || *radix > 15) {
        result.message = radix ? "The RADIX parameter is not between 0 and 15 in the .par file"
                               : "There must be a RADIX parameter in the .par file";
        return result;
    }
    plan.radix = static_cast<int>(*radix);
    plan.radixText = std::to_string(plan.radix);
    const int n = plan.stateCount();
    plan.firstSolvedRow = FirstSolvedRow(plan.matrix);
    for (int r = 0; r < plan.firstSolvedRow; ++r) {
        // PlanWalk also visits column n, so a constant here would become a coefficient with no
        // state to multiply. Refusing it first means column n can appear in the walk only as a
        // marker.
        if (plan.matrix.at(r, n) != 0.0) {
            result.message = "Row " + std::to_string(r + 1) + " (" + plan.states[r].name +
                             ") of the Reduced Matrix has a constant term; the DSP routine solves only "
                             "networks whose sources are inputs or states.";
            return result;
        }
    }
    PlanWalk(plan);
    if (std::string problem = CheckCoefficients(plan); !problem.empty()) {
        result.message = problem;
        return result;
    }
    plan.delays = PairDelays(plan.states);
    result.ok = true;
    return result;
}

} // namespace browser::dspcode
