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
#include "browser/netlist/browser_app.h"
#include "browser/netlist/browser_ui.h"
#include "browser/netlist/drawing_driver.h"
#include "browser/netlist/fault_tree.h"
#include "browser/netlist/sim_records.h"
#include "browser/parts/configuration.h"
#include "browser/parts/part.h"
#include "browser/parts/part_list.h"
#include "browser/parts/spice_text.h"
#include "browser/parts/subckt.h"
#include "common/natural_order.h"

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
    // Bytes 24 to 31 of the row, which no operation reads or sets: a load
    // keeps them and a save writes them back.
    std::array<std::uint8_t, 8> carriedBytes{};
    std::int32_t key = 0; // negative: a model parameter
    std::int32_t partId = -1;
    // The two integers that end the 48-byte row (the older 40-byte row has
    // none), carried as the bytes above are.
    std::array<std::int32_t, 2> carriedTail{};
};

// Codes of PartBrowser::ValidatePart and their texts.
const char* ValidationText(int code);

// Monte Carlo lot and case counters (from 0).
struct MonteCarloRunState {
    int lot = 0;
    int caseNumber = 0;
};

// One loop of a sweep run: the sweep variable it steps and its start, stop
// and step, as typed; all four empty when the loop is not used.
struct SweepLoopTexts {
    std::string name, start, stop, step;
    bool operator==(const SweepLoopTexts&) const = default;
};
// Where each loop's texts lie in SpiceDoc::runVars: start, stop, step and
// name from that index on.
enum class SweepLoop { Inner = 0, Outer = 4 };

// The model name a part's components are registered under, and the key of
// those components, "model:part number" (empty when the part names no
// model).
std::string ComponentModelName(const Part& part);
std::string ComponentKey(const Part& part);

class SpiceDoc : public PartDocument {
public:
    explicit SpiceDoc(CBrowserApp& app);
    ~SpiceDoc() override;
    SpiceDoc(const SpiceDoc&) = delete;
    SpiceDoc& operator=(const SpiceDoc&) = delete;

    // The program context the document shares with the process's others,
    // and its user interface.
    CBrowserApp& app() const { return app_; }
    BrowserUi& ui() const { return app_.ui(); }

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
    void PartNumberEdited(Part& part, int key, const std::string& value) override;
    void DesignatorApplied(Part& part, bool changed) override;
    void JoinComponentOfType(Part& part, const std::string& type) override;
    void RedrawPartWithSymbol(Part& part) override;
    void OnOptimizeValueChanged(Part& part, int key, const std::string& text) override;
    void SetDirty() override;
    std::int32_t drawingFileVersion() const override { return -1; }
    // The option is the program's: every document of a hierarchy writes its
    // X lines alike.
    bool subcktParameterEvaluation() const override { return app_.subcktParameterEvaluation; }
    PartSheetService* partSheets() const override { return app_.partSheets; }
    bool EnterParameterText(std::string& text) override { return ui().EnterText(false, text); }
    bool EnterExpressionText(std::string& text) override { return ui().EnterText(true, text); }
    std::string drawingFolder() override;

    // ---- parts and configurations ----
    // The live parts of a configuration in id order, for a range-for. The
    // configuration is looked up in the drawing once, when the walk starts;
    // each step reads the membership and the parts as they are then, so the
    // body may change the parts it has passed.
    class ConfigPartWalk {
    public:
        class iterator {
        public:
            iterator(const SpiceDoc* doc, const CConfig* config, int id) : doc_(doc), config_(config), id_(id) {}
            int operator*() const { return id_; }
            iterator& operator++()
            {
                id_ = doc_->NextPartIn(id_, config_);
                return *this;
            }
            bool operator!=(const iterator& other) const { return id_ != other.id_; }

        private:
            const SpiceDoc* doc_;
            const CConfig* config_;
            int id_;
        };
        iterator begin() const { return {doc_, config_, doc_->NextPartIn(-1, config_)}; }
        iterator end() const { return {doc_, config_, kEnd}; }

    private:
        friend class SpiceDoc;
        ConfigPartWalk(const SpiceDoc* doc, const CConfig* config) : doc_(doc), config_(config) {}
        const SpiceDoc* doc_;
        const CConfig* config_;
    };
    ConfigPartWalk PartsInConfig(int config) const { return {this, FindConfig(config)}; }
    int NextPartInConfig(int start, int config) const;
    int PrevPartInConfig(int start, int config) const;
    bool ConfigHasPart(int partId, int config) const;
    // The configuration of that number (a negative one: the current) when the
    // drawing lists it; null otherwise.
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
    // Makes the labels of the other parts that carry the edited part's label
    // unique, and those of the parts that then clash, to a depth of 30.
    int PropagateTestPointLabel(Part& edited, Part& origin, int depth = 0);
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
    // The browser data version and drawing format level this document
    // writes: those of the drawing format of its last store (22 and the
    // default level before the first).
    std::int32_t outputBrowserVersion = 22;
    std::int32_t outputFormatLevel = kDefaultFormatLevel;
    // The browser data version of the stream last loaded or stored.
    std::int32_t dataVersionInForce = kCurrentBrowserDataVersion;
    // Set once this document's browser data have been loaded or stored: its
    // model use counts are then those of its data.
    bool browserDataSerialized = false;
    // The pass of a part that this document copies to or takes from the
    // clipboard: in the version and level it writes, over its own data once
    // these have been loaded or stored.
    BrowserStreamPass ClipboardPass() const;
    void RevalidateLoadedParts();
    int ValidatePart(int partId, int pinCount);

