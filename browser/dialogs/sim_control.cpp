/*
 * Holds the logic behind a page that lists test configurations, follows the selected one and
 * gathers what a simulation run needs. FillTestConfigList builds sorted entries, each carrying its
 * record's position in the document; the other functions go from a list row through that position
 * back to the record with EntrySimulation. Selecting an entry brings document and drawing to its
 * configuration and drops a chosen fault, and ChooseFault sets a new one. MakeRunSelection finally
 * combines rows, mode choices and fault. Calls to the drawing go through AskDrawing, so a failed
 * automation call yields a fallback value.
 */
#include "browser/dialogs/sim_control.h"

#include "browser/dialogs/sim_setup.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "browser/parts/spice_text.h"
#include "browser/sheet/property_page_rules.h"
#include "platform/automation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace browser {

// ---- the drawing through its automation object ----

namespace {

// Runs a call on the document's drawing; a drawing that is not attached, or
// fails the call, gives the fallback.
template <class F, class R>
R AskDrawing(SpiceDoc& doc, F&& call, R fallback)
{
    // R is deduced from the fallback, not from the call, which is why the string callers pass
    // std::string() and not a literal. Only DispatchError is caught; other exceptions pass through
    // to the caller.
    if (!doc.drawing.IsAttached())
        return fallback;
    try {
        return call(doc.drawing);
    } catch (const platform::DispatchError&) {
        return fallback;
    }
}

template <class F>
void TellDrawing(SpiceDoc& doc, F&& call)
{
    // The comma expression turns a call without a result into one that answers 0, so it can share
    // AskDrawing's checks. A failure is dropped and the caller does not hear of it.
    AskDrawing(
        doc, [&](CDravDrawingDriver& d) { return (call(d), 0); }, 0);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    // The length test comes first, so a text shorter than the prefix is turned down without a
    // comparison.
    return text.size() >= prefix.size() && StrEqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

int DocumentSimControlDrawing::CurrentConfig()
{
    // Without an answer from the drawing, the document's own current configuration number stands
    // in.
    return AskDrawing(
        doc_, [](CDravDrawingDriver& d) { return d.GetConfig(); }, doc_.currentConfigNumber);
}

std::string DocumentSimControlDrawing::ConfigName(int config)
{
    return AskDrawing(
        doc_, [config](CDravDrawingDriver& d) { return d.GetconfigName(config); }, std::string());
}

int DocumentSimControlDrawing::NextConfig(int config)
{
    return AskDrawing(
        doc_, [config](CDravDrawingDriver& d) { return d.GetNextConfig(config); }, -1);
}

std::string DocumentSimControlDrawing::CheckedSetupName()
{
    return AskDrawing(
        doc_, [](CDravDrawingDriver& d) { return d.GetCheckedSpiceSetupName(); }, std::string());
}

std::string DocumentSimControlDrawing::SetupNames()
{
    return AskDrawing(
        doc_, [](CDravDrawingDriver& d) { return d.GetECNames(); }, std::string());
}

int DocumentSimControlDrawing::SetupNumber(const std::string& setupName)
{
    return AskDrawing(
        doc_, [&](CDravDrawingDriver& d) { return d.GetECConfigNum(setupName); }, -1);
}

std::string DocumentSimControlDrawing::SetupName(int setupNumber)
{
    return AskDrawing(
        doc_, [setupNumber](CDravDrawingDriver& d) { return d.GetECConfigName(setupNumber); }, std::string());
}

void DocumentSimControlDrawing::SetConfigByName(const std::string& configName)
{
    TellDrawing(doc_, [&](CDravDrawingDriver& d) { d.SetConfigByName(configName); });
}

void DocumentSimControlDrawing::SetSetup(const std::string& setupName)
{
    TellDrawing(doc_, [&](CDravDrawingDriver& d) { d.SetECConfiguration(setupName); });
}

bool DocumentSimControlDrawing::Dirty()
{
    return AskDrawing(
        doc_, [](CDravDrawingDriver& d) { return d.GetDirty(); }, false);
}

int DocumentSimControlDrawing::FirstSelectedPart()
{
    // The search starts from -1, before the first part, and -1 is also the answer when the drawing
    // cannot be asked.
    return AskDrawing(
        doc_, [](CDravDrawingDriver& d) { return d.GetNextSelecedPart(-1); }, -1);
}

void DocumentSimControlDrawing::SelectDocumentConfig(int config)
{
    // SwitchConfig runs in any case. SelectConfig on the document runs only with an attached
    // drawing, and a DispatchError it raises is swallowed; the driver argument itself is not
    // needed, TellDrawing serves as the guard.
    doc_.SwitchConfig(config);
    TellDrawing(doc_, [&](CDravDrawingDriver&) { doc_.SelectConfig(config); });
}

void DocumentSimControlDrawing::SetConfig(int config)
{
    TellDrawing(doc_, [config](CDravDrawingDriver& d) { d.SetConfig(config); });
}

void DocumentSimControlDrawing::EditSetup(const std::string& setupName)
{
    TellDrawing(doc_, [&](CDravDrawingDriver& d) { d.DoECdialog(setupName); });
}

int DocumentSimControlDrawing::SaveDataChoice(int current)
{
    // If the dialog cannot be shown because the call fails, the current choice comes back
    // unchanged.
    return AskDrawing(
        doc_, [current](CDravDrawingDriver& d) { return d.InvokeSaveDataDialog(current); }, current);
}

void DocumentSimControlDrawing::RedrawPart(int part)
{
    TellDrawing(doc_, [part](CDravDrawingDriver& d) { d.InvalidatePart(part); });
}

void DocumentSimControlDrawing::SelectPart(int part)
{
    TellDrawing(doc_, [part](CDravDrawingDriver& d) { d.SelectPart(part, true); });
}

// ---- texts ----

std::string TestConfigText(const std::string& configName, const std::string& setupName)
{
    return configName + " + " + setupName;
}

bool SplitTestConfigText(const std::string& text, std::string& configName, std::string& setupName)
{
    // The first separator divides the text: "Main + Fast + Slow" gives "Main" and "Fast + Slow".
    // Without a separator both outputs keep their old values.
    const std::size_t at = text.find(" + ");
    if (at == std::string::npos)
        return false;
    configName = text.substr(0, at);
    setupName = text.substr(at + 3);
    return true;
}

bool ListTextLess(const std::string& a, const std::string& b)
{
    // Both sides are put in upper case, so names that differ only in case count as equal for the
    // sort.
    return Upper(a) < Upper(b);
}

// ---- the list ----

MainListFill FillTestConfigList(SpiceDoc& doc, SimControlDrawing& drawing)
{
    MainListFill fill;
    const std::string currentConfig = drawing.ConfigName(drawing.CurrentConfig());
    const std::string checkedSetup = drawing.CheckedSetupName();
    // The refresh mark is cleared before the early return below, so a drawing without a checked
    // set-up also counts as refreshed. The entries are then empty and currentSimulation keeps its
    // value.
    doc.pageRefresh.main = 0;
    if (checkedSetup.empty())
        return fill;
    int position = -1;
    int currentPosition = -1;
    for (auto& record : doc.simulations) {
        // The position goes up before any record is skipped, because EntrySimulation counts every
        // list element, freed and empty ones included.
        ++position;
        if (!record || record->configNumber == -1)
            continue;
        const std::string configName = drawing.ConfigName(record->configNumber);
        // A record whose configuration has no name in the drawing is left out of the list but
        // keeps its number, unlike one whose set-up is gone, which is freed below.
        if (configName.empty())
            continue;
        // A record without a set-up adopts the checked one. Its number has to be stored here,
        // since the name is read back through that number next.
        if (record->setupName.empty()) {
            record->setupName = checkedSetup;
            record->setupNumber = drawing.SetupNumber(checkedSetup);
        }
        // A set-up renamed in the drawing shows its new name; one deleted
        // there frees its record.
        record->setupName = drawing.SetupName(record->setupNumber);
        if (record->setupName.empty()) {
            record->configNumber = -1;
            continue;
        }
        fill.entries.push_back({TestConfigText(configName, record->setupName), position});
        // If several records match the current pair, the last one wins.
        if (configName == currentConfig && record->setupName == checkedSetup)
            currentPosition = position;
    }
    // Stable, so entries whose texts differ only in case stay in document order.
    std::stable_sort(fill.entries.begin(), fill.entries.end(),
                     [](const MainListEntry& a, const MainListEntry& b) { return ListTextLess(a.text, b.text); });
    if (currentPosition >= 0) {
        doc.currentSimulation = currentPosition;
        // Sorting has moved the entries, so the current row must be looked up by position. If
        // position 2 sorted to the top, currentSimulation is 2 while currentEntry is 0.
        for (std::size_t i = 0; i < fill.entries.size(); ++i)
            if (fill.entries[i].position == currentPosition)
                fill.currentEntry = static_cast<int>(i);
    }
    return fill;
}

OpeningEntry FindOpeningEntry(const std::vector<MainListEntry>& entries, const std::vector<int>& selected,
                              const std::string& configName, const std::string& setupName)
{
    // Three attempts, from strict to loose: the exact text, case included; then the first entry
    // that begins with the configuration's name in any case; then the row selected before, if it
    // still exists. Only the first is marked exact, which FollowOpeningEntry uses to decide
    // whether the set-up must be sent to the drawing.
    const std::string wanted = TestConfigText(configName, setupName);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].text == wanted)
            return {static_cast<int>(i), true};
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (StartsWithNoCase(entries[i].text, configName))
            return {static_cast<int>(i), false};
    if (!selected.empty() && selected.front() >= 0 && selected.front() < static_cast<int>(entries.size()))
        return {selected.front(), false};
    return {};
}

