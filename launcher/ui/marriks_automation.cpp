/*
 * Lets other programs drive the launcher through one scriptable object. A call is looked up by
 * name in a dispatch table, whose handler reads or changes the object and passes the effect on:
 * program requests become a code in the mailbox, and option changes go into the launcher's record,
 * which the run controller then reloads. RegisterAutomation creates the object and has to come
 * first; RevokeAutomation undoes it. Once the object is published, the last client to let go
 * destroys the main window, unless the object is quitting or has its own reference.
 */
#include "launcher/ui/marriks_automation.h"

#include "launcher/engine_interface.h"
#include "launcher/launcher_state.h"
#include "launcher/launcher_utils.h"
#include "launcher/run_controller.h"
#include "launcher/run_options.h"
#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace launcher {

namespace {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

// The cast is unchecked. It relies on kTable being reachable only through
// CMarriksAutoObject::dispatchTable, so the handlers serve that class alone.
CMarriksAutoObject& self(Dispatch& d)
{
    return static_cast<CMarriksAutoObject&>(d);
}

// Only leaves a code in the mailbox; no program is started within the call. Without a circuit or
// an open mailbox the request is dropped and the client gets no error. The byte holds one code, so
// a second post replaces one not yet taken.
void postRequest(CMarriksAutoObject& o, std::uint8_t code)
{
    LauncherState& L = o.launcher();
    if (o.CircuitSet() && L.billboard.isOpen())
        L.billboard.setByte(IpcBillboard::kRequestCode, code);
}

void reloadOptions(LauncherState& L)
{
    if (auto& c = L.controller)
        c->LoadRunOptions();
}

// The first argument is read only on a put. The field alone changes: a new DefaultFilePath does
// not alter circuitFullName until SetCircuitName runs again.
Variant textProperty(CallKind kind, DispatchArgs& args, std::string& field)
{
    if (kind == CallKind::PropertyPut) {
        field = args[0].toString();
        return {};
    }
    return Variant::fromString(field);
}

// The member pointer makes one handler per option at compile time. The record is filled before the
// call kind is tested, so a put changes one field of a filled record.
template <int RunOptionRecord::*Field>
Variant optionBool(Dispatch& d, CallKind kind, DispatchArgs& args)
{
    LauncherState& L = self(d).launcher();
    RunOptionRecord& options = L.runOptions;
    FillRunOptionsIfNeeded(options);
    if (kind == CallKind::PropertyPut) {
        // True goes in as -1, the usual automation value for it, and a read takes any nonzero
        // value as true.
        options.*Field = StoredOptionValue(args[0].toBool() ? -1 : 0);
        reloadOptions(L);
        return {};
    }
    return Variant::fromBool(options.*Field != 0);
}

// Lots and Cases: held to the dialog's limit, as its edits are.
template <int RunOptionRecord::*Field>
Variant optionCount(Dispatch& d, CallKind kind, DispatchArgs& args)
{
    LauncherState& L = self(d).launcher();
    RunOptionRecord& options = L.runOptions;
    FillRunOptionsIfNeeded(options);
    if (kind == CallKind::PropertyPut) {
        // A count above the limit is stored as the limit without an error, so a client may read
        // back less than it wrote.
        options.*Field = std::min(StoredOptionValue(args[0].toInt()), kMaxMonteCarloCount);
        reloadOptions(L);
        return {};
    }
    return Variant::fromInt(options.*Field);
}

// Application and Parent both answer with the object itself. shared_from_this needs a shared
// owner, which L.automation provides.
Variant selfObject(Dispatch& d, CallKind, DispatchArgs&)
{
    return Variant::fromObject(self(d).shared_from_this());
}

// The stored pointer keeps the client's object alive until a Release method, the matching hook or
// another put lets it go. With nothing held, a read gives an empty Variant.
Variant adviseProperty(CallKind kind, DispatchArgs& args, std::shared_ptr<Dispatch>& held)
{
    if (kind == CallKind::PropertyPut) {
        held = args[0].toObject();
        return {};
    }
    return held ? Variant::fromObject(held) : Variant();
}

// A row holds the name, the kind, a method's argument types, the result type and the handler. One
// handler serves both reading and writing of a property and tells them apart by the call kind; a
// written value arrives as the first argument although the row lists none.
const platform::DispatchTable kTable = {
    {"Application", MemberKind::Property, {}, VarType::Object, selfObject},
    {"FullName",
     MemberKind::Property,
     {},
     VarType::String,
     [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromString(self(d).fullName); }},
    {"Name",
     MemberKind::Property,
     {},
     VarType::String,
     [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromString(self(d).name); }},
    {"Parent", MemberKind::Property, {}, VarType::Object, selfObject},
    {"Visible",
     MemberKind::Property,
     {},
     VarType::Bool,
     [](Dispatch& d, CallKind k, DispatchArgs& a) {
         CMarriksAutoObject& o = self(d);
         if (k == CallKind::PropertyPut) {
             o.visible = a[0].toBool();
             // Only a put of true does more than set the flag; a put of false closes nothing.
             if (o.visible) {
                 if (auto& dialog = o.launcher().hooks.simulationControl)
                     dialog();
                 reloadOptions(o.launcher());
             }
             return Variant();
         }
         return Variant::fromBool(o.visible);
     }},
    {"Quit",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         // Set before QuitLauncher, so that a client letting go during the shutdown does not make
         // LastClientReleased destroy the window as well.
         self(d).quitting = true;
         QuitLauncher(self(d).launcher());
         return Variant();
     }},
    {"Simulate",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         postRequest(self(d), IpcBillboard::kRequestSimulate);
         return Variant();
     }},
    {"ForceSimulate",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         // Goes straight to the controller and posts no code, unlike Simulate. Without a circuit
         // or a controller it does nothing.
         if (self(d).CircuitSet() && self(d).launcher().controller)
             self(d).launcher().controller->Restart();
         return Variant();
     }},
    {"Trova",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         postRequest(self(d), IpcBillboard::kRequestViewer);
         return Variant();
     }},
    {"Schematic",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         postRequest(self(d), IpcBillboard::kRequestSchematic);
         return Variant();
     }},
    {"EditText",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         postRequest(self(d), IpcBillboard::kRequestTextEditor);
         return Variant();
     }},
    {"DefaultFilePath",
     MemberKind::Property,
     {},
     VarType::String,
     [](Dispatch& d, CallKind k, DispatchArgs& a) { return textProperty(k, a, self(d).defaultFilePath); }},
    {"Caption",
     MemberKind::Property,
     {},
     VarType::String,
     [](Dispatch& d, CallKind k, DispatchArgs& a) { return textProperty(k, a, self(d).caption); }},
    {"CircuitName",
     MemberKind::Property,
     {},
     VarType::String,
     [](Dispatch& d, CallKind k, DispatchArgs& a) {
         if (k == CallKind::PropertyPut) {
             self(d).SetCircuitName(a[0].toString());
             return Variant();
         }
         return Variant::fromString(self(d).circuitName);
     }},
    {"CircuitFullName",
     MemberKind::Property,
     {},
     VarType::String,
     [](Dispatch& d, CallKind k, DispatchArgs& a) {
         if (k == CallKind::PropertyPut) {
             self(d).SetCircuitFullName(a[0].toString());
             return Variant();
         }
         return Variant::fromString(self(d).circuitFullName);
     }},
    {"Version",
     MemberKind::Property,
     {},
     VarType::String,
     [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromString(self(d).version); }},
    {"Include", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::include>},
    {"Param", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::param>},
    {"CloseOpenedApps", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::closeOpenedApps>},
    {"SimPause", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::simPause>},
    {"NomMonte", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::nomMonte>},
    {"Monte", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::monte>},
    {"Lots", MemberKind::Property, {}, VarType::Int32, optionCount<&RunOptionRecord::lots>},
    {"Cases", MemberKind::Property, {}, VarType::Int32, optionCount<&RunOptionRecord::cases>},
    {"ParamAfterMonte", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::paramAfterMonte>},
    {"FirstOpt", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::firstOpt>},
    {"Opt", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::opt>},
    {"ParamAfterOpt", MemberKind::Property, {}, VarType::Bool, optionBool<&RunOptionRecord::paramAfterOpt>},
    {"TrovaAdvise",
     MemberKind::Property,
     {},
     VarType::Object,
     [](Dispatch& d, CallKind k, DispatchArgs& a) { return adviseProperty(k, a, self(d).trovaAdvise); }},
    {"ReleaseTrovaAdvise",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         self(d).trovaAdvise.reset();
         return Variant();
     }},
    {"SpiceAdvise",
     MemberKind::Property,
     {},
     VarType::Object,
     [](Dispatch& d, CallKind k, DispatchArgs& a) { return adviseProperty(k, a, self(d).spiceAdvise); }},
    {"ReleaseSpiceAdvise",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         self(d).spiceAdvise.reset();
         return Variant();
     }},
    {"HelpForDevice",
     MemberKind::Method,
     {VarType::String},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         if (!self(d).HelpForDevice(a[0].toString()))
             throw platform::DispatchError(platform::DispatchStatus::Exception, "Help File Not Found");
         return Variant();
     }},
    {"SpiceStartStatus",
     MemberKind::Property,
     {},
     VarType::Int32,
     [](Dispatch& d, CallKind k, DispatchArgs&) {
         // The table row has no mark for read-only, so the handler refuses the put itself.
         if (k == CallKind::PropertyPut)
             throw platform::DispatchError(platform::DispatchStatus::MemberNotFound, "SpiceStartStatus is read-only");
         return Variant::fromInt(EngineStartStatus(self(d).launcher().billboard));
     }},
    {"RemoteSpice",
     MemberKind::Property,
     {},
     VarType::Int32,
     [](Dispatch& d, CallKind k, DispatchArgs& a) {
         if (k == CallKind::PropertyPut) {
             // A nonzero value makes LaunchTool post a remote request for the simulator in place
             // of starting the engine.
             self(d).launcher().remoteSpice = a[0].toInt();
             return Variant();
         }
         return Variant::fromInt(self(d).launcher().remoteSpice);
     }},
    {"PreProcess",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         if (auto& c = self(d).launcher().controller) {
             std::string prepared;
             c->RunPreprocessing(false, prepared);
         }
         return Variant();
     }},
    {"IsTrova5Running",
     MemberKind::Property,
     {},
     VarType::Int32,
     [](Dispatch& d, CallKind k, DispatchArgs&) {
         if (k == CallKind::PropertyPut)
             throw platform::DispatchError(platform::DispatchStatus::MemberNotFound, "IsTrova5Running is read-only");
         const IpcBillboard& b = self(d).launcher().billboard;
         // Presence alone is not enough: bit 0x04 of the generation byte must be set too. With
         // generation 3 and presence 1 the answer is 0, since 3 & 4 is 0. isOpen is tested first,
         // so the bytes are read only from an open mailbox.
         bool running =
             b.isOpen() && (b.byte(IpcBillboard::kViewerGeneration) & 0x04) && b.byte(IpcBillboard::kViewerPresent);
         return Variant::fromInt(running ? 1 : 0);
     }},
};

} // namespace

