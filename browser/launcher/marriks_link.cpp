/*
 * Links a netlist document to the launcher over two channels: automation calls through a driver
 * object, and flag bytes and texts in a shared-memory mailbox. Connect opens the mailbox, clears
 * flags of peers that are gone and finds or starts a launcher. PollBillboard then posts the
 * drawing's state, attaches a launcher that came later and serves its commands, while
 * RequestSimulation writes the netlist and posts a run. DocumentClosing undoes the link. Documents
 * share one application-wide link record, whose linkState is 0 unlinked, 1 known through the
 * mailbox alone, 2 driven by automation.
 */
#include "browser/launcher/marriks_link.h"

#include "browser/automation/part_browser.h"
#include "browser/dialogs/error_dialog.h"
#include "browser/netlist/browser_ui.h"
#include "browser/netlist/spice_doc.h"
#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

namespace browser {

using platform::CallKind;
using platform::DispatchError;
using platform::Variant;
using B = IpcBillboard;

// ---- the launcher's automation object ------------------------------------------

Variant CMarriksAppDriver::Call(platform::DispId id, CallKind kind, platform::DispatchArgs args)
{
    // Throwing the same exception type as a failed call lets callers handle a missing launcher and
    // a refusing one in one catch.
    if (!launcher_)
        throw DispatchError(platform::DispatchStatus::ObjectNotRunning, "no launcher object attached");
    return launcher_->invoke(id, kind, std::move(args));
}

namespace {

// An empty answer counts as false and is never converted.
bool AsBool(const Variant& v)
{
    return !v.isEmpty() && v.toBool();
}

} // namespace

// The result is true or an exception; false is not returned.
bool CMarriksAppDriver::Quit()
{
    // The launcher answers nothing; a call that came back counts as done.
    Call(5, CallKind::Method);
    return true;
}
// Setter and getter share id 14, and the call kind picks the direction. Id 17 is paired the same
// way.
void CMarriksAppDriver::SetCircuitFullName(const std::string& path)
{
    Call(14, CallKind::PropertyPut, {Variant::fromString(path)});
}
std::string CMarriksAppDriver::GetCircuitFullName()
{
    const Variant v = Call(14, CallKind::PropertyGet);
    return v.isEmpty() ? std::string() : v.toString();
}
void CMarriksAppDriver::SetInclude(bool on)
{
    Call(16, CallKind::PropertyPut, {Variant::fromBool(on)});
}
void CMarriksAppDriver::SetParam(bool on)
{
    Call(17, CallKind::PropertyPut, {Variant::fromBool(on)});
}
bool CMarriksAppDriver::GetParam()
{
    return AsBool(Call(17, CallKind::PropertyGet));
}
void CMarriksAppDriver::SetCloseOpenedApps(bool on)
{
    Call(18, CallKind::PropertyPut, {Variant::fromBool(on)});
}
void CMarriksAppDriver::SetSimPause(bool on)
{
    Call(19, CallKind::PropertyPut, {Variant::fromBool(on)});
}
void CMarriksAppDriver::SetNomMonte(bool on)
{
    Call(20, CallKind::PropertyPut, {Variant::fromBool(on)});
}
void CMarriksAppDriver::SetMonte(bool on)
{
    Call(21, CallKind::PropertyPut, {Variant::fromBool(on)});
}
void CMarriksAppDriver::SetLots(std::int32_t lots)
{
    Call(22, CallKind::PropertyPut, {Variant::fromInt(lots)});
}
void CMarriksAppDriver::SetCases(std::int32_t cases)
{
    Call(23, CallKind::PropertyPut, {Variant::fromInt(cases)});
}
void CMarriksAppDriver::SetParamAfterMonte(bool on)
{
    Call(24, CallKind::PropertyPut, {Variant::fromBool(on)});
}
void CMarriksAppDriver::SetFirstOpt(bool on)
{
    Call(25, CallKind::PropertyPut, {Variant::fromBool(on)});
}
void CMarriksAppDriver::SetOpt(bool on)
{
    Call(26, CallKind::PropertyPut, {Variant::fromBool(on)});
}
void CMarriksAppDriver::SetParamAfterOpt(bool on)
{
    Call(27, CallKind::PropertyPut, {Variant::fromBool(on)});
}
std::shared_ptr<platform::Dispatch> CMarriksAppDriver::GetTrovaAdvise()
{
    return Call(28, CallKind::PropertyGet).toObject();
}
std::shared_ptr<platform::Dispatch> CMarriksAppDriver::GetSpiceAdvise()
{
    return Call(30, CallKind::PropertyGet).toObject();
}
// Goes over as an integer, unlike the on/off switches above, which are sent as booleans.
void CMarriksAppDriver::SetRemoteSpice(std::int32_t on)
{
    Call(34, CallKind::PropertyPut, {Variant::fromInt(on)});
}

// ---- the running-object table --------------------------------------------------

bool RunningObjectTable::IsRunning(const std::string& progId)
{
    return platform::isObjectRunning(progId);
}

std::shared_ptr<platform::Dispatch> RunningObjectTable::GetActive(const std::string& progId)
{
    // Testing the bus first makes a process without a session bus get null instead of an error.
    if (!platform::sessionBusAvailable() || !platform::isObjectRunning(progId))
        return nullptr;
    try {
        return platform::getActiveObject(progId);
    } catch (const DispatchError& e) {
        if (e.status() == platform::DispatchStatus::ObjectNotRunning)
            return nullptr; // gone meanwhile
        // Other failures go on to the caller; GetActiveLauncher turns them into null.
        throw;
    }
}

std::shared_ptr<platform::Dispatch> RunningObjectTable::Create(const std::string& progId)
{
    return platform::createLocalServerObject(progId);
}

namespace {

// Messages of the link: plain boxes of the editor.
void ShowLinkMessage(const std::string& text, std::uint32_t icon = platform::mb::IconWarning)
{
    platform::messages().show(text, "Dravmont", platform::mb::Ok | icon);
}

// Calls into the drawing object; a drawing that is gone or refuses is
// passed over (the link never fails because of its drawing).
template <class F>
void WithSpiceDrawing(SpiceDoc* doc, F&& call)
{
    // When the call is skipped or fails, variables it would have filled keep their initial values,
    // so callers must preset them sensibly.
    if (!doc || !doc->drawing.IsAttached())
        return;
    try {
        call(doc->drawing);
    } catch (const DispatchError&) {
    }
}

// The name before its last '.', empty when it has none.
std::string BaseName(const std::string& name)
{
    // Only the last extension goes: "amp.v2.dwg" gives "amp.v2", and "amp" gives an empty string.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

// A drawing path in the stored (Windows) form the mailbox texts have.
std::string StoredForm(const std::string& path)
{
    // Only a path starting with '/' is converted; other text, including an empty path, comes back
    // unchanged.
    return !path.empty() && path[0] == '/' ? platform::toStoredPath(path) : path;
}

// Clears the waits of a guard flag on every way out.
struct GuardFlag {
    // The flag is set, not counted. Test it before making a guard, because an inner guard would
    // clear it while the outer one still needs it.
    explicit GuardFlag(int& f) : flag(f) { flag = 1; }
    ~GuardFlag() { flag = 0; }
    GuardFlag(const GuardFlag&) = delete;
    GuardFlag& operator=(const GuardFlag&) = delete;
    int& flag;
};

} // namespace

void ResetLinkState(MarriksLinkState& L)
{
    // The driver lets go of its object before it is destroyed. Documents keep their own billboard
    // pointers, which are not touched here.
    if (L.launcherDriver)
        L.launcherDriver->ReleaseDispatch();
    L.launcherDriver.reset();
    L.mapping.release();
    L.connectedBillboard = nullptr;
    L.launcherAttached = 0;
    L.linkState = 0;
    L.projectPath.clear();
    L.attachGuard = L.serveGuard = L.pollBusy = 0;
    L.okToQuitLauncher = 1;
    L.simControlOpen = 0;
}

bool ProgIdRunning(RunningObjectTable& table, const std::string& progId)
{
    // A failed query counts as not running, and ClearAbsentPeers may then clear that program's
    // flags.
    try {
        return table.IsRunning(progId);
    } catch (const DispatchError&) {
        return false;
    }
}

int PumpPaintMessages(int ticks)
{
    // The ticks are milliseconds. The body runs at least once, so 0 handles the pending events a
    // single time. All kinds of events are let through, timers and user input included, so callers
    // can be entered again and need their guard flags.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ticks);
    do {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, ticks);
        if (std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

// ---- the link of one document ------------------------------------------------------

MarriksLinkState& Marriks::Link() const
{
    return document->app().link;
}

RunningObjectTable& Marriks::Objects() const
{
    return document->app().runningObjects();
}

bool Marriks::IsProject() const
{
    return document && document->isProjectDoc == 1;
}

IpcMailbox* Marriks::MailboxRef() const
{
    // Null while this document has no mailbox; TellDrawingMailbox hands that null on to the
    // drawing.
    return billboard ? &Link().mailboxRef : nullptr;
}

void Marriks::TellDrawingLauncher(const std::shared_ptr<platform::Dispatch>& launcher)
{
    WithSpiceDrawing(document, [&](CDravDrawingDriver& d) { d.SetMarriksDispatch(launcher); });
}

void Marriks::AdoptLauncher(const std::shared_ptr<platform::Dispatch>& launcher, const std::string& circuitPath)
{
    // Needs a driver that exists and already holds the launcher. The state is set before the path
    // is sent, so a launcher that refuses the path still counts as linked.
    MarriksLinkState& L = Link();
    L.launcherAttached = 1;
    L.linkState = 2;
    try {
        L.launcherDriver->SetCircuitFullName(circuitPath);
    } catch (const DispatchError&) {
        // The launcher keeps its circuit; the link stands.
    }
    TellDrawingLauncher(launcher);
}

void Marriks::TellDrawingMailbox()
{
    IpcMailbox* handle = MailboxRef();
    WithSpiceDrawing(document, [&](CDravDrawingDriver& d) { d.SetIpcPtr(handle); });
}

void Marriks::DropDriver()
{
    // Leaves linkState alone; callers that end the link reset it themselves.
    MarriksLinkState& L = Link();
    if (L.launcherDriver)
        L.launcherDriver->ReleaseDispatch();
    L.launcherDriver.reset();
    L.launcherAttached = 0;
}

int Marriks::OpenBillboard(const std::string& name)
{
    // Returns -1 when the mailbox cannot be opened, 1 when a schematic had already marked itself
    // present, 0 for a newly created mailbox and 2 for an existing one without a schematic. A
    // launcher that came first therefore leads to 2. On every result but -1 the schematic's
    // presence byte is set afterwards.
    MarriksLinkState& L = Link();
    const platform::SharedMemoryResult r = L.mapping.open(name);
    if (!r.ok()) {
        ShowLinkMessage("Faild to create the ipc billboard", platform::mb::IconError);
        return -1;
    }
    billboard = &L.mapping;
    const int result = L.mapping.created() ? 0 : 2;
    if (billboard->byte(B::kSchematicPresent) != 0) {
        billboard->setByte(B::kSchematicGeneration, B::kGeneration);
        return 1;
    }
    billboard->setByte(B::kSchematicPresent, 1);
    billboard->setByte(B::kSchematicGeneration, B::kGeneration);
    return result;
}

std::shared_ptr<platform::Dispatch> Marriks::GetActiveLauncher(CMarriksAppDriver* driver)
{
    // The driver is attached only when a launcher was found, and failures come back as null, so
    // callers need no catch for the lookup.
    std::shared_ptr<platform::Dispatch> launcher;
    try {
        launcher = Objects().GetActive(kLauncherActiveProgId);
    } catch (const DispatchError&) {
        return nullptr;
    }
    if (!launcher)
        return nullptr;
    if (driver)
        driver->AttachDispatch(launcher);
    return launcher;
}

bool Marriks::LauncherLost() const
{
    // The presence byte is the launcher's liveness signal: it clears it when
    // it ends.
    const MarriksLinkState& L = Link();
    // State 1 is never reported as lost, because no automation link exists there that could be
    // renewed.
    return L.linkState == 2 && L.connectedBillboard && L.connectedBillboard->byte(B::kLauncherPresent) == 0;
}

std::shared_ptr<platform::Dispatch> Marriks::FindOrStartLauncher(CMarriksAppDriver* driver)
{
    // A running launcher is preferred, so that a second one is not started beside it.
    if (auto launcher = GetActiveLauncher(driver))
        return launcher;
    return StartLauncher(driver);
}

std::shared_ptr<platform::Dispatch> Marriks::StartLauncher(CMarriksAppDriver* driver)
{
    std::shared_ptr<platform::Dispatch> launcher;
    try {
        // Starting uses a different program id from the lookup of a running launcher; keep the two
        // apart.
        launcher = Objects().Create(kLauncherProgId);
    } catch (const DispatchError&) {
        return nullptr;
    }
    if (launcher && driver)
        driver->AttachDispatch(launcher);
    return launcher;
}

int Marriks::RelinkLostLauncher()
{
    MarriksLinkState& L = Link();
    if (!IsProject() || !LauncherLost())
        return 0;
    if (!L.launcherDriver)
        L.launcherDriver = std::make_unique<CMarriksAppDriver>();
    const std::shared_ptr<platform::Dispatch> launcher = FindOrStartLauncher(L.launcherDriver.get());
    if (!launcher)
        return 0;
    AdoptLauncher(launcher, L.projectPath);
    // A 0 can also mean that the launcher was adopted but has not raised its presence byte yet.
    // The state stays 2, so a later call can try again.
    return L.connectedBillboard->byte(B::kLauncherPresent) != 0 ? 1 : 0;
}

int Marriks::AnyPeerPresent()
{
    if (!billboard)
        return 0;
    // A launcher byte with the link bit is believed only if the object table confirms it. Without
    // the bit, and for the other peers, the byte alone decides.
    const std::uint8_t launcher = billboard->byte(B::kLauncherPresent);
    const bool launcherPresent =
        launcher != 0 && (!(launcher & B::kLauncherLinkBit) || ProgIdRunning(Objects(), kLauncherActiveProgId));
    return launcherPresent || billboard->byte(B::kEditorPresent) || billboard->byte(B::kViewerPresent) ||
                   billboard->byte(B::kSimulatorRunning)
               ? 1
               : 0;
}

int Marriks::ClearAbsentPeers(int openResult, int reconnect)
{
    if (!billboard)
        return openResult;
    IpcBillboard& b = *billboard;
    // The result becomes 2 when a running launcher with the link bit is found in a mailbox that
    // was not newly created; otherwise the open result is passed through. So 1 with such a
    // launcher turns into 2, which sends Connect to AttachLauncher.
    int result = openResult;
    if (b.byte(B::kLauncherPresent) & B::kLauncherLinkBit) {
        const bool running = ProgIdRunning(Objects(), kLauncherActiveProgId);
        if (running && openResult != 0) {
            b.clear(B::kRemoteSimRequest);
            b.clear(B::kHandshake);
            result = 2;
        }
        // In an existing mailbox without a schematic the launcher's bytes are cleared only on a
        // reconnect.
        if (!running && (openResult == 1 || (openResult == 2 && reconnect == 1)))
            for (std::size_t at : {B::kLauncherPresent, B::kHandshake, B::kRequestCode, B::kSchematicCommand,
                                   B::kLetterRequestFile, B::kSchematicDocState})
                b.clear(at);
    }
    // A peer that ended without clearing its presence byte would look alive for good, so the
    // object table has the last word.
    if (b.byte(B::kEditorPresent) && !ProgIdRunning(Objects(), kTextEditorProgId)) {
        for (std::size_t at = 8; at <= 13; ++at)
            b.clear(at);
        b.clear(B::kEditorGeneration);
        b.clear(B::kEditorSaveDone);
    }
    if (b.byte(B::kViewerPresent) && !ProgIdRunning(Objects(), kViewerProgId)) {
        b.clear(B::kViewerPresent);
        b.clear(B::kViewerGeneration);
    }
    // RequestSimulation chooses its route by the running and busy bytes; stale ones would make it
    // ask for the restart of a simulator that is gone.
    if (b.byte(B::kSimulatorRunning) && !ProgIdRunning(Objects(), kSimulatorProgId))
        for (std::size_t at : {B::kSimulatorRunning, B::kSimulatorCommand, B::kSimulatorBusy, B::kCompletionStatus,
                               B::kSimulatorStarted, B::kSimRequestMarkB, B::kNoEditorOnErrors})
            b.clear(at);
    return result;
}

void Marriks::Connect(const std::string& projectName, const std::string& drawingPath, int reconnect)
{
    MarriksLinkState& L = Link();
    // The mailbox is opened once for the application. A later document skips this block and, if it
    // is a project, just takes over the shared pointer below.
    if (!L.connectedBillboard) {
        const int r = OpenBillboard(L.mailboxName);
        if (r == -1)
            return;
        if (r == 2 && reconnect == 1 && AnyPeerPresent()) {
            // Somebody else holds the mailbox: give it back, no link.
            billboard->clear(B::kSchematicPresent);
            // OpenBillboard had claimed the presence byte, so it is cleared while the mapping is
            // still open.
            L.mapping.release();
            billboard = nullptr;
            return;
        }
        const int d = ClearAbsentPeers(r, reconnect);
        if (d == 2 && billboard->byte(B::kLauncherPresent) > 0) {
            L.connectedBillboard = billboard;
            // Set before AttachLauncher, which sends this path to the launcher or compares it with
            // the mailbox texts.
            L.projectPath = drawingPath;
            AttachLauncher();
        } else {
            // Reached when the launcher's byte lacks the link bit. With the bit, ClearAbsentPeers
            // has either returned 2 or cleared the byte.
            if (d == 1 && billboard->byte(B::kLauncherPresent) > 0) {
                L.launcherDriver = std::make_unique<CMarriksAppDriver>();
                if (auto launcher = GetActiveLauncher(L.launcherDriver.get())) {
                    L.connectedBillboard = billboard;
                    document->isProjectDoc = 1;
                    AdoptLauncher(launcher, drawingPath);
                } else {
                    // Both steps open the way for BindProject below: it starts a launcher only if
                    // the presence byte is 0 and no driver exists.
                    billboard->clear(B::kLauncherPresent);
                    DropDriver();
                }
            }
            if (billboard) {
                L.connectedBillboard = billboard;
                BindProject(projectName, drawingPath);
                L.projectPath = drawingPath;
                if (document->isProjectDoc)
                    document->app().projectDocument = document;
            }
        }
        // With an existing mailbox and no launcher, the circuit name and what follows up to byte
        // 1006 are leftovers, which must not pass for the current project.
        if (d == 2 && L.connectedBillboard && L.connectedBillboard->byte(B::kLauncherPresent) == 0)
            for (std::size_t at = B::kCircuitName.offset; at <= 1006; ++at)
                L.connectedBillboard->clear(at);
    }
    if (document->isProjectDoc) {
        if (L.connectedBillboard)
            billboard = L.connectedBillboard;
        TellDrawingMailbox();
    }
}

void Marriks::BindProject(const std::string& projectName, const std::string& drawingPath)
{
    MarriksLinkState& L = Link();
    IpcBillboard* b = billboard ? billboard : L.connectedBillboard;
    // With a launcher present nothing is started and only the names are compared: "amp.dwg" fits
    // the circuit name "amp". A project name without a dot gives an empty base name.
    if (b && b->byte(B::kLauncherPresent) > 0) {
        L.linkState = 1;
        if (StrEqualNoCase(BaseName(projectName), b->text(B::kCircuitName)))
            document->isProjectDoc = 1;
        else
            ShowLinkMessage("project name doesn't match the drawing name");
        return;
    }
    // An existing driver means a launcher was already started or tried, so a repeated call does
    // not start another.
    if (L.launcherDriver)
        return;
    L.launcherDriver = std::make_unique<CMarriksAppDriver>();
    // Set before the start, so the document stays the project even when no launcher can be found.
    document->isProjectDoc = 1;
    const std::shared_ptr<platform::Dispatch> launcher = StartLauncher(L.launcherDriver.get());
    if (!launcher) {
        platform::messages().show("Unable to locate 'Marriks'.", "", platform::mb::Ok | platform::mb::IconError);
        return;
    }
    AdoptLauncher(launcher, drawingPath);
}

int Marriks::AttachLauncher()
{
    MarriksLinkState& L = Link();
    // PollBillboard calls this on each pass, and messages let in by the dialogs below could lead
    // back here. Work is done only in state 0, once the launcher has raised its link bit.
    if (L.attachGuard)
        return 0;
    GuardFlag guard(L.attachGuard);
    if (L.linkState != 0 || !billboard || !(billboard->byte(B::kLauncherPresent) & B::kLauncherLinkBit))
        return 0;
    if (!L.launcherDriver)
        L.launcherDriver = std::make_unique<CMarriksAppDriver>();
    document->isProjectDoc = 1;
    document->app().projectDocument = document;
    try {
        if (auto launcher = GetActiveLauncher(L.launcherDriver.get())) {
            L.linkState = 2;
            L.launcherDriver->SetCircuitFullName(L.projectPath);
            TellDrawingLauncher(launcher);
            L.launcherAttached = 1;
            return 1;
        }
    } catch (const DispatchError&) {
        // PollBillboard tests this pointer right after the call and stops there.
        billboard = nullptr;
        platform::messages().show("Unable to connect to 'Marriks'.", "", platform::mb::Ok | platform::mb::IconError);
        return 0;
    }
    const std::string folder = billboard->text(B::kProjectFolder);
    const std::string name = billboard->text(B::kCircuitName);
    // The launcher may not have written its names yet. The state is still 0, so the next poll
    // tries again.
    if (folder.empty() || name.empty())
        return 0;
    L.linkState = 1;
    // No separator is inserted, so the folder text must end with its own: "C:\work\" and "amp"
    // give "C:\work\amp.dwg".
    if (StrEqualNoCase(StoredForm(L.projectPath), folder + name + ".dwg")) {
        // The poll tests this flag before it attaches, so the title is refreshed on the following
        // poll.
        titlePending = 1;
        return 1;
    }
    // The state is already 1, so later polls do not return here and repeat the message.
    projectMismatch = 1;
    CancelPendingQuit();
    ShowErrorDialog(
        "Schematic and MARRIKS are\r\nusing different projects.\r\nClose MARRIKS, including Lexmo and\r\nstart "
        "over.");
    billboard->setByte(B::kRequestCode, B::kRequestCloseAll);
    return 0;
}

int Marriks::RequestSimulation(SpiceDoc* doc, Simulation* record, int configuration, int force)
{
    // Returns 1 once the request is posted, not when the run is done, and 0 when it is refused. On
    // both routes the request code is written last, after the netlist and the other bytes, so a
    // launcher that sees the code finds everything in place.
    MarriksLinkState& L = Link();
    if (!doc)
        return 0;
    if (!L.launcherDriver) {
        ShowLinkMessage(
            "No project has been selected.\nYou must either open an old drawing,\nor make a new one by saving your "
            "work.\n\n and open MARRIKS");
        return 0;
    }
    if (!billboard || billboard->byte(B::kLauncherPresent) == 0) {
        ShowLinkMessage("You must open MARRIKS to run simulations");
        return 0;
    }
    IpcBillboard& b = *billboard;
    if (doc->isProjectDoc != 1) {
        ShowLinkMessage("Only the project, <" + b.text(B::kCircuitName) + "> can be simulated");
        return 0;
    }
    // The launcher decides from this byte whether to ask for a save before
    // the run, so it tells the drawing's state now, not at the next poll.
    PostDocumentState();
    b.setByte(B::kEditorOnOutput, openEditorOnA ? 1 : 0);
    if (b.byte(B::kSimulatorRunning) && !b.byte(B::kSimulatorBusy)) {
        // The simulator waits: the launcher restarts it when the drawing is
        // saved and ready (36 = 2).
        const int wrote = doc->WriteNetlistFile(record, configuration, force);
        // If nothing was written and the netlist is not marked dirty, the file on disk still
        // holds: the setup check is skipped and the run requested as it is.
        if (wrote || doc->netlistDirty == 1) {
            if (doc->CheckSetup() || doc->netlistRefused)
                return 0;
            doc->ui().HideNetListErrors(*doc);
            // PostDocumentState leaves this value alone, so a poll does not overwrite the wish to
            // run.
            b.setByte(B::kSchematicDocState, B::kSchematicAsksRun);
        }
        b.setByte(B::kSchematicSimRequest, 1);
        doc->netlistDirty = 0;
        b.setByte(B::kRequestCode, B::kRequestSimulate);
        // The request is posted: the caller waits for the run and reads it.
        return 1;
    }
    // A command left from an earlier run, such as the quit posted by the progress dialog, has no
    // simulator to take it and would meet the next one.
    if (!b.byte(B::kSimulatorRunning) && b.byte(B::kSimulatorCommand))
        b.clear(B::kSimulatorCommand);
    // Unlike the route above, the request goes out even when the file did not change.
    doc->WriteNetlistFile(record, configuration, force);
    if (doc->CheckSetup() || doc->netlistRefused)
        return 0;
    doc->ui().HideNetListErrors(*doc);
    b.clear(B::kSimRequestMarkA);
    b.clear(B::kSimRequestMarkB);
    b.setByte(B::kSchematicSimRequest, 1);
    // A scripted batch (byte 57 set, the netlist's control block on) runs
    // unattended, one simulator per run: it must not wait for Run.
    const bool unattendedScript = b.byte(B::kNoEditorOnErrors) != 0 && doc->useControlBlock != 0;
    // Otherwise the launcher's own Simulator Pause option, the user's
    // choice (off unless asked for), decides whether the engine waits.
    if (b.byte(B::kSimulatorCommand) != 0 || unattendedScript) {
        try {
            L.launcherDriver->SetSimPause(false);
        } catch (const DispatchError&) {
            // The run goes ahead with the launcher's own pause option.
        }
    }
    // ServeCommands hides the notice again once the simulator is busy or the request is gone.
    if (b.byte(B::kNoEditorOnErrors) == 0)
        doc->launcherStatus.ShowStatus(1, doc->ui());
    b.setByte(B::kRequestCode, B::kRequestSimulate);
    return 1;
}

void Marriks::PostDocumentState()
{
    // A posted wish to run stays until someone else changes the byte.
    if (!billboard || billboard->byte(B::kSchematicDocState) == B::kSchematicAsksRun)
        return;
    // A drawing that is detached or does not answer is therefore posted as saved.
    bool dirty = false;
    WithSpiceDrawing(document, [&](CDravDrawingDriver& d) { dirty = d.GetDirty(); });
    billboard->setByte(B::kSchematicDocState, dirty ? B::kSchematicModified : B::kSchematicSaved);
}

int Marriks::PollBillboard()
{
    MarriksLinkState& L = Link();
    // A poll that pumps messages (a sheet it opens, a wait) is not entered
    // again by the editor's timer.
    if (L.pollBusy)
        return 0;
    GuardFlag busy(L.pollBusy);
    // A pending quit stops the whole poll until CancelPendingQuit clears it.
    if (quitPending || !billboard || !L.connectedBillboard || !IsProject())
        return 0;
    if (titlePending == 1) {
        titlePending = 0;
        WithSpiceDrawing(document, [](CDravDrawingDriver& d) { d.UpdateTitle(); });
    }
    PostDocumentState();
    if (document->ui().NetListErrorsDone(*document))
        document->ui().HideNetListErrors(*document);
    AttachLauncher();
    if (!billboard)
        return 0; // attaching failed and let go of the mailbox
    IpcBillboard& b = *billboard;
    if (b.byte(B::kVersionsMixed)) {
        if (L.connectedBillboard)
            b.setByte(B::kSimulatorCommand, B::kCommandQuit);
        // The byte is cleared after the dialog; meanwhile pollBusy keeps a nested poll from
        // showing it a second time.
        ShowErrorDialog("Software Versions are mixed");
        b.clear(B::kVersionsMixed);
    }
    // Null when the document is not a part browser; the steps that open the sheet are then
    // skipped.
    auto* browser = dynamic_cast<PartBrowser*>(document);
    if (b.byte(B::kRequestCode) == B::kRequestSchematic) {
        // Taken down before it is served, so that the next poll does not serve it again. This is
        // the one request for which the poll returns 1.
        b.clear(B::kRequestCode);
        document->ui().BringEditorForward();
        WithSpiceDrawing(document, [](CDravDrawingDriver& d) { d.ActivateDoument(); });
        if (L.simControlOpen && browser)
            browser->marriks();
        return 1;
    }
    if (b.byte(B::kRequestCode) == B::kRequestRaiseLauncher && L.linkState == 2) {
        b.clear(B::kRequestCode);
        WithSpiceDrawing(document, [](CDravDrawingDriver& d) { d.ActivateDoument(); });
        // Raised before the sheet opens, so it can be read while marriks() runs, and taken back
        // below if no sheet stayed open.
        sheetByLauncher = 1;
        if (browser)
            browser->marriks();
        if (!L.simControlOpen)
            sheetByLauncher = 0;
        return 0;
    }
    ServeCommands();
    return 0;
}

void Marriks::ServeCommands()
{
    MarriksLinkState& L = Link();
    // Done ahead of the guard, so the notice goes away even while a command is being served.
    if (billboard && document && document->launcherStatus.IsShown() &&
        (billboard->byte(B::kSchematicSimRequest) == 0 || billboard->byte(B::kSimulatorBusy) != 0))
        document->launcherStatus.ShowStatus(0, document->ui());
    if (L.serveGuard || !billboard)
        return;
    GuardFlag guard(L.serveGuard);
    IpcBillboard& b = *billboard;
    // One command letter is served per call, and its byte is cleared so that it is not served
    // twice. Letters that return leave a start request for a later call.
    switch (b.byte(B::kSchematicCommand)) {
    case 'q':
        b.clear(B::kSchematicCommand);
        b.setBusyWord(1);
        b.setBits(B::kHandshake, B::kHandshakeSchematicSave);
        // Set before DoQuit, so that polls running during the quit return at once.
        quitPending = 1;
        WithSpiceDrawing(document, [](CDravDrawingDriver& d) { d.DoQuit(); });
        return;
    case 'r':
        b.setBusyWord(1);
        b.clear(B::kSchematicCommand);
        WithSpiceDrawing(document, [](CDravDrawingDriver& d) { d.ActivateDoument(); });
        return;
    case 'x':
        b.clear(B::kSchematicCommand);
        b.setBusyWord(1);
        // Withdraws the handshake bit that 'q' had set.
        b.clearBits(B::kHandshake, B::kHandshakeSchematicSave);
        return;
    case 'i':
        // Accepted only without an automation link. In other states the letter stays in the
        // mailbox and the start request below is still looked at.
        if (L.linkState == 1) {
            b.clear(B::kSchematicCommand);
            quitPending = 1;
            WithSpiceDrawing(document, [](CDravDrawingDriver& d) { d.DoQuit(); });
            return;
        }
        break;
    default: break;
    }
    if (b.byte(B::kSchematicStartRequest)) {
        b.clear(B::kSchematicStartRequest);
        b.setBusyWord(1);
    }
}

void Marriks::ReleaseBillboard()
{
    MarriksLinkState& L = Link();
    if (!billboard || !L.connectedBillboard)
        return;
    // The bytes must be cleared before the mapping is released. The driver and linkState are left
    // to the caller.
    billboard->clear(B::kSchematicPresent);
    billboard->clear(B::kHandshake);
    L.mapping.release();
    L.connectedBillboard = nullptr;
    billboard = nullptr;
    L.projectPath.clear();
}

void Marriks::RequestTextEditor()
{
    // Falls back to the application's mailbox, so a document without its own pointer can ask too.
    if (IpcBillboard* b = billboard ? billboard : Link().connectedBillboard)
        b->setByte(B::kRequestCode, B::kRequestTextEditor);
}

void Marriks::RequestViewer()
{
    if (IpcBillboard* b = billboard ? billboard : Link().connectedBillboard)
        b->setByte(B::kRequestCode, B::kRequestViewer);
}

void Marriks::RequestLauncherForward()
{
    if (billboard)
        billboard->setByte(B::kRequestCode, B::kRequestRaiseLauncher);
    else
        ShowLinkMessage("Please bring the project window forward", platform::mb::IconInformation);
}

void Marriks::CancelPendingQuit()
{
    if (!quitPending)
        return;
    // Polling resumes from here. The handshake bit is withdrawn and the save reported as done, so
    // the launcher is not left with the answer 'q' gave. Without a pending quit nothing changes,
    // not even the mismatch mark.
    quitPending = 0;
    if (IpcBillboard* b = billboard ? billboard : Link().connectedBillboard) {
        b->clearBits(B::kHandshake, B::kHandshakeSchematicSave);
        b->setByte(B::kSchematicSaveDone, 1);
    }
    projectMismatch = 0;
}

int Marriks::CheckCancel()
{
    // Returns 0 when the quit was called off because of differing projects, and 1 when the caller
    // may go on.
    if (quitPending && projectMismatch) {
        CancelPendingQuit();
        return 0;
    }
    return 1;
}

int Marriks::WaitForLauncherExit()
{
    // Reads the mapping itself, so it does not depend on a document's pointer, but the mapping has
    // to stay open during the wait.
    const IpcBillboard& b = Link().mapping;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(10000)) {
        if (b.byte(B::kLauncherPresent) == 0)
            return 1;
        // A round takes about 30 ms, 10 of them handling events, so ten seconds allow roughly 330
        // looks at the byte.
        PumpPaintMessages(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A last look catches a byte cleared during the final sleep.
    return b.byte(B::kLauncherPresent) == 0 ? 1 : 0;
}

void Marriks::DocumentClosing()
{
    MarriksLinkState& L = Link();
    if (billboard && L.connectedBillboard) {
        billboard->setBusyWord(1);
        billboard->clear(B::kSchematicPresent);
        billboard->clear(B::kSchematicDocState);
    }
    // Other documents stop after taking back their marks; the launcher and the shared link belong
    // to the project.
    if (!IsProject())
        return;
    if (L.linkState == 0) {
        // The project that never reached a launcher gives up its claim too,
        // so that another drawing can link later.
        if (billboard && L.connectedBillboard == billboard) {
            ReleaseBillboard();
            DropDriver();
        }
        return;
    }
    if (L.mapping.byte(B::kLauncherServing)) {
        // The user's launcher keeps its project: only this drawing lets go.
        DropDriver();
        // The mapping stays open on this path, so its bytes can still be cleared after the pointer
        // is dropped.
        L.connectedBillboard = nullptr;
        L.mapping.clear(B::kSchematicPresent);
        L.mapping.clear(B::kHandshake);
        L.projectPath.clear();
        billboard = nullptr;
    } else {
        // The launcher is told to quit only if it was attached by automation, still shows its
        // presence and okToQuitLauncher allows it.
        if (L.launcherAttached && L.launcherDriver && L.mapping.byte(B::kLauncherPresent) && L.okToQuitLauncher) {
            try {
                L.launcherDriver->Quit();
            } catch (const DispatchError&) {
                // Gone already; the wait below finds its byte cleared or times out.
            }
            // Has to come before ReleaseBillboard, which closes the mapping being watched.
            WaitForLauncherExit();
        }
        ReleaseBillboard();
        DropDriver();
        // ReleaseBillboard returns early if either pointer is null, so both are cleared here in
        // any case.
        L.connectedBillboard = nullptr;
        billboard = nullptr;
    }
    // AttachLauncher works only from state 0, so this lets a later project link again.
    L.linkState = 0;
}

} // namespace browser