Simulation* EntrySimulation(SpiceDoc& doc, const MainListEntry& entry)
{
    int position = 0;
    // The answer points into the document's list, which keeps ownership. It is null for a position
    // past the end and for an empty element.
    for (auto& record : doc.simulations) {
        if (position == entry.position)
            return record.get();
        ++position;
    }
    return nullptr;
}

namespace {

void ClearFault(SpiceDoc& doc, MainPageSelection& state)
{
    state.faultPart = -1;
    state.faultButtonText = kNoFaultText;
    doc.faultText.clear();
}

// Makes the entry's configuration current when it is not; true when it was.
bool MakeEntryConfigCurrent(SpiceDoc& doc, SimControlDrawing& drawing, const Simulation& record,
                            MainPageSelection& state)
{
    if (record.configNumber == doc.currentConfigNumber)
        return true;
    // The name is written to the page state only when the configuration changes. The drawing is
    // switched by name before the document follows by number.
    state.configName = drawing.ConfigName(record.configNumber);
    drawing.SetConfigByName(state.configName);
    drawing.SelectDocumentConfig(record.configNumber);
    return false;
}

} // namespace

void FollowSelection(SpiceDoc& doc, SimControlDrawing& drawing, const std::vector<MainListEntry>& entries,
                     const std::vector<int>& selected, MainPageSelection& state)
{
    // The fault goes first, so it is dropped even when no row or several rows are selected and
    // nothing else happens.
    ClearFault(doc, state);
    if (selected.size() != 1 || selected.front() < 0 || selected.front() >= static_cast<int>(entries.size()))
        return;
    Simulation* record = EntrySimulation(doc, entries[static_cast<std::size_t>(selected.front())]);
    if (!record)
        return;
    MakeEntryConfigCurrent(doc, drawing, *record, state);
    state.setupName = record->setupName;
    // The set-up is sent even if the configuration was already current, since two entries can
    // share a configuration and differ in the set-up.
    drawing.SetSetup(state.setupName);
}

