// The rules of the measurement wizard: the chain of pages that adds one test
// to an analysis of a test configuration. The first page picks the
// configuration, the set-up, the analysis and the method (the values of
// vectors at the operating point, a function of vectors over the analysis, or
// a script); the cursor page writes the cursor script (not for the operating
// point); the last page picks the vectors and the function, or takes the
// script. Finishing builds one `CTest` with its `CMeasure` records in the
// run of the chosen analysis.
//
// `MeasureWizard` holds what every page shows and checks, so the windows
// (ui/measure_wizard_dialog.h) only show it and hand the user's actions back.
// It needs only the document and the set-ups the Measurements tree lists
// (`TreeWizardSetups`); whoever runs it brings its tree up to date from what
// `Finish` answers (`RefreshTreeAfterWizard`). Nothing here waits.
#pragma once

#include "browser/dialogs/measurement_tree.h"
#include "browser/netlist/test_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace browser {

class SpiceDoc;
class VectorList;

// The method radios of the first page.
enum class MeasureMethod : int { Vector = 0, Function = 1, Script = 2 };

// The pages in the order the driver shows them; Finished ends the chain.
enum class WizardPage { Start, Cursor, Vectors, Function, AcFunction, Script, Finished };

// The radios of the AC function page, with the suffix each gives the test's
// name.
enum class AcProperty : int { Magnitude = 0, Phase = 1, MagnitudeDb = 2, Real = 3, Imaginary = 4 };
constexpr int kAcPropertyCount = 5;
const char* AcPropertyCaption(AcProperty property);
const char* AcPropertySuffix(AcProperty property);

// The functions the function pages offer: the test kinds from "Mean" to
// "getCursorY1"; "InitialValue" is chosen at start.
constexpr int kFirstWizardFunction = 3;
constexpr int kLastWizardFunction = 14;
constexpr int kInitialWizardFunction = 11;
// The cursor page's functions, in position order.
constexpr int kCursorFunctionCount = 8;
extern const char* const CursorFunctionNames[kCursorFunctionCount];
// The expression functions the script page lists after the measurement
// functions.
constexpr int kExpressionFunctionCount = 29;
extern const char* const ExpressionFunctionNames[kExpressionFunctionCount];
// The script page's "Measurements" entries: "Mean" to "FinalValue",
// "getCursorX", "getCursorY", then the expression functions.
std::vector<std::string> ScriptPageEntries();
// A chosen entry goes at the end of a script, on a line of its own.
void AppendScriptLine(std::string& script, const std::string& entry);

// The name of an AC function test: "RMS" with the phase gives "RMS(ph(-))".
std::string AcFunctionTestName(int functionKind, AcProperty property);
// Whether an AC analysis delivers the vector of that display name: not a
// power ("[p]" after the first character), nor a transistor's emitter or
// source current ("@Q...[ie]", "@Q...[cs]"), a JFET's "[iss]", or a MOSFET's
// or MESFET's currents ("@M...[i", "@Z...[i").
bool AcDeliverable(const std::string& displayName);

// ---- the set-ups the Measurements tree lists ----

struct WizardSetup {
    std::string name;
    std::array<bool, 4> analyses{}; // by AnalysisKind AC .. TRAN: the set-up declares it
};

// A configuration that has test configurations, with its set-ups in the
// order the tree lists them.
struct WizardConfiguration {
    std::string name;
    std::int32_t number = 0;
    std::vector<WizardSetup> setups;
};

class WizardSetupSource {
public:
    virtual ~WizardSetupSource() = default;
    // The configurations in the tree's order.
    virtual std::vector<WizardConfiguration> Configurations() = 0;
    // Whether the set-up of the test configuration at a position declares
    // the analysis now (asked when the test is built).
    virtual bool SetupDeclares(int simulation, const std::string& setupName, int analysis) = 0;
    // Loads the configuration's vector list and shows the configuration.
    virtual void MakeConfigCurrent(int config) = 0;
};

// The set-ups of a Measurements tree: its roots, their set-up children and
// the analyses below them that the set-up still declares (an analysis shown
// only for the tests it still holds is not offered). An analysis the tree
// does not show yet (a test configuration added since its build) is asked of
// the tree's source.
class TreeWizardSetups : public WizardSetupSource {
public:
    TreeWizardSetups(const MeasurementTree& tree, MeasureTreeSource& source, const SpiceDoc& doc)
        : tree_(tree), source_(source), doc_(doc)
    {
    }
    std::vector<WizardConfiguration> Configurations() override;
    bool SetupDeclares(int simulation, const std::string& setupName, int analysis) override;
    void MakeConfigCurrent(int config) override;

private:
    const MeasurementTree& tree_;
    MeasureTreeSource& source_;
    const SpiceDoc& doc_;
};

// ---- the document operations the wizard uses ----

// The position of the test configuration for (configuration number, set-up
// name), made the document's current one; when there is none, the first free
// record (configuration number -1) is taken, else one is appended, and given
// the number, the name and the set-up's number from the drawing.
int FindOrAddSimulation(SpiceDoc& doc, int configNumber, const std::string& setupName);

// One vector the pages list: its display name and its position in the
// configuration's vector list.
struct WizardVector {
    std::string name;
    std::int32_t position = 0;
};

// The display names of listed vectors, in order.
std::vector<std::string> VectorNamesOf(const std::vector<WizardVector>& vectors);

enum class VectorListing {
    EveryNamed,    // the function page
    DistinctNames, // the vector page: a name listed once (letter case aside)
    AcDeliverable, // the AC function page
};

