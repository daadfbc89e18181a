// The body of a drawing's netlist: run lines, the simulation set-up, probe
// and save lines, every live part's element text with the model and
// subcircuit texts it needs (each once), and the sub-assembly blocks.
#include "browser/netlist/spice_doc.h"

#include "browser/netlist/browser_ui.h"
#include "browser/parts/spice_text.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>

namespace browser {

namespace {

// The order is shared knowledge: index i here is also the index into analysisDefined, the analysis
// number given to BuildProbeText and the argument of GetRun. ProbeStateScope spells the same order
// out by hand (0 AC, 1 DC, 2 OP, 3 TRAN), so a change here must be made there too.
const char* const kAnalyses[4] = {"AC", "DC", "OP", "TRAN"};

bool Contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

bool ContainsId(const std::vector<std::uint32_t>& v, int id)
{
    return std::find(v.begin(), v.end(), static_cast<std::uint32_t>(id)) != v.end();
}

// Keeps the part model's probe state in step with a build.
struct ProbeStateScope {
    SpiceDoc& doc;
    // Copies the analysis flags once, so MarkDefinedAnalyses must have filled analysisDefined
    // before the scope is made. Clearing probeSources keeps the sources of an earlier build out of
    // the new netlist.
    explicit ProbeStateScope(SpiceDoc& d) : doc(d)
    {
        ProbeRunState& s = doc.probeRunState();
        s.ac = doc.analysisDefined[0] != 0;
        s.dc = doc.analysisDefined[1] != 0;
        s.op = doc.analysisDefined[2] != 0;
        s.tran = doc.analysisDefined[3] != 0;
        s.script = doc.useControlBlock != 0;
        s.collectingProbes = true;
        s.probeSources.clear();
    }
    // Runs on every way out of the build. It ends the collecting but leaves probeSources and the
    // analysis flags as they are.
    ~ProbeStateScope()
    {
        ProbeRunState& s = doc.probeRunState();
        s.collectingProbes = false;
    }
};

} // namespace

bool SpiceDoc::NetlistTextHasProblem(const std::string& text)
{
    if (text.find("unknown") != std::string::npos)
        return true;
    const std::size_t at = text.find("???");
    if (at == std::string::npos)
        return false;
    // With nothing in front of the marks there is no line start to look at, and the walk below
    // would have nothing to step back over.
    if (at == 0)
        return true;
    bool equals = false;
    for (std::size_t pos = at;; --pos) {
        const char c = text[pos];
        if (pos != at && (c == '\r' || c == '\n'))
            return true;
        if (c == '=')
            equals = true;
        // The text's first line counts as a problem whatever it begins with. The test also keeps
        // text[pos - 1] below from reading before the string.
        if (pos == 0)
            return true;
        const char before = text[pos - 1];
        if (before == '\r' || (before == '\n' && equals))
            return !(text.size() - pos >= 7 && platform::asciiLower(text.substr(pos, 7)) == ".subckt");
    }
}

// A plain substring search. Only the name is lowered here, because BuildNetlist has already stored
// probeText in lower case; text put there in another way must be lowered too.
bool SpiceDoc::HasSavedVector(const std::string& name) const
{
    return probeText.find(platform::asciiLower(name)) != std::string::npos;
}

// Collects the live configuration's parts with the letter 'Y'. PartsText passes over the same
// letter, so these parts reach the netlist through their probe texts and not through an element
// line.
std::vector<int> SpiceDoc::TestPointsInConfig() const
{
    std::vector<int> ids;
    for (int i : PartsInConfig(currentConfigNumber))
        if (const Part* p = partAt(i); p && p->letter == 'Y')
            ids.push_back(i);
    return ids;
}

std::string SpiceDoc::BuildProbeText(int analysis, CSpiceTemplate* tmpl)
{
    return BuildProbeText(analysis, tmpl, TestPointsInConfig());
}

// Takes the list of test points from the caller so that BuildNetlist, which asks for several
// analyses in a row, walks the configuration only once. Each call sets the healthy flag of the
// test points anew, from the text of that analysis alone.
std::string SpiceDoc::BuildProbeText(int analysis, CSpiceTemplate* tmpl, const std::vector<int>& testPoints)
{
    std::string text;
    for (int i : testPoints) {
        Part* p = partAt(i);
        if (!p)
            continue;
        p->runIndex = 0;
        std::string t;
        p->GetProbeText(t, analysis, 0, tmpl);
        p->healthy = NetlistTextHasProblem(t) ? 0 : 1;
        text += t;
    }
    return text;
}

// Gives the element, model and subcircuit texts of the current configuration's parts. At the top
// level models are remembered by name in emittedModels, which SetupNetlistText may have filled; in
// a sub-assembly block they are remembered by index for this call only, so the block carries its
// own copies. In subcktNames a missing name is new, a value of 0 or more is the known index and -1
// means that the set-up includes the text from a file.
std::string SpiceDoc::PartsText(const std::vector<std::uint32_t>& faultParts, int runKind,
                                std::vector<std::string>* instancePath, bool subBlock,
                                std::vector<std::string>& emittedModels, std::map<std::string, int>& subcktNames)
{
    // Room for a typical element line per part (and the text the caller puts
    // before it), so that a large netlist is not copied as it grows.
    std::string body;
    body.reserve(static_cast<std::size_t>(partCount()) * 64 + 4096);
    std::vector<int> emittedModelIndexes;
    std::vector<int> emittedSubckts;
    // A template can ask for tolerances although the run kind does not, so both have to be looked
    // at.
    const bool tolerance = runKind == runkind::Tolerance || templateTolerance;
    for (int i : PartsInConfig(currentConfigNumber)) {
        Part* p = partAt(i);
        if (!p || p->deletedState != 0 || p->letter == 'Y')
            continue;
        std::string text;
        // Set for a part whose element line is replaced by faultText. It is cleared again once a
        // model text is written for it, because the replacement may still refer to that model.
        bool emptied = false;
        // A fault text with "Fail" in it drops the part altogether, models included. With other
        // fault texts only the element line is left out, and the part still goes through the model
        // and subcircuit steps below.
        if (ContainsId(faultParts, i)) {
            if (faultText.find("Fail") != std::string::npos)
                continue;
            emptied = true;
        } else {
            // Set before the text is asked for; the health test at the end of the loop reads
            // runIndex again. A faulted part does not come through here and keeps its old value.
            p->runIndex = runKind;
            if (auto* sa = SubAssemblyOf(p))
                sa->SetNodeNames(instancePath ? *instancePath : std::vector<std::string>());
            p->GetNetlistText(text, runKind);
        }
        const std::string modelName = platform::trimmed(p->GetParamText(p->modelNameRow, 1, 0));
        // An index without a record is not marked as emitted, so an unresolved model cannot stop a
        // later part of the same name from writing a real one.
        const bool validModel = p->modelIndex >= 0 && models.at(p->modelIndex) != nullptr;
        auto alreadyEmitted = [&]() {
            return subBlock ? std::find(emittedModelIndexes.begin(), emittedModelIndexes.end(), p->modelIndex) !=
                                  emittedModelIndexes.end()
                            : Contains(emittedModels, modelName);
        };
        auto markEmitted = [&]() {
            if (subBlock)
                emittedModelIndexes.push_back(p->modelIndex);
            else if (!Contains(emittedModels, modelName))
                emittedModels.push_back(modelName);
        };
        if (tolerance) {
            // A private model belongs to this part alone. It is written every time and is not
            // marked, so the shared model of the same name can still follow.
            if (p->privateToleranceModel) {
                text += p->GetModelText();
                emptied = false;
            } else if (!alreadyEmitted()) {
                text += p->GetModelText();
                if (validModel) {
                    markEmitted();
                    emptied = false;
                }
            }
        } else if (!alreadyEmitted()) {
            const std::string modelText = p->GetModelText();
            text += modelText;
            // Outside tolerance runs a part with model tolerances still
            // writes the shared model: one statement per name is enough.
            if (validModel && (p->modelTolerances.empty() || modelText.find("_Tol") == std::string::npos)) {
                // A part with tolerances whose text holds "_Tol" does not get here. Its model
                // stays unmarked, and the next part that uses the name writes its model text as
                // well.
                markEmitted();
                emptied = false;
            }
        }
        bool subcktWritten = false;
        auto* x = SubcircuitOf(p);
        // Sub-assemblies are subcircuits too, but their blocks come from SubAssemblyBlocks, so
        // they are kept out here.
        if (x && !SubAssemblyOf(x)) {
            int index = -1;
            auto it = subcktNames.find(modelName);
            if (subBlock) {
                index = x->GetSubcktIndex();
            } else if (it != subcktNames.end() && it->second >= 0) {
                index = it->second;
            } else if (it != subcktNames.end()) {
                index = x->currentIndex;
                // The name was noted as -1 by SetupNetlistText, so its text comes from an included
                // file. Entering the index as already emitted makes the test below skip the
                // ".SUBCKT" text, which would otherwise define it twice.
                emittedSubckts.push_back(index);
            } else {
                index = x->GetSubcktIndex();
                x->currentIndex = index;
                // Later parts of the same name take the index from the map and need no new lookup.
                // With three parts of one subcircuit, the first writes the text and the other two
                // find the index in emittedSubckts.
                subcktNames[modelName] = index;
            }
            if (index >= 0 && std::find(emittedSubckts.begin(), emittedSubckts.end(), index) == emittedSubckts.end()) {
                emittedSubckts.push_back(index);
                if (const SubCkt* s = subckts.at(index)) {
                    text += ".SUBCKT " + s->name + " " + s->text;
                    subcktWritten = true;
                }
            }
        }
        // Nothing was written for the faulted part, neither a model nor a subcircuit, so it is
        // left out and its healthy flag stays as it was.
        if (emptied && !subcktWritten)
            continue;
        // Outside a sub-assembly block, a subcircuit part with a run index from 1 to 32 keeps the
        // health found by an earlier build. All others are judged by the whole text just made,
        // model and subcircuit text included.
        if (subBlock || !(x && p->runIndex >= 1 && p->runIndex <= 32))
            p->healthy = NetlistTextHasProblem(text) ? 0 : 1;
        body += text;
    }
    return body;
}

namespace {

// The run's simulation template, when the run uses one (run mode 4): loaded
// into tmpl, and its tolerance, sweep and optimizer switches copied into the
// document for the build.
bool LoadRunTemplate(SpiceDoc& doc, CSpiceTemplate& tmpl)
{
    // Returning false leaves the document's three template switches untouched. They are zero at
    // this point only because BuildNetlist clears them at its end.
    if (doc.runMode != 4 || doc.simulationTemplateName.empty())
        return false;
    tmpl = CSpiceTemplate(&doc, doc.simulationTemplateName, doc.app().TemplateFolder());
    if (!tmpl.Load())
        return false;
    doc.templateTolerance = tmpl.tolerance;
    doc.templateSweep = tmpl.sweep;
    doc.templateOptimize = tmpl.optimize;
    return true;
}

// The "*OPT" comments that name the swept or optimized variables and their
// ranges.
std::string RunVariableComments(const std::array<std::string, 15>& v, int runKind)
{
    std::string text;
    // The array holds groups of from, to, step and name: 0 to 3 and 4 to 7 for a sweep, 8 to 11
    // for an optional sweep beside the optimizer. The optimized variable has no step and sits in
    // 12 to 14. With "1", "10", "3" and "R1" in 0 to 3, a sweep writes "*OPT R1 = 1 TO 10 STEP =
    // 3".
    if (runKind == runkind::Optimizer) {
        if (!v[11].empty())
            text += "*OPT " + v[11] + " = " + v[8] + " TO " + v[9] + " STEP = " + v[10] + "\r\n";
        text += "*OPT " + v[14] + " = " + v[12] + " TO " + v[13] + "\r\n";
    } else if (runKind == runkind::Sweep) {
        // The second group goes out before the first, and a group without a name adds no line. The
        // optimizer's own line above is written even when its name is empty.
        for (int base : {4, 0})
            if (!v[static_cast<std::size_t>(base + 3)].empty())
                text += "*OPT " + v[static_cast<std::size_t>(base + 3)] + " = " + v[static_cast<std::size_t>(base)] +
                        " TO " + v[static_cast<std::size_t>(base + 1)] +
                        " STEP = " + v[static_cast<std::size_t>(base + 2)] + "\r\n";
    }
    return text;
}

// The lot and case line of a tolerance run (without a template) and the
// document's control lines, commented out unless they go into a control
// block.
std::string ToleranceRunLines(const SpiceDoc& doc, int runKind, bool templateLoaded)
{
    std::string text;
    if (runKind <= runkind::LastFailureMode)
        return text;
    // The pass counters start at 0 and the line counts from 1: lot 0, case 4 gives "Lot=1 Case=5".
    if (!templateLoaded)
        text += ".Monte Lot=" + std::to_string(doc.monteCarloPass.lot + 1) +
                " Case=" + std::to_string(doc.monteCarloPass.caseNumber + 1) + "\r\n";
    for (const std::string& line : doc.controlLines) {
        std::string l = line;
        // The first character is overwritten, not moved along, so ".abc" becomes "*abc". The test
        // for an empty line protects the access to l[0].
        if (!doc.useControlBlock && !l.empty())
            l[0] = '*';
        text += l + "\r\n";
    }
    return text;
}

// A new assembly tree for the build, rooted at the document's configuration.
AssyTree* StartAssemblyTree(SpiceDoc& doc, int config, CConfig* c)
{
    // The application owns the tree. The returned pointer and the one put into the configuration
    // record hold only until the next build replaces it.
    doc.app().FreeAssyTree();
    doc.app().assyTree = std::make_unique<AssyTree>();
    AssyTree* root = doc.app().assyTree.get();
    root->document = &doc;
    root->config = config;
    root->configRecord = c;
    if (c)
        c->assemblyTree = root;
    return root;
}

// Marks which of the four analyses the set-up defines; returns how many.
int MarkDefinedAnalyses(SpiceDoc& doc)
{
    int defined = 0;
    for (int i = 0; i < 4; ++i) {
        doc.analysisDefined[static_cast<std::size_t>(i)] = doc.drawing.GetECAnalList(kAnalyses[i]).empty() ? 0 : 1;
        defined += doc.analysisDefined[static_cast<std::size_t>(i)];
    }
    return defined;
}

// The set-up's netlist without a control block: its statements, each ending
// a line, with "*model name path" and "*subckt name path" turned into
// includes; the models and subcircuits so included are noted, so that the
// parts do not write them again.
std::string SetupNetlistText(const std::string& raw, std::vector<std::string>& emittedModels,
                             std::map<std::string, int>& subcktNames)
{
    std::string setupNetlist;
    std::size_t pos = 0;
    while (pos < raw.size()) {
        std::string statement;
        const std::size_t end = GetSpiceStatement(std::string_view(raw).substr(pos), statement, false);
        // Returns how much of the text was used up. Zero ends the loop, since pos would otherwise
        // stay where it is for good.
        if (end == 0)
            break;
        pos += end;
        if (platform::trimmed(statement).empty())
            continue;
        if (statement.size() < 2 || statement.compare(statement.size() - 2, 2, "\r\n") != 0)
            statement += "\r\n";
        const bool model = IsPrefixNoCase("*model ", statement) != 0;
        const bool sub = IsPrefixNoCase("*subckt ", statement) != 0;
        if (!model && !sub) {
            setupNetlist += statement;
            continue;
        }
        // 7 and 8 are the lengths of "*model " and "*subckt ". For "*model dx parts/d.lib" the
        // rest is "dx parts/d.lib", which gives the line ".INCLUDE parts/d.lib" and the noted name
        // "DX".
        const std::string rest = platform::trimmed(statement.substr(model ? 7 : 8));
        const std::size_t blank = rest.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string name = platform::asciiUpper(rest.substr(0, blank));
        // Everything after the first blank is the path, so a path may itself contain blanks. A
        // statement lacking either the name or the path is dropped without an include.
        const std::string path = platform::trimmed(rest.substr(blank + 1));
        if (name.empty() || path.empty())
            continue;
        setupNetlist += ".INCLUDE " + path + "\r\n";
        if (model) {
            if (!Contains(emittedModels, name))
                emittedModels.push_back(name);
        } else {
            // The -1 tells PartsText that the name is taken care of by the include just written.
            subcktNames[name] = -1;
        }
    }
    return setupNetlist;
}

// The questions an interactive build asks through the message service
// before a run without an analysis, a template run without exactly one, or
// a measured run without measurements; a "No" refuses the netlist
// (netlistRefused). A measured run that goes ahead makes the test set's runs
// of the defined analyses.
void ConfirmAnalyses(SpiceDoc& doc, int defined, bool setupNetlistEmpty, Simulation* testSet)
{
    const int measurements = testSet ? testSet->MeasurementCount() : 0;
    auto& ui = platform::messages();
    // Without a control block, any set-up text at all is taken as reason enough not to ask, even
    // if none of the four analyses is defined.
    if (defined == 0 && (doc.useControlBlock || setupNetlistEmpty)) {
        if (ui.show("To setup an analysis, use the \"Actions/Simulation Setup/Edit...\" menu.\nDo you wish to "
                    "continue without defining one?",
                    "", platform::mb::YesNo) != platform::id::Yes)
            doc.netlistRefused = 1;
    }
    // The question about measurements is put only when exactly one analysis is defined; with none
    // or several the function ends here.
    if (defined != 1) {
        if (doc.runMode == 4 && !doc.netlistRefused) {
            ui.show("One and only one analysis must be selected \nin the Simulation Setup dialog when using "
                    "Simulation Templates",
                    "", platform::mb::Ok);
            doc.netlistRefused = 1;
        }
        return;
    }
    if ((doc.runMode != 2 && doc.runMode != 4) || measurements != 0 || doc.netlistRefused)
        return;
    // For templates whose names begin with "GFT" the question counts as already asked, so the
    // build goes ahead without it.
    if (doc.simulationTemplateName.rfind("GFT", 0) == 0)
        doc.noMeasurementAsked = 1;
    if (!doc.noMeasurementAsked && ui.show("There are no scripted measurements \nDo you wish to continue?", "",
                                           platform::mb::YesNo) != platform::id::Yes) {
        doc.netlistRefused = 1;
        return;
    }
    // Remembered in the document, so the next build does not ask again.
    doc.noMeasurementAsked = 1;
    // The result of GetRun is not used; the call is made for the run it creates.
    for (int i = 0; i < 4; ++i)
        if (doc.analysisDefined[static_cast<std::size_t>(i)] && testSet)
            testSet->GetRun(i);
}

} // namespace

// Puts the netlist together from top to bottom, and several steps depend on that order: the
// template switches before any part text, the analysis flags before the probe scope, the set-up's
// includes before PartsText. A refusal in ConfirmAnalyses only sets netlistRefused; the text is
// still built to its end and returned.
std::string SpiceDoc::BuildNetlist(int config, const std::vector<std::uint32_t>& faultParts, int runKind,
                                   Simulation* testSet, bool interactive)
{
    std::string body;
    netlistRefused = 0;
    CSpiceTemplate tmpl;
    const bool templateLoaded = LoadRunTemplate(*this, tmpl);
    CSpiceTemplate* tp = templateLoaded ? &tmpl : nullptr;
    if (templateSweep && templateLoaded)
        body += tmpl.GetSweepLine();
    // Strips leading blanks. For a text of blanks only, find_first_not_of gives npos, and the
    // minimum with the size turns that into erasing the whole text.
    paramOverride.erase(0, std::min(paramOverride.find_first_not_of(' '), paramOverride.size()));
    if (isProjectDoc)
        app_.projectDocument = this;
    body += BuildParamStatement(*this, config);
    if (useControlBlock && testSet) {
        drawing.SetECConfiguration(testSet->setupName);
        body += drawing.GetECAnalList("OPTIONS");
    }
    body += RunVariableComments(runVars, runKind);
    body += ToleranceRunLines(*this, runKind, templateLoaded);
    if (useControlBlock)
        body += ".control\r\n";
    CConfig* c = FindConfig(config);
    if (c)
        c->bridgeModels = &bridgeModels;
    // Bridge model text is cleared only for a build without fault parts; a fault build keeps what
    // the record already holds and appends it near the end.
    if (c && faultParts.empty())
        c->bridgeModelText.clear();
    AssyTree* root = StartAssemblyTree(*this, config, c);
    const int defined = MarkDefinedAnalyses(*this);
    ProbeStateScope probeScope(*this);
    const std::vector<int> testPoints = TestPointsInConfig();
    // 4 lies outside the four analyses of kAnalyses, so this text is asked for whatever the set-up
    // defines. It stays in the document after the build, where HasSavedVector searches it.
    probeText = platform::asciiLower(BuildProbeText(4, tp, testPoints));
    std::vector<std::string> emittedModels;
    std::map<std::string, int> subcktNames;
    // Must come before PartsText, which leaves out the models and subcircuits noted here.
    const std::string setupNetlist =
        useControlBlock ? std::string() : SetupNetlistText(drawing.GetECnetList(), emittedModels, subcktNames);
    if (!templateLoaded || !tmpl.nosave) {
        int count = 0;
        ScriptVec* last = nullptr;
        AppendSaveLinesTree(body, count, "", last, root);
    }
    if (interactive)
        ConfirmAnalyses(*this, defined, setupNetlist.empty(), testSet);
    body += probeText;
    if (testSet && useControlBlock) {
        // The measurement script of a test set belongs to the simulation control.
    } else {
        // With a control block but no test set, setupNetlist is empty and only the probe texts of
        // the defined analyses are added.
        body += setupNetlist;
        for (int i = 0; i < 4; ++i)
            if (analysisDefined[static_cast<std::size_t>(i)])
                body += BuildProbeText(i, tp, testPoints);
    }
    if (useControlBlock) {
        if (templateLoaded)
            body += tmpl.Build();
        body += ".endc\r\n";
    }
    // ProbeStateScope emptied this at the start, so it holds only what this build gathered. It
    // follows ".endc" because it belongs to the circuit and not to the control commands.
    body += probeRunState().probeSources;
    if (c) {
        std::vector<int> ids(faultParts.begin(), faultParts.end());
        c->MarkFaultNodes(ids, this);
    }
    std::string parts = PartsText(faultParts, runKind, nullptr, false, emittedModels, subcktNames);
    // PartsText has reserved room for this text in front, so a long netlist normally need not be
    // moved to new storage.
    parts.insert(0, body);
    body = std::move(parts);
    if (!faultParts.empty())
        body += faultText;
    if (c)
        body += c->bridgeModelText;
    std::vector<std::string> path;
    body += SubAssemblyBlocks(config, faultParts, runKind, path);
    // Cleared only after the sub-assembly blocks are done. Left set, they would carry over into
    // the next build that loads no template.
    templateTolerance = templateSweep = templateOptimize = 0;
    body += ".END \r\n";
    return body;
}

} // namespace browser
