// The commands that work on one vector of a plot: pwl (the breakpoints of
// a piecewise-linear approximation, listed as a PWL source), poly (a
// least-squares polynomial fit), rotate (a circular shift by a number of
// points) and filter (a triangular moving average).
#include "common/eng_number.h"
#include "script/graph_hooks.h"
#include "script/script.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace script {

double numericArgument(const Words& words)
{
    if (words.size() < 2)
        return graph().accumulator();
    if (const ScriptVector* v = vec_get(words[1]); v && v->length == 1 && v->has_data())
        return v->realpart(0);
    double value = 0;
    ParseEngNumber(words[1].c_str(), value);
    return value;
}

namespace {

// The vector the first word names, after the message when there is none.
ScriptVector* namedVector(const std::string& name)
{
    ScriptVector* v = vec_get(name);
    if (!v || !v->has_data() || v->length == 0) {
        script_fprintf(Stream::Err, "The vector %s could not be found\n", name.c_str());
        return nullptr;
    }
    return v;
}

// Whether the vector is as long as its plot's default scale (the message
// names the command when not).
bool onItsScale(const ScriptVector& v, const char* command)
{
    const ScriptVector* scale = v.plot ? v.plot->default_scale : nullptr;
    if (scale && scale->length == v.length)
        return true;
    script_fprintf(Stream::Err,
                   "%s must be applied to plot vectors\nThat is, the x-axis and y-axis lengths must be the same\n",
                   command);
    return false;
}

// Every step of the scale within a millionth of the first.
bool uniform(const ScriptVector& scale)
{
    const double h = scale.realpart(1) - scale.realpart(0);
    for (int j = 2; j < scale.length; ++j)
        if (std::fabs(scale.realpart(j) - scale.realpart(j - 1) - h) > std::fabs(h) * 1e-6)
            return false;
    return true;
}

// The first word with a plot prefix ("plot.vector") made the current plot;
// the word without it.
std::string vectorInItsPlot(const std::string& given)
{
    std::string word = alias_expand_word(given);
    const std::size_t dot = word.find('.');
    if (dot == std::string::npos || text_prefix_nocase("constants", word))
        return word;
    const std::string plotName = word.substr(0, dot);
    for (ScriptPlot* p = plot_list(); p; p = p->next) {
        if (!text_eq_nocase(p->name, plotName))
            continue;
        if (p != plot_cur()) {
            plot_cur_set(p);
            graph().rename_plot();
        }
        return word.substr(dot + 1);
    }
    return word;
}

template <class Value>
void rotateValues(Value* values, int length, int points)
{
    if (points > 0)
        std::rotate(values, values + (length - points), values + length);
    else
        std::rotate(values, values - points, values + length);
}

// The triangular average of point i over k neighbours on each side.
double triangleAverage(const std::vector<double>& v, int i, int k)
{
    double sum = v[static_cast<std::size_t>(i)];
    for (int m = 1; m <= k; ++m)
        sum += (1 - static_cast<double>(m) / (k + 1)) *
               (v[static_cast<std::size_t>(i - m)] + v[static_cast<std::size_t>(i + m)]);
    return sum / (k + 1);
}

// The breakpoints of the piecewise-linear approximation of y over x within
// the tolerance: from each breakpoint, the chord to the farthest point that
// keeps every point between within the tolerance; the last point ends it.
std::vector<int> pwlBreakpoints(const double* x, const ScriptVector& y, double tolerance)
{
    const int n = y.length;
    std::vector<int> points{0};
    for (int from = 0; from < n - 1;) {
        int next = n - 1;
        for (int to = from + 1; to < n && next == n - 1; ++to) {
            const double slope = (y.realpart(to) - y.realpart(from)) / (x[to] - x[from]);
            for (int j = from + 1; j <= to; ++j) {
                const double deviation = std::fabs(y.realpart(j) - y.realpart(from) - slope * (x[j] - x[from]));
                if (!(deviation < tolerance)) { // a NaN (a repeated x) fails as well
                    next = to == from + 1 ? to : to - 1;
                    break;
                }
            }
        }
        points.push_back(next);
        from = next;
    }
    return points;
}

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// The listing of the breakpoints as a PWL source, pairs wrapped before
// column 71 on "+ " continuation lines.
void printPwlListing(const std::string& name, const double* x, const ScriptVector& y, const std::vector<int>& points)
{
    const int digits = graph().calc_digits();
    const std::size_t d = static_cast<std::size_t>(std::max(digits, 0));
    const auto text = [&](double value) { return FormatEngNumberStr(value, digits - 3, false) + ","; };
    std::string out = "\nPiecewise Linear Data of\n" + padded(name + "       PWL ", 2 * d + 14);
    std::size_t column = 20;
    for (const int i : points) {
        const std::string pair = padded(padded(text(x[i]), d + 6) + text(y.realpart(i)), 2 * d + 11);
        if (column + pair.size() + 2 > 71) {
            out += "\n+ ";
            column = pair.size() + 4;
        } else {
            column += pair.size() + 2;
        }
        out += pair;
    }
    script_fputs(out.c_str(), Stream::Out);
}

// The order of a fit: the second word evaluated (a one-point result), or
// read as a number; without a word, the accumulator.
double polyOrderArgument(const Words& words)
{
    if (words.size() < 2)
        return graph().accumulator();
    bool parsed = false;
    const ScriptVector* v = evaluate_word(words[1], &parsed);
    if (parsed)
        return v && v->length == 1 && v->has_data() ? v->realpart(0) : 0;
    double value = 0;
    ParseEngNumber(words[1].c_str(), value);
    return value;
}

// Any value to the power 0 is 1, 0 to any other power 0; whole powers by
// repeated squaring.
double polyPower(double x, int power)
{
    if (power == 0)
        return 1;
    if (x == 0)
        return 0;
    double result = 1;
    for (double base = x; power > 0; power /= 2, base *= base)
        if (power % 2 == 1)
            result *= base;
    return result;
}

// The least-squares coefficients (constant first) of the polynomial of the
// order through the points: the normal equations solved by elimination,
// a lower row with a larger entry in the pivot column exchanged first.
std::vector<double> polyCoefficients(const std::vector<double>& x, const double* y, int order)
{
    const std::size_t size = static_cast<std::size_t>(order) + 1;
    // Row r of the augmented matrix: the sums of x^(r+c), then of x^r y.
    std::vector<double> powerSums(2 * size - 1, 0);
    std::vector<std::vector<double>> m(size, std::vector<double>(size + 1, 0));
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (std::size_t k = 0; k < powerSums.size(); ++k)
            powerSums[k] += polyPower(x[i], static_cast<int>(k));
        for (std::size_t r = 0; r < size; ++r)
            m[r][size] += polyPower(x[i], static_cast<int>(r)) * y[i];
    }
    for (std::size_t r = 0; r < size; ++r)
        for (std::size_t c = 0; c < size; ++c)
            m[r][c] = powerSums[r + c];
    for (std::size_t col = 0; col < size; ++col) {
        for (std::size_t row = col + 1; row < size; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[col][col]))
                std::swap(m[row], m[col]);
        for (std::size_t row = col + 1; row < size; ++row) {
            const double factor = m[col][col] != 0 ? m[row][col] / m[col][col] : 0;
            for (std::size_t k = col; k <= size; ++k)
                m[row][k] -= factor * m[col][k];
        }
    }
    std::vector<double> c(size, 0);
    for (std::size_t row = size; row-- > 0;) {
        double sum = m[row][size];
        for (std::size_t k = row + 1; k < size; ++k)
            sum -= m[row][k] * c[k];
        c[row] = m[row][row] != 0 ? sum / m[row][row] : 0;
    }
    return c;
}

