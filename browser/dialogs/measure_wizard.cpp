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

constexpr const char* kAcPropertyCaptions[kAcPropertyCount] = {"Magnitude", "Phase", "Mag in db", "Real", "Imaginary"};
constexpr const char* kAcPropertySuffixes[kAcPropertyCount] = {"mag", "ph", "db", "re", "im"};

// The editor's own caption, which boxes of the application's kind carry.
constexpr const char* kApplicationCaption = "Dravmont";

// A refusal of a page: the window's own box, error icon, no caption.
void Refuse(const char* text)
{
    platform::messages().show(text, "", platform::mb::Ok | platform::mb::IconError);
}

bool IsAnalysis(int kind)
{
    return kind >= static_cast<int>(AnalysisKind::AC) && kind <= static_cast<int>(AnalysisKind::TRAN);
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// Case-sensitive searches of the AC filter: "contains" is found after the
// first character, "begins with" at it.
bool Contains(const std::string& text, const char* part)
{
    const std::size_t at = text.find(part);
    return at != std::string::npos && at > 0;
}
bool BeginsWith(const std::string& text, const char* part)
{
    return text.rfind(part, 0) == 0;
}

bool HasSimulationFor(const SpiceDoc& doc, int config, const std::string* setup)
{
    for (const auto& s : doc.simulations)
        if (s && s->configNumber == config && (!setup || s->setupName == *setup))
            return true;
    return false;
}

// The test configuration at a position of the document's list; null outside it.
Simulation* SimulationAt(const SpiceDoc& doc, int position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= doc.simulations.size())
        return nullptr;
    return std::next(doc.simulations.begin(), position)->get();
}

} // namespace

const char* AcPropertyCaption(AcProperty property)
{
    const int index = static_cast<int>(property);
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
    for (int kind = kFirstWizardFunction; kind <= 12; ++kind)
        entries.emplace_back(MeasureFunctionNames[kind]);
    entries.emplace_back("getCursorX");
    entries.emplace_back("getCursorY");
    entries.insert(entries.end(), std::begin(ExpressionFunctionNames), std::end(ExpressionFunctionNames));
    return entries;
}

void AppendScriptLine(std::string& script, const std::string& entry)
{
    script += "\r\n";
    script += entry;
}

std::string AcFunctionTestName(int functionKind, AcProperty property)
{
    const char* function =
        functionKind >= 0 && functionKind < kMeasureFunctionCount ? MeasureFunctionNames[functionKind] : "";
    return std::string(function) + "(" + AcPropertySuffix(property) + "(-))";
}

bool AcDeliverable(const std::string& name)
{
    if (Contains(name, "[p]"))
        return false;
    if (BeginsWith(name, "@Q") && (Contains(name, "[ie]") || Contains(name, "[cs]")))
        return false;
    if (BeginsWith(name, "@J") && Contains(name, "[iss]"))
        return false;
    if ((BeginsWith(name, "@M") || BeginsWith(name, "@Z")) && Contains(name, "[i"))
        return false;
    return true;
}

std::vector<std::string> SplitSetupNames(const std::string& names)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < names.size()) {
        const std::size_t end = names.find('\n', start);
        if (end == start)
            break;
        out.push_back(names.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// ---- the set-ups of the drawing ----

std::vector<WizardConfiguration> DocumentWizardSetups::Configurations()
{
    std::vector<WizardConfiguration> out;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& drawing) {
        const std::vector<std::string> names = SplitSetupNames(drawing.GetECNames());
        const std::string checked = drawing.GetCheckedSpiceSetupName();
        // The analyses of a set-up are the drawing's, whatever the
        // configuration: asked once per set-up.
        std::vector<std::array<bool, 4>> analyses(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            drawing.SetECConfiguration(names[i]);
            for (int kind = 0; kind < 4; ++kind)
                analyses[i][static_cast<std::size_t>(kind)] = !drawing.GetECAnalList(AnalysisKeyword(kind)).empty();
        }
        if (!names.empty())
            drawing.SetECConfiguration(checked);
        // A drawing that never ends its list (or lists one twice) stops the walk.
        std::vector<int> seen;
        for (int config = drawing.GetNextConfig(-1); config != -1; config = drawing.GetNextConfig(config)) {
            if (std::find(seen.begin(), seen.end(), config) != seen.end() || seen.size() >= 4096)
                break;
            seen.push_back(config);
            if (!HasSimulationFor(doc_, config, nullptr))
                continue;
            WizardConfiguration configuration{drawing.GetconfigName(config), config, {}};
            for (std::size_t i = 0; i < names.size(); ++i)
                if (HasSimulationFor(doc_, config, &names[i]))
                    configuration.setups.push_back({names[i], analyses[i]});
            std::stable_sort(configuration.setups.begin(), configuration.setups.end(),
                             [](const WizardSetup& a, const WizardSetup& b) { return LessNoCase(a.name, b.name); });
            out.push_back(std::move(configuration));
        }
    });
    std::stable_sort(out.begin(), out.end(), [](const WizardConfiguration& a, const WizardConfiguration& b) {
        return LessNoCase(a.name, b.name);
    });
    return out;
}

