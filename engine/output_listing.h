// The results of a run and the two files written from them beside the
// netlist: the output listing "<netlist>.out" and the raw file
// "<netlist>.raw".
//
// The listing, lines ended by CR LF:
//  1. the netlist as given up to its ".END", with one "*.PRINT <analysis>
//     <names>" line per analysis table added before the ".END", so that the
//     output reader offers every vector written;
//  2. the simulator's messages, and after them the reduced matrix of a DSP
//     analysis under "##### Reduced Matrix After Gauss Elimination"
//     (dsp_analysis.h);
//  3. per analysis, in the order they ran, its tables (PlotLayout::tables):
//     a title line ("**** TRANSIENT ANALYSIS", "**** AC ANALYSIS", "****
//     DC TRANSFER CURVES", "**** NOISE SPECTRAL DENSITY CURVES (AC
//     ANALYSIS)", ...), a blank line, a header line (the scale name, then
//     each vector's name, followed by "IMAGINARY" for a complex one), a
//     blank line and one row per point (complex values as two fields); at
//     most kColumnsPerTable vectors per table, further vectors in further
//     tables with the same title. The table of a plot of single values that
//     ".print" names (pole-zero, transfer function) has no scale and one row;
//  4. single values (operating point, measurements, integrated noise) as
//     "name = value" lines under a "**** <title>" line;
//  5. what the run's commands printed, line by line.
// Numbers are written with 16 significant digits, so that the listing holds
// the values of the raw file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// A vector's values: held here, or read in place from memory that someone
// else keeps (ngspice's own values of a finished analysis, which are not
// copied: the copy of a long run's plot would cost more than writing it).
class SimValues {
public:
    SimValues() = default;
    SimValues(std::vector<double> values) noexcept : own_(std::move(values)) { point(); }
    SimValues(std::initializer_list<double> values) : own_(values) { point(); }
    SimValues(const SimValues& other) : own_(other.own_), borrowed_(other.borrowed_) { point(other); }
    SimValues(SimValues&& other) noexcept : own_(std::move(other.own_)), borrowed_(other.borrowed_) { point(other); }
    SimValues& operator=(SimValues other) noexcept
    {
        own_ = std::move(other.own_);
        borrowed_ = other.borrowed_;
        point(other);
        return *this;
    }
    // count values at data, which must stay as they are while this object
    // (or a copy of it) is read.
    static SimValues borrowed(const double* data, std::size_t count) noexcept
    {
        SimValues values;
        values.borrowed_ = true;
        values.data_ = data;
        values.size_ = count;
        return values;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const double* data() const noexcept { return data_; }
    const double* begin() const noexcept { return data_; }
    const double* end() const noexcept { return data_ + size_; }
    double operator[](std::size_t i) const noexcept { return data_[i]; }
    double front() const noexcept { return data_[0]; }
    bool isBorrowed() const noexcept { return borrowed_; }

    friend bool operator==(const SimValues& a, const std::vector<double>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void point() noexcept
    {
        data_ = own_.data();
        size_ = own_.size();
    }
    void point(const SimValues& other) noexcept
    {
        if (borrowed_) {
            data_ = other.data_;
            size_ = other.size_;
        } else {
            point();
        }
    }

    std::vector<double> own_;
    const double* data_ = nullptr;
    std::size_t size_ = 0;
    bool borrowed_ = false;
};

struct SimVector {
    std::string name; // ngspice's name ("out", "v1#branch", "time", "@r1[i]")
    int type = 0;     // ngspice's vector type (3 voltage, 4 current, ...)
    bool complex = false;
    SimValues real;
    SimValues imag; // empty unless complex
    int grid = 0;   // ngspice's grid type (3 for the frequencies of a decade sweep), 0 for none
    std::size_t length() const noexcept { return real.size(); }
};

struct SimPlot {
    std::string name;               // ngspice's plot name ("tran1", "ac1", "noise1")
    std::string title;              // the circuit title, as ngspice keeps it
    std::vector<SimVector> vectors; // in the order ngspice made them
    std::string type = {};          // ngspice's plot type ("Transient Analysis", "DISTORTION - IM: f1+f2")
    std::string date = {};          // when ngspice made it; empty: when the raw file is written
    // The vectors that the netlist's ".print" statements for the plot's
    // analysis name, a list per statement (indices of vectors, in the
    // statement's order); empty when none names any (print_columns.h).
    std::vector<std::vector<int>> printed = {};
};

// What a plot becomes in the listing.
struct PlotLayout {
    std::string keyword;      // "TRAN", "AC", "DC", "NOISE", "OP", ...
    std::string title;        // section title without the "**** " prefix
    int scale = -1;           // index of the scale vector, -1 when the plot has no table
    std::vector<int> columns; // vectors of the scale's length (the raw file's after the scale), in order
    std::vector<int> singles; // the other vectors, "name = value" lines (the raw file's of a plot without a scale)
    // The listing's tables, each the vectors of its columns in order (after
    // the scale, where the plot has one). Without ".print" statements for
    // the plot (SimPlot::printed): one table of every column. With them, as
    // ngspice prints them, a table per statement of what it names: columns
    // of the scale's length, or, in a plot of single values (pole-zero,
    // transfer function), one row of them beside the "name = value" lines
    // (but an operating point's, of which ngspice prints no table).
    std::vector<std::vector<int>> tables;
};

inline constexpr std::size_t kColumnsPerTable = 8;

PlotLayout layoutPlot(const SimPlot& plot);
// The name a vector carries in the listing and the raw file: "v(out)" for a
// node voltage, "i(v1)" for a branch current, "onoise" and "inoise" for the
// noise densities, else ngspice's name.
std::string listingName(const SimPlot& plot, const SimVector& vector, bool isScale);
// The analysis that made a plot: its name without the trailing number,
// lower-cased ("tran" for "tran3").
std::string analysisOfPlot(const std::string& plot);
// The first word of a netlist line, lower-cased (".end", ".four"); empty
// for a blank line.
std::string statementKeyword(std::string_view line);
// The name a vector carries in the raw file, by ngspice's rule for its raw
// files: "v(<name>)" for a voltage ("v(1)" for the numbered node that
// ngspice's plots call "V(1)"), "i(<name>)" for a current (without a
// "#branch"), else the name as it is ("time", "@m1[gm]"). Names with blanks
// or '#' ("m1#body diode") stay whole.
std::string rawName(const SimVector& vector);
// ngspice's name of a vector type ("voltage", "voltage-density", ...), as the
// raw file gives it; "notype" for a number it does not know.
std::string_view rawTypeName(int type);
// A number as the listing writes it (like "%.15e").
std::string formatValue(double value);
void appendValue(std::string& out, double value);
// The same at out, which has room for kMaxValueLength characters; the end of
// what was written.
inline constexpr std::size_t kMaxValueLength = 24;
char* formatValueAt(char* out, double value);

struct ListingInput {
    std::vector<std::string> echo;       // the netlist lines up to ".END"
    std::vector<std::string> messages;   // load and run messages
    std::vector<std::string> dspSection; // the DSP analysis's matrix, heading first (dsp_analysis.h)
    std::vector<SimPlot> plots;          // in the order the analyses ran
    std::vector<std::string> printed;    // what the commands printed
};

// Where the listing and the raw file go, piece after piece.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void put(std::string_view text) = 0;
};

void putListing(OutputSink& out, const ListingInput& input);
std::string buildListing(const ListingInput& input);
// The raw file in ngspice's binary form (a text header per plot, then
// "Binary:" and the values as little-endian doubles, point by point), every
// plot in order. The header gives what ngspice's own raw files give: the
// plot's title, date and type ("Plotname: Transient Analysis", the listing's
// title for a plot whose type is not known), and a vector's grid type
// after its type ("\tgrid=3").
void putRawFile(OutputSink& out, const std::vector<SimPlot>& plots);
std::string buildRawFile(const std::vector<SimPlot>& plots);

// A file written through a temporary name and a rename, so that a failed
// write leaves an earlier file as it was. What is put goes out through a
// buffer of its own: the large outputs never stand whole in memory.
// The earlier versions of files that commits replaced, under the files'
// temporary names, for the caller to remove when it has time (a batch's
// engine removes them once it has answered its case: removing a file is
// the largest part of writing a small one). Without such a list a commit
// removes the earlier version at once.
using ReplacedFiles = std::vector<std::string>;

class AtomicFile : public OutputSink {
public:
    explicit AtomicFile(std::string nativePath, ReplacedFiles* replaced = nullptr);
    ~AtomicFile() override; // a file not committed is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false with the reason in error.
    bool open(std::string& error);
    void put(std::string_view text) override;
    // Writes what is left, closes the file and gives it its name; false
    // (the temporary file removed) with the reason in error.
    bool commit(std::string& error);

    static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
    // The name the file is written under until it is committed.
    static std::string temporaryPath(const std::string& nativePath);

private:
    void drain(std::string_view text);

    std::string path_;
    std::string temporary_;
    ReplacedFiles* replaced_;
    int fd_ = -1;
    int errno_ = 0; // of the first failed write
    std::string buffer_;
};

// Build the listing or the raw file and write it as an AtomicFile.
bool writeListing(const std::string& nativePath, const ListingInput& input, std::string& error,
                  ReplacedFiles* replaced = nullptr);
bool writeRawFile(const std::string& nativePath, const std::vector<SimPlot>& plots, std::string& error,
                  ReplacedFiles* replaced = nullptr);
bool writeFileAtomically(const std::string& nativePath, const std::string& contents, std::string& error);

} // namespace engine
