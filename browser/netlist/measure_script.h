// The measurement script of a test configuration: for each analysis that the
// simulation set-up defines, its statements, the parts' probe statements and,
// per test, an "echo Test <n> <name>" line, the test's cursor script and a
// "print" line of the test's function applied to each measured vector. It is
// written in the suite's command language into the netlist's ".control"
// block; the engine knows the block by its heading "echo <analysis> Analysis
// Measurements" and runs it in the suite's interpreter after the analyses,
// so that the printed "name = value" lines reach the listing (".out") where
// the output reader looks for them under their test line.
#pragma once

#include "browser/netlist/output_evaluation.h"
#include "browser/netlist/test_records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

class CSpiceTemplate;
class VectorList;

// The call that applies a test's function to one vector: "Max" and "v(out)"
// give "Max(v(out))"; a function holding "(-)" gets the vector in place of
// the dash ("Max(mag(-))" gives "Max(mag(v(out)))"); "getCursorY0" and
// "getCursorY1" become "getCursorY(<vector>,0)" and "getCursorY(<vector>,1)".
std::string FormatMeasureCall(const std::string& function, const std::string& vectorName);

// What a measurement script is made of besides the test records. The
// document answers from its drawing's set-up and its parts
// (`Simulation::BuildMeasureScript`); the tests answer from tables.
class MeasureScriptSources {
public:
    virtual ~MeasureScriptSources() = default;
    // The set-up's statements of an analysis ("AC", "DC", "OP", "TRAN");
    // empty when the set-up does not define it.
    virtual std::string AnalysisStatements(const char* keyword) = 0;
    // The set-up's user statements.
    virtual std::string UserStatements() = 0;
    // The parts' probe statements for an analysis kind.
    virtual std::string ProbeStatements(int analysis) = 0;
    // The current name of the vector at a position of the configuration's
    // vector list; nothing when no vector is found there.
    virtual std::optional<std::string> VectorName(std::int32_t vectorIndex) = 0;
    // A script of a test with its vector markers replaced by the names.
    virtual std::string ScriptText(const Script& script) = 0;
};

// A measurement, or a whole test, left out of the script: its vector was
// not found, or a name would not stay plain text in a script line (a line
// break, ";", a quote, a redirection or a variable would make more of it than
// the test's own line). It stays in its test (its limits and results are the
// user's work); the output reader finds no value for it, and the netlister
// says which ones they are.
struct LeftOutMeasure {
    enum class Reason { NoVector, VectorNameRefused, TestNameRefused };
    Reason reason = Reason::NoVector;
    int testNumber = 0;
    std::string testName;
    int measurePosition = -1; // position in the test's measurements; -1 for the whole test
    std::int32_t vectorIndex = -1;
};

// Whether a name (a test's function text, a vector's name) may be written
// into a line of the script: no control character and none of
// ; < > $ ` " ' \ | & { } !
bool WritableInMeasureScript(std::string_view text);

// One line per measurement or test left out, for the message that the
// netlister shows: "Test 2 Max: measurement 1 (vector 7) has no vector and is
// not measured".
std::string DescribeLeftOut(const std::vector<LeftOutMeasure>& leftOut);

// Whether the texts go inline into the netlist or into a simulation
// template's texts.
struct MeasureScriptOptions {
    bool templateRun = false;
    bool templateNoPrint = false; // the template says "#noprint": no probe statements
};

struct MeasureScript {
    // The inline script (empty for a template run).
    std::string text;
    // For a template run, each set when its text is not empty: the
    // analysis statements and the print text (probes, headings, tests).
    std::optional<std::string> simulationText;
    std::optional<std::string> printText;
    // For a template run: the names of the measured vectors to save, in
    // order of the runs, tests and measurements.
    std::vector<std::string> saveVectors;
    std::vector<LeftOutMeasure> leftOut;
};

// The measurement script of a test configuration. Tests are numbered from 1
// across the runs whose analysis the set-up defines; runs of the kind All
// and runs of analyses the set-up lacks add nothing. Nothing in the records
// changes.
MeasureScript BuildMeasureScript(const Simulation& simulation, MeasureScriptSources& sources,
                                 const MeasureScriptOptions& options = {});

// The reader's questions (output_evaluation.h) answered by the document, as
// the script was built: the set-up's analyses, the vector names of the
// configuration's list (none for a name the script could not write), the
// calls of `FormatMeasureCall`.
class DocumentOutputNames : public OutputNames {
public:
    DocumentOutputNames(SpiceDoc& doc, int config);
    bool AnalysisInSetup(const std::string& keyword) const override;
    std::optional<std::string> VectorName(int index) const override;
    std::string MeasureCall(const std::string& function, const std::string& vector) const override;

private:
    SpiceDoc& doc_;
    VectorList* vectors_;
};

// Puts a template run's texts into the template: its simulation text, its
// print texts (`CSpiceTemplate::SetPrintText`) and its save list.
void ApplyMeasureScript(const MeasureScript& script, CSpiceTemplate& tmpl);

} // namespace browser
