/*
 * Builds the SPICE control text that runs a simulation's analyses and prints its measurements, and
 * supplies the names and calls to look for in the output. ScriptBuilder walks the runs and tests,
 * asks a MeasureScriptSources for each piece of text and collects what it has to leave out.
 * Without a template everything goes into one text; with one, analysis statements, print
 * statements and vectors to save are kept apart for ApplyMeasureScript. DocumentMeasureSources
 * answers from a SpiceDoc, and DocumentOutputNames must follow the same rules for vectors and
 * calls.
 */
#include "browser/netlist/measure_script.h"

#include "browser/netlist/output_evaluation.h"
#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/sim_templates.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/spice_text.h"
#include "platform/text.h"

#include <utility>

namespace browser {

namespace {

constexpr std::string_view kEol = "\r\n";
constexpr int kPrintLineLimit = 60;
constexpr int kPrintStatementLimit = 256;
// The test kinds that do not apply a function (MeasureFunctionNames).
constexpr std::int32_t kOperatingPointTest = 1;
constexpr std::int32_t kScriptTest = 2;

// A call of a one-cursor reading ("getCursorY0(v(out))") as the reading
// with the cursor as its second argument ("getCursorY(v(out),0)").
void RewriteCursorReading(std::string& call, char cursor)
{
    static constexpr std::string_view kReading = "getCursorY";
    // Replacing one character more than the reading's name drops the cursor digit; then the
    // closing bracket goes and comes back after the new argument. The call must therefore start
    // with the reading and end with ")".
    call.replace(0, kReading.size() + 1, kReading);
    if (!call.empty())
        call.pop_back();
    call += ",";
    call += cursor;
    call += ")";
}

std::string WithLineEnd(std::string text)
{
    if (!text.empty() && text.back() != '\n')
        text += kEol;
    return text;
}

// The "print" line of a test: each measured vector's name, or the test's
// call of it; measurements without a vector, or whose vector's name cannot
// be written, are noted in `leftOut`.
class TestPrintLine {
public:
    TestPrintLine(const CTest& test, int testNumber, MeasureScriptSources& sources,
                  std::vector<LeftOutMeasure>& leftOut)
        : test_(test), testNumber_(testNumber), sources_(sources), leftOut_(leftOut)
    {
    }

    std::string Make()
    {
        const bool listing = test_.kind == kOperatingPointTest;
        std::string line = "print ";
        bool any = false;
        for (std::size_t i = 0; i < test_.measurements.size(); ++i) {
            const CMeasure* m = test_.measurements[i].get();
            const std::int32_t index = m ? m->vectorIndex : -1;
            std::optional<std::string> name;
            if (index >= 0)
                name = sources_.VectorName(index);
            if (!name || name->empty() || !WritableInMeasureScript(*name)) {
                const bool refused = name && !name->empty();
                leftOut_.push_back(
                    {refused ? LeftOutMeasure::Reason::VectorNameRefused : LeftOutMeasure::Reason::NoVector,
                     testNumber_, test_.name, static_cast<int>(i), index});
                continue;
            }
            line += " ";
            line += listing ? *name : FormatMeasureCall(test_.name, *name);
            any = true;
        }
        // A test left without vectors prints nothing: a bare "print" is an
        // error that would fail the whole run.
        if (!any)
            return {};
        line += kEol;
        WrapSpiceLine(kPrintLineLimit, line, kPrintStatementLimit);
        return WithLineEnd(line);
    }

private:
    const CTest& test_;
    int testNumber_;
    MeasureScriptSources& sources_;
    std::vector<LeftOutMeasure>& leftOut_;
};

// The analysis statements of a run as the script runs them: an operating
// point's "*#" marks removed, the other analyses' leading "." dropped.
std::string RunStatements(std::string statements, int analysis)
{
    if (analysis == static_cast<int>(AnalysisKind::OP)) {
        // The search goes on at the place where the mark was taken out, since the text after it
        // has moved there; going on two characters later could miss a mark that follows directly.
        for (std::size_t at = statements.find("*#"); at != std::string::npos; at = statements.find("*#", at))
            statements.erase(at, 2);
        return statements;
    }
    // This drops the first character whatever it is and needs a text that is not empty. AddRun
    // sees to that by returning early when the set-up has no statements for the analysis.
    return statements.substr(1);
}

// Call AddRun once for each run in the order wanted, then Finish once. output_ holds the text
// still being built, and the test numbers count on from run to run, starting at 1.
class ScriptBuilder {
public:
    ScriptBuilder(MeasureScriptSources& sources, const MeasureScriptOptions& options)
        : sources_(sources), options_(options)
    {
    }

