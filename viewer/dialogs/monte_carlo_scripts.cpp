/*
 * Turns choices made in the dialogs into command script text; nothing here runs a script or keeps
 * state. BuildFunctionScript produces a result name and a few print lines, which can serve as the
 * body that MonteCarloCaseScript and SweepStepScript wrap in their loops over the plots. The
 * remaining builders are independent and cover histograms, probability plots, a straight line fit,
 * a report on one case and a plot of one case. Text is inserted into the commands unquoted and
 * unchecked, so callers must pass names that are valid in a script.
 */
#include "viewer/dialogs/monte_carlo_scripts.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace viewerdlg {

namespace {

// Both the joined command lists and typed text use this break, so a finished script never mixes
// line endings.
constexpr std::string_view kCrLf = "\r\n";

// Ends every line with a break, the last one included, so results can be concatenated directly.
// The views may point at temporaries such as "plot " + name, which live until the full call
// expression ends; they must not be kept beyond it.
std::string join_lines(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (const std::string_view line : lines) {
        text += line;
        text += kCrLf;
    }
    return text;
}

// A typed script text with its line breaks (CR, LF or CR LF) as CR LF.
std::string with_crlf_lines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Consumes the LF of a CR LF pair, which would otherwise yield two breaks. "a\r\nb\nc"
            // comes out with exactly one break after a and one after b.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += kCrLf;
        } else {
            out += c;
        }
    }
    return out;
}

std::string call(const std::string& function, const std::string& argument)
{
    return function + "(" + argument + ")";
}

// The case script's loops around the body, which stands between the head
// and the tail lines.
std::string wrap_body(std::initializer_list<std::string_view> head, const std::string& body,
                      std::initializer_list<std::string_view> tail)
{
    // Nothing is inserted between body and tail, so a non-empty body must end with its own line
    // break; otherwise its last command would merge with the first tail line.
    return join_lines(head) + body + join_lines(tail);
}

} // namespace

// Formats like printf's %g, but with a point as decimal separator whatever the locale, as script
// numbers need. The precision must stay small enough for the 64 character buffer; the 15 digits
// used by ReportScript fit easily.
std::string FormatG(double value, int precision)
{
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, precision);
    return std::string(buffer.data(), result.ptr);
}

// Rewrites a device quantity from call form to the @device[quantity] form: "i(q1)" becomes
// "@q1[i]". Up to two enclosing functions are kept, so "db(ic(q1))" becomes "db(@q1[ic])". Names
// that do not fit the pattern come back unchanged.
std::string ConvertedVectorName(const std::string& name)
{
    // The last "(" and the first ")" enclose the innermost argument only when the calls are purely
    // nested. In "a(b)+c(d)" the first ")" comes before the last "(", so the name is returned as
    // it is.
    const std::size_t p = name.rfind('(');
    const std::size_t q1 = name.find(')');
    if (p == std::string::npos || q1 == std::string::npos || q1 <= p)
        return name;
    const std::size_t o1 = name.find('(');
    const std::size_t q2 = name.rfind(')');
    // Moves s to the start of the innermost call's name, past one or two outer functions. For
    // "db(ic(q1))" o1 is 2 and p is 5, so s becomes 3. With deeper nesting s stops early and the
    // length test below normally rejects the name.
    std::size_t s = 0;
    if (o1 < p) {
        s = o1 + 1;
        const std::size_t next = name.find('(', s);
        if (next < p)
            s = next + 1;
    }
    const char first = name[s];
    // Voltages keep their call form, in either letter case.
    if (first == 'v' || first == 'V')
        return name;
    const std::size_t length = p - s;
    const std::size_t inner = q1 - p - 1;
    // Only quantity names of one to three characters are converted. The m and r tests also leave
    // short calls such as "max(q1)" alone, which the length alone would let through.
    if (length == 0 || inner == 0 || length > 3 || first == 'm' || first == 'r')
        return name;
    std::string converted = name.substr(0, s) + "@" + name.substr(p + 1, inner) + "[" + name.substr(s, length) + "]";
    // Puts back whatever followed the innermost call, such as the closing parentheses of the outer
    // functions.
    if (q1 < q2)
        converted += name.substr(q1 + 1);
    return converted;
}

