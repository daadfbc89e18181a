// The link between the drawings of the schematic editor and the simulation
// launcher Marriks. Every browser document embeds one `Marriks` object; the
// link joins the document's drawing with the launcher through two channels:
// the launcher's mailbox (IpcBillboard, mapped once for the whole library)
// and the launcher's automation object "Marriks.Application", driven through
// CMarriksAppDriver. Only one drawing of the process is the launcher's
// project; the link hands it the mailbox and the launcher's object, writes
// the simulate request and serves, at idle time, what the launcher leaves
// in the mailbox for the schematic side.
//
// Everything runs on the editor's user-interface thread. Waits are bounded
// polling loops that keep the window messages flowing.
#pragma once

#include "browser/netlist/drawing_driver.h"
#include "common/ipc_billboard.h"
#include "platform/automation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace browser {

class SpiceDoc;
class Simulation;

inline constexpr const char* kLauncherProgId = "Marriks.Application";
inline constexpr const char* kLauncherActiveProgId = "Marriks.Application.1";
inline constexpr const char* kTextEditorProgId = "Lexmo5.Document";
inline constexpr const char* kViewerProgId = "QeGraph.Document";
inline constexpr const char* kSimulatorProgId = "Simtrel4.Application.1";

// The launcher's automation object, member by member (dispatch ids of its
// interface, which numbers from 0). Calls throw platform::DispatchError when
// the launcher cannot be reached or refuses them.
class CMarriksAppDriver {
public:
    void AttachDispatch(std::shared_ptr<platform::Dispatch> launcher) { launcher_ = std::move(launcher); }
    void ReleaseDispatch() { launcher_.reset(); }
    const std::shared_ptr<platform::Dispatch>& object() const noexcept { return launcher_; }

    bool Quit();                                          // 5
    void SetCircuitFullName(const std::string& path);     // 14
    std::string GetCircuitFullName();                     // 14
    void SetInclude(bool on);                             // 16
    void SetParam(bool on);                               // 17
    bool GetParam();                                      // 17
    void SetCloseOpenedApps(bool on);                     // 18
    void SetSimPause(bool on);                            // 19
    void SetNomMonte(bool on);                            // 20
    void SetMonte(bool on);                               // 21
    void SetLots(std::int32_t lots);                      // 22
    void SetCases(std::int32_t cases);                    // 23
    void SetParamAfterMonte(bool on);                     // 24
    void SetFirstOpt(bool on);                            // 25
    void SetOpt(bool on);                                 // 26
    void SetParamAfterOpt(bool on);                       // 27
    std::shared_ptr<platform::Dispatch> GetTrovaAdvise(); // 28
    std::shared_ptr<platform::Dispatch> GetSpiceAdvise(); // 30
    void SetRemoteSpice(std::int32_t on);                 // 34

private:
    platform::Variant Call(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args = {});
    std::shared_ptr<platform::Dispatch> launcher_;
};

// How the link finds the other programs' objects: the running-object table
// (the session bus) by default.
class RunningObjectTable {
public:
    virtual ~RunningObjectTable() = default;
    // An object of the ProgID is registered.
    virtual bool IsRunning(const std::string& progId);
    // The registered object, null when none runs; throws DispatchError when
    // it runs but cannot be reached.
    virtual std::shared_ptr<platform::Dispatch> GetActive(const std::string& progId);
    // The object of a local server, started when it does not run; throws
    // DispatchError when it cannot be had.
    virtual std::shared_ptr<platform::Dispatch> Create(const std::string& progId);
};
// The record of the launcher link, shared by every document of the process
// (the program context's link).
struct MarriksLinkState {
    IpcBillboard* connectedBillboard = nullptr; // the project's mailbox; null when none is connected
    IpcBillboard mapping;                       // the mapped mailbox block
    IpcMailbox mailboxRef{&mapping};            // what the project drawing is handed
    std::unique_ptr<CMarriksAppDriver> launcherDriver;
    int launcherAttached = 0;
    int linkState = 0; // 0 no link, 1 through the mailbox only, 2 attached to the launcher's object
    std::string projectPath;
    // The project document is the program context's projectDocument
    // (browser/netlist/browser_app.h).
    int attachGuard = 0;
    int serveGuard = 0;
    int pollBusy = 0;
    int okToQuitLauncher = 1;
    int simControlOpen = 0;
    // The mailbox name: "marrik_shared_memory".
    std::string mailboxName{IpcBillboard::kName};
};
// What a command that needs an open project says without one.
inline constexpr const char* kNoProjectSelected =
    "No project has been selected.\nYou must either open an old drawing,\nor make a new one by saving your work.";
