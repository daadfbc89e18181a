// The automation methods through which the editor's menus reach the
// simulation side: simulate, the Simulation Control sheet and its set-up
// dialogs, the text editor and the viewer, the netlist editor loop, values
// changed in a running simulation, and keeping the drawing joined to the
// launcher. Dialogs of the part browser, the simulation control and the
// component database run behind the user-interface seam.
#include "browser/automation/part_browser.h"

#include "browser/launcher/marriks_link.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace browser {

using B = IpcBillboard;

namespace {

constexpr const char* kNoProject = kNoProjectSelected;

void Say(const std::string& text, std::uint32_t icon = platform::mb::IconWarning)
{
    platform::messages().show(text, "Dravmont", platform::mb::Ok | icon);
}

// Starts a program of the install tree named in its stored form below the
// install root ("\pr\Lexmo5"). False when it could not be started.
bool StartInstalledProgram(const std::string& relative, platform::Process& slot)
{
    std::string root = GetInstallDir();
    // The relative path brings its own leading separator, so those at the end of the root are
    // taken off: "C:\app\" and "\pr\Lexmo5" join as "C:\app\pr\Lexmo5".
    while (!root.empty() && (root.back() == '\\' || root.back() == '/'))
        root.pop_back();
    // Also met when the root was nothing but separators. Going on would look for the program from
    // the top of the file system.
    if (root.empty())
        return false;
    const std::string native = platform::nativePathFor(root + relative);
    platform::StartOptions options;
    options.nullInput = true;
    // Started into a local first, so a failed start leaves the caller's slot as it was.
    platform::Process started = platform::Process::start(native, {}, options);
    if (!started.started())
        return false;
    // The slot may still hold a program started earlier; it is let go before the new one takes its
    // place.
    if (slot.started())
        slot.detach();
    slot = std::move(started);
    return true;
}

// Runs a call on the drawing if one is attached and swallows its DispatchError. The caller is not
// told of either case, so variables the call fills need a usable value beforehand: marriks presets
// config with currentConfigNumber. Steps done before an error stay done, and other exceptions pass
// through.
template <class F>
void WithDrawing(PartBrowser& doc, F&& call)
{
    if (!doc.drawing.IsAttached())
        return;
    try {
        call(doc.drawing);
    } catch (const platform::DispatchError&) {
    }
}

// Marks an Alter dialog open until the way out.
struct AlterOpenScope {
    // The flag falls in the destructor, so each early return in DoAlter clears it as well.
    explicit AlterOpenScope(bool& open) : open_(open) { open_ = true; }
    ~AlterOpenScope() { open_ = false; }
    // A copy would clear the flag when it dies, while the dialog is still open.
    AlterOpenScope(const AlterOpenScope&) = delete;
    AlterOpenScope& operator=(const AlterOpenScope&) = delete;

private:
    bool& open_;
};

} // namespace

// Replaces the way programs are started and returns the way used until now. With none set, that is
// StartInstalledProgram and not an empty starter, so the caller can put the returned value back as
// it is. Passing an empty starter brings the default back, since StartProgram tests for it.
ProgramStarter CBrowserApp::SetProgramStarter(ProgramStarter starter)
{
    ProgramStarter previous = starter_ ? starter_ : ProgramStarter(StartInstalledProgram);
    starter_ = std::move(starter);
    return previous;
}

bool CBrowserApp::StartProgram(const std::string& relative, platform::Process& slot)
{
    return starter_ ? starter_(relative, slot) : StartInstalledProgram(relative, slot);
}