void FollowOpeningEntry(SpiceDoc& doc, SimControlDrawing& drawing, const std::vector<MainListEntry>& entries,
                        const OpeningEntry& opening, MainPageSelection& state)
{
    ClearFault(doc, state);
    if (opening.entry < 0 || opening.entry >= static_cast<int>(entries.size()))
        return;
    const MainListEntry& entry = entries[static_cast<std::size_t>(opening.entry)];
    Simulation* record = EntrySimulation(doc, entry);
    if (!record)
        return;
    // The names come from the entry's text first; if the configuration has to change, the next
    // call replaces the configuration name with the drawing's.
    SplitTestConfigText(entry.text, state.configName, state.setupName);
    const bool wasCurrent = MakeEntryConfigCurrent(doc, drawing, *record, state);
    // An exact match on the current configuration needs no call. After a change of configuration,
    // or a match by prefix or old row, the drawing may have another set-up active.
    if (!wasCurrent || !opening.exact)
        drawing.SetSetup(record->setupName);
}

// ---- run modes ----

namespace {

std::size_t ModeSlot(RunMode mode)
{
    return static_cast<std::size_t>(mode);
}

} // namespace

ModeControls OpeningModeControls(int storedMode, int storedReduction, bool sweepSetUp)
{
    ModeControls c;
    // Template is the upper end of the accepted range, so a mode numbered above it would open as
    // Standard. Negative numbers do so too.
    c.mode = storedMode >= 0 && storedMode <= static_cast<int>(RunMode::Template) ? static_cast<RunMode>(storedMode)
                                                                                  : RunMode::Standard;
    c.reduction = storedReduction == 1 ? DataReduction::Batch : DataReduction::Interactive;
    c.useScript = true;
    c.scriptEnabled = c.mode == RunMode::Standard;
    c.batchEnabled = c.mode != RunMode::Template;
    // The mode that runs is the one the page shows checked, so a stored
    // Sweep or Optimizer mode brings its own button out.
    if (c.mode == RunMode::Sweep || c.mode == RunMode::Optimizer)
        c.shown[ModeSlot(c.mode)] = true;
    if (c.mode == RunMode::MonteCarlo)
        c = PressModeButton(c, RunMode::MonteCarlo);
    // This comes last because it looks at the final mode to decide whether the Sweep button shows.
    return OfferSweep(c, sweepSetUp);
}