CMarriksAutoObject::CMarriksAutoObject(LauncherState& launcher) : launcher_(&launcher)
{
    fullName = platform::toStoredPath(platform::programPath());
}

const platform::DispatchTable& CMarriksAutoObject::dispatchTable() const
{
    return kTable;
}

// Does not return. The code and text are stored before the throw, so the object still holds them
// afterwards; code 5 gives "Marriks automation error 5" after the source name and a colon.
void CMarriksAutoObject::ReportError(std::int32_t code)
{
    lastError = code;
    lastErrorDescription = "Marriks automation error " + std::to_string(code);
    throw platform::DispatchError(platform::DispatchStatus::Exception, errorSource + ": " + lastErrorDescription);
}

void CMarriksAutoObject::SetCircuitName(const std::string& value)
{
    circuitName = value;
    std::string path = defaultFilePath;
    // The separator goes into a local copy, so defaultFilePath stays as it was: "C:\work" and
    // "amp.cir" give "C:\work\amp.cir". An empty folder gives "\amp.cir". The launcher's project
    // is not changed here, unlike in SetCircuitFullName.
    if (path.empty() || path.back() != '\\')
        path += '\\';
    circuitFullName = path + value;
}

void CMarriksAutoObject::SetCircuitFullName(const std::string& value)
{
    // A native absolute path from a client of this system is taken in its
    // stored form.
    std::string path = !value.empty() && value[0] == '/' ? platform::toStoredPath(value) : value;
    circuitFullName = path;
    std::size_t sep = path.rfind('\\');
    // The folder keeps its final backslash: in "C:\work\amp.cir" the separator is at index 7, so
    // the folder is the first 8 characters and the name is "amp.cir". Without a backslash the
    // whole text is the name.
    std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    circuitName = sep == std::string::npos ? path : path.substr(sep + 1);
    defaultFilePath = folder;
    LauncherState& L = launcher();
    // A bare name keeps the present project folder, though defaultFilePath has been emptied. A new
    // folder has to be in place before SetProject runs.
    if (!folder.empty())
        L.projectFolder = folder;
    SetProject(L, circuitName);
}

