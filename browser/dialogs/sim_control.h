// The rules of the "Simulation Control" sheet's Main page, without windows:
// the test-configuration list (a drawing configuration paired with a
// simulator set-up) filled from the document's Simulation records and kept
// in step with the drawing's names; which entry the page opens on and how a
// selection makes its configuration current; the run-mode buttons; the
// script templates; the part a fault choice or a sweep starts from and the
// walk through part sheets with Next and Prev; and the RunSelection that
// "Simulate Selections" hands to RunSequence.
//
// The drawing is reached through SimControlDrawing, so the rules run against
// a stub in the tests and against the drawing's automation object in the
// editor (DocumentSimControlDrawing).
#pragma once

#include "browser/dialogs/failure_dialogs.h"
#include "browser/netlist/run_sequence.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace browser {

class SpiceDoc;
class Simulation;

// What the simulation control asks of the drawing.
class SimControlDrawing {
public:
    virtual ~SimControlDrawing() = default;
    virtual int CurrentConfig() = 0;
    virtual std::string ConfigName(int config) = 0;
    // The configuration after `config` (-1: the first); -1 after the last.
    virtual int NextConfig(int config) = 0;
    virtual std::string CheckedSetupName() = 0;
    // Every set-up name, each followed by "\n".
    virtual std::string SetupNames() = 0;
    virtual int SetupNumber(const std::string& setupName) = 0;
    virtual std::string SetupName(int setupNumber) = 0;
    virtual void SetConfigByName(const std::string& configName) = 0;
    virtual void SetSetup(const std::string& setupName) = 0;
    virtual bool Dirty() = 0;
    // The drawing's first selected part, -1 when none.
    virtual int FirstSelectedPart() = 0;
    // The document takes the configuration's parts and vectors.
    virtual void SelectDocumentConfig(int config) = 0;
    virtual void SetConfig(int config) = 0;
    // The drawing's simulation set-up dialog for a set-up name.
    virtual void EditSetup(const std::string& setupName) = 0;
    // The drawing's save-data dialog over the current choice: the new one.
    virtual int SaveDataChoice(int current) = 0;
    virtual void RedrawPart(int part) = 0;
    virtual void SelectPart(int part) = 0;
};

// The drawing of a document through its automation object; a drawing that
// is not attached or fails a call answers empty.
class DocumentSimControlDrawing : public SimControlDrawing {
public:
    explicit DocumentSimControlDrawing(SpiceDoc& doc) : doc_(doc) {}
    int CurrentConfig() override;
    std::string ConfigName(int config) override;
    int NextConfig(int config) override;
    std::string CheckedSetupName() override;
    std::string SetupNames() override;
    int SetupNumber(const std::string& setupName) override;
    std::string SetupName(int setupNumber) override;
    void SetConfigByName(const std::string& configName) override;
    void SetSetup(const std::string& setupName) override;
    bool Dirty() override;
    int FirstSelectedPart() override;
    void SelectDocumentConfig(int config) override;
    void SetConfig(int config) override;
    void EditSetup(const std::string& setupName) override;
    int SaveDataChoice(int current) override;
    void RedrawPart(int part) override;
    void SelectPart(int part) override;

private:
    SpiceDoc& doc_;
};

// "<configuration> + <set-up>", as both pages list a test configuration.
std::string TestConfigText(const std::string& configName, const std::string& setupName);
// Splits a list text at its first " + "; false when it holds none.
bool SplitTestConfigText(const std::string& text, std::string& configName, std::string& setupName);
// Orders list texts as the sorted lists do: without regard to case.
bool ListTextLess(const std::string& a, const std::string& b);

inline constexpr const char* kSelectOneMessage = "Please select one and only one test configuration";
inline constexpr const char* kNoItemsSelectedMessage = "No Items are Selected";
inline constexpr const char* kNoProjectMessage =
    "No project has been selected.\nYou must either open an old drawing,\nor make a new one by saving your work.";
inline constexpr const char* kNoPartsToOptimize = "The drawing has no parts to optimize";
inline constexpr const char* kNoPartsToSweep = "The drawing has no parts to sweep";
inline constexpr const char* kNoFaultText = "Fault: (none)";

// ---- the test-configuration list ----

// One entry of the Main page's list: its text and the position of its
// Simulation record in the document's list.
struct MainListEntry {
    std::string text;
    int position = -1;
};

struct MainListFill {
    std::vector<MainListEntry> entries; // in the list's sorted order
    int currentEntry = -1;              // the entry of the drawing's configuration and set-up
};

// Rebuilds the list from the document's records: records of a deleted
// set-up are freed (configuration -1); a record without a set-up takes the
// checked one; each takes the name its set-up has now. The entry of the
// current configuration and checked set-up becomes the document's current
// test configuration. Clears the document's request to rebuild the list.
MainListFill FillTestConfigList(SpiceDoc& doc, SimControlDrawing& drawing);