// Marks the pages to be brought up to date after a dialog of the given page closes. Flags are
// raised here and not lowered, so repeated closes add up until someone clears them. Main also
// refreshes the Measurements page at once.
void SpiceDoc::OnDialogClosed(SimulationPage page)
{
    switch (page) {
    case SimulationPage::Measurements: pageRefresh.vectors = 1; break;
    case SimulationPage::TestConfigurations:
        pageRefresh.measurements = pageRefresh.vectors = pageRefresh.faults = 1;
        break;
    case SimulationPage::Vectors: pageRefresh.measurements = 1; break;
    case SimulationPage::Main:
        pageRefresh.main = 1;
        ui().RefreshSimulationPage(*this, SimulationPage::Measurements);
        break;
    case SimulationPage::Faults: break;
    }
}

int RunKindForMode(int runMode)
{
    // The modes of the Main page: Standard, Sweep, Monte Carlo, Optimizer,
    // Simulation Template, Faults (the first failure mode).
    static const int kinds[] = {runkind::Plain,     runkind::Sweep,    runkind::Tolerance,
                                runkind::Optimizer, runkind::Template, runkind::FirstFailureMode};
    // A mode outside 0 to 5 yields 0, the kind for which SetLauncherRunOptions resets the options.
    return runMode >= 0 && runMode < 6 ? kinds[runMode] : 0;
}

// Sends the launcher the options for a run and returns the kind it was given, or 0 without a
// launcher object or after an error. For kind 0 the result therefore cannot tell success from
// failure. Kinds other than 0 and Sweep come back unchanged with nothing sent.
int SetLauncherRunOptions(int runKind, SpiceDoc& doc)
{
    CMarriksAppDriver* driver = doc.app().link.launcherDriver.get();
    if (!driver || !driver->object())
        return 0;
    try {
        if (runKind == 0) {
            // Options that are off are sent too; one left out would keep what an earlier sweep had
            // set.
            driver->SetMonte(false);
            driver->SetOpt(false);
            driver->SetCloseOpenedApps(false);
            driver->SetParamAfterMonte(false);
            driver->SetParamAfterOpt(false);
            driver->SetFirstOpt(false);
            driver->SetNomMonte(false);
            driver->SetInclude(doc.includeSimulate != 0);
            driver->SetParam(doc.paramSimulate != 0);
            driver->GetParam();
        } else if (runKind == runkind::Sweep) {
            // The launcher's sweep: one run per step of the "*OPT" loops.
            driver->SetMonte(false);
            driver->SetOpt(true);
            driver->SetCloseOpenedApps(false);
            driver->SetParamAfterMonte(false);
            driver->SetFirstOpt(false);
            driver->SetNomMonte(false);
            driver->SetInclude(doc.includeSweep == 1);
            driver->SetParam(doc.paramSweep == 1);
            driver->SetParamAfterOpt(doc.paramAfterSweep != 0);
            driver->GetParam();
        }
    } catch (const platform::DispatchError&) {
        // Options sent before the error are not taken back.
        return 0;
    }
    return runKind;
}

// ---- simulate ---------------------------------------------------------------------

void PartBrowser::Simulate(bool force)
{
    // Stored ahead of the checks, so the wish holds even when this call returns early.
    app_.forceNetlistRewrite = force;
    WaitCursor wait(ui());
    MarriksLinkState& L = app_.link;
    if (L.linkState == 0) {
        Say(kNoProject);
        return;
    }
    if (!launcherLink.billboard) {
        Say("You can only simulate one schematic or schematic hierarchy\r\nat a time for the current "
            "project.\r\nPlease "
            "close extra schematics");
        return;
    }
    // A launcher that went away since the drawing linked to it is replaced
    // by a live one first.
    launcherLink.RelinkLostLauncher();
    if (launcherLink.billboard->byte(B::kLauncherPresent) == 0) {
        Say("MARRIKS is not running.\nStart MARRIKS to run simulations.", platform::mb::IconError);
        return;
    }
    // The document follows the configuration selected in the drawing before the run is requested.
    // If the drawing does not answer, the current one stays.
    WithDrawing(*this, [&](CDravDrawingDriver& d) { SwitchConfig(d.GetConfig()); });
    // Kind 0 clears sweep options of an earlier run. The result is not looked at: a launcher that
    // refuses the options still gets the request.
    SetLauncherRunOptions(0, *this);
    if (launcherLink.billboard) {
        launcherLink.openEditorOnA = 1;
        launcherLink.RequestSimulation(this, nullptr, -1, 0);
    }
}

