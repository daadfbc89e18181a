// SpiceDoc: the browser document of one drawing. It owns the parts with
// their SPICE data (index = part id), the model and subcircuit tables, the
// configurations with the node names of their parts, the components and
// package instances, the simulation records and the run settings; it
// stores itself in the drawing's "Browser" stream and builds the drawing's
// netlist, asking the drawing for what only the drawing knows through its
// automation object.
#pragma once

#include "browser/launcher/launcher_status.h"
#include "browser/launcher/marriks_link.h"
#include "browser/netlist/browser_ui.h"
#include "browser/netlist/drawing_driver.h"
#include "browser/netlist/sim_records.h"
#include "browser/parts/configuration.h"
#include "browser/parts/part.h"
#include "browser/parts/part_list.h"
#include "browser/parts/subckt.h"
#include "platform/prefetch.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace browser {

class xSubAssy;

// One optimizer range row as stored (48 bytes).
struct OptimizerRange {
    double upper = 0.0;
    double lower = 0.0;
    double nominal = 0.0;
    std::array<std::uint8_t, 8> spare{};
    std::int32_t key = 0; // negative: a model parameter
    std::int32_t partId = -1;
    std::int32_t extra1 = 0;
    std::int32_t extra2 = 0;
};

// Codes of PartBrowser::ValidatePart and their texts.
const char* ValidationText(int code);

class SpiceDoc : public PartDocument {
public:
    SpiceDoc();
    ~SpiceDoc() override;
    SpiceDoc(const SpiceDoc&) = delete;
    SpiceDoc& operator=(const SpiceDoc&) = delete;

    // ---- PartDocument ----
    int partCount() const override { return static_cast<int>(parts.size()); }
    Part* partAt(int index) const override;
    CModel* modelList() override { return &models; }
    CConfig* currentConfig() override;
    std::string& conversionMessages() override { return conversionText; }
    bool monteCarloRun() const override;
    bool sweepRun() const override;
    bool optimizerRun() const override;
    bool toleranceStatements() const override { return templateTolerance != 0; }
    std::vector<std::string>& toleranceLineList() override { return toleranceLines; }
    int NextRefNumber(char letter) const override;
    int ReadPinoutAndSwap(const std::string& entry, const std::string& key) override;
    void SetupNewPart(Part& part) override;
    void ReleasePartFromPackage(Part& part) override;
    void OnOptimizeValueChanged(Part& part, int key, const std::string& text) override;
    void SetDirty() override;
    std::int32_t drawingFileVersion() const override { return -1; }

    // ---- parts and configurations ----
    int NextPartInConfig(int start, int config) const;
    int PrevPartInConfig(int start, int config) const;
    bool ConfigHasPart(int partId, int config) const;
    // How far ahead the walks below read a part (measured: further ahead,
    // the reads wait on memory themselves).
    static constexpr std::size_t kTouchAhead = 4;
    // Hints for a walk over the parts that is at part id: the next parts'
    // leading fields and the values of the one after it, and a read of the
    // part further on for its page (see platform::TouchAhead).
    void PrefetchPartsAfter(int id) const noexcept
    {
        if (id < 0)
            return;
        const std::size_t i = static_cast<std::size_t>(id);
        if (i + kTouchAhead < parts.size() && parts[i + kTouchAhead])
            platform::TouchAhead(parts[i + kTouchAhead].get());
        if (i + 2 < parts.size() && parts[i + 2])
            parts[i + 2]->PrefetchFields();
        if (i + 1 < parts.size() && parts[i + 1])
            parts[i + 1]->PrefetchValues();
    }
    CConfig* FindConfig(int config) const;
    CConfig* FindConfigByName(const std::string& name) const;
    void SwitchConfig(int config);
    void ClearConfigParts(int config);
    void SetPartNodes(int config, const std::vector<std::string>& nodeNames, int partId, int replace);
    int PartArraySlotOf(Part& part);
    int InstancePartCount(const ComponentInstance& instance) const;
    Part* CreatePart(char letter, int kind);
    int KeepRefNumber(char letter, int wanted) const;
    bool LabelInUse(const Part& part) const;
    void MakeLabelUnique(Part& part);
    int PropagateTestPointLabel(Part& edited, Part& origin);
    void RebuildBridgeModels();
    void FixSubcktNames();
    // Sets a part's reference designator from a text (up to its first blank).
    virtual void SetLabel(int partId, const std::string& text);

