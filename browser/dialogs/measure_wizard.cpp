/*
 * Turns the choices made on a chain of wizard pages into one test with its measures, stored in a
 * simulation's run. The page state sits in `start_`: choosing a configuration refills the set-ups,
 * which re-enables the analyses, which in turn fits the method. `StartNext` freezes the
 * configuration and set-up and makes the configuration current, so it has to come before
 * `Vectors`, the `Finish...` page calls and `Finish`. `Finish` finds or adds the simulation
 * record, checks that the analysis is declared and only then builds the test. The tree is not
 * touched here; the caller passes the result to `RefreshTreeAfterWizard`.
 */
#include "browser/dialogs/measure_wizard.h"

#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/spice_text.h"
#include "platform/message_service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace browser {

namespace {

// Both tables are indexed by the value of `AcProperty`, so their order must follow the enum: value
// 1, Phase, gives "Phase" here and "ph" below.
constexpr const char* kAcPropertyCaptions[kAcPropertyCount] = {"Magnitude", "Phase", "Mag in db", "Real", "Imaginary"};
constexpr const char* kAcPropertySuffixes[kAcPropertyCount] = {"mag", "ph", "db", "re", "im"};

// The editor's own caption, which boxes of the application's kind carry.
constexpr const char* kApplicationCaption = "Dravmont";

// A refusal of a page: the window's own box, error icon, no caption.
void Refuse(const char* text)
{
    // An empty caption and the error icon set refusals apart from the box in `FinishVectors`,
    // which carries the application's caption and no icon.
    platform::messages().show(text, "", platform::mb::Ok | platform::mb::IconError);
}

// Guards each use of an analysis kind as an index into the four-element arrays; the start value
// for "none", 4, fails here.
bool IsAnalysis(int kind)
{
    return kind >= static_cast<int>(AnalysisKind::AC) && kind <= static_cast<int>(AnalysisKind::TRAN);
}

// Case-sensitive searches of the AC filter: "contains" is found after the
// first character, "begins with" at it.
bool Contains(const std::string& text, const char* part)
{
    // Only the first occurrence counts: a name that starts with the part is refused even if the
    // part comes again later.
    const std::size_t at = text.find(part);
    return at != std::string::npos && at > 0;
}
bool BeginsWith(const std::string& text, const char* part)
{
    // Searching backwards from position 0 can match only at position 0, so the rest of the name is
    // not scanned.
    return text.rfind(part, 0) == 0;
}

// The test configuration at a position of the document's list; null outside it.
Simulation* SimulationAt(const SpiceDoc& doc, int position)
{
    // The negative test comes first because a negative position cast to `size_t` would become a
    // huge number. An empty slot in the list also yields null, so callers have one check for both
    // cases.
    if (position < 0 || static_cast<std::size_t>(position) >= doc.simulations.size())
        return nullptr;
    return std::next(doc.simulations.begin(), position)->get();
}

} // namespace

const char* AcPropertyCaption(AcProperty property)
{
    const int index = static_cast<int>(property);
    // A value outside the enum, possible through a cast, gives an empty text instead of a read
    // past the table.
    return index >= 0 && index < kAcPropertyCount ? kAcPropertyCaptions[index] : "";
}

const char* AcPropertySuffix(AcProperty property)
{
    const int index = static_cast<int>(property);
    return index >= 0 && index < kAcPropertyCount ? kAcPropertySuffixes[index] : "";
}

const char* const CursorFunctionNames[kCursorFunctionCount] = {"homeCursors",    "setCursor",  "moveCursorRight",
                                                               "moveCursorLeft", "setTrigger", "setNthTrigger",
                                                               "getCursorX",     "getCursorY"};

const char* const ExpressionFunctionNames[kExpressionFunctionCount] = {
    "mag",   "phase",   "ph",      "real",   "re",          "imag",  "im",     "jdb",       "log",          "ln",
    "log10", "exp",     "abs",     "sqrt",   "sin",         "cos",   "tan",    "atan",      "norm",         "rnd",
    "pos",   "average", "unitvec", "vector", "interpolate", "deriv", "length", "integrate", "differentiate"};