    void AddRun(const SimRun& run)
    {
        const char* keyword = AnalysisKeyword(run.analysis);
        if (run.analysis == static_cast<std::int32_t>(AnalysisKind::All) || *keyword == '\0')
            return;
        // A run whose analysis is not in the set-up adds nothing and uses no test numbers.
        // DocumentOutputNames::AnalysisInSetup asks the same question of the drawing, so the
        // output side can pass over the same runs.
        std::string statements = sources_.AnalysisStatements(keyword);
        if (statements.empty())
            return;
        // Each text ends its line, so that no two statements run together.
        statements = WithLineEnd(std::move(statements)) + WithLineEnd(sources_.UserStatements());
        output_ += RunStatements(std::move(statements), run.analysis);
        // For a template, what output_ holds so far is the simulation text and is moved out, which
        // leaves output_ empty for the print part. templateNoPrint leaves out the probe statements
        // only; the tests' own lines are still written.
        if (options_.templateRun) {
            if (!output_.empty())
                result_.simulationText = std::exchange(output_, {});
            if (!options_.templateNoPrint)
                output_ += sources_.ProbeStatements(run.analysis);
        } else {
            output_ += sources_.ProbeStatements(run.analysis);
        }
        if (!run.tests.empty()) {
            output_ += "echo " + OutputHeadingText(keyword) + "\r\n";
            output_ += "echo\r\n";
        }
        if (options_.templateRun)
            AddSaveVectors(run);
        for (const auto& test : run.tests)
            if (test)
                AddTest(*test, run.analysis);
        if (options_.templateRun && !output_.empty())
            result_.printText = std::exchange(output_, {});
    }

    MeasureScript Finish()
    {
        // In a template run AddRun has already moved its text out, so this text is empty. The
        // result is moved as well, so the builder is used up afterwards.
        result_.text = std::move(output_);
        return std::move(result_);
    }

private:
    void AddSaveVectors(const SimRun& run)
    {
        for (const auto& test : run.tests) {
            if (!test)
                continue;
            for (const auto& m : test->measurements) {
                if (!m || m->vectorIndex < 0)
                    continue;
                const std::optional<std::string> name = sources_.VectorName(m->vectorIndex);
                if (name && !name->empty() && WritableInMeasureScript(*name))
                    result_.saveVectors.push_back(*name);
            }
        }
    }

    void AddTest(const CTest& test, std::int32_t analysis)
    {
        // The number is taken before the name is checked, so a refused test still uses one: when
        // test 2 is refused, the next test is still number 3.
        const int number = testNumber_++;
        if (!WritableInMeasureScript(test.name)) {
            result_.leftOut.push_back({LeftOutMeasure::Reason::TestNameRefused, number, test.name});
            return;
        }
        output_ += "echo " + OutputTestLineText(number, test.name) + "\r\n";
        // An operating point is a single solution with no sweep to set a cursor on, so its cursor
        // script is left out. For the other analyses it comes before the measurement, which may
        // read the cursors.
        if (analysis != static_cast<std::int32_t>(AnalysisKind::OP))
            output_ += WithLineEnd(sources_.ScriptText(test.cursorScript));
        if (test.kind == kScriptTest)
            output_ += WithLineEnd(sources_.ScriptText(test.measurementScript));
        else
            output_ += TestPrintLine(test, number, sources_, result_.leftOut).Make();
    }