int HelpContextForDevice(const std::string& device)
{
    // The two arrays run in step, so a new letter needs its context at the same position. For "R1"
    // the letter r is at index 14, which gives 2; n is not listed and gives 0, as an empty name
    // does.
    static const char kLetters[] = "bcdefghijklmoqrstuvwxz";
    static const int kContexts[] = {44, 3, 12, 8, 9, 10, 11, 4, 14, 6, 5, 16, 42, 13, 2, 45, 7, 43, 105, 46, 17, 15};
    if (device.empty())
        return 0;
    char c = device[0];
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    for (std::size_t i = 0; kLetters[i]; ++i)
        if (kLetters[i] == c)
            return kContexts[i];
    return 0;
}

bool CMarriksAutoObject::HelpForDevice(const std::string& device)
{
    std::string d = device;
    LowerCaseInPlace(&d);
    std::string file = launcher().launcherFolder + "help\\qesyntax.chm";
    std::string native = platform::nativePathFor(file);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        platform::messages().show(file, "Help File Not Found", platform::mb::Ok);
        return false;
    }
    // A device without a context of its own still opens the help, with 0 after the #.
    int context = HelpContextForDevice(d);
    platform::openInDesktopBrowser("file://" + native + "#" + std::to_string(context));
    return true;
}