// Lets go of the mailbox and the launcher and forgets the link (the library
// ends; tests start over).
void ResetLinkState(MarriksLinkState& link);

// An object of the ProgID is registered in the running-object table.
bool ProgIdRunning(RunningObjectTable& table, const std::string& progId);
// Lets window messages through for `ticks` milliseconds; 1 when the
// program was asked to quit meanwhile, else 0.
int PumpPaintMessages(int ticks);

class Marriks {
public:
    // The program context's link record and running-object table.
    MarriksLinkState& Link() const;
    RunningObjectTable& Objects() const;
    IpcBillboard* billboard = nullptr; // the mapped mailbox; only the project document keeps it
    // A project is open: the link is up and this document holds the mailbox.
    bool ProjectOpen() const { return billboard && Link().linkState != 0; }
    SpiceDoc* document = nullptr; // set by the document to itself
    int sheetByLauncher = 0;
    int openEditorOnA = 1;
    int projectMismatch = 0;
    int quitPending = 0;
    int titlePending = 0;

    Marriks() = default;
    Marriks(const Marriks&) = delete;
    Marriks& operator=(const Marriks&) = delete;

    void Connect(const std::string& projectName, const std::string& drawingPath, int reconnect);
    // 0 created, 2 opened, 1 opened but already claimed by a schematic side, -1 failure.
    int OpenBillboard(const std::string& name);
    // The launcher's object attached to the driver, or null.
    std::shared_ptr<platform::Dispatch> GetActiveLauncher(CMarriksAppDriver* driver);
    // The launcher the link was attached to has gone: its mark is missing
    // from the project's mailbox.
    bool LauncherLost() const;
    // The running launcher's object, or that of one started for the link
    // when none runs, attached to the driver; null when none can be had.
    std::shared_ptr<platform::Dispatch> FindOrStartLauncher(CMarriksAppDriver* driver);
    // After a lost launcher, links the project to a live one again (started
    // when none runs); the old object stays when none can be had. 1 when a
    // launcher was linked and the mailbox shows it.
    int RelinkLostLauncher();
    int AnyPeerPresent();
    int ClearAbsentPeers(int openResult, int reconnect);
    void BindProject(const std::string& projectName, const std::string& drawingPath);
    int AttachLauncher();
    // 1 when the request was posted (to a stopped simulator, or to one that
    // waits idle), 0 when it was refused.
    int RequestSimulation(SpiceDoc* doc, Simulation* record, int configuration, int force);
    // 1 when a schematic request (code 5) was served.
    int PollBillboard();
    // Byte 36: whether the drawing has unsaved changes (unless it asked for a run).
    void PostDocumentState();
    void ServeCommands();
    void ReleaseBillboard();
    void RequestTextEditor();
    void RequestViewer();
    void RequestLauncherForward();
    void CancelPendingQuit();
    int CheckCancel();
    // 1 as soon as the launcher's presence byte reads 0, 0 after 10 s.
    int WaitForLauncherExit();
    // The link's part of closing the document (run by the document's destructor).
    void DocumentClosing();

    // The mailbox handle for the drawing: null while the document has no mailbox.
    IpcMailbox* MailboxRef() const;

private:
    bool IsProject() const;
    // A launcher started for the link, its object attached to the driver;
    // null when it cannot be started.
    std::shared_ptr<platform::Dispatch> StartLauncher(CMarriksAppDriver* driver);
    void TellDrawingLauncher(const std::shared_ptr<platform::Dispatch>& launcher);
    // The driver holds the launcher's object: the link is attached, the
    // launcher gets the circuit and the drawing the launcher.
    void AdoptLauncher(const std::shared_ptr<platform::Dispatch>& launcher, const std::string& circuitPath);
    void TellDrawingMailbox();
    void DropDriver();
};

} // namespace browser
