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
    if (at == 0)
        return true;
    bool equals = false;
    for (std::size_t pos = at;; --pos) {
        const char c = text[pos];
        if (pos != at && (c == '\r' || c == '\n'))
            return true;
        if (c == '=')
            equals = true;
        if (pos == 0)
            return true;
        const char before = text[pos - 1];
        if (before == '\r' || (before == '\n' && equals))
            return !(text.size() - pos >= 7 && platform::asciiLower(text.substr(pos, 7)) == ".subckt");
    }
}

bool SpiceDoc::HasSavedVector(const std::string& name) const
{
    return probeText.find(platform::asciiLower(name)) != std::string::npos;
}

std::vector<int> SpiceDoc::TestPointsInConfig() const
{
    std::vector<int> ids;
    for (int i = NextPartInConfig(-1, currentConfigNumber), prev = -1; i != prev;
         prev = i, i = NextPartInConfig(i, currentConfigNumber))
        if (const Part* p = partAt(i); p && p->letter == 'Y')
            ids.push_back(i);
    return ids;
}

std::string SpiceDoc::BuildProbeText(int analysis, CSpiceTemplate* tmpl)
{
    return BuildProbeText(analysis, tmpl, TestPointsInConfig());
}

std::string SpiceDoc::BuildProbeText(int analysis, CSpiceTemplate*, const std::vector<int>& testPoints)
{
    std::string text;
    for (int i : testPoints) {
        Part* p = partAt(i);
        if (!p)
            continue;
        p->runIndex = 0;
        std::string t;
        p->GetProbeText(t, analysis, 0, nullptr);
        p->healthy = NetlistTextHasProblem(t) ? 0 : 1;
        text += t;
    }
    return text;
}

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
    const bool tolerance = runKind == runkind::Tolerance || templateTolerance;
    for (int i = NextPartInConfig(-1, currentConfigNumber), prev = -1; i != prev;
         prev = i, i = NextPartInConfig(i, currentConfigNumber)) {
        Part* p = partAt(i);
        if (!p || p->deletedState != 0 || p->letter == 'Y')
            continue;
        std::string text;
        bool emptied = false;
        if (ContainsId(faultParts, i)) {
            if (faultText.find("Fail") != std::string::npos)
                continue;
            emptied = true;
        } else {
            p->runIndex = runKind;
            if (auto* sa = dynamic_cast<xSubAssy*>(p))
                sa->SetNodeNames(instancePath ? *instancePath : std::vector<std::string>());
            p->GetNetlistText(text, runKind);
        }
        const std::string modelName = platform::trimmed(p->GetParamText(p->modelNameRow, 1, 0));
        const bool validModel = p->modelIndex >= 0 && models.at(p->modelIndex) != nullptr;
        auto alreadyEmitted = [&]() {
            return subBlock ? std::find(emittedModelIndexes.begin(), emittedModelIndexes.end(), p->modelIndex)
                    != emittedModelIndexes.end()
                            : Contains(emittedModels, modelName);
        };
        auto markEmitted = [&]() {
            if (subBlock)
                emittedModelIndexes.push_back(p->modelIndex);
            else if (!Contains(emittedModels, modelName))
                emittedModels.push_back(modelName);
        };
        if (tolerance) {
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
                markEmitted();
                emptied = false;
            }
        }
        bool subcktWritten = false;
        auto* x = dynamic_cast<xSubckt*>(p);
        if (x && !dynamic_cast<xSubAssy*>(x)) {
            int index = -1;
            auto it = subcktNames.find(modelName);
            if (subBlock) {
                index = x->GetSubcktIndex();
            } else if (it != subcktNames.end() && it->second >= 0) {
                index = it->second;
            } else if (it != subcktNames.end()) {
                index = x->currentIndex;
                emittedSubckts.push_back(index);
            } else {
                index = x->GetSubcktIndex();
                x->currentIndex = index;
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
        if (emptied && !subcktWritten)
            continue;
        if (subBlock || !(x && p->runIndex >= 1 && p->runIndex <= 32))
            p->healthy = NetlistTextHasProblem(text) ? 0 : 1;
        body += text;
    }
    return body;
}

