/*
 * Carries a piecewise-linear waveform from its "PWL ..." text to an editable points text and on to
 * the output text. LoadWaveformText fills the points, NormalizePoints rewrites them and widens the
 * extents, and AutoScaleAxes turns those extents into axis texts. BuildOutputText checks the order
 * of the times and empties the points on success. The extents are only widened along the way,
 * never narrowed, until Reset replaces the whole page.
 */
#include "browser/generators/pwl_page.h"

#include "browser/generators/generator_numbers.h"
#include "browser/parts/spice_text.h"
#include "common/text_utils.h"

#include <algorithm>

namespace browser::generators {

namespace {

constexpr const char* kPointDelimiters = " ,\t\r\n";
constexpr const char* kOkDelimiters = " \t\r\n";

bool IsSeparatorToken(const std::string& token)
{
    return token == "," || token == "+";
}

// Leading blanks, "+" marks and line breaks of the loaded text.
void TrimContinuation(std::string& text)
{
    const std::size_t first = text.find_first_not_of(" +\r\n");
    text.erase(0, first == std::string::npos ? text.size() : first);
}

std::string PointLine(const std::string& time, const std::string& value)
{
    return time + '\t' + value + "\r\n";
}

// "PWL(0 0 1u 5)" read as "PWL 0 0 1u 5 ": parentheses outside braces
// become blanks.
std::string WithoutParentheses(const std::string& text)
{
    std::string plain = text;
    // Parentheses inside braces belong to an expression and must survive: "PWL(0 0 {2*(a)} 5)"
    // becomes "PWL 0 0 {2*(a)} 5 ". An unmatched closing brace does not take the depth below 0.
    int depth = 0;
    for (char& c : plain) {
        if (c == '{')
            ++depth;
        else if (c == '}' && depth > 0)
            --depth;
        else if ((c == '(' || c == ')') && depth == 0)
            c = ' ';
    }
    return plain;
}

} // namespace

AxesProblem CheckAxes(const PlotAxes& axes)
{
    AxesProblem problem;
    const auto outside = [](int n) { return n < kMinDivisions || n > kMaxDivisions; };
    if (outside(axes.tDivisions) || outside(axes.yDivisions)) {
        problem.message = "Enter a number of divisions from 1 to 10.";
        // With both counts out of range the focus goes to the t max field.
        problem.field = outside(axes.tDivisions) ? AxesProblem::Field::TMax : AxesProblem::Field::YMin;
        return problem;
    }
    // Equal limits pass this test, and PlotFrame copes with a span of 0.
    const bool yFailed = SpiceValueOrZero(axes.yMin) > SpiceValueOrZero(axes.yMax);
    const bool tFailed = SpiceValueOrZero(axes.tMax) < 0.0;
    if (yFailed)
        problem.message = "y min must be less than y max.";
    if (tFailed)
        problem.message += (yFailed ? "\r\n" : "") + std::string("t max must be grater than 0");
    if (yFailed || tFailed)
        problem.field = tFailed ? AxesProblem::Field::TMax : AxesProblem::Field::YMin;
    return problem;
}

void PwlPage::LoadWaveformText(const std::string& text)
{
    const std::string plain = WithoutParentheses(text);
    const std::size_t blank = plain.find(' ');
    // A text without a blank, such as a bare "PWL", or one that starts with a blank leaves the
    // earlier points in place.
    if (blank == std::string::npos || blank == 0)
        return;
    points.clear();
    std::string input = plain.substr(blank);
    for (;;) {
        TrimContinuation(input);
        if (input.empty())
            break;
        const std::string time = SplitFirstToken(input, " \r\n");
        // The repeat mark is recognised only where a time is expected, and reading goes on after
        // it.
        if (time == "r" || time == "R") {
            repeat = true;
            continue;
        }
        TrimContinuation(input);
        std::string value = SplitFirstToken(input, " \r\n");
        if (value.empty())
            value = "0";
        points += PointLine(time, value);
    }
}

void PwlPage::NormalizePoints()
{
    std::string input = points;
    points.clear();
    while (!input.empty()) {
        const std::string time = SplitFirstToken(input, kPointDelimiters);
        if (time.empty() || IsSeparatorToken(time))
            continue;
        std::string value = SplitFirstToken(input, kPointDelimiters);
        // Skips separators between a time and its value, so "1u , 5" still gives the pair 1u and
        // 5.
        while (IsSeparatorToken(value))
            value = SplitFirstToken(input, kPointDelimiters);
        if (value.empty())
            value = "0";
        points += PointLine(time, value);
        TrimLeadingWhiteSpace(input);
        const double t = SpiceValueOrZero(time);
        const double v = SpiceValueOrZero(value);
        largestTime = std::max(largestTime, t);
        largestValue = std::max(largestValue, v);
        smallestValue = std::min(smallestValue, v);
    }
}

bool PwlPage::AutoScaleAxes(bool force, std::size_t previousLength)
{
    // From a length of 10, a text of 12 characters does not scale and one of 13 does.
    if (!force && points.size() <= previousLength + 2)
        return false;
    NormalizePoints();
    // The limits are rounded outward, t max and y max up and y min down, so the points stay inside
    // the plot.
    axes.tMax = SpiceText(RoundUpToDigits(largestTime, 1));
    // Without any point seen the smallest value is still unset: y min stays.
    if (smallestValue <= largestValue)
        axes.yMin = SpiceText(RoundDownToDigits(smallestValue, 2));
    axes.yMax = SpiceText(RoundUpToDigits(largestValue, 2));
    return true;
}

void PwlPage::ScaleOnFirstShowing()
{
    // With no points scaledOnce stays false, so a later showing can still scale. PointEditor::Undo
    // reads openedWithPoints to protect the first text.
    if (scaledOnce || points.empty())
        return;
    AutoScaleAxes(true, 0);
    scaledOnce = true;
    openedWithPoints = true;
}

int PwlPage::BuildOutputText()
{
    std::string input = points;
    TrimLeadingWhiteSpace(input);
    if (input.empty())
        return -1;
    std::string out;
    // Starting below zero lets a first time of 0 pass the comparison.
    double previous = -1.0;
    int count = 0;
    int badLine = 0;
    while (!input.empty()) {
        const std::string time = SplitFirstToken(input, kOkDelimiters);
        std::string value = SplitFirstToken(input, kOkDelimiters);
        if (value.empty())
            value = "0";
        out += ' ' + time + ' ' + value;
        TrimLeadingWhiteSpace(input);
        double parsed = 0.0;
        // A time holding a brace expression is not compared; previous becomes 0 after it.
        if (time.find('{') == std::string::npos) {
            ++count;
            parsed = SpiceValueOrZero(time);
            // Equal times fail as well. For 0, 2u, 1u the third time is not above 2u, so the
            // result is 3.
            if (parsed <= previous)
                badLine = count;
        }
        previous = parsed;
    }
    // Returning before the points are cleared keeps the text there for the user to correct.
    if (badLine)
        return badLine;
    if (repeat)
        out += " r";
    out += "\r\n";
    WrapSpiceLine(60, out, 65535);
    outputText = out;
    points.clear();
    return 0;
}

std::string BadTimeMessage(int line)
{
    return "The time on line " + std::to_string(line) +
           " is less than the time on the prior line.\r\nThis would prevent proper simulation.";
}

} // namespace browser::generators