    // ---- registration and packages ----
    int ParsePinoutLine(const std::string& line, const std::string& key);
    void SetupNewPart(Part& part, std::string* componentName, int componentIndex);
    int ReleaseSection(Part& part);
    int CheckComponentData(Part& part, bool repair);
    void RepairPackageInstances();
    int ChainHead(const std::string& key) const;
    Component* ComponentOf(const Part& part) const;
    ComponentInstance* InstanceOf(const Part& part) const;
    void SetRefNum(int partId, int number, int section);
    int GetTypeRow(const Part& part) const;

    // ---- the stream ----
    void Serialize(platform::Archive& ar);
    // SerializeBrowser's work: the version text, the body and the check of
    // the loaded parts. False when loaded parts do not match the drawing.
    bool SerializeBrowser(platform::Archive& ar);
    void RevalidateLoadedParts();
    int ValidatePart(int partId, int pinCount);

    // ---- the netlist ----
    std::string BuildNetlist(int config, const std::vector<std::uint32_t>& faultParts, int runKind,
                             Simulation* testSet, bool interactive);
    std::string BuildProbeText(int analysis, CSpiceTemplate* tmpl);
    std::string BuildProbeText(int analysis, CSpiceTemplate* tmpl, const std::vector<int>& testPoints);
    std::vector<int> TestPointsInConfig() const;
    static bool NetlistTextHasProblem(const std::string& text);
    bool HasSavedVector(const std::string& name) const;
    void SelectConfig(int config);
    std::string GetNetlistTitle();
    int WriteNetlistFile(Simulation* testSet, int faultPart, int runKind);
    bool CheckSetup();
    void WriteFailureNetlist(int partId, const std::string& partText, const std::string& fileName);

    // ---- sub-assemblies ----
    std::string SubAssemblyBlocks(int config, const std::vector<std::uint32_t>& faultParts, int runKind,
                                  std::vector<std::string>& instancePath);
    std::string BuildSubAssemblyBlock(int config, const std::vector<std::uint32_t>& faultParts, int runKind,
                                      std::vector<std::string>& instancePath, xSubAssy& part);
    void AppendSaveLinesTree(std::string& text, int& count, const std::string& prefix, ScriptVec*& lastVector,
                             AssyTree* tree);
    void BuildAssemblyTree(const std::string& prefix, AssyTree* tree);
    std::string BuildSaveLines(int& count, const std::string& prefix, ScriptVec*& lastVector);
    // The live sub-assembly parts of the current configuration with their ids.
    std::vector<std::pair<int, xSubAssy*>> SubAssembliesInConfig() const;
    // The sub-drawing file of a sub-assembly part, in this drawing's folder.
    std::string SubDrawingPath(const xSubAssy& part);
    // The part's sub-document when it is still a live document.
    SpiceDoc* OpenSubDocument(const xSubAssy& part) const;
    // The assembly tree of the project's current configuration (built when missing).
    AssyTree* ProjectTree();

    // ---- optimizer ranges, use counts, run records ----
    int FindOrAddRange(int key, int partId);
    void RestoreOptimizeValues();
    int SimulationRecord(int setupNumber, const std::string& name);
    void ClearNetlistedConfigs() { netlistedConfigs.clear(); }
    void AddNetlistedConfig(int number);
    bool HasNetlistedConfig(int number) const;
    VectorList* VectorListOf(int config) const;
    double LastRunTime();

    // ---- models and subcircuits taken out of netlist text ----
    void ExtractModels(std::string& text);
    void ExtractSubckts(std::string& text);

    // ---- help ----
    void ShowPartHelp(Part& part);
    bool DisplayPartHelp(const std::string& name);