// The vectors of the document's current vector list (the loaded
// configuration's), which is given the document's filter mode first. A
// reference that cannot be bound or whose name is empty is passed over and
// kept, so the positions of the others stay.
std::vector<WizardVector> ListWizardVectors(SpiceDoc& doc, VectorListing listing);

// ---- the wizard ----

// Where the wizard starts: the tree selection decoded (an analysis kind, 4
// for none, and a test configuration position, -1 for none).
struct MeasureWizardStart {
    int analysis = static_cast<int>(AnalysisKind::All);
    int simulation = -1;
};

// What the first page shows.
struct StartPageState {
    std::vector<WizardConfiguration> configurations; // the "Configuration" entries
    int configuration = -1;                          // the selected entry, -1 none
    std::vector<std::string> setups;                 // the "Setup" entries
    int setup = -1;                                  // the selected entry, -1 none
    std::string setupText;                           // what "Setup" holds (typed or chosen)
    std::array<bool, 4> analysisEnabled{};
    int analysis = static_cast<int>(AnalysisKind::All);
    MeasureMethod method = MeasureMethod::Vector;
    bool vectorEnabled = false;
    bool functionEnabled = false;
    bool nameEditable = false;
    std::string name;
    std::string savedName; // the script's name while another method is chosen
    bool reportAlarm = false;
};

enum class WizardOutcome {
    Cancelled,           // a page was cancelled: nothing was created
    Added,               // the test was added
    AnalysisNotDeclared, // the set-up lacks the analysis: the warning was shown, no test
};

// What the wizard did, for its caller to rebuild its tree and select the new
// test.
struct MeasureWizardResult {
    WizardOutcome outcome = WizardOutcome::Cancelled;
    int analysis = static_cast<int>(AnalysisKind::All); // the analysis the first page chose
    int simulation = -1;                                // the test configuration's position
    CTest* test = nullptr;                              // the new test
    int testPosition = -1;                              // its position in the run
};

class MeasureWizard {
public:
    MeasureWizard(SpiceDoc& doc, WizardSetupSource& setups, const MeasureWizardStart& start);

    // ---- first page ----
    const StartPageState& start() const { return start_; }
    void SelectConfiguration(int entry);
    void SelectSetup(int entry);
    // A set-up name typed into the editable "Setup" box.
    void TypeSetup(const std::string& text);
    void ChooseAnalysis(int analysis);
    void ChooseMethod(MeasureMethod method);
    void SetName(const std::string& name);
    void SetReportAlarm(bool on) { start_.reportAlarm = on; }
    // "Next>>": false (after the message that says why) keeps the page
    // open; true when the choices are stored and the chosen configuration
    // made current.
    bool StartNext();

    // The page after a page that ended with OK.
    WizardPage NextPage(WizardPage ended) const;

    // ---- cursor page ----
    const std::string& cursorScript() const { return cursorScript_; }
    void SetCursorScript(const std::string& text) { cursorScript_ = text; }
    void AppendToCursorScript(const std::string& entry) { AppendScriptLine(cursorScript_, entry); }

    // The vectors of the page, listed when asked (after the first page made
    // the configuration current).
    std::vector<WizardVector> Vectors(WizardPage page);

    // ---- vector page ----
    // "Finish" with the chosen entries: false (after the message that says
    // why) keeps the page open.
    bool FinishVectors(const std::vector<WizardVector>& chosen);

    // ---- function pages ----
    int functionKind() const { return functionKind_; }
    AcProperty acProperty() const { return acProperty_; }
    void ChooseFunction(int kind) { functionKind_ = kind; }
    void ChooseAcProperty(AcProperty property) { acProperty_ = property; }
    bool FinishFunction(const std::vector<WizardVector>& chosen);

    // ---- script page ----
    // The text the script page starts with: "<name> = ???".
    std::string InitialScript() const;
    // "Finish": the script as typed, trailing blanks gone, then a print of
    // the measurement name.
    void FinishScript(const std::string& script);
    const std::string& measurementScript() const { return measurementScript_; }

    // ---- finishing ----
    // Builds the test after the last page ended with OK. Marks the drawing
    // modified and tells the document that the Measurements page changed.
    MeasureWizardResult Finish();
    // The result of a wizard that a page ended early.
    MeasureWizardResult Cancelled() const;

private:
    void FillSetups(const std::string& configurationName);
    void EnableAnalyses();
    const WizardSetup* SelectedSetup() const;
    void FitMethodToAnalysis();
    void BuildTest(CTest& test, VectorList* vectors);

    SpiceDoc& doc_;
    WizardSetupSource& setups_;
    StartPageState start_;
    // The choices the first page stored.
    int chosenConfig_ = 0;
    std::string chosenSetup_;
    std::string cursorScript_ = "homeCursors";
    std::string measurementScript_;
    int functionKind_ = kInitialWizardFunction;
    AcProperty acProperty_ = AcProperty::Magnitude;
    std::vector<WizardVector> chosenVectors_;
};

// Brings a Measurements tree up to date after the wizard added a test: the
// analysis's tests when the tree shows the analysis, else a rebuild (a test
// configuration was added) that leaves the drawing showing the given pair.
// The new test's node is then tree.FindTest(result.simulation,
// result.analysis, result.testPosition).
MeasureTreeChanges RefreshTreeAfterWizard(MeasurementTree& tree, const MeasureWizardResult& result,
                                          const std::string& configName, const std::string& setupName);

} // namespace browser