// A real, permanent reference vector of type 0 with units "(none)" in the
// current plot.
ScriptVector* plainVector(const std::string& name, std::vector<double> values)
{
    ScriptVector* v = vec_alloc();
    v->name = name;
    v->flags = VEC_REAL | VEC_PERMANENT | VEC_REFERENCE;
    RealData data(values.begin(), values.end());
    vec_set_real(v, std::move(data));
    vec_set_units_text(v, "(none)");
    vec_new(v);
    return v;
}

// The order as asked, corrected to what the points and the solver take.
int polyOrder(const Words& words, const std::vector<double>& x, int length)
{
    const double asked = std::trunc(polyOrderArgument(words));
    int order = static_cast<int>(std::clamp(asked, -2e9, 2e9));
    if (order <= 0) {
        script_fprintf(Stream::Err, "Invalid value %d for order\n", order);
        return 0;
    }
    const double meanStep = (x.back() - x.front()) / length;
    if (std::fabs(std::trunc(order * std::log10(std::fabs(meanStep)))) > 150)
        script_fprintf(Stream::Err, "Watch out for numerical overflow\n");
    const int points = static_cast<int>(x.size());
    if (order > points - 1 || order > 26) {
        script_fprintf(Stream::Err, "Order out of range, its value was corrected\n");
        order = std::min(std::min(order, points - 1), 26);
    }
    return order;
}

void printPolyCoefficients(const std::string& name, const std::vector<double>& c)
{
    std::string out = "\r\nPolynomial Regression of " + name + "\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        if (k % 4 == 0)
            out += "\n+ ";
        out += FormatEngNumberStr(c[k], 5, false) + ",  ";
    }
    script_fputs(out + "\n\n", Stream::Out);
}

} // namespace