    // ---- the netlist ----
    std::string BuildNetlist(int config, const std::vector<std::uint32_t>& faultParts, int runKind, Simulation* testSet,
                             bool interactive);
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
    // The documents whose blocks or save lines are being written, outermost
    // first: a sub-drawing already on the walk contains itself.
    using SubDrawingWalk = std::vector<const SpiceDoc*>;
    // A walk starts here when none is given.
    std::string SubAssemblyBlocks(int config, const std::vector<std::uint32_t>& faultParts, int runKind,
                                  std::vector<std::string>& instancePath, SubDrawingWalk* walk = nullptr);
    std::string BuildSubAssemblyBlock(int config, const std::vector<std::uint32_t>& faultParts, int runKind,
                                      std::vector<std::string>& instancePath, xSubAssy& part, SubDrawingWalk& walk);
    // The lines of a configuration's parts inside its subcircuit, ending
    // ".ENDS", then the blocks of the sub-drawings it uses; empty when the
    // configuration is not known.
    std::string BuildSubcktBody(int config);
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
    CSubCkt subckts;
    int netlistRefused = 0;
    // The use counts of subcircuit names are the part document's
    // (AddSubcktUse, DropSubcktUse, SubcktUseCount).
    std::array<int, 4> analysisDefined{};
    std::vector<OptimizerRange> optimizerRanges;
    std::array<double, 12> logicLevels{};
    BridgeModels bridgeModels; // from logicLevels (RebuildBridgeModels)
    int templateTolerance = 0, templateSweep = 0, templateOptimize = 0;
    platform::ObjectArray<FaultList> faultLists;
    platform::ObjectList<VectorList> vectorLists;
    std::string probeText;
    platform::ObjectArray<CConfig> configs;
    std::int32_t currentConfigNumber = 0;
    platform::ObjectArray<Part> parts;
    std::vector<std::uint32_t> netlistedConfigs;
    // Two object arrays of the stream (after the configurations and after
    // the netlisted configurations) that no operation fills or reads: a
    // load keeps what a drawing holds there and a save writes it back.
    platform::ObjectArray<platform::Object> carriedObjectsAfterConfigs;
    platform::ObjectArray<platform::Object> carriedObjectsAfterNetlisted;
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
    SweepLoopTexts sweepLoop(SweepLoop loop) const;
    void setSweepLoop(SweepLoop loop, const SweepLoopTexts& texts);
    std::string paramOverride;
    std::vector<std::string> controlLines;
    int useControlBlock = 0;
    // Run settings.
    std::int32_t runMode = 0, measureAnalysis = 2;
    std::int32_t monteCases = 30, monteLots = 1, paramAfterMonte = 0;
    // Settings of the stored run-settings list (two after the measured
    // analysis, two after the lots) that no operation reads or sets: a new
    // drawing writes these values and a loaded one writes back what it read.
    std::array<std::int32_t, 2> carriedAfterAnalysis{0, 0};
    std::array<std::int32_t, 2> carriedAfterLots{1, 1};
    std::int32_t monteDistribution = 0, monteSeed = 1234;
    // Param and Include of Monte Carlo runs; the stored run settings have no
    // place for them, so a drawing opens with both set.
    std::int32_t includeMonte = 1, paramMonte = 1;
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

    // The simulation template chosen in the simulation control for runs of
    // the template mode (run mode 4).
    std::string simulationTemplateName;
    // The Monte Carlo pass the next netlist is written for.
    MonteCarloRunState monteCarloPass;
    // Set while a PCB export of the document runs: registering a part whose
    // package is lost tells the user.
    bool pcbExportRunning = false;

    // Bumped whenever a configuration's part lists change.
    void PartListsChanged() { ++membershipEpoch_; }

    // The fault-tree design window: the fault list it showed last and where
    // it stood on the screen (the window's own bytes); neither is stored.
    std::int32_t currentFaultList = 0;
    std::string faultTreeWindowGeometry;
    // The Main page's data reduction (0 Interactive, 1 Batch), script use
    // and vector-saving choice, beside runMode, its run mode.
    std::int32_t dataReduction = 0, useScripts = 0, saveDataChoice = -1;

protected:
    CBrowserApp& app_;
    // Which part ids a configuration holds (null: the configuration is not
    // known, so every part belongs); cached until the part lists change.
    const std::vector<char>* Membership(int config) const;
    const std::vector<char>* Membership(const CConfig* config) const;
    // The first live member after start; kEnd when there is none.
    static constexpr int kEnd = -2;
    int NextPartIn(int start, const CConfig* config) const;
    // Takes the node names of the configuration's parts from the parts, for
    // a switch to another configuration.
    void KeepPartNodes(CConfig& config);
    // Reads a part's vectors and node lists for a configuration.
    void RefreshVectorList(int config);
    std::string SubcktBodyText(CConfig& config, const std::vector<std::uint32_t>& faultParts, int runKind,
                               std::vector<std::string>& instancePath, SubDrawingWalk& walk);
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
    std::uint64_t membershipEpoch_ = 1;
    void WalkSubDrawings(std::string* text, int* count, const std::string& prefix, ScriptVec*& lastVector,
                         AssyTree* tree, bool treeOnly, std::string& missing, bool& complete, SubDrawingWalk& walk);
};

// ---- library-wide state ----

// The browser data version for an editor file format; 0 when unmapped.
std::int32_t VersionForFormat(std::int32_t format);

// Natural comparison (case-blind equality is StrEqualNoCase of spice_text.h).
using korvalen::CompareNatural;

} // namespace browser