// Runs the project's document, which need not be this one. With no project document, or one of
// another type, the cast gives null and nothing happens.
void PartBrowser::SimulateProject(bool force)
{
    if (auto* top = dynamic_cast<PartBrowser*>(app_.projectDocument))
        top->Simulate(force);
}

// ---- simulation control -------------------------------------------------------------

void PartBrowser::BuildSimulationList()
{
    // A list that already has records is kept as it is. Errors of the drawing are not caught here;
    // marriks makes the call inside WithDrawing.
    if (!simulations.empty() || !drawing.IsAttached())
        return;
    std::vector<std::string> setups;
    const std::string names = drawing.GetECNames();
    std::size_t start = 0;
    // Splits the names at line feeds and drops empty ones: "A\n\nB" gives "A" and "B", and a line
    // feed at the end adds nothing.
    while (start < names.size()) {
        const std::size_t end = names.find('\n', start);
        const std::string name = names.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!name.empty())
            setups.push_back(name);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Without any set-up the "-" still gives each configuration one record.
    if (setups.empty())
        setups.push_back("-");
    // The position is the run number handed to GetRun, AC being 0 and TRAN 3, so the order must
    // not change.
    static const char* kAnalyses[] = {"AC", "DC", "OP", "TRAN"};
    // Configurations in the drawing's order; a drawing that never ends its
    // list (or lists one twice) stops the walk.
    std::vector<int> seen;
    // -1 both asks for the first configuration and marks the end. Two configurations with three
    // set-ups make six records.
    for (int config = drawing.GetNextConfig(-1); config != -1; config = drawing.GetNextConfig(config)) {
        if (std::find(seen.begin(), seen.end(), config) != seen.end() || seen.size() >= 4096)
            break;
        seen.push_back(config);
        for (const std::string& setup : setups) {
            auto record = std::make_unique<Simulation>();
            record->configNumber = config;
            record->setupName = setup;
            record->setupNumber = drawing.GetECConfigNum(setup);
            // GetECAnalList takes no set-up name, so the set-up has to be selected in the drawing
            // first.
            drawing.SetECConfiguration(setup);
            for (int a = 0; a < 4; ++a)
                if (!drawing.GetECAnalList(kAnalyses[a]).empty())
                    record->GetRun(a);
            simulations.push_back(std::move(record));
        }
    }
}

// Opens the Simulation Control sheet, or brings forward what stands in for it. It returns the
// sheet's result, and 2 when the sheet was not opened.
int PartBrowser::marriks()
{
    MarriksLinkState& L = app_.link;
    if (L.linkState == 0) {
        Say(kNoProject);
        return 2;
    }
    if (L.linkState == 1) {
        launcherLink.RequestLauncherForward();
        return 2;
    }
    // One sheet serves the whole application; a second request raises the open one.
    if (L.simControlOpen) {
        ui().BringEditorForward();
        ui().RaiseSimulationControl(*this);
        return 2;
    }
    if (isProjectDoc)
        WithDrawing(*this, [](CDravDrawingDriver& d) { d.Activate(); });
    // A document outside the project leaves the answer to the launcher, by way of the request code
    // on the billboard.
    if (!isProjectDoc && L.connectedBillboard) {
        L.connectedBillboard->setByte(B::kRequestCode, B::kRequestRaiseLauncher);
        return 2;
    }
    L.simControlOpen = 1;
    int config = currentConfigNumber;
    std::string setup;
    WithDrawing(*this, [&](CDravDrawingDriver& d) {
        config = d.GetConfig();
        SwitchConfig(config);
        BuildSimulationList();
        setup = d.GetCheckedSpiceSetupName();
    });
    pageRefresh.measurements = pageRefresh.vectors = pageRefresh.faults = 1;
    sheetActive = 1;
    const int result = ui().RunDialog(*this, kSimulationControlSheet, -1);
    // Result 1 keeps the configuration and set-up chosen in the sheet. Any other result puts them
    // back, touching the drawing only where they differ. The drawing is then marked changed unless
    // the result was 2, so a result other than 1 and 2 does both.
    if (result != 1)
        WithDrawing(*this, [&](CDravDrawingDriver& d) {
            if (d.GetConfig() != config)
                d.SetConfig(config);
            if (d.GetCheckedSpiceSetupName() != setup)
                d.SetECConfiguration(setup);
        });
    sheetActive = 0;
    if (result != 2)
        WithDrawing(*this, [](CDravDrawingDriver& d) { d.SetDirty(); });
    if (L.connectedBillboard && launcherLink.billboard)
        launcherLink.billboard->clear(B::kNoEditorOnErrors);
    L.simControlOpen = 0;
    return result;
}