bool DocumentWizardSetups::SetupDeclares(const std::string& setupName, int analysis)
{
    bool declared = false;
    if (!IsAnalysis(analysis))
        return false;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& drawing) {
        const std::string checked = drawing.GetCheckedSpiceSetupName();
        drawing.SetECConfiguration(setupName);
        declared = !drawing.GetECAnalList(AnalysisKeyword(analysis)).empty();
        if (checked != setupName)
            drawing.SetECConfiguration(checked);
    });
    return declared;
}

// ---- document operations ----

int FindOrAddSimulation(SpiceDoc& doc, int configNumber, const std::string& setupName)
{
    int position = 0, freePosition = -1;
    for (const auto& s : doc.simulations) {
        if (s && s->configNumber == configNumber && s->setupName == setupName) {
            doc.currentSimulation = position;
            return position;
        }
        if (s && s->configNumber == -1 && freePosition < 0)
            freePosition = position;
        ++position;
    }
    if (freePosition < 0) {
        doc.simulations.push_back(std::make_unique<Simulation>());
        freePosition = static_cast<int>(doc.simulations.size()) - 1;
    }
    Simulation& record = *SimulationAt(doc, freePosition);
    record.configNumber = configNumber;
    record.setupName = setupName;
    WithDrawing(doc.drawing,
                [&](CDravDrawingDriver& drawing) { record.setupNumber = drawing.GetECConfigNum(setupName); });
    doc.currentSimulation = freePosition;
    return freePosition;
}

void MakeConfigurationCurrent(SpiceDoc& doc, int configNumber)
{
    bool unsaved = false;
    WithDrawing(doc.drawing, [&](CDravDrawingDriver& drawing) { unsaved = drawing.GetDirty(); });
    if (unsaved || doc.selectedConfig != configNumber)
        doc.SelectConfig(configNumber);
}