// Returns the result name first and the script body second. The name keeps the vector as chosen,
// while the print command uses its converted form: "mean" of "i(q1)" is named "mean(i(q1))" but
// prints "mean(@q1[i])".
FunctionScript BuildFunctionScript(const FunctionChoice& choice)
{
    // The added break puts the next command on its own line even when the typed text lacks a final
    // one; an empty cursor function just leaves a blank line.
    const std::string cursor = with_crlf_lines(choice.cursor_function) + std::string(kCrLf);
    // Tested first because a user script ignores the vector, complex flag and modifier. Its last
    // line prints plot_name, so the typed script has to make a vector of that name.
    if (choice.function == "user") {
        return {choice.plot_name, cursor + with_crlf_lines(choice.user_script) + std::string(kCrLf) + "print " +
                                      choice.plot_name + std::string(kCrLf)};
    }
    const std::string converted = ConvertedVectorName(choice.vector);
    if (!choice.complex) {
        return {call(choice.function, choice.vector),
                cursor + "print " + call(choice.function, converted) + std::string(kCrLf)};
    }
    // Phase gets an extra phaseextend between the modifier and the function: "max" of "v(2)" gives
    // "max(phaseextend(Phase(v(2))))". Other modifiers are applied directly.
    if (choice.modifier == "Phase") {
        const auto wrap = [&](const std::string& v) {
            return call(choice.function, call("phaseextend", call(choice.modifier, v)));
        };
        return {wrap(choice.vector), cursor + "print " + wrap(converted) + std::string(kCrLf)};
    }
    const auto wrap = [&](const std::string& v) { return call(choice.function, call(choice.modifier, v)); };
    return {wrap(choice.vector), cursor + "print  " + wrap(converted) + std::string(kCrLf)};
}

// Makes two passes over the plots. The first runs the body in each plot except constants, prob and
// montemax; the second also leaves out ref and gathers each case's first listed vector into one
// vector in prob, indexed by plotnum.
std::string MonteCarloCaseScript(const std::string& body)
{
    // The head opens one while and three ifs, which the tail's first "end" lines close, so a
    // change to the tests needs a matching change there. Stepping to the next plot stays outside
    // the ifs, or a skipped plot would loop forever. The second pass resets plotnum to 0 so that
    // storing starts at element 0, and initvec makes it create the result vector just once, with
    // the length of prob.default.
    return wrap_body({"sendscript begin", "set printmode = save", "setplot ref", "constants.plotnum = 0",
                      "constants.initvec = 0", "pl = nextplot(null)", "while pl <> null",
                      "if sameplot(constants.default) = 0", "if sameplot(prob.default) = 0",
                      "if sameplot(montemax.default) = 0"},
                     body,
                     {"constants.plotnum = constants.plotnum + 1",
                      "end",
                      "end",
                      "end",
                      "pl = nextplot(pl)",
                      "end",
                      "setplot ref",
                      "constants.plotnum = 0",
                      "pl = nextplot(null)",
                      "while pl <> null",
                      "if sameplot(ref.default) = 0",
                      "if sameplot(constants.default) = 0",
                      "if sameplot(prob.default) = 0",
                      "if sameplot(montemax.default) = 0",
                      "if initvec = 0",
                      "constants.initvec = 1",
                      "nv = nextvector(null)",
                      "prob.nv = unitvec(length(prob.default))",
                      "end",
                      "nv = nextvector(null)",
                      "printplot nv",
                      "prob.nv[constants.plotnum] = nv",
                      "constants.plotnum = constants.plotnum + 1",
                      "end",
                      "end",
                      "end",
                      "end",
                      "pl = nextplot(pl)",
                      "end",
                      "setplot prob",
                      "set printmode print",
                      "unalias nv",
                      "sendscript send"});
}