std::string SpiceDoc::BuildNetlist(int config, const std::vector<std::uint32_t>& faultParts, int runKind,
                                   Simulation* testSet, bool interactive)
{
    std::string body;
    netlistRefused = 0;
    CSpiceTemplate tmpl;
    bool templateLoaded = false;
    if (runMode == 4 && !simulationTemplateName.empty()
        && app_.LoadSimulationTemplate(simulationTemplateName, tmpl)) {
        templateLoaded = true;
        templateTolerance = tmpl.tolerance;
        templateSweep = tmpl.sweep;
        templateOptimize = tmpl.optimize;
    }
    CSpiceTemplate* tp = templateLoaded ? &tmpl : nullptr;
    if (templateSweep && templateLoaded)
        body += tmpl.GetSweepLine();
    paramOverride.erase(0, std::min(paramOverride.find_first_not_of(' '), paramOverride.size()));
    if (isProjectDoc)
        app_.projectDocument = this;
    body += BuildParamStatement(*this, config);
    if (useControlBlock && testSet) {
        drawing.SetECConfiguration(testSet->setupName);
        body += drawing.GetECAnalList("OPTIONS");
    }
    const auto& v = runVars;
    if (runKind == runkind::Optimizer) {
        if (!v[11].empty())
            body += "*OPT " + v[11] + " = " + v[8] + " TO " + v[9] + " STEP = " + v[10] + "\r\n";
        body += "*OPT " + v[14] + " = " + v[12] + " TO " + v[13] + "\r\n";
    } else if (runKind == runkind::Sweep) {
        for (int base : {4, 0})
            if (!v[static_cast<std::size_t>(base + 3)].empty())
                body += "*OPT " + v[static_cast<std::size_t>(base + 3)] + " = " + v[static_cast<std::size_t>(base)]
                    + " TO " + v[static_cast<std::size_t>(base + 1)] + " STEP = "
                    + v[static_cast<std::size_t>(base + 2)] + "\r\n";
    }
    if (runKind > runkind::LastFailureMode) {
        if (!templateLoaded)
            body += ".Monte Lot=" + std::to_string(monteCarloPass.lot + 1)
                + " Case=" + std::to_string(monteCarloPass.caseNumber + 1) + "\r\n";
        for (const std::string& line : controlLines) {
            std::string l = line;
            if (!useControlBlock && !l.empty())
                l[0] = '*';
            body += l + "\r\n";
        }
    }
    if (useControlBlock)
        body += ".control\r\n";
    CConfig* c = FindConfig(config);
    if (c && faultParts.empty())
        c->bridgeModelText.clear();
    app_.FreeAssyTree();
    app_.assyTree = std::make_unique<AssyTree>();
    AssyTree* root = app_.assyTree.get();
    root->document = this;
    root->config = config;
    root->configRecord = c;
    if (c)
        c->assemblyTree = root;
    int defined = 0;
    for (int i = 0; i < 4; ++i) {
        analysisDefined[static_cast<std::size_t>(i)] = drawing.GetECAnalList(kAnalyses[i]).empty() ? 0 : 1;
        defined += analysisDefined[static_cast<std::size_t>(i)];
    }
    ProbeStateScope probeScope(*this);
    const std::vector<int> testPoints = TestPointsInConfig();
    probeText = platform::asciiLower(BuildProbeText(4, tp, testPoints));
    std::vector<std::string> emittedModels;
    std::map<std::string, int> subcktNames;
    std::string setupNetlist;
    if (!useControlBlock) {
        const std::string raw = drawing.GetECnetList();
        std::size_t pos = 0;
        while (pos < raw.size()) {
            std::string statement;
            const std::size_t end = GetSpiceStatement(std::string_view(raw).substr(pos), statement, false);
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
            const std::string rest = platform::trimmed(statement.substr(model ? 7 : 8));
            const std::size_t blank = rest.find(' ');
            if (blank == std::string::npos)
                continue;
            const std::string name = platform::asciiUpper(rest.substr(0, blank));
            const std::string path = platform::trimmed(rest.substr(blank + 1));
            if (name.empty() || path.empty())
                continue;
            setupNetlist += ".INCLUDE " + path + "\r\n";
            if (model) {
                if (!Contains(emittedModels, name))
                    emittedModels.push_back(name);
            } else {
                subcktNames[name] = -1;
            }
        }
    }
    if (!templateLoaded || !tmpl.nosave) {
        int count = 0;
        ScriptVec* last = nullptr;
        AppendSaveLinesTree(body, count, "", last, root);
    }
    const int measurements = testSet ? testSet->MeasurementCount() : 0;
    if (interactive) {
        auto& ui = platform::messages();
        if (defined == 0 && (useControlBlock || setupNetlist.empty())) {
            if (ui.show("To setup an analysis, use the \"Actions/Simulation Setup/Edit...\" menu.\nDo you wish to "
                        "continue without defining one?",
                        "", platform::mb::YesNo)
                != platform::id::Yes)
                netlistRefused = 1;
        }
        if (defined != 1) {
            if (runMode == 4 && !netlistRefused) {
                ui.show("One and only one analysis must be selected \nin the Simulation Setup dialog when using "
                        "Simulation Templates",
                        "", platform::mb::Ok);
                netlistRefused = 1;
            }
        } else if ((runMode == 2 || runMode == 4) && measurements == 0 && !netlistRefused) {
            if (simulationTemplateName.rfind("GFT", 0) == 0)
                noMeasurementAsked = 1;
            bool refused = false;
            if (!noMeasurementAsked
                && ui.show("There are no scripted measurements \nDo you wish to continue?", "", platform::mb::YesNo)
                    != platform::id::Yes) {
                netlistRefused = 1;
                refused = true;
            }
            if (!refused) {
                noMeasurementAsked = 1;
                for (int i = 0; i < 4; ++i)
                    if (analysisDefined[static_cast<std::size_t>(i)] && testSet)
                        testSet->GetRun(i);
            }
        }
    }
    body += probeText;
    if (testSet && useControlBlock) {
        // The measurement script of a test set belongs to the simulation control.
    } else {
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
    body += probeRunState().probeSources;
    if (c) {
        std::vector<int> ids(faultParts.begin(), faultParts.end());
        c->MarkFaultNodes(ids, this);
    }
    std::string parts = PartsText(faultParts, runKind, nullptr, false, emittedModels, subcktNames);
    parts.insert(0, body);
    body = std::move(parts);
    if (!faultParts.empty())
        body += faultText;
    if (c)
        body += c->bridgeModelText;
    std::vector<std::string> path;
    body += SubAssemblyBlocks(config, faultParts, runKind, path);
    templateTolerance = templateSweep = templateOptimize = 0;
    body += ".END \r\n";
    return body;
}

} // namespace browser