void PartBrowser::ShowSetupDialog(int dialogId)
{
    ui().RunDialog(*this, dialogId, -1);
}

// ---- programs ---------------------------------------------------------------------------

void PartBrowser::textedit()
{
    // With a link the launcher is asked for its editor; without one the editor is started from
    // here, so it works with no project open.
    if (app_.link.linkState != 0) {
        launcherLink.RequestTextEditor();
        return;
    }
    if (!app_.StartProgram("\\pr\\Lexmo5", app_.textEditor))
        Say("Launch Failed", platform::mb::IconError);
}

void PartBrowser::trova()
{
    if (app_.link.linkState != 0)
        launcherLink.RequestViewer();
    else
        Say(kNoProject);
}

void PartBrowser::netEdit()
{
    // A reference to the application's field, so the part is remembered from one call to the next.
    int& remembered = app_.netEditorPart;
    for (;;) {
        int config = currentConfigNumber;
        WithDrawing(*this, [&](CDravDrawingDriver& d) {
            // A part selected in the drawing takes precedence over the remembered one.
            const int selected = d.GetNextSelecedPart(-1);
            if (selected >= 0)
                remembered = selected;
            config = d.GetConfig();
        });
        SelectConfig(config);
        if (remembered < 0)
            remembered = NextPartInConfig(-1, config);
        else if (remembered >= partCount())
            remembered = PrevPartInConfig(partCount() - 1, config);
        // Ends the command when the configuration has no part to offer.
        if (!InTable(remembered))
            return;
        const int result = ui().RunNetListEditor(*this, remembered);
        // The editor returns the chosen part plus 100, so 107 means part 7; lower results end the
        // command.
        if (result < 100 || !InTable(result - 100))
            return;
        int part = result - 100;
        remembered = part;
        int answer = 0;
        do {
            Part* p = partAt(part);
            answer = DoLabel(part, p ? p->refDes : std::string());
            // Any answer but 2 may have changed the label, so the part is redrawn.
            if (answer != 2)
                WithDrawing(*this, [&](CDravDrawingDriver& d) { d.InvalidatePart(part); });
            int next = part;
            // 1053 steps to the next part and 1054 to the previous one. With no further part in
            // that direction the same part is opened again. Other answers lead back to the netlist
            // editor.
            if (answer == 1053)
                next = NextPartInConfig(part, config);
            else if (answer == 1054)
                next = PrevPartInConfig(part, config);
            if (next != part && InTable(next)) {
                part = next;
                remembered = part;
                WithDrawing(*this, [&](CDravDrawingDriver& d) { d.SelectPart(part, false); });
            }
        } while (answer == 1053 || answer == 1054);
    }
}

// ---- the link -------------------------------------------------------------------------

