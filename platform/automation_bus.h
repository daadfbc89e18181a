// Automation between programs over the D-Bus session bus.
//
// Objects that a program serves are published on the session bus; the bus
// is the running-object table. A client gets a proxy that implements the
// same Dispatch interface as an in-process object, so the caller cannot tell
// the two apart: calls by dispatch id and by name, property get and put,
// integers, doubles, BOOLs, strings (sent as byte arrays, so every byte of
// Windows-1252 text survives), strings and integers by reference (written
// back to the caller) and object references.
//
// Names
// - A ProgID's bus name is "org.korvalen." followed by the ProgID's
//   dot-separated elements in ASCII lower case (ProgIDs ignore case), a final
//   all-digit element (the version of a version-dependent ProgID) dropped, so
//   that "Marriks.Application.1" and "Marriks.Application" name the same
//   object. Letters and digits stay; every other byte, and a digit that
//   begins an element, becomes "_" and two upper-case hexadecimal digits.
//   "Marriks.Application" -> "org.korvalen.marriks.application".
// - The active object of a ProgID is served at "/org/korvalen/active/" plus
//   the same elements joined by "/" ("/org/korvalen/active/marriks/application").
// - Every object that crosses the bus from a program is exported by that
//   program at "/org/korvalen/objects/<n>"; an object reference on the bus is
//   the exporter's unique connection name and that path. A reference handed
//   from program A to B and from B to C therefore reaches A's object, and a
//   reference that comes back to its own program is the object itself.
//   Exported objects stay alive until the program ends; the same object
//   keeps its path. The references that proxies hold are counted (see
//   Client references) so that a server can end when its last client goes.
//
// Calls
// - Interface "org.korvalen.Automation", methods
//     Members() -> ay           the dispatch table (names, kinds, types)
//     Invoke(i id, i kind, ay arguments) -> ay results
//     Release()                 gives back the reference a Members call took
//   with the values in a compact checked encoding of our own. A failed call
//   answers the D-Bus error "org.korvalen.Automation.Error.E<status in hex>"
//   with the text, and the proxy throws it as the same DispatchError.
// - Every call has a time limit (busCallTimeout()); no answer in time is
//   DispatchError(CallTimedOut), a vanished server DispatchError(ServerUnavailable).
// - A proxy is used from one thread at a time.
//
// Event loop
// - Serving happens on the thread of the QCoreApplication, in its event loop.
// - A call made from that thread waits in a local event loop (QtDBus's
//   "block with GUI" mode), so the program keeps serving while it waits, as
//   a single-threaded COM apartment does: A may call B while B calls back
//   into A. Incoming calls, timers and other events can therefore run during
//   an outgoing call. From other threads, or with no QCoreApplication, the
//   call blocks plainly.
#pragma once

#include "platform/automation.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// True when this process can reach the session bus.
bool sessionBusAvailable();

// The bus name and active-object path of a ProgID (rule above); empty when
// the ProgID cannot be named (empty, an empty element, only a version, or a
// name longer than the bus allows).
std::string busNameForProgId(std::string_view progId);
std::string activeObjectPathForProgId(std::string_view progId);

// ---- Running-object table ----

// Publishes object as the active object of progId: requests the ProgID's bus
// name and serves the object there. Needs a QCoreApplication. Registering
// again in the same program replaces the object. False, with the reason,
// when another program owns the name or the bus is unreachable.
bool registerActiveObject(std::string_view progId, std::shared_ptr<Dispatch> object, std::string* error = nullptr);
// Withdraws the registration (the bus name is released); nothing when the
// ProgID is not registered by this program.
void revokeActiveObject(std::string_view progId);

// Withdraws every registration of this program and makes sure the answers
// it has sent leave before it ends. Runs by itself when the
// QCoreApplication's event loop ends (aboutToQuit); a server that ends
// otherwise calls it before exit.
void finishServing();

// ---- Client references ----
//
// A proxy holds one reference to its object from its first use (when it
// fetches the table) until it is destroyed; a program that leaves the bus
// gives back every reference it held. The server counts them per object.

// Calls handler, from this program's event loop, each time the count of
// references other programs hold on the object falls to 0. Exports the
// object when it is not exported yet.
void setLastClientReleaseHandler(const std::shared_ptr<Dispatch>& object, std::function<void()> handler);
// The references other programs hold on one of this program's objects.
int clientReferenceCount(const std::shared_ptr<Dispatch>& object);

// Whether some program has the ProgID's active object registered.
bool isObjectRunning(std::string_view progId);
// The active object of progId: the object itself when this program
// registered it, else a proxy. Throws DispatchError(ObjectNotRunning) when
// nobody serves it.
std::shared_ptr<Dispatch> getActiveObject(std::string_view progId);

// ---- Local servers ----

// The program that serves a ProgID: a fixed table of the suite's servers,
// relative to the install root ("Marriks.Application" -> "<root>/Marriks"),
// plus entries added with registerLocalServer. Empty when none.
std::string localServerProgram(std::string_view progId);
// Adds or replaces the program (an absolute native path) of a ProgID.
void registerLocalServer(std::string_view progId, const std::string& programPath);

// The active object of progId; when none runs, starts the ProgID's program
// with the one argument "/Automation" (argument vector, no shell) and waits
// up to serverStartTimeout() for the name to appear. Throws DispatchError:
// ClassNotRegistered (no program for the ProgID), ServerStartFailed (the
// program could not be started, ended early or did not publish in time).
std::shared_ptr<Dispatch> createLocalServerObject(std::string_view progId);

// ---- Object references ----

struct BusObjectRef {
    std::string service; // the exporter's unique connection name (or a well-known name)
    std::string path;    // the object's path
};

// The bus reference of an object: a proxy's own target, or this program's
// export of a local object (exported on first use). Throws DispatchError
// when the bus is unreachable.
BusObjectRef busReferenceOf(const std::shared_ptr<Dispatch>& object);
// The object behind a bus reference: this program's own object when the
// reference points here, else a proxy (not checked until first used).
// Throws DispatchError(TypeMismatch) for a malformed name or path.
std::shared_ptr<Dispatch> objectFromBusReference(const BusObjectRef& ref);

// A Dispatch whose members run in another program.
class BusDispatchProxy : public Dispatch {
public:
    explicit BusDispatchProxy(BusObjectRef target);
    ~BusDispatchProxy() override;

    // The remote object's table, fetched on first use (throws DispatchError
    // when the object cannot be reached). Its handlers are not used: calls
    // go to the remote object through invoke.
    const DispatchTable& dispatchTable() const override;
    // The remote object's numbering (known once the table is fetched).
    DispId firstDispId() const override
    {
        dispatchTable();
        return firstId_;
    }

    using Dispatch::invoke;
    Variant invoke(DispId id, CallKind kind, DispatchArgs args = {}) override;

    const BusObjectRef& target() const noexcept { return target_; }

private:
    mutable BusObjectRef target_; // takes the object's lasting path with the table
    mutable std::unique_ptr<DispatchTable> table_;
    mutable std::vector<std::string> names_; // storage of the table's names
    mutable DispId firstId_ = 1;
};

// ---- Time limits ----

// Time limit of each call, in milliseconds (default 30000).
int busCallTimeout();
void setBusCallTimeout(int milliseconds);
// How long createLocalServerObject waits for a started server (default 30000).
int serverStartTimeout();
void setServerStartTimeout(int milliseconds);

} // namespace platform