ModeControls OfferSweep(ModeControls c, bool sweepSetUp)
{
    // The running mode keeps its button: with no loop set up, Sweep stays visible while it is the
    // mode and is hidden by the next call after another mode was pressed.
    c.shown[ModeSlot(RunMode::Sweep)] = sweepSetUp || c.mode == RunMode::Sweep;
    return c;
}

bool SweepSetUp(const SpiceDoc& doc)
{
    for (const SweepLoop loop : {SweepLoop::Outer, SweepLoop::Inner}) {
        // A loop named "-" counts as not set up, just like one without a name. One named loop of
        // the two is enough.
        const std::string name = doc.sweepLoop(loop).name;
        if (!name.empty() && name != "-")
            return true;
    }
    return false;
}

ModeControls PressModeButton(ModeControls c, RunMode pressed)
{
    // Works on a copy and returns it, so the caller must store the result. Which buttons are shown
    // is not touched here; OfferSweep looks after Sweep.
    c.mode = pressed;
    switch (pressed) {
    case RunMode::Standard:
        c.reduction = DataReduction::Interactive;
        c.useScript = true;
        c.scriptEnabled = true;
        c.batchEnabled = true;
        break;
    case RunMode::Template:
        c.reduction = DataReduction::Interactive;
        c.useScript = true;
        c.scriptEnabled = false;
        c.batchEnabled = false;
        break;
    case RunMode::MonteCarlo:
    case RunMode::Sweep:
    case RunMode::Optimizer:
    case RunMode::Faults:
        // The data reduction and the script's check stay as they are.
        c.scriptEnabled = false;
        c.batchEnabled = true;
        break;
    }
    return c;
}

ModeControls ChooseTemplateMode(ModeControls c)
{
    return PressModeButton(c, RunMode::Template);
}

// ---- script templates ----

std::vector<std::string> ListScriptTemplates(const std::string& folder)
{
    std::vector<std::string> titles;
    std::error_code error;
    // The error code overloads keep a missing or unreadable folder from throwing; the loop then
    // does not start and the list is empty.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        // The extension is compared in upper case and the title stored so too: "noise.scp" is
        // listed as "NOISE". A folder with that extension is left out.
        if (Upper(path.extension().string()) == ".SCP" && it->is_regular_file(error))
            titles.push_back(Upper(path.stem().string()));
    }
    // Directory order is unspecified, so sorting gives the list, and any index into it, a fixed
    // order.
    std::sort(titles.begin(), titles.end());
    return titles;
}

int TemplateIndexInRange(int index, int count)
{
    // 0 is also the answer for an empty list, so the caller must check the count before using it
    // as an index.
    return index >= 0 && index < count ? index : 0;
}