std::string PartBrowser::GetProjectName()
{
    MarriksLinkState& L = app_.link;
    std::string text = "Project :: ";
    IpcBillboard* b = launcherLink.billboard;
    // With no launcher present the name comes from the stored path and no automation call is
    // tried.
    if (!L.launcherDriver || !b || b->byte(B::kLauncherPresent) == 0) {
        text += L.projectPath.empty() ? std::string("No Project") : L.projectPath;
    } else if (L.linkState == 1) {
        text += L.projectPath;
    } else {
        try {
            text += L.launcherDriver->GetCircuitFullName();
        } catch (const platform::DispatchError&) {
            Say("Failed to make the OLE connection with Marriks", platform::mb::IconError);
            // The broken connection is dropped completely, so the next call finds no driver and
            // answers from the stored path. This call returns an empty text, without the "Project
            // :: " prefix.
            L.launcherDriver->ReleaseDispatch();
            L.launcherDriver.reset();
            L.launcherAttached = 0;
            L.connectedBillboard = nullptr;
            return {};
        }
    }
    // Asking for the name also reports on the billboard that a schematic is present.
    if (L.launcherDriver && b)
        b->setByte(B::kSchematicPresent, 1);
    return text;
}

bool PartBrowser::ReconnectToMarriks()
{
    std::string name, path;
    WithDrawing(*this, [&](CDravDrawingDriver& d) {
        name = d.GetProjName();
        path = d.GetProjPathName();
    });
    // Empty too when no drawing is attached or it failed to answer.
    if (path.empty())
        return false;
    launcherLink.Connect(name, path, 1);
    // Connect's outcome is read from whether this document is now the project's.
    return isProjectDoc != 0;
}

// Cuts this document and its drawing off from the launcher. The application's driver and connected
// billboard stay, so JoinMarriks can use them again.
bool PartBrowser::SeparateFromMarriks()
{
    isProjectDoc = 0;
    launcherLink.billboard = nullptr;
    WithDrawing(*this, [](CDravDrawingDriver& d) {
        d.SetMarriksDispatch(nullptr);
        d.SetIpcPtr(nullptr);
    });
    return true;
}

bool PartBrowser::JoinMarriks()
{
    MarriksLinkState& L = app_.link;
    if (!L.launcherDriver)
        L.launcherDriver = std::make_unique<CMarriksAppDriver>();
    // The project's launcher may have gone since it linked: then the
    // drawing joins a live one, started when none runs.
    auto launcher = launcherLink.LauncherLost() ? launcherLink.FindOrStartLauncher(L.launcherDriver.get())
                                                : launcherLink.GetActiveLauncher(L.launcherDriver.get());
    // Up to here neither the document nor the drawing has been changed, so a failed join leaves
    // both as they were.
    if (!launcher)
        return false;
    isProjectDoc = 1;
    launcherLink.billboard = L.connectedBillboard;
    IpcMailbox* handle = launcherLink.MailboxRef();
    WithDrawing(*this, [&](CDravDrawingDriver& d) {
        d.SetMarriksDispatch(launcher);
        d.SetIpcPtr(handle);
    });
    if (IpcBillboard* b = L.connectedBillboard) {
        // A simulator still running is told to quit, and its running mark is watched for up to
        // kJoinWaitMs. Paint messages are pumped so that the windows stay drawn. Running out of
        // time brings a warning, but the join goes on.
        b->setByte(B::kSimulatorCommand, B::kCommandQuit);
        const auto start = std::chrono::steady_clock::now();
        bool stopped = true;
        while (b->byte(B::kSimulatorRunning)) {
            if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kJoinWaitMs)) {
                stopped = false;
                break;
            }
            PumpPaintMessages(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!stopped)
            Say("Spice failed to quit, check for Lexmo deadlock");
    }
    // From now on SimulateProject runs this document.
    app_.projectDocument = this;
    WithDrawing(*this, [&](CDravDrawingDriver& d) { L.projectPath = d.GetProjPathName(); });
    try {
        L.launcherDriver->SetCircuitFullName(L.projectPath);
    } catch (const platform::DispatchError&) {
    }
    return true;
}