    // ---- members ----
    CModel models;
    CModel spareModels;
    CSubCkt subckts;
    CSubCkt spareSubckts;
    int netlistRefused = 0;
    // The use counts of subcircuit names are the part document's
    // (AddSubcktUse, DropSubcktUse, SubcktUseCount).
    std::array<int, 4> analysisDefined{};
    std::vector<OptimizerRange> optimizerRanges;
    std::array<double, 12> logicLevels{};
    int templateTolerance = 0, templateSweep = 0, templateOptimize = 0;
    platform::ObjectArray<FaultList> faultLists;
    platform::ObjectArray<platform::Object> spareArrayA;
    platform::ObjectList<VectorList> vectorLists;
    std::string probeText;
    platform::ObjectArray<CConfig> configs;
    std::int32_t currentConfigNumber = 0;
    platform::ObjectArray<platform::Object> spareArrayB;
    platform::ObjectArray<Part> parts;
    std::vector<std::uint32_t> netlistedConfigs;
    LauncherStatus launcherStatus;
    // Pages of the Simulation Control sheet that must be refreshed before
    // they show again; set when the sheet opens and by OnDialogClosed.
    struct PageRefresh {
        int main = 0, measurements = 0, vectors = 0, faults = 0;
    } pageRefresh;
    // A page of the sheet applied its changes: the pages that depend on it
    // are marked for refresh.
    void OnDialogClosed(SimulationPage page);
    Marriks launcherLink;
    int isProjectDoc = 0;
    int netlistDirty = 0;
    std::array<std::string, 15> runVars; // sweepVars then optimizeVars
    std::string paramOverride;
    std::vector<std::string> controlLines;
    int useControlBlock = 0;
    // Run settings.
    std::int32_t runSettingA = 0, runMode = 0, measureAnalysis = 2, runSettingB = 0, runSettingC = 0;
    std::int32_t monteCases = 30, monteLots = 1, runSettingD = 1, runSettingE = 1, paramAfterMonte = 0;
    std::int32_t monteDistribution = 0, monteSeed = 1234;
    std::int32_t includeOptimize = 1, paramOptimize = 1, paramAfterOptimize = 0;
    std::int32_t includeTemplate = 1, paramTemplate = 1;
    std::int32_t includeSimulate = 1, paramSimulate = 1;
    std::int32_t includeSweep = 1, paramSweep = 1, paramAfterSweep = 0;
    std::int32_t noMeasurementAsked = 0, vectorOption = 0;
    platform::ObjectList<Simulation> simulations;
    std::array<std::int32_t, 6> faultState{};
    std::string faultText;
    int currentSimulation = -1;
    int selectedConfig = -1;
    platform::ObjectArray<Component> packages;
    platform::ObjectArray<PartArray> partArrays;
    CDravDrawingDriver drawing;
    int changeCount = 0;

    std::string conversionText;
    std::vector<std::string> toleranceLines;

    // Bumped whenever a configuration's part lists change.
    void PartListsChanged() { ++membershipEpoch_; }

protected:
    // Which part ids a configuration holds (null: the configuration is not
    // known, so every part belongs); cached until the part lists change.
    const std::vector<char>* Membership(int config) const;
    const std::vector<char>* Membership(const CConfig* config) const;
    // Reads a part's vectors and node lists for a configuration.
    void RefreshVectorList(int config);
    std::string PartsText(const std::vector<std::uint32_t>& faultParts, int runKind,
                          std::vector<std::string>* instancePath, bool subBlock,
                          std::vector<std::string>& emittedModels, std::map<std::string, int>& subcktNames);
    struct MemberCache {
        const CConfig* config = nullptr;
        std::uint64_t epoch = 0;
        std::size_t lists = 0;
        std::vector<char> members;
    };
    mutable MemberCache memberCache_;
    platform::ObjectArray<CPartList> recycledLists_;
    std::uint64_t membershipEpoch_ = 1;
    void WalkSubDrawings(std::string* text, int* count, const std::string& prefix, ScriptVec*& lastVector,
                         AssyTree* tree, bool treeOnly, std::string& missing, bool& complete, int depth);
};

// ---- library-wide state ----

// Every live browser document of the process.
std::vector<SpiceDoc*>& LiveDocuments();
bool IsLiveDocument(const SpiceDoc* doc);
// The document of the project's top drawing; null when none.
SpiceDoc*& ProjectDocument();
// The assembly tree of the last netlist build (owned here).
std::unique_ptr<AssyTree>& CurrentAssyTree();
void FreeAssyTrees(bool withWindow);
// Set while a netlist is built; current test points write their element
// lines into the extra netlist text only then.
bool& BuildingNetlist();
std::string& ExtraNetlistText();
// Rewrite the netlist file even when it did not change (set by Simulate).
bool& ForceNetlistRewrite();
// The version the next store writes (22 before the first one).
std::int32_t& OutputBrowserVersion();
// The browser data version for an editor file format; 0 when unmapped.
std::int32_t VersionForFormat(std::int32_t format);
// Simulation template chosen in the simulation control, and its loader.
std::string& SimulationTemplateName();
using TemplateLoader = bool (*)(const std::string& name, CSpiceTemplate& out);
void SetTemplateLoader(TemplateLoader loader);
// Monte Carlo lot and case counters (from 0).
struct MonteCarloRunState {
    int lot = 0;
    int caseNumber = 0;
};
MonteCarloRunState& MonteCarloCounters();
// The ".param" statement of a configuration (the override when set).
std::string BuildParamStatement(SpiceDoc& doc, int config);
// Set while a PCB export runs.
bool& PcbExportRunning();

// At library start: the class key list of every part class.
void InitClassKeyLists();

// Case-blind equality, natural comparison.
bool StrEqualNoCase(const std::string& a, const std::string& b);
int CompareNatural(const std::string& a, const std::string& b);

} // namespace browser
