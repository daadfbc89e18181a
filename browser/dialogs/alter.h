// The rules of the Alter dialog: it tries values of one part parameter, or
// of the circuit temperature, in a simulator session that is still running.
// For every value of a series it tells the session to change the value and
// run again, derives named result vectors and has the waveform viewer plot
// them, so one graph shows a curve per value. The session, the viewer and
// the launcher's mailbox are reached through `AlterLink`, so the tests drive
// the whole dialog against stubs; messages go through the message service.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace browser {

// ---- values --------------------------------------------------------------------------------

// A number with a scale letter as the dialog reads it: digits, signs and "."
// make the mantissa, "e" starts the exponent, any other letter is the scale
// (f p n u m meg k g t; others 1) and ends the text. Empty text gives 0.
double AlterParseValue(const std::string& text);

enum class AlterSweepMode { None, List, Linear, Logarithmic };

// What the series controls hold.
struct AlterSeriesInput {
    AlterSweepMode mode = AlterSweepMode::List;
    std::string list;
    std::string start;
    std::string stop;
    std::string step;
};

// The values of a series as texts, or the message that refuses it (then no
// values).
struct AlterSeries {
    std::vector<std::string> values;
    std::string refusal;
};

// A series longer than this is refused: a step far too small for its range
// would otherwise run the simulator for ever.
inline constexpr std::size_t kAlterMaxSeriesValues = 1000;

// List: the pieces between blanks, line ends, tabs, "," and ";". Linear:
// start, start + |step|, ... up to the first value at or beyond stop (counting
// down when stop is below start). Logarithmic: decades from start to the
// first at or beyond stop; start and stop must be above 0. Swept values are
// written "%.3e".
AlterSeries BuildAlterSeries(const AlterSeriesInput& input);

// The text a value is sent as (the browser's normal form of its number; a
// value outside the scale letters' range keeps its exponent form). Empty
// when the text does not read as a number.
std::string AlterSendValue(const std::string& value);

// The tag that names a value's vectors: its first "." turned to "p" and its
// first "-" to "n" (-1.5 gives n1p5).
std::string AlterValueTag(const std::string& value);

// The name of the vector derived from an expression for one value: "db(v(2))"
// for part r1 and tag 1p5k gives "vdb(2)_r1_1p5k"; other expressions
// "<expression>_<name>_<tag>"; an empty expression an empty name.
std::string BuildAlterVectorName(const std::string& expression, const std::string& lowerName, const std::string& tag);

// ---- the part --------------------------------------------------------------------------------

// What the dialog alters, from the reference designator or "Temp".
struct AlterSubject {
    std::string alterName;   // as the caller gave it
    std::string lowerName;   // lower-cased
    std::string alterParam;  // the parameter keyword ("resistance", ..., "temp")
    std::string alterTarget; // "@r1[resistance]" or "$temp"
    bool temperature = false;
    bool zeroForbidden = false; // resistance, capacitance and inductance
};
AlterSubject MakeAlterSubject(const std::string& alterName);
std::string AlterCaption(const AlterSubject& subject);

// ---- vectors and the plot list ------------------------------------------------------------------

inline constexpr int kAlterVectorComplex = 0x01;
inline constexpr int kAlterVectorScale = 0x04;

struct AlterVector {
    std::string name;
    int flags = 0;
};

// The session's vector list of a plot: one vector a line, a trailing
// control character being its flags. The scale (flag 4, or "time" or
// "frequency") is kept apart; the others come in natural order.
struct AlterVectorList {
    std::string scale;
    std::vector<AlterVector> vectors;
};
AlterVectorList ParseAlterVectorList(const std::string& text);

// The operations of the Y and X combos, in their order.
enum class AlterOperation { Mag, DB, Phase, Real, Imag };
inline constexpr const char* kAlterOperationNames[] = {"Mag", "dB", "Phase", "Real", "Imag"};

// A vector name with its side's operation applied (only in the "ac" analysis).
std::string AlterPlotText(const std::string& vector, const std::string& analysis, AlterOperation operation);

struct AlterPlotRow {
    std::string y;
    std::string x; // empty: the plot's own scale
};

// ---- the session, the viewer and the launcher ----------------------------------------------------

// The simulator's session object.
class AlterSession {
public:
    virtual ~AlterSession() = default;
    virtual void SendCommand(const std::string& command) = 0;
    virtual std::string OutputText() = 0;  // what the last command printed
    virtual std::string ErrorText() = 0;   // its messages; empty: success
    virtual std::string Vectors() = 0;     // the current plot's vector list
    virtual std::string CurrentPlot() = 0; // the plot the last run made ("tran2")
    virtual void Execute(const std::string& command) = 0;
};