void com_poly(const Words& words)
{
    if (words.empty())
        return;
    ScriptVector* y = namedVector(words[0]);
    if (!y)
        return;
    if (!y->real_data) {
        script_fprintf(Stream::Err, "%s can't be applied to complex data\n", "poly");
        return;
    }
    ScriptVector* scale = y->plot ? y->plot->default_scale : nullptr;
    if (!scale || !scale->has_data() || scale->length < 2) {
        script_fprintf(Stream::Err, "Error: %s has no x-axis scale\n", words[0].c_str());
        return;
    }
    const int points = std::min(scale->length, y->length);
    std::vector<double> x(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i)
        x[static_cast<std::size_t>(i)] = scale->realpart(i);
    const int order = polyOrder(words, x, y->length);
    if (order <= 0)
        return;
    const std::vector<double> c = polyCoefficients(x, y->re(), order);
    std::vector<double> counts(c.size());
    for (std::size_t k = 0; k < counts.size(); ++k)
        counts[k] = static_cast<double>(k);
    ScriptVector* coefficients = plainVector("polycoef", c);
    coefficients->scale = plainVector("ctr", counts);
    printPolyCoefficients(y->name, c);

    ScriptVector* fitted = vec_copy(y);
    fitted->name = y->name + "_p" + std::to_string(order);
    fitted->flags |= VEC_PERMANENT;
    fitted->graph_link = 0;
    RealData values(static_cast<std::size_t>(y->length));
    for (int i = 0; i < y->length; ++i) {
        const double xi = i < points ? x[static_cast<std::size_t>(i)] : scale->realpart(i);
        double sum = 0;
        for (std::size_t k = c.size(); k-- > 0;)
            sum = sum * xi + c[k];
        values[static_cast<std::size_t>(i)] = sum;
    }
    vec_set_real(fitted, std::move(values));
    fitted->source_text = settings().useminmem ? "" : "poly " + y->name + " " + std::to_string(order);
    vec_new(fitted);
    graph().plot_vector(fitted, scale);
}

void com_pwl(const Words& words)
{
    if (words.empty())
        return;
    const ScriptVector* y = namedVector(words[0]);
    if (!y)
        return;
    if (!y->real_data) {
        script_fprintf(Stream::Err, "%s can't be applied to complex data\n", "pwl");
        return;
    }
    const ScriptVector* scale = y->plot ? y->plot->default_scale : nullptr;
    if (!scale || scale->length < y->length || !scale->has_data()) {
        script_fprintf(Stream::Err, "Error: %s has no x-axis scale of its length\n", words[0].c_str());
        return;
    }
    std::vector<double> x(static_cast<std::size_t>(y->length));
    for (int i = 0; i < y->length; ++i)
        x[static_cast<std::size_t>(i)] = scale->realpart(i);
    printPwlListing(y->name, x.data(), *y, pwlBreakpoints(x.data(), *y, numericArgument(words)));
}

void com_rotate(const Words& words)
{
    if (words.empty())
        return;
    const std::string name = vectorInItsPlot(words[0]);
    ScriptVector* v = namedVector(name);
    if (!v || !onItsScale(*v, "Rotate"))
        return;
    if (!uniform(*v->plot->default_scale)) {
        script_fprintf(Stream::Err,
                       "The x-axis scale must be uniform\nUse the linearize command to condition the vector\n");
        return;
    }
    const double requested = std::trunc(numericArgument(words));
    const int half = v->length / 2;
    if (std::fabs(requested) > half) {
        script_fprintf(Stream::Err, "The number of points to rotate, %d\n  must be <= %d",
                       static_cast<int>(std::clamp(requested, -2e9, 2e9)), half);
        return;
    }
    const int points = static_cast<int>(requested);
    if (v->graph_link > 1) {
        graph().vector_replaced(v);
        if (!settings().useminmem) {
            std::string line = "rotate";
            for (const std::string& word : words)
                line += " " + alias_expand_word(word);
            vec_append_source_line(*v, line);
        }
    }
    if (double* re = v->re_mut())
        rotateValues(re, v->length, points);
    else if (cplx* cx = v->cx_mut())
        rotateValues(cx, v->length, points);
    if (v->graph_link > 1)
        graph().vector_from_trace(v, false, 0);
}

void com_filter(const Words& words)
{
    if (words.empty())
        return;
    ScriptVector* v = namedVector(words[0]);
    if (!v)
        return;
    if (!v->real_data) {
        script_fprintf(Stream::Err, "%s can't be applied to complex data\n", "Filter");
        return;
    }
    if (!onItsScale(*v, "Filter"))
        return;
    const double requested = std::trunc(numericArgument(words));
    const int width = requested < 3 ? 3 : static_cast<int>(std::min(requested, 2e9));
    const int halfWidth = width / 2;
    const int n = v->length;
    const std::vector<double> old(v->re(), v->re() + n);
    double* out = v->re_mut();
    for (int i = 0; i < n; ++i)
        out[i] = triangleAverage(old, i, std::min({halfWidth, i, n - 1 - i}));
}

} // namespace script