std::vector<std::string> ScriptPageEntries()
{
    std::vector<std::string> entries;
    // Stops at 12, although the function pages go on to `kLastWizardFunction` (14). The last two
    // kinds are replaced by the plain cursor functions added below, which gives 10 + 2 + 29 = 41
    // entries.
    for (int kind = kFirstWizardFunction; kind <= 12; ++kind)
        entries.emplace_back(MeasureFunctionNames[kind]);
    entries.emplace_back("getCursorX");
    entries.emplace_back("getCursorY");
    entries.insert(entries.end(), std::begin(ExpressionFunctionNames), std::end(ExpressionFunctionNames));
    return entries;
}

void AppendScriptLine(std::string& script, const std::string& entry)
{
    // The line break goes before the entry, not after it: "homeCursors" plus "setCursor" gives
    // "homeCursors\r\nsetCursor". An empty script therefore gets a blank first line.
    script += "\r\n";
    script += entry;
}

std::string AcFunctionTestName(int functionKind, AcProperty property)
{
    // A kind outside the name table leaves the function part empty, so the result would be just
    // "(ph(-))" for the phase.
    const char* function =
        functionKind >= 0 && functionKind < kMeasureFunctionCount ? MeasureFunctionNames[functionKind] : "";
    return std::string(function) + "(" + AcPropertySuffix(property) + "(-))";
}

// Works on the display name alone, by device letter and bracketed parameter. "@Q1[ie]" is refused
// while "@Q1[ic]" passes; a name that matches no rule is kept.
bool AcDeliverable(const std::string& name)
{
    if (Contains(name, "[p]"))
        return false;
    if (BeginsWith(name, "@Q") && (Contains(name, "[ie]") || Contains(name, "[cs]")))
        return false;
    if (BeginsWith(name, "@J") && Contains(name, "[iss]"))
        return false;
    // "[i" has no closing bracket on purpose: it catches every parameter that begins with i, so
    // "@M1[id]" is refused and "@M1[vgs]" is kept.
    if ((BeginsWith(name, "@M") || BeginsWith(name, "@Z")) && Contains(name, "[i"))
        return false;
    return true;
}

// ---- the set-ups of the tree ----

std::vector<WizardConfiguration> TreeWizardSetups::Configurations()
{
    std::vector<WizardConfiguration> out;
    for (const int root : tree_.roots()) {
        const MeasureTreeNode& rootNode = tree_.node(root);
        // A root carries the position of a simulation record, not a configuration number; the
        // number is read from that record.
        const Simulation* first = SimulationAt(doc_, rootNode.data);
        // Skipped roots leave no gap, so an index into the result is not always the index of the
        // tree's root.
        if (!first)
            continue;
        WizardConfiguration configuration{rootNode.text, first->configNumber, {}};
        for (const int setup : rootNode.children) {
            WizardSetup item{tree_.node(setup).text, {}};
            for (const int analysis : tree_.node(setup).children) {
                const MeasureTreeNode& node = tree_.node(analysis);
                // The kind is checked before it becomes an array index. A node without `inSetup`
                // is left false, so the first page does not enable that analysis.
                if (IsAnalysis(node.data) && node.inSetup)
                    item.analyses[static_cast<std::size_t>(node.data)] = true;
            }
            configuration.setups.push_back(std::move(item));
        }
        out.push_back(std::move(configuration));
    }
    return out;
}

bool TreeWizardSetups::SetupDeclares(int simulation, const std::string& setupName, int analysis)
{
    if (!IsAnalysis(analysis))
        return false;
    // The tree's own node answers first. The source is asked only when the tree has no node for
    // this pair, as happens when `FindOrAddSimulation` has just added the record.
    const int shown = tree_.FindAnalysis(simulation, analysis);
    if (shown >= 0)
        return tree_.node(shown).inSetup;
    return source_.SetupHasAnalysis(setupName, analysis);
}

void TreeWizardSetups::MakeConfigCurrent(int config)
{
    source_.MakeConfigCurrent(config);
}

