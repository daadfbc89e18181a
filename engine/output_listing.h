// The results of a run and the two files written from them beside the
// netlist: the output listing "<netlist>.out" and the raw file
// "<netlist>.raw".
//
// The listing, lines ended by CR LF:
//  1. the netlist as given up to its ".END", with one "*.PRINT <analysis>
//     <names>" line per analysis table added before the ".END", so that the
//     output reader offers every vector written;
//  2. the simulator's messages;
//  3. per analysis, in the order they ran: a title line ("**** TRANSIENT
//     ANALYSIS", "**** AC ANALYSIS", "**** DC TRANSFER CURVES", "**** NOISE
//     SPECTRAL DENSITY CURVES (AC ANALYSIS)", ...), a blank line, a header
//     line (the scale name, then each vector's name, followed by "IMAGINARY"
//     for a complex one), a blank line and one row per point (complex values
//     as two fields); at most kColumnsPerTable vectors per table, further
//     vectors in further tables with the same title;
//  4. single values (operating point, measurements, integrated noise) as
//     "name = value" lines under a "**** <title>" line;
//  5. what the run's commands printed, line by line.
// Numbers are written with 16 significant digits, so that the listing holds
// the values of the raw file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

struct SimVector {
    std::string name; // ngspice's name ("out", "v1#branch", "time", "@r1[i]")
    int type = 0;     // ngspice's vector type (3 voltage, 4 current, ...)
    bool complex = false;
    std::vector<double> real;
    std::vector<double> imag; // empty unless complex
    std::size_t length() const noexcept { return real.size(); }
};

struct SimPlot {
    std::string name;  // ngspice's plot name ("tran1", "ac1", "noise1")
    std::string title; // the circuit title
    std::vector<SimVector> vectors; // in the order ngspice made them
    std::string type = {}; // ngspice's plot type ("Transient Analysis", "DISTORTION - IM: f1+f2")
};

// What a plot becomes in the listing.
struct PlotLayout {
    std::string keyword;     // "TRAN", "AC", "DC", "NOISE", "OP", ...
    std::string title;       // section title without the "**** " prefix
    int scale = -1;          // index of the scale vector, -1 when the plot has no table
    std::vector<int> columns;  // vectors written as table columns, in order
    std::vector<int> singles;  // vectors written as "name = value" lines
};

inline constexpr std::size_t kColumnsPerTable = 8;

PlotLayout layoutPlot(const SimPlot& plot);
// The name a vector carries in the listing and the raw file: "v(out)" for a
// node voltage, "i(v1)" for a branch current, "onoise" and "inoise" for the
// noise densities, else ngspice's name.
std::string listingName(const SimPlot& plot, const SimVector& vector, bool isScale);
// A number as the listing writes it (like "%.15e").
std::string formatValue(double value);
void appendValue(std::string& out, double value);

struct ListingInput {
    std::vector<std::string> echo;     // the netlist lines up to ".END"
    std::vector<std::string> messages; // load and run messages
    std::vector<SimPlot> plots;        // in the order the analyses ran
    std::vector<std::string> printed;  // what the commands printed
};

std::string buildListing(const ListingInput& input);
// The raw file in ngspice's binary form (a text header per plot, then
// "Binary:" and the values as little-endian doubles, point by point), every
// plot in order.
std::string buildRawFile(const std::vector<SimPlot>& plots);

// Writes a file through a temporary name and a rename, so that a failed write
// leaves an earlier file as it was. False with the reason in error.
bool writeFileAtomically(const std::string& nativePath, const std::string& contents, std::string& error);

} // namespace engine