// Follows the two passes of the Monte Carlo script with sweep as the collecting plot. Results are
// placed by each plot's own paramindex, which counts from 1, rather than by the order of the
// plots: paramindex 3 is stored at element 2.
std::string SweepStepScript(const std::string& body)
{
    return wrap_body({"sendscript begin", "set printmode = save", "setplot ref", "constants.plotnum = 0",
                      "constants.initvec = 0", "pl = nextplot(null)", "while pl <> null",
                      "if sameplot(constants.default) = 0", "if sameplot(sweep.default) = 0"},
                     body,
                     {"constants.plotnum = constants.plotnum + 1",
                      "end",
                      "end",
                      "pl = nextplot(pl)",
                      "end",
                      "setplot ref",
                      "constants.plotnum = 0",
                      "pl = nextplot(null)",
                      "while pl <> null",
                      "if sameplot(ref.default) = 0",
                      "if sameplot(constants.default) = 0",
                      "if sameplot(sweep.default) = 0",
                      "if initvec = 0",
                      "constants.initvec = 1",
                      "nv = nextvector(null)",
                      "sweep.nv = unitvec(length(sweep.default))",
                      "end",
                      "nv = nextvector(null)",
                      "printplot nv",
                      "constants.index = paramindex[0]-1",
                      "sweep.nv[constants.index] = nv",
                      "constants.plotnum = constants.plotnum + 1",
                      "end",
                      "end",
                      "end",
                      "pl = nextplot(pl)",
                      "end",
                      "setplot sweep",
                      "set printmode print",
                      "unalias nv",
                      "sendscript send"});
}

std::string HistogramScript(const std::string& name)
{
    return join_lines({"newplot", "plot " + name, "halter current"});
}

std::string HistogramScalingScript(int y_limit, double mean, double deviation, const std::string& name)
{
    // The x range spans five deviations on each side of the mean, so mean 10 and deviation 1 give
    // 5 to 15. The rename order matters: the vector gives up its name before default takes it.
    return join_lines({"setylimits 0 " + std::to_string(y_limit),
                       "setxlimits " + FormatG(mean - 5 * deviation) + " " + FormatG(mean + 5 * deviation),
                       "setunits default", "setunits current", "rename " + name + " Quantity",
                       "rename default " + name + " "});
}

int HistogramYLimit(std::optional<double> y_max)
{
    // The negated comparison also catches NaN, which together with a missing or small maximum
    // gives the minimum limit of 10.
    if (!y_max || !(*y_max >= 10))
        return 10;
    // Counts beyond the int range are no histogram of cases; keep the limit an int.
    const double top = std::min(*y_max, static_cast<double>(INT_MAX - 9));
    // Integer division brings a count up to a multiple of ten: 23 gives 32 / 10 * 10 = 30, while
    // 30 stays 30. The cap above leaves room for adding 9 without overflow.
    return (static_cast<int>(top) + 9) / 10 * 10;
}

std::string ProbabilityScript(const std::string& name)
{
    // The x limits are widened to multiples of 2.5 and made symmetric around zero, never narrower
    // than -2.5 to 2.5. Ends of -3.1 and 2.2 round to -5 and 2.5, and the larger magnitude wins,
    // giving -5 to 5. The first and last elements of default serve as the extremes, which relies
    // on it being in ascending order.
    return join_lines({"newplot",
                       "plot prob." + name,
                       "palter current",
                       "rename current prob(" + name + ")",
                       "rename probability probability_",
                       "setunits default sigma",
                       "constants.xmin = floor(default[0]/2.5)*2.5",
                       "constants.xmax = default[length(default)-1]",
                       "constants.xmax = ceil(constants.xmax/2.5)*2.5",
                       "if((constants.xmin < -2.5) | (constants.xmax > 2.5))",
                       "if -constants.xmin > constants.xmax",
                       "setxlimits constants.xmin -constants.xmin",
                       "else",
                       "setxlimits -constants.xmax constants.xmax",
                       "end",
                       "else",
                       "setxlimits -2.5 2.5",
                       "end",
                       "homecursors",
                       "settracestyle rounddot med"});
}

std::string StraightLineFitScript()
{
    // The data is copied to previous before the first-degree fit, because the rms line needs
    // current to be the fit by then. The probvec alias remembers the original vector so it can be
    // made current again afterwards.
    return join_lines({"alias probvec current", "previous = current", "poly current 1", "print rms(previous-current)",
                       "setvec probvec", "unalias probvec"});
}