MeasureTreeChanges RefreshTreeAfterWizard(MeasurementTree& tree, const MeasureWizardResult& result,
                                          const std::string& configName, const std::string& setupName)
{
    // Only a cancelled wizard leaves the tree alone. `AnalysisNotDeclared` goes on, because
    // `Finish` may already have added a simulation record by then.
    if (result.outcome == WizardOutcome::Cancelled)
        return {};
    // A known analysis needs only its own tests refreshed; without a node there is nothing to
    // refresh in place and the whole tree is built again.
    if (tree.FindAnalysis(result.simulation, result.analysis) >= 0)
        return tree.RefreshAnalysis(result.simulation, result.analysis);
    return tree.Rebuild(configName, setupName);
}

// ---- document operations ----

int FindOrAddSimulation(SpiceDoc& doc, int configNumber, const std::string& setupName)
{
    // One pass looks for the exact pair and remembers the first free record on the way. With
    // records (2, "A"), (-1), (-1), asking for (3, "B") finds no match and takes position 1.
    int position = 0, freePosition = -1;
    for (const auto& s : doc.simulations) {
        // The set-up name is compared with letter case here, unlike the lookups of the first page,
        // so a typed "tran" does not find a record named "Tran".
        if (s && s->configNumber == configNumber && s->setupName == setupName) {
            doc.currentSimulation = position;
            return position;
        }
        if (s && s->configNumber == -1 && freePosition < 0)
            freePosition = position;
        // Empty slots are counted too, so the position stays a true index into the list.
        ++position;
    }
    // Taking over a free record or appending leaves the positions of all other records as they
    // were; tree nodes and results refer to records by position.
    if (freePosition < 0) {
        doc.simulations.push_back(std::make_unique<Simulation>());
        freePosition = static_cast<int>(doc.simulations.size()) - 1;
    }
    Simulation& record = *SimulationAt(doc, freePosition);
    record.configNumber = configNumber;
    record.setupName = setupName;
    // The drawing supplies the set-up's number from its name, for a reused record as well, so no
    // number of the earlier use remains.
    WithDrawing(doc.drawing,
                [&](CDravDrawingDriver& drawing) { record.setupNumber = drawing.GetECConfigNum(setupName); });
    doc.currentSimulation = freePosition;
    return freePosition;
}

std::vector<std::string> VectorNamesOf(const std::vector<WizardVector>& vectors)
{
    std::vector<std::string> names;
    for (const WizardVector& vector : vectors)
        names.push_back(vector.name);
    return names;
}

std::vector<WizardVector> ListWizardVectors(SpiceDoc& doc, VectorListing listing)
{
    std::vector<WizardVector> out;
    VectorList* list = doc.VectorListOf(doc.selectedConfig);
    if (!list)
        return out;
    // Has to be set before the first `FindNextVector`, so that the walk runs under the document's
    // current filter choice.
    list->filterMode = static_cast<VectorFilter>(doc.vectorOption);
    // -1 serves both as the start of the walk and as its end. `at` is the position in the vector
    // list, so skipped entries do not shift the positions stored in the result.
    for (int at = list->FindNextVector(-1, doc, {}); at != -1; at = list->FindNextVector(at, doc, {})) {
        ScriptVec* reference = list->GetVector(at, doc, -1);
        if (!reference)
            continue;
        std::string name = reference->GetVectorName(&doc);
        if (name.empty())
            continue;
        if (listing == VectorListing::AcDeliverable && !AcDeliverable(name))
            continue;
        // Compared only with names already taken, so the first position of a repeated name wins.
        if (listing == VectorListing::DistinctNames &&
            std::any_of(out.begin(), out.end(), [&](const WizardVector& v) { return StrEqualNoCase(v.name, name); }))
            continue;
        out.push_back({std::move(name), at});
    }
    return out;
}

// ---- the wizard ----

