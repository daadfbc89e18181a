// The command scripts of the Monte Carlo and Sweep dialogs: every text the
// dialogs run through a document's script bridge, with lines ended by CR LF.
// Names taken from the data source or typed by the user are checked first
// (script_names.h); the builders here take names already checked.
#pragma once

#include <optional>
#include <string>

namespace viewerdlg {

// The interpreter's name of a device-current vector: "ib(q1)" becomes
// "@q1[ib]", "db(ib(q1))" becomes "db(@q1[ib])"; node voltages, names
// whose function part is longer than 3 or starts with "m" or "r", and
// names without such a call stay as they are.
std::string ConvertedVectorName(const std::string& name);

// What "Add Function to Plot" evaluates in each case.
struct FunctionChoice {
    std::string function; // an entry of the functions list ("user" for the user script)
    std::string vector;   // the selected vector's name
    bool complex = false;
    std::string modifier;        // the Y modifier, for a complex vector
    std::string cursor_function; // run first in every case
    std::string user_script;     // for "user"
    std::string plot_name;       // for "user": the result name
};

// The result name R (the new entry of the data list) and the case body B,
// which ends in CR LF.
struct FunctionScript {
    std::string result_name;
    std::string body;
};
FunctionScript BuildFunctionScript(const FunctionChoice& choice);

// The scripts that wrap a case body: one per Monte Carlo case (results into
// "prob" at the running case count) or per sweep step (results into
// "sweep" at paramindex[0] - 1). Both are sent to the simulator as one block.
std::string MonteCarloCaseScript(const std::string& body);
std::string SweepStepScript(const std::string& body);

// Histogram of a result vector, then its scaling: y from 0 to y_limit, x
// over mean +- 5 deviations.
std::string HistogramScript(const std::string& name);
std::string HistogramScalingScript(int y_limit, double mean, double deviation, const std::string& name);
// The y limit of a histogram whose largest count is y_max (none: no trace).
int HistogramYLimit(std::optional<double> y_max);

std::string ProbabilityScript(const std::string& name);
std::string StraightLineFitScript();
// The tolerance report for the case whose result is value.
std::string ReportScript(const std::string& converted_name, double value);

// One case's commands of "Plot All Cases": the vector of plot P (with the
// modifier M for a complex vector), against P's scale (P made current
// first) or the chosen x vector, renamed after its plot.
struct PlotCaseChoice {
    std::string vector;
    bool complex = false;
    std::string modifier;
    std::string x_axis; // the X-axis entry; "default..." plots against the plot's scale
};
std::string PlotCaseScript(const std::string& plot, const PlotCaseChoice& choice);

// "%g" and "%1.15g" of the C locale, whatever the program's locale.
std::string FormatG(double value, int precision = 6);

} // namespace viewerdlg