// Looks up the named vector in prob, then searches the case plots for one whose value lies near
// the given value, and prints that plot's two-element vectors as value and sigmas. Each break
// leaves nv or pl on the match, and null afterwards means none was found.
std::string ReportScript(const std::string& converted_name, double value)
{
    // The digits must be finer than the search window, which is the value plus or minus its
    // magnitude times 1p. For 5 that is 5e-12 either way, far wider than the rounding left by 15
    // digits.
    const std::string v = FormatG(value, 15);
    return join_lines({"sendscript begin",
                       "setplot prob",
                       "set nospice2",
                       "unset noecho",
                       "nv = nextvector(null)",
                       "alias -p tvec " + converted_name,
                       "while nv <> null",
                       "if length(nv) <> 2",
                       "if nv = tvec",
                       "break",
                       "end",
                       "nv = nextvector(nv)",
                       "end",
                       "end",
                       "constants.delta = abs(" + v + "*1p)",
                       "constants.top = " + v + " + constants.delta",
                       "constants.bottom = constants.top - 2 * constants.delta",
                       "if nv <> null",
                       "pl = nextplot(null)",
                       "while pl <> null",
                       "if sameplot(ref.default) = 0",
                       "if sameplot(prob.default) = 0",
                       "if sameplot(constants.default) = 0",
                       "if nv > constants.bottom",
                       "if nv < constants.top",
                       "break",
                       "end",
                       "end",
                       "end",
                       "end",
                       "end",
                       "pl = nextplot(pl)",
                       "end",
                       "if pl <> null",
                       "echo",
                       "echo -n \"Parameters from plot \"",
                       "printplot pl",
                       "echo -n ",
                       "printname nv",
                       "echo",
                       "echo",
                       "set COLWIDTH=22",
                       "printtext -un parameter",
                       "set COLWIDTH=10",
                       "printtext -un value",
                       "printtext -u sigmas",
                       "echo",
                       "nv2 = nextvector(null)",
                       "while nv2 <> null",
                       "if length(nv2) = 2",
                       "set COLWIDTH=22",
                       "set SPICEDIGITS=3",
                       "printname nv2",
                       "set COLWIDTH=10",
                       "printval nv2[0]",
                       "set SPICEDIGITS=2",
                       "printval nv2[1]",
                       "echo",
                       "end",
                       "nv2 = nextvector(nv2)",
                       "end",
                       "else",
                       "echo \"Couldn't find a match\"",
                       "end",
                       "end",
                       "unalias nv",
                       "sendscript send"});
}

std::string PlotCaseScript(const std::string& plot, const PlotCaseChoice& choice)
{
    const std::string path = plot + "." + choice.vector;
    // The interpreter's plot command takes a missing x from the current
    // plot's scale, and an assignment makes its vector in the current plot,
    // so the case's plot is made current first.
    if (choice.complex) {
        // The result is assigned to an unqualified name, so it lands in the case's own plot.
        // Vector "out" of plot "ac3" with Phase becomes "Phaseout" and its trace is renamed
        // "ac3_Phaseout". The x axis choice is not used for complex data.
        const std::string made = choice.modifier + choice.vector;
        const std::string value =
            choice.modifier == "Phase" ? call("phaseextend", call(choice.modifier, path)) : call(choice.modifier, path);
        return join_lines(
            {"setplot " + plot, made + " = " + value, "plot " + made, "rename currentname " + plot + "_" + made});
    }
    // A prefix test: any x axis entry starting with "default" means the plot's own scale, so x is
    // left out. Otherwise x is qualified with the same plot, as in "plot tran3.out tran3.time".
    const bool against_scale = choice.x_axis.rfind("default", 0) == 0;
    return join_lines({"setplot " + plot,
                       against_scale ? "plot " + path : "plot " + path + " " + plot + "." + choice.x_axis,
                       "rename currentname " + plot + "_" + choice.vector});
}

} // namespace viewerdlg