MeasureWizard::MeasureWizard(SpiceDoc& doc, WizardSetupSource& setups, const MeasureWizardStart& start)
    : doc_(doc), setups_(setups)
{
    // Read once, for the whole life of the wizard; later choices work on this copy and do not ask
    // the tree again.
    start_.configurations = setups_.Configurations();
    start_.analysis = start.analysis;
    const Simulation* simulation = SimulationAt(doc_, start.simulation);
    std::string configurationName;
    if (simulation) {
        // The entry is matched by configuration number because skipped roots can make the two
        // orders differ. Without a simulation or a match, `configuration` stays -1.
        for (std::size_t i = 0; i < start_.configurations.size(); ++i)
            if (start_.configurations[i].number == simulation->configNumber) {
                start_.configuration = static_cast<int>(i);
                configurationName = start_.configurations[i].name;
                break;
            }
    }
    FillSetups(configurationName);
    // The simulation's set-up, found by its beginning as the list box finds
    // it; the first entry when none begins so.
    const std::string wanted = simulation ? simulation->setupName : std::string();
    if (!start_.setups.empty()) {
        // Overrides the entry `FillSetups` picked: the simulation's set-up name only has to be the
        // beginning of the list entry, letter case aside.
        const auto found = std::find_if(start_.setups.begin(), start_.setups.end(),
                                        [&](const std::string& s) { return IsPrefixNoCase(wanted, s) != 0; });
        start_.setup = found == start_.setups.end() ? 0 : static_cast<int>(found - start_.setups.begin());
        start_.setupText = start_.setups[static_cast<std::size_t>(start_.setup)];
    }
    // A first guess from the requested analysis. `EnableAnalyses` may then move to another
    // analysis and correct the method with it: a start with 4 gives Function, which becomes Vector
    // if OP is the first declared analysis.
    start_.method =
        start_.analysis == static_cast<int>(AnalysisKind::OP) ? MeasureMethod::Vector : MeasureMethod::Function;
    EnableAnalyses();
}

void MeasureWizard::FillSetups(const std::string& configurationName)
{
    const auto root =
        std::find_if(start_.configurations.begin(), start_.configurations.end(),
                     [&](const WizardConfiguration& c) { return StrEqualNoCase(c.name, configurationName); });
    // An unknown name leaves the present list and text as they are instead of emptying them.
    if (root == start_.configurations.end())
        return;
    const std::string remembered = start_.setupText;
    start_.setups.clear();
    for (const WizardSetup& setup : root->setups)
        start_.setups.push_back(setup.name);
    start_.setup = start_.setups.empty() ? -1 : 0;
    // Keeps the user's set-up when the new configuration has one of the same name; otherwise the
    // first entry stays selected, or -1 with an empty text when there are none.
    for (std::size_t i = 0; i < start_.setups.size(); ++i)
        if (StrEqualNoCase(start_.setups[i], remembered)) {
            start_.setup = static_cast<int>(i);
            break;
        }
    start_.setupText = start_.setup >= 0 ? start_.setups[static_cast<std::size_t>(start_.setup)] : std::string();
}

const WizardSetup* MeasureWizard::SelectedSetup() const
{
    if (start_.configuration < 0 || static_cast<std::size_t>(start_.configuration) >= start_.configurations.size())
        return nullptr;
    // Goes by the text and not by the index `start_.setup`, so a name typed in other letter case
    // still enables its analyses although no entry is selected. The pointer leads into
    // `start_.configurations` and is good only while that vector is unchanged.
    for (const WizardSetup& setup : start_.configurations[static_cast<std::size_t>(start_.configuration)].setups)
        if (StrEqualNoCase(setup.name, start_.setupText))
            return &setup;
    return nullptr;
}

void MeasureWizard::EnableAnalyses()
{
    const WizardSetup* setup = SelectedSetup();
    if (!setup) {
        // An unknown set-up disables all analyses but keeps the chosen one, so a typed new name
        // can still pass `StartNext`; `Finish` then asks whether the analysis is declared.
        start_.analysisEnabled = {};
    } else {
        start_.analysisEnabled = setup->analyses;
        const bool current =
            IsAnalysis(start_.analysis) && start_.analysisEnabled[static_cast<std::size_t>(start_.analysis)];
        if (!current) {
            // Moves to the lowest declared kind: with {false, false, true, true} and analysis 0
            // chosen, the choice becomes 2. When nothing is declared the choice stays.
            const auto first = std::find(start_.analysisEnabled.begin(), start_.analysisEnabled.end(), true);
            if (first != start_.analysisEnabled.end())
                start_.analysis = static_cast<int>(first - start_.analysisEnabled.begin());
        }
    }
    FitMethodToAnalysis();
}