// The viewer's probe object.
class AlterViewer {
public:
    virtual ~AlterViewer() = default;
    virtual void SetAnalysisType(int type) = 0;
    virtual void Plot(const std::string& commands) = 0;
    // Reads the simulator's plots afresh (a run just made one).
    virtual void Reload() = 0;
};

class AlterLink {
public:
    virtual ~AlterLink() = default;
    // The launcher's session, asked anew for each use; null when no
    // simulator session runs.
    virtual std::unique_ptr<AlterSession> Session() = 0;
    // The mailbox says that a viewer of this generation runs.
    virtual bool ViewerRuns() = 0;
    // The launcher holds a viewer's object.
    virtual bool ViewerAdvised() = 0;
    // A new probe object of the viewer; null when none can be had.
    virtual std::unique_ptr<AlterViewer> CreateViewer() = 0;
    // Lets the session settle after a command.
    virtual void Pause(int milliseconds) = 0;
    virtual void BeginWait() {}
    virtual void EndWait() {}
};

// ---- the dialog -----------------------------------------------------------------------------

enum class AlterOpening {
    Ready,      // values and analyses known: "Run" enabled
    NoData,     // the session gave no value (or none runs): "No data"
    NoAnalyses, // no tran, ac or dc: the dialog ends at once (after its message)
};

// The analyses the dialog offers, with the viewer's type numbers.
struct AlterAnalysis {
    std::string name; // "tran", "ac", "dc"
    int type = 0;     // 0 tran, 1 ac, 2 dc
};

class AlterModel {
public:
    AlterModel(AlterLink& link, const std::string& alterName);

    // Reads the value and the analyses from the session and fills the lists.
    AlterOpening Open();

    const AlterSubject& subject() const { return subject_; }
    const std::string& initialValue() const { return initialValue_; }
    const std::vector<AlterAnalysis>& analyses() const { return analyses_; }
    int selectedAnalysis() const { return selectedAnalysis_; }
    int analysisType() const;
    // The chosen analysis ("tran", "ac", "dc"); empty before one is known.
    std::string AnalysisName() const;

    // The lists of the chosen analysis: Y holds the vectors, X "default -
    // <scale>" and then the vectors.
    const AlterVectorList& vectors() const { return vectors_; }
    std::vector<std::string> YItems() const;
    std::vector<std::string> XItems() const;
    // Whether the entry's vector is complex (its operation combo shows).
    bool YComplex(int item) const;
    bool XComplex(int item) const;

    // Another analysis: new lists, empty plot list.
    void ChooseAnalysis(int index);

    // "Add": true when the pair was appended; otherwise the user is told.
    bool AddPlot(int yItem, int xItem, AlterOperation yOperation, AlterOperation xOperation);
    // "Remove" of a row (-1: none selected, which the user is told).
    bool RemovePlot(int row);
    void ClearPlots() { plots_.clear(); }
    const std::vector<AlterPlotRow>& plots() const { return plots_; }

    // "Run": checks the input, then alters and runs once per value.
    void Run(const AlterSeriesInput& input);

    // The last value sent to the session; empty until a run sent one.
    const std::string& lastValue() const { return lastValue_; }
    const std::vector<std::string>& letVectorNames() const { return letVectorNames_; }

    // "Done": after runs, asks whether to restore the value and restores it.
    void Done();

private:
    AlterOpening OpenSession();
    void Restore();
    void FillVectorLists();
    std::string PrintTarget(AlterSession& session);
    bool InputComplete(const AlterSeriesInput& input) const;
    bool ValuesAllowed(const std::vector<std::string>& sendValues) const;
    bool SendValuesOf(const std::vector<std::string>& values, std::vector<std::string>& sendValues) const;
    // The viewer's commands for one value's vectors (their names noted for
    // "Done"); inPlot is the run's plot and a dot, or empty.
    std::string PlotCommands(const std::string& tag, const std::string& inPlot);
    void RunValues(AlterSession& session, AlterViewer& viewer, const std::vector<std::string>& sendValues);
    std::string ValueCommand(const std::string& value) const;

    AlterLink& link_;
    AlterSubject subject_;
    std::string initialValue_;
    std::vector<AlterAnalysis> analyses_;
    int selectedAnalysis_ = -1;
    AlterVectorList vectors_;
    std::vector<AlterPlotRow> plots_;
    std::string lastValue_;
    std::vector<std::string> letVectorNames_;
};

} // namespace browser