bool RegisterAutomation(LauncherState& L, const std::string& mainWindowCaption, bool busNameOptional)
{
    AutomationRegistration& a = L.automation;
    if (a.registered)
        return true;
    a.object = std::make_shared<CMarriksAutoObject>(L);
    a.object->caption = mainWindowCaption.substr(0, 200);
    // The hooks hold the object weakly, because they live in L beside its owner and a strong copy
    // would keep it alive after a.object is reset. Once it is gone they do nothing, which also
    // covers the failed exits below.
    std::weak_ptr<CMarriksAutoObject> weak = a.object;
    L.hooks.releaseViewerAdvise = [weak] {
        if (auto o = weak.lock())
            o->trovaAdvise.reset();
    };
    L.hooks.releaseEngineAdvise = [weak] {
        if (auto o = weak.lock())
            o->spiceAdvise.reset();
    };
    // The class registry takes a plain function: the one launcher of the
    // process is reached through its accessor here.
    bool ok = platform::registerInProcessClass(
        kMarriksProgId, kMarriksClsid, []() -> std::shared_ptr<Dispatch> { return Launcher().automation.object; });
    if (!ok) {
        a.object.reset();
        return false;
    }
    // Other programs reach the object through the session bus. Without a bus
    // (or without an event loop to serve it) the launcher still runs for its
    // own windows and the mailbox.
    if (QCoreApplication::instance() && platform::sessionBusAvailable()) {
        std::string error;
        if (!platform::registerActiveObject(kMarriksProgId, a.object, &error)) {
            // This leaves the launcher registered but not published: the in-process class works,
            // RevokeAutomation skips the bus and CheckAutomationBus returns false.
            if (busNameOptional) {
                a.registered = true;
                return true;
            }
            std::fprintf(stderr, "Marriks: %s\n", error.c_str());
            // Takes back the class registered above, whose factory would otherwise hand out a null
            // object.
            platform::unregisterInProcessClass(kMarriksProgId);
            a.object.reset();
            return false;
        }
        a.published = true;
        // The handler captures L by reference, so L has to outlive the published object.
        platform::setLastClientReleaseHandler(a.object, [&L] { LastClientReleased(L); });
    }
    a.registered = true;
    return true;
}

void RevokeAutomation(LauncherState& L)
{
    AutomationRegistration& a = L.automation;
    if (!a.registered)
        return;
    // Both registrations are withdrawn before the object is let go, so that no new client is given
    // a null one. A holder of another shared pointer still keeps the object alive.
    if (a.published)
        platform::revokeActiveObject(kMarriksProgId);
    a.published = false;
    platform::unregisterInProcessClass(kMarriksProgId);
    L.hooks.releaseViewerAdvise = nullptr;
    L.hooks.releaseEngineAdvise = nullptr;
    a.object.reset();
    a.registered = false;
}

// Null until RegisterAutomation has created the object, and again after RevokeAutomation.
std::shared_ptr<CMarriksAutoObject> MarriksObject(const LauncherState& L)
{
    return L.automation.object;
}

// Clients on a lost bus can no longer report their release, so the loss is treated as the last one
// letting go.
bool CheckAutomationBus(LauncherState& L)
{
    if (!L.automation.published || platform::sessionBusAvailable())
        return false;
    // Cleared first, so that one loss is handled once and a repeated call returns false.
    // RevokeAutomation then has no bus name to withdraw.
    L.automation.published = false;
    LastClientReleased(L);
    return true;
}

void LastClientReleased(LauncherState& L)
{
    // The local copy keeps the object alive while the window is destroyed, even if that revokes
    // the automation.
    std::shared_ptr<CMarriksAutoObject> o = L.automation.object;
    if (!o || o->quitting || o->ownReference)
        return;
    if (auto& destroy = L.hooks.destroyMainWindow)
        destroy();
}

} // namespace launcher