// Vector goes with the operating point only, Function with the other
// analyses; a method the analysis does not allow becomes the one it does.
void MeasureWizard::FitMethodToAnalysis()
{
    // Neither test below names Script, so a script survives a change of analysis. Vector and
    // Function both keep the name box closed, so swapping them here needs no care for the name.
    const bool operatingPoint = start_.analysis == static_cast<int>(AnalysisKind::OP);
    start_.vectorEnabled = operatingPoint;
    start_.functionEnabled = !operatingPoint;
    if (operatingPoint && start_.method == MeasureMethod::Function)
        start_.method = MeasureMethod::Vector;
    if (!operatingPoint && start_.method == MeasureMethod::Vector)
        start_.method = MeasureMethod::Function;
}

void MeasureWizard::SelectConfiguration(int entry)
{
    if (entry < 0 || static_cast<std::size_t>(entry) >= start_.configurations.size())
        return;
    start_.configuration = entry;
    // The set-ups come first, because `EnableAnalyses` looks up the set-up text that this call may
    // change.
    FillSetups(start_.configurations[static_cast<std::size_t>(entry)].name);
    EnableAnalyses();
}

void MeasureWizard::SelectSetup(int entry)
{
    if (entry < 0 || static_cast<std::size_t>(entry) >= start_.setups.size())
        return;
    start_.setup = entry;
    start_.setupText = start_.setups[static_cast<std::size_t>(entry)];
    EnableAnalyses();
}

void MeasureWizard::TypeSetup(const std::string& text)
{
    start_.setupText = text;
    // -1 marks a text that is not in the list. The text is kept all the same and is what
    // `StartNext` stores.
    start_.setup = -1;
    for (std::size_t i = 0; i < start_.setups.size(); ++i)
        if (start_.setups[i] == text)
            start_.setup = static_cast<int>(i);
    EnableAnalyses();
}

void MeasureWizard::ChooseAnalysis(int analysis)
{
    // The range check must stay in front, as it protects the index behind it.
    if (!IsAnalysis(analysis) || !start_.analysisEnabled[static_cast<std::size_t>(analysis)])
        return;
    start_.analysis = analysis;
    FitMethodToAnalysis();
}

void MeasureWizard::ChooseMethod(MeasureMethod method)
{
    if ((method == MeasureMethod::Vector && !start_.vectorEnabled) ||
        (method == MeasureMethod::Function && !start_.functionEnabled))
        return;
    if (method == MeasureMethod::Script) {
        // Restores the name only on a real change of method. Choosing Script again would otherwise
        // replace the name being typed with an older one.
        if (start_.method != MeasureMethod::Script)
            start_.name = start_.savedName;
        start_.nameEditable = true;
    } else {
        // The script's name waits while another method is chosen.
        if (start_.method == MeasureMethod::Script)
            start_.savedName = start_.name;
        // Typing "gain" under Script and then choosing Function empties the box and keeps "gain"
        // in `savedName`; choosing Script again brings it back. Since the saving depends on the
        // old method, `start_.method` is set last.
        start_.name.clear();
        start_.nameEditable = false;
    }
    start_.method = method;
}

void MeasureWizard::SetName(const std::string& name)
{
    if (start_.nameEditable)
        start_.name = name;
}

