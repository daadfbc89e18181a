/*
 * Turns the reduced-matrix section of an engine listing into a dense matrix, and a matrix back
 * into such a section. Reading goes statement by statement: the heading, the node names, then the
 * rows, each split into tokens before its numbers are stored. The formatter writes the same
 * heading and row layout, so its text can be given to the reader.
 */
#include "browser/dspcode/reduced_matrix.h"

#include "browser/parts/spice_text.h"
#include "common/spice_number.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace browser::dspcode {

std::vector<std::string> StatementTokens(const std::string& statement)
{
    std::vector<std::string> tokens;
    const char* cursor = statement.c_str();
    for (;;) {
        std::string token;
        ReadNetlistToken(cursor, token);
        if (token.empty())
            break;
        tokens.push_back(std::move(token));
    }
    return tokens;
}

namespace {

// The statement at `at` (advanced past it); false at the end of the text.
bool NextStatement(std::string_view text, std::size_t& at, std::string& statement)
{
    if (at >= text.size())
        return false;
    const std::size_t used = GetSpiceStatement(text.substr(at), statement, false);
    // Nothing consumed means no progress, so it counts as the end of the text.
    if (used == 0)
        return false;
    at += used;
    return true;
}

} // namespace

MatrixReading ReadReducedMatrix(std::string_view listing)
{
    MatrixReading reading;
    const std::size_t start = listing.find(kReducedMatrixHeading);
    if (start == std::string_view::npos) {
        reading.message = "Can't find Reduced Matrix in .out file";
        return reading;
    }
    std::size_t at = start;
    std::string statement;
    NextStatement(listing, at, statement); // the heading line itself
    if (!NextStatement(listing, at, statement)) {
        reading.message = "The Reduced Matrix in the .out file has no line of node names";
        return reading;
    }
    const std::vector<std::string> names = StatementTokens(statement);
    int numeric = 0;
    for (const std::string& name : names) {
        // name[0] exists because StatementTokens keeps no empty token. The digit names are only
        // counted, and that count later serves as the offset of the first state.
        if (std::isdigit(static_cast<unsigned char>(name[0])))
            ++numeric;
        else
            reading.matrix.states.push_back(name);
    }
    const int total = static_cast<int>(names.size());
    const int n = reading.matrix.size();
    if (n > kMaxMatrixStates) {
        reading.message = "The Reduced Matrix in the .out file has " + std::to_string(n) + " states; at most " +
                          std::to_string(kMaxMatrixStates) + " can be translated";
        reading.matrix.states.clear();
        return reading;
    }
    // Zero filled first, so rows after an early end stay zero. The size limit has to be checked
    // before this allocation.
    reading.matrix.entries.assign(static_cast<std::size_t>(n) * (n + 1), 0.0);
    for (int row = 0; row < total && NextStatement(listing, at, statement); ++row) {
        const std::vector<std::string> tokens = StatementTokens(statement);
        if (static_cast<int>(tokens.size()) < total + 1)
            break;
        // Parsed into a scratch row, so an unreadable number leaves no half-written row in the
        // matrix.
        std::vector<double> values(tokens.size());
        bool readable = true;
        for (int t = numeric; t <= total && readable; ++t)
            readable = ParseSpiceValue(tokens[t], values[t]) && std::isfinite(values[t]);
        if (!readable)
            break;
        if (row < numeric)
            continue;
        // With names 0 1 a b, numeric is 2 and total is 4: row 2 becomes matrix row 0, and its
        // tokens 2 to 4 become a(0,0), a(0,1) and the right-hand side a(0,2).
        for (int t = numeric; t <= total; ++t)
            reading.matrix.at(row - numeric, t - numeric) = values[t];
    }
    reading.ok = true;
    return reading;
}

std::string FormatReducedMatrix(const ReducedMatrix& matrix)
{
    std::string text(kReducedMatrixHeading);
    text += "\n";
    for (const std::string& name : matrix.states)
        text += " " + name;
    text += "\n";
    char number[40];
    for (int r = 0; r < matrix.size(); ++r) {
        for (int c = 0; c <= matrix.size(); ++c) {
            std::snprintf(number, sizeof number, " %.9e", matrix.at(r, c));
            text += number;
        }
        text += "\n";
    }
    return text;
}

} // namespace browser::dspcode