std::string TemplateHelpPath(const std::string& folder, const std::string& templateName)
{
    // The parts are simply joined, so the folder must end with its separator.
    return folder + templateName + ".htm";
}

// ---- faults and part sheets ----

int StartingPart(const SpiceDoc& doc, int drawingSelected, int remembered)
{
    // A part selected in the drawing (0 or more) wins over the remembered one.
    return StartingPartInConfig(doc, drawingSelected >= 0 ? drawingSelected : remembered, -1);
}

FaultOutcome ChooseFault(SpiceDoc& doc, SimControlDrawing& drawing, const std::vector<MainListEntry>& entries,
                         const std::vector<int>& selected, int& remembered,
                         const std::function<std::optional<FaultChoice>(int part)>& choose, MainPageSelection& state)
{
    if (selected.size() != 1 || selected.front() < 0 || selected.front() >= static_cast<int>(entries.size()))
        return FaultOutcome::NotOneSelected;
    const Simulation* record = EntrySimulation(doc, entries[static_cast<std::size_t>(selected.front())]);
    // The configuration is brought up to date before the drawing is asked for its selected part.
    // An unsaved change is reason enough, even when the right configuration is selected.
    if (record && (drawing.Dirty() || record->configNumber != doc.selectedConfig))
        drawing.SelectDocumentConfig(record->configNumber);
    const int start = StartingPart(doc, drawing.FirstSelectedPart(), remembered);
    if (start < 0)
        return FaultOutcome::NoPart;
    const std::optional<FaultChoice> choice = choose(start);
    if (!choice) {
        // Only the part is reset on cancel; the caption, the document's fault text and the
        // remembered part stay. MakeRunSelection checks faultPart, so the text left behind does
        // not reach the run.
        state.faultPart = -1;
        return FaultOutcome::Cancelled;
    }
    remembered = choice->part;
    state.faultButtonText = choice->caption;
    state.faultPart = choice->part;
    state.faultMode = choice->mode;
    doc.faultText = choice->faultText;
    doc.faultState[0] = choice->mode;
    return FaultOutcome::Chosen;
}

// ---- simulate ----

void SaveChoicesToDocument(SpiceDoc& doc, const MainPageChoices& choices)
{
    doc.runMode = static_cast<std::int32_t>(choices.modes.mode);
    doc.dataReduction = choices.modes.reduction == DataReduction::Batch ? 1 : 0;
    doc.useScripts = choices.modes.useScript ? 1 : 0;
    doc.saveDataChoice = choices.saveData;
    // In the other modes the stored template name stays, so it is still there when Template mode
    // is chosen again.
    if (choices.modes.mode == RunMode::Template)
        doc.simulationTemplateName = choices.templateName;
}

RunSelection MakeRunSelection(SpiceDoc& doc, const std::vector<MainListEntry>& entries,
                              const std::vector<int>& selected, const MainPageChoices& choices,
                              const MainPageSelection& state, int timeLimitSeconds)
{
    RunSelection selection;
    std::vector<int> inOrder = selected;
    // Sorted and freed of duplicates, the rows run in list order, whatever order they were clicked
    // in: 4, 1, 4 becomes 1, 4. Rows out of range or without a record are passed over, so the
    // result may hold no entries.
    std::sort(inOrder.begin(), inOrder.end());
    inOrder.erase(std::unique(inOrder.begin(), inOrder.end()), inOrder.end());
    for (int index : inOrder) {
        if (index < 0 || index >= static_cast<int>(entries.size()))
            continue;
        const MainListEntry& entry = entries[static_cast<std::size_t>(index)];
        // The record is a pointer into the document's list, so the selection must not be used
        // after that record is removed.
        if (Simulation* record = EntrySimulation(doc, entry))
            selection.entries.push_back({record, entry.text});
    }
    selection.mode = choices.modes.mode;
    selection.useScript = choices.modes.useScript;
    selection.reduction = choices.modes.reduction;
    selection.lots = doc.monteLots;
    selection.cases = doc.monteCases;
    selection.timeLimitSeconds = timeLimitSeconds;
    selection.faultPart = state.faultPart;
    // The text goes along only with a chosen part; the document may still hold one from before a
    // cancelled choice.
    selection.faultText = state.faultPart >= 0 ? doc.faultText : std::string();
    return selection;
}

} // namespace browser