// ---- running simulations -----------------------------------------------------------------

void PartBrowser::DoAlter(int id)
{
    MarriksLinkState& L = app_.link;
    IpcBillboard* b = launcherLink.billboard;
    // The wait for the viewer below pumps messages, so a second call could arrive before the first
    // has ended; alterOpen turns it away.
    if (app_.alterOpen || !L.launcherDriver || !b || b->byte(B::kSimulatorRunning) == 0)
        return;
    AlterOpenScope open(app_.alterOpen);
    if (b->byte(B::kViewerPresent) == 0) {
        if (!app_.StartProgram("\\pv\\Trova5", app_.viewer)) {
            Say("Trova Launch Failed", platform::mb::IconError);
        } else {
            // The viewer marks itself present once it runs; one that ends or
            // never comes up does not keep the editor waiting.
            const auto start = std::chrono::steady_clock::now();
            // Set back by one interval so that the first pass writes the request at once; later
            // passes repeat it every 100 ms.
            auto lastWrite = start - std::chrono::milliseconds(100);
            while (b->byte(B::kViewerPresent) == 0) {
                const auto now = std::chrono::steady_clock::now();
                // Gives up after kViewerWaitMs, or sooner when the viewer's process has ended.
                if (now - start >= std::chrono::milliseconds(kViewerWaitMs) || !app_.viewer.running()) {
                    Say("Trova Launch Failed", platform::mb::IconError);
                    return;
                }
                if (now - lastWrite >= std::chrono::milliseconds(100)) {
                    b->setByte(B::kRequestCode, B::kRequestSchematic);
                    lastWrite = now;
                }
                PumpPaintMessages(10);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    const Part* altered = id < 0 ? nullptr : partAt(id);
    // A negative id stands for no part and uses "Temp"; an id without a part gives an empty name.
    const std::string name = id < 0 ? std::string("Temp") : (altered ? altered->refDes : std::string());
    ui().RunAlter(*this, b, name, L.launcherDriver ? L.launcherDriver->object() : nullptr);
}

// ---- other dialogs -------------------------------------------------------------------------

void PartBrowser::DoParameters()
{
    // The dialog edits a copy, so leaving it with a result other than 1 changes nothing.
    std::array<double, 12> levels = logicLevels;
    if (ui().EditLogicLevels(*this, levels) != 1)
        return;
    // Stored first, because RebuildBridgeModels is not handed the new levels.
    logicLevels = levels;
    RebuildBridgeModels();
}

void PartBrowser::Export()
{
    if (app_.link.connectedBillboard)
        ui().RunDialog(*this, kExportDialog, -1);
    else
        Say("There is no current project.\nPlease open or save a drawing in order to make a project.");
}

void PartBrowser::BrowseFootprint(int id)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p)
        return;
    // Pins are edited for a part whose name has more than one element or that has an instance
    // index, and this needs a part number; "-" counts as none. A name of size 1 without an index
    // opens the picker, and an empty name does nothing.
    if (p->name.size() > 1 || p->instanceIndex >= 0) {
        if (p->partNumber.empty() || p->partNumber == "-")
            platform::messages().show("It is not possible to edit footprint pinout properties\nfor parts that do not "
                                      "have assigned part numbers.",
                                      "Part Name Error", platform::mb::Ok | platform::mb::IconError);
        else
            ui().RunDialog(*this, kFootprintPinsDialog, id);
    } else if (p->name.size() == 1) {
        ui().RunDialog(*this, kFootprintPickerDialog, id);
    }
}

// Switching off clears the entry only if it is this document's own: after A on, B on, A off, the
// entry still names B.
void PartBrowser::SymbolEditorActive(bool on)
{
    if (on)
        app_.symbolEditorDocument = this;
    else if (app_.symbolEditorDocument == this)
        app_.symbolEditorDocument = nullptr;
}

} // namespace browser