bool MeasureWizard::StartNext()
{
    // The checks run in this order and stop at the first failure, so one click shows at most one
    // message and nothing is stored before all have passed.
    if (start_.method == MeasureMethod::Script && start_.name.empty()) {
        Refuse("Scripts must be named");
        return false;
    }
    if (!IsAnalysis(start_.analysis)) {
        Refuse("An analysis must be selected!");
        return false;
    }
    if (start_.setupText.empty()) {
        Refuse("A Simulation setup must be selected!");
        return false;
    }
    // With no entry selected, the document's current configuration is used.
    chosenConfig_ = start_.configuration >= 0
                        ? start_.configurations[static_cast<std::size_t>(start_.configuration)].number
                        : doc_.currentConfigNumber;
    chosenSetup_ = start_.setupText;
    doc_.measureAnalysis = start_.analysis;
    // Loads the configuration's vector list, which `Vectors` reads on the later pages.
    setups_.MakeConfigCurrent(chosenConfig_);
    return true;
}

// Examples: a transient analysis with Function runs Start, Cursor, Function, Finished; the
// operating point with Script runs Start, Script, Finished.
WizardPage MeasureWizard::NextPage(WizardPage ended) const
{
    const bool operatingPoint = start_.analysis == static_cast<int>(AnalysisKind::OP);
    if (ended == WizardPage::Start && !operatingPoint)
        return WizardPage::Cursor;
    // Any page other than the first two is the last of its chain.
    if (ended != WizardPage::Start && ended != WizardPage::Cursor)
        return WizardPage::Finished;
    switch (start_.method) {
    case MeasureMethod::Vector: return WizardPage::Vectors;
    case MeasureMethod::Function:
        return start_.analysis == static_cast<int>(AnalysisKind::AC) ? WizardPage::AcFunction : WizardPage::Function;
    case MeasureMethod::Script: break;
    }
    return WizardPage::Script;
}

std::vector<WizardVector> MeasureWizard::Vectors(WizardPage page)
{
    // The vector page drops repeated names and the AC page drops what an AC analysis does not
    // deliver; the plain function page shows every named vector.
    switch (page) {
    case WizardPage::Vectors: return ListWizardVectors(doc_, VectorListing::DistinctNames);
    case WizardPage::AcFunction: return ListWizardVectors(doc_, VectorListing::AcDeliverable);
    default: return ListWizardVectors(doc_, VectorListing::EveryNamed);
    }
}

bool MeasureWizard::FinishVectors(const std::vector<WizardVector>& chosen)
{
    if (chosen.empty()) {
        platform::messages().show("If no vectors are selected, you must click \"Cancel\"", kApplicationCaption,
                                  platform::mb::Ok);
        return false;
    }
    chosenVectors_ = chosen;
    return true;
}

bool MeasureWizard::FinishFunction(const std::vector<WizardVector>& chosen)
{
    // Besides asking for a choice, this keeps `functionKind_` a valid index for
    // `MeasureFunctionNames` in `BuildTest`.
    if (functionKind_ < kFirstWizardFunction || functionKind_ > kLastWizardFunction) {
        Refuse("A function must be selected!");
        return false;
    }
    if (chosen.empty()) {
        Refuse("Vector selections are required!");
        return false;
    }
    chosenVectors_ = chosen;
    return true;
}

std::string MeasureWizard::InitialScript() const
{
    return start_.name + " = ???";
}

void MeasureWizard::FinishScript(const std::string& script)
{
    // Trims the end only. For the name "gain", "gain = 1 \r\n" becomes "gain = 1\r\nprint
    // gain\r\n"; a script of blanks alone leaves just the line break and the print line.
    const std::size_t end = script.find_last_not_of(" \t\r\n");
    measurementScript_ = script.substr(0, end == std::string::npos ? 0 : end + 1);
    measurementScript_ += "\r\nprint " + start_.name + "\r\n";
}

MeasureWizardResult MeasureWizard::Cancelled() const
{
    // The outcome stays at its default, Cancelled. `Finish` starts from this result too and then
    // overwrites the simulation and the outcome.
    MeasureWizardResult result;
    result.analysis = start_.analysis;
    result.simulation = doc_.currentSimulation;
    return result;
}