// The entry the page opens on (`selected`: the selected entries): the one
// whose text is exactly "<config> + <set-up>", else the first that starts
// with the configuration's name, else the first selected (-1 when none).
struct OpeningEntry {
    int entry = -1;
    bool exact = false;
};
OpeningEntry FindOpeningEntry(const std::vector<MainListEntry>& entries, const std::vector<int>& selected,
                              const std::string& configName, const std::string& setupName);

// What the Main page keeps of the chosen entry and fault.
struct MainPageSelection {
    std::string configName;
    std::string setupName;
    int faultPart = -1;
    int faultMode = 0;
    std::string faultButtonText = kNoFaultText;
};

// A selection change: the fault choice is cleared; with exactly one entry
// selected, its configuration becomes current (when it is not) and its
// set-up the drawing's checked one.
void FollowSelection(SpiceDoc& doc, SimControlDrawing& drawing, const std::vector<MainListEntry>& entries,
                     const std::vector<int>& selected, MainPageSelection& state);
// The opening's form: the opening entry's configuration becomes current,
// and the set-up is checked unless the configuration was current and the
// match exact.
void FollowOpeningEntry(SpiceDoc& doc, SimControlDrawing& drawing, const std::vector<MainListEntry>& entries,
                        const OpeningEntry& opening, MainPageSelection& state);

// The Simulation record of an entry; null when gone.
Simulation* EntrySimulation(SpiceDoc& doc, const MainListEntry& entry);

// ---- run modes ----

// The mode buttons and the boxes they govern.
struct ModeControls {
    RunMode mode = RunMode::Standard;
    DataReduction reduction = DataReduction::Interactive;
    bool useScript = true;
    bool scriptEnabled = true;
    bool batchEnabled = true;
    // Which mode buttons show, by RunMode.
    std::array<bool, 6> shown{true, false, true, false, true, false};
};

// The buttons as the page opens with the stored mode and data reduction:
// a stored Faults mode becomes Standard; a stored Sweep or Optimizer mode,
// which is what runs, shows its own button checked. A sweep set up in the
// drawing (sweepSetUp) shows the Sweep button, so that it can be chosen.
ModeControls OpeningModeControls(int storedMode, int storedReduction, bool sweepSetUp = false);
// The Sweep button shown once a sweep is set up (and while Sweep is the
// mode); hidden otherwise.
ModeControls OfferSweep(ModeControls controls, bool sweepSetUp);
// Whether the document's sweep loops step a variable.
bool SweepSetUp(const SpiceDoc& doc);
// A press of a mode button.
ModeControls PressModeButton(ModeControls controls, RunMode pressed);
// A template chosen in the template list: the template mode.
ModeControls ChooseTemplateMode(ModeControls controls);

// ---- script templates ----

// The titles (names without ".scp", in upper case) of the "*.scp" files of
// a folder, sorted.
std::vector<std::string> ListScriptTemplates(const std::string& folder);
// The template index to select: 0 when out of range.
int TemplateIndexInRange(int index, int count);
// The help page of a template: the folder, the name and ".htm".
std::string TemplateHelpPath(const std::string& folder, const std::string& templateName);

// ---- faults and part sheets ----

// The part a fault choice or a set-up's part walk starts from: the
// drawing's selected part, else the remembered one (kept when it is in the
// current configuration, else the one before it, else the first), else the
// configuration's first part; -1 when the configuration has no part.
int StartingPart(const SpiceDoc& doc, int drawingSelected, int remembered);

// The fault choice: `choose` runs Select Failure Mode on a part and gives
// its choice (nullopt for Cancel). The document and the page take an OK'd
// choice; Cancel leaves no fault part. `remembered` is the part the next
// choice starts from.
enum class FaultOutcome { Chosen, Cancelled, NotOneSelected, NoPart };
FaultOutcome ChooseFault(SpiceDoc& doc, SimControlDrawing& drawing, const std::vector<MainListEntry>& entries,
                         const std::vector<int>& selected, int& remembered,
                         const std::function<std::optional<FaultChoice>(int part)>& choose, MainPageSelection& state);

// ---- simulate ----

// The Main page's choices as the document keeps them.
struct MainPageChoices {
    ModeControls modes;
    int saveData = -1;
    std::string templateName;
};
void SaveChoicesToDocument(SpiceDoc& doc, const MainPageChoices& choices);

// What "Simulate Selections" hands to RunSequence: the selected entries in
// list order, the mode that will run, the document's lots and cases, the
// standard run's time limit and the chosen fault.
RunSelection MakeRunSelection(SpiceDoc& doc, const std::vector<MainListEntry>& entries,
                              const std::vector<int>& selected, const MainPageChoices& choices,
                              const MainPageSelection& state, int timeLimitSeconds);

} // namespace browser