    MeasureScriptSources& sources_;
    const MeasureScriptOptions& options_;
    std::string output_;
    int testNumber_ = 1;
    MeasureScript result_;
};

} // namespace

std::string FormatMeasureCall(const std::string& function, const std::string& vectorName)
{
    std::string call;
    const std::size_t dash = function.find("(-)");
    // The "-" in "(-)" marks the vector's place: "Avg(-)" with v(out) gives "Avg(v(out))", the
    // same as plain "Avg" in the other branch. Text on either side of the mark is kept.
    if (dash != std::string::npos)
        call = function.substr(0, dash + 1) + vectorName + function.substr(dash + 2);
    else
        call = function + "(" + vectorName + ")";
    for (char cursor : {'0', '1'})
        if (IsPrefixNoCase(std::string("getCursorY") + cursor, function))
            RewriteCursorReading(call, cursor);
    return call;
}

bool WritableInMeasureScript(std::string_view text)
{
    static constexpr std::string_view kRefused = ";<>$`\"'\\|&{}!";
    for (const char c : text) {
        // The cast to unsigned keeps bytes from 0x80 up from counting as negative, so they pass.
        // Control characters are refused, among them the line ends that would begin a new
        // statement. Blanks, round brackets and an empty text pass, so callers check for empty
        // names themselves.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || kRefused.find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string DescribeLeftOut(const std::vector<LeftOutMeasure>& leftOut)
{
    std::string text;
    for (const LeftOutMeasure& m : leftOut) {
        // The name is shown as far as it is plain text.
        std::string name = OutputTestLineText(m.testNumber, m.testName);
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        if (m.reason == LeftOutMeasure::Reason::TestNameRefused) {
            text += name + ": the test's name cannot be written into the script; the test is not measured\r\n";
            continue;
        }
        text += name + ": measurement " + std::to_string(m.measurePosition + 1) + " (vector " +
                std::to_string(m.vectorIndex) + ")" +
                (m.reason == LeftOutMeasure::Reason::NoVector ? " has no vector"
                                                              : "'s vector name cannot be written into the script") +
                " and is not measured\r\n";
    }
    return text;
}

MeasureScript BuildMeasureScript(const Simulation& simulation, MeasureScriptSources& sources,
                                 const MeasureScriptOptions& options)
{
    ScriptBuilder builder(sources, options);
    for (const auto& run : simulation.runs)
        if (run)
            builder.AddRun(*run);
    return builder.Finish();
}

void ApplyMeasureScript(const MeasureScript& script, CSpiceTemplate& tmpl)
{
    // A text that was not built leaves the template's own text as it was.
    if (script.simulationText)
        tmpl.simulationText = *script.simulationText;
    if (script.printText)
        tmpl.SetPrintText(*script.printText);
    for (const std::string& name : script.saveVectors)
        tmpl.AddSaveVector(name);
}

namespace {

// The name of the vector at a position of a configuration's list, bound
// again to the current configuration's parts when needed.
std::optional<std::string> ConfigVectorName(SpiceDoc& doc, VectorList* vectors, std::int32_t vectorIndex)
{
    ScriptVec* v = vectors ? vectors->GetVector(vectorIndex, doc, -1) : nullptr;
    if (!v)
        return std::nullopt;
    return v->GetVectorName(&doc);
}

// The document's answers: the drawing's set-up, the parts' probes and the
// vector list of the configuration, filtered by the document's save-data
// choice.
class DocumentMeasureSources : public MeasureScriptSources {
public:
    DocumentMeasureSources(SpiceDoc& doc, int config) : doc_(doc), vectors_(doc.VectorListOf(config))
    {
        // The mode is set on the list the document handed out, not on a copy, and this object does
        // not put the old one back.
        if (vectors_)
            vectors_->filterMode = static_cast<VectorFilter>(doc.vectorOption);
    }

    std::string AnalysisStatements(const char* keyword) override { return doc_.drawing.GetECAnalList(keyword); }
    std::string UserStatements() override { return doc_.drawing.GetECuserList(); }
    std::string ProbeStatements(int analysis) override { return doc_.BuildProbeText(analysis, nullptr); }
    std::optional<std::string> VectorName(std::int32_t vectorIndex) override
    {
        return ConfigVectorName(doc_, vectors_, vectorIndex);
    }
    std::string ScriptText(const Script& script) override
    {
        // Without a vector list there is nothing to resolve the script's references against, so
        // its text is used as stored.
        return vectors_ ? script.GetText(vectors_->references, &doc_) : script.text;
    }

private:
    SpiceDoc& doc_;
    VectorList* vectors_;
};

} // namespace

DocumentOutputNames::DocumentOutputNames(SpiceDoc& doc, int config) : doc_(doc), vectors_(doc.VectorListOf(config)) {}

bool DocumentOutputNames::AnalysisInSetup(const std::string& keyword) const
{
    return !doc_.drawing.GetECAnalList(keyword).empty();
}

std::optional<std::string> DocumentOutputNames::VectorName(int index) const
{
    // A vector the script could not name has no value line to look for.
    std::optional<std::string> name = ConfigVectorName(doc_, vectors_, index);
    if (name && !WritableInMeasureScript(*name))
        return std::nullopt;
    return name;
}

std::string DocumentOutputNames::MeasureCall(const std::string& function, const std::string& vector) const
{
    // The same function writes the print line, so the call looked for in the output is spelled
    // exactly as the script spelled it.
    return FormatMeasureCall(function, vector);
}

// Without a template the returned text is the whole script; with one, the parts go into the
// template and the returned text is empty. The contents of `leftOut` are replaced, not added to.
std::string Simulation::BuildMeasureScript(SpiceDoc& doc, int config, CSpiceTemplate* tmpl,
                                           std::vector<LeftOutMeasure>* leftOut)
{
    DocumentMeasureSources sources(doc, config);
    MeasureScriptOptions options;
    options.templateRun = tmpl != nullptr;
    options.templateNoPrint = tmpl && tmpl->noprint;
    // The qualifier is needed: inside this member the bare name would find the member itself.
    MeasureScript script = browser::BuildMeasureScript(*this, sources, options);
    if (tmpl)
        ApplyMeasureScript(script, *tmpl);
    if (leftOut)
        *leftOut = std::move(script.leftOut);
    return std::move(script.text);
}

} // namespace browser