MeasureWizardResult MeasureWizard::Finish()
{
    MeasureWizardResult result = Cancelled();
    // Marked before the declaration check because the next step can add or reuse a record even
    // when no test follows.
    doc_.SetDirty();
    result.simulation = FindOrAddSimulation(doc_, chosenConfig_, chosenSetup_);
    // Asked only now, since the question needs the position of the record, which may have just
    // been made.
    if (!setups_.SetupDeclares(result.simulation, chosenSetup_, start_.analysis)) {
        char text[600];
        // The set-up name is cut at 500 characters so that the fixed text around it still fits the
        // buffer.
        std::snprintf(text, sizeof text, "Analysis for <%s> has not been declared \nin Simulation setup <%.500s>",
                      AnalysisKeyword(start_.analysis), chosenSetup_.c_str());
        platform::messages().show(text, "", platform::mb::Ok | platform::mb::IconWarning);
        // No test is made, but the record stays in the document and its position stays in the
        // result.
        result.outcome = WizardOutcome::AnalysisNotDeclared;
        return result;
    }
    Simulation& simulation = *SimulationAt(doc_, result.simulation);
    setups_.MakeConfigCurrent(simulation.configNumber);
    SimRun* run = simulation.GetRun(start_.analysis);
    auto made = std::make_unique<CTest>();
    CTest& test = *made;
    test.owner = &simulation;
    test.ownerRun = run;
    test.reportAlarm = start_.reportAlarm ? 1 : 0;
    BuildTest(test, doc_.VectorListOf(simulation.configNumber));
    // The run takes ownership. `test` and `result.test` stay valid because the move passes on the
    // pointer and not the object.
    run->tests.push_back(std::move(made));
    result.outcome = WizardOutcome::Added;
    result.test = &test;
    result.testPosition = static_cast<int>(run->tests.size()) - 1;
    // Told last, when the test is complete and already in its run.
    doc_.OnDialogClosed(SimulationPage::Measurements);
    return result;
}

void MeasureWizard::BuildTest(CTest& test, VectorList* vectors)
{
    platform::ObjectArray<ScriptVec> noReferences;
    // Without a vector list the scripts are set against an empty set of references.
    platform::ObjectArray<ScriptVec>& references = vectors ? vectors->references : noReferences;
    auto setScript = [&](Script& script, const std::string& text) {
        if (!text.empty())
            script.SetText(text, references, &doc_);
    };
    // Adds one measure to the test. `position` is the index in the configuration's vector list,
    // and `limitsName` is the name its default limits are taken by.
    auto addMeasure = [&](std::int32_t position, const std::string& limitsName) {
        auto measure = std::make_unique<CMeasure>();
        measure->test = &test;
        measure->vectorIndex = position;
        measure->SetDefaultLimits(limitsName);
        test.measurements.push_back(std::move(measure));
    };
    switch (start_.method) {
    case MeasureMethod::Vector:
        // Kind 1 stands for vector values and kind 2 for a script; the function pages supply 3 to
        // 14.
        test.kind = 1;
        test.name = MeasureFunctionNames[1];
        for (const WizardVector& vector : chosenVectors_)
            addMeasure(vector.position, vector.name);
        break;
    case MeasureMethod::Function: {
        test.kind = functionKind_;
        test.name = start_.analysis == static_cast<int>(AnalysisKind::AC)
                        ? AcFunctionTestName(functionKind_, acProperty_)
                        : std::string(MeasureFunctionNames[functionKind_]);
        setScript(test.cursorScript, cursorScript_);
        // The time functions take their limits from their own name.
        const bool timeFunction = test.name.rfind('T', 0) == 0;
        for (const WizardVector& vector : chosenVectors_)
            addMeasure(vector.position, timeFunction ? test.name : vector.name);
        break;
    }
    case MeasureMethod::Script:
        test.kind = 2;
        test.name = start_.name;
        // The operating point has no cursor page, so without this test the initial "homeCursors"
        // would be stored in its tests.
        if (start_.analysis != static_cast<int>(AnalysisKind::OP))
            setScript(test.cursorScript, cursorScript_);
        setScript(test.measurementScript, measurementScript_);
        // A script test gets a single measure that belongs to no vector, hence -1, with limits
        // taken by the name of the test.
        addMeasure(-1, test.name);
        break;
    }
    // Comes after the switch because each method sets `name` in its own way.
    test.userName = test.name;
}

} // namespace browser