std::vector<WizardVector> ListWizardVectors(SpiceDoc& doc, VectorListing listing)
{
    std::vector<WizardVector> out;
    VectorList* list = doc.VectorListOf(doc.selectedConfig);
    if (!list)
        return out;
    list->filterMode = static_cast<VectorFilter>(doc.vectorOption);
    for (int at = list->FindNextVector(-1, doc, {}); at != -1; at = list->FindNextVector(at, doc, {})) {
        ScriptVec* reference = list->GetVector(at, doc, -1);
        if (!reference)
            continue;
        std::string name = reference->GetVectorName(&doc);
        if (name.empty())
            continue;
        if (listing == VectorListing::AcDeliverable && !AcDeliverable(name))
            continue;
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
    start_.configurations = setups_.Configurations();
    start_.analysis = start.analysis;
    const Simulation* simulation = SimulationAt(doc_, start.simulation);
    std::string configurationName;
    if (simulation) {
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
        const auto found = std::find_if(start_.setups.begin(), start_.setups.end(),
                                        [&](const std::string& s) { return IsPrefixNoCase(wanted, s) != 0; });
        start_.setup = found == start_.setups.end() ? 0 : static_cast<int>(found - start_.setups.begin());
        start_.setupText = start_.setups[static_cast<std::size_t>(start_.setup)];
    }
    start_.method =
        start_.analysis == static_cast<int>(AnalysisKind::OP) ? MeasureMethod::Vector : MeasureMethod::Function;
    EnableAnalyses();
}

void MeasureWizard::FillSetups(const std::string& configurationName)
{
    const auto root =
        std::find_if(start_.configurations.begin(), start_.configurations.end(),
                     [&](const WizardConfiguration& c) { return StrEqualNoCase(c.name, configurationName); });
    if (root == start_.configurations.end())
        return;
    const std::string remembered = start_.setupText;
    start_.setups.clear();
    for (const WizardSetup& setup : root->setups)
        start_.setups.push_back(setup.name);
    start_.setup = start_.setups.empty() ? -1 : 0;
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
    for (const WizardSetup& setup : start_.configurations[static_cast<std::size_t>(start_.configuration)].setups)
        if (StrEqualNoCase(setup.name, start_.setupText))
            return &setup;
    return nullptr;
}

void MeasureWizard::EnableAnalyses()
{
    const WizardSetup* setup = SelectedSetup();
    if (!setup) {
        start_.analysisEnabled = {};
    } else {
        start_.analysisEnabled = setup->analyses;
        const bool current =
            IsAnalysis(start_.analysis) && start_.analysisEnabled[static_cast<std::size_t>(start_.analysis)];
        if (!current) {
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
    start_.setup = -1;
    for (std::size_t i = 0; i < start_.setups.size(); ++i)
        if (start_.setups[i] == text)
            start_.setup = static_cast<int>(i);
    EnableAnalyses();
}

void MeasureWizard::ChooseAnalysis(int analysis)
{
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
        if (start_.method != MeasureMethod::Script)
            start_.name = start_.savedName;
        start_.nameEditable = true;
    } else {
        // The script's name waits while another method is chosen.
        if (start_.method == MeasureMethod::Script)
            start_.savedName = start_.name;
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
    if (start_.method == MeasureMethod::Script && start_.name.empty()) {
        Refuse("Scripts must be named");
        return false;
    }
    if (!IsAnalysis(start_.analysis)) {
        Refuse("An analysis must be selected!");
        return false;
    }
    chosenConfig_ = start_.configuration >= 0
                        ? start_.configurations[static_cast<std::size_t>(start_.configuration)].number
                        : doc_.currentConfigNumber;
    chosenSetup_ = start_.setupText;
    MakeConfigurationCurrent(doc_, chosenConfig_);
    return true;
}

WizardPage MeasureWizard::NextPage(WizardPage ended) const
{
    const bool operatingPoint = start_.analysis == static_cast<int>(AnalysisKind::OP);
    if (ended == WizardPage::Start && !operatingPoint)
        return WizardPage::Cursor;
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
    const std::size_t end = script.find_last_not_of(" \t\r\n");
    measurementScript_ = script.substr(0, end == std::string::npos ? 0 : end + 1);
    measurementScript_ += "\r\nprint " + start_.name + "\r\n";
}

MeasureWizardResult MeasureWizard::Cancelled() const
{
    MeasureWizardResult result;
    result.analysis = start_.analysis;
    result.simulation = doc_.currentSimulation;
    return result;
}

MeasureWizardResult MeasureWizard::Finish()
{
    MeasureWizardResult result = Cancelled();
    doc_.SetDirty();
    result.simulation = FindOrAddSimulation(doc_, chosenConfig_, chosenSetup_);
    if (!setups_.SetupDeclares(chosenSetup_, start_.analysis)) {
        char text[600];
        std::snprintf(text, sizeof text, "Analysis for <%s> has not been declared \nin Simulation setup <%.500s>",
                      AnalysisKeyword(start_.analysis), chosenSetup_.c_str());
        platform::messages().show(text, "", platform::mb::Ok | platform::mb::IconWarning);
        result.outcome = WizardOutcome::AnalysisNotDeclared;
        return result;
    }
    Simulation& simulation = *SimulationAt(doc_, result.simulation);
    MakeConfigurationCurrent(doc_, simulation.configNumber);
    SimRun* run = simulation.GetRun(start_.analysis);
    auto made = std::make_unique<CTest>();
    CTest& test = *made;
    test.owner = &simulation;
    test.ownerRun = run;
    test.reportAlarm = start_.reportAlarm ? 1 : 0;
    BuildTest(test, doc_.VectorListOf(simulation.configNumber));
    run->tests.push_back(std::move(made));
    result.outcome = WizardOutcome::Added;
    result.test = &test;
    result.testPosition = static_cast<int>(run->tests.size()) - 1;
    doc_.OnDialogClosed(SimulationPage::Measurements);
    return result;
}

void MeasureWizard::BuildTest(CTest& test, VectorList* vectors)
{
    platform::ObjectArray<ScriptVec> noReferences;
    platform::ObjectArray<ScriptVec>& references = vectors ? vectors->references : noReferences;
    auto setScript = [&](Script& script, const std::string& text) {
        if (!text.empty())
            script.SetText(text, references, &doc_);
    };
    auto addMeasure = [&](std::int32_t position, const std::string& limitsName) {
        auto measure = std::make_unique<CMeasure>();
        measure->test = &test;
        measure->vectorIndex = position;
        measure->SetDefaultLimits(limitsName);
        test.measurements.push_back(std::move(measure));
    };
    switch (start_.method) {
    case MeasureMethod::Vector:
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
        if (start_.analysis != static_cast<int>(AnalysisKind::OP))
            setScript(test.cursorScript, cursorScript_);
        setScript(test.measurementScript, measurementScript_);
        addMeasure(-1, test.name);
        break;
    }
    test.userName = test.name;
}

} // namespace browser
