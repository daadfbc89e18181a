// Automation: objects that other code calls through a dispatch interface, by
// dispatch id or by member name, with property get and put, and the class
// registry that creates in-process objects by ProgID.
//
// - An automation class declares its dispatch table once: a list of members
//   (name, method or property, parameter types, result type, handler). The
//   dispatch id of a member is its position in the table, counted from 1, or
//   from the class's firstDispId() where its interface numbers from 0.
// - Arguments and results are Variants: 32-bit integers, BOOLs, doubles,
//   strings (Windows-1252 bytes), strings and integers by reference (the
//   callee may write them),
//   objects (shared references to other dispatch objects) and typed
//   references to in-process objects (never an address in an integer).
// - Calls check the member, the call kind, the number of arguments and their
//   types before the handler runs; an exception that the handler lets out
//   reaches the caller as a DispatchError with the exception's text.
// - createObject(ProgID) finds the class among the classes this process
//   registered itself, else in the class registry (ProgID\CLSID, then
//   CLSID\{...}\InprocServer32 holding a bare library file name, or one
//   plain folder name and a bare file name, "pv/libx.so"), loads that
//   library from the install tree's "lib" folder (or that folder of the
//   install tree) only and calls its one exported factory,
//   KorvalenCreateObject. Libraries stay loaded.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

namespace platform {

class Dispatch;
using DispId = std::int32_t;

// Status codes of failed calls, with the system's numbers.
enum class DispatchStatus : std::uint32_t {
    MemberNotFound = 0x80020003,
    TypeMismatch = 0x80020005,
    UnknownName = 0x80020006,
    Exception = 0x80020009,
    BadParamCount = 0x8002000E,
    ClassNotRegistered = 0x80040154,
    ClassFactoryFailed = 0x80040111,
    ModuleNotFound = 0x8007007E,
    // Calls between programs.
    ObjectNotRunning = 0x800401E3,  // no active object under the ProgID
    ServerStartFailed = 0x80080005, // the server program did not start or publish
    CallTimedOut = 0x8001011F,      // no answer within the call's time limit
    ServerUnavailable = 0x800706BA, // the server is gone or unreachable
    ServerBusy = 0x8001010A,        // a dialog of another call kept the server busy
};

class DispatchError : public std::runtime_error {
public:
    DispatchError(DispatchStatus status, const std::string& what) : std::runtime_error(what), status_(status) {}
    DispatchStatus status() const noexcept { return status_; }

private:
    DispatchStatus status_;
};

enum class VarType : std::uint8_t { Empty, Int32, Bool, String, StringRef, Object, Reference, Double, Int32Ref };

// A reference to an in-process object of a known type.
class TypedRef {
public:
    TypedRef() = default;
    template <class T>
    explicit TypedRef(T* object) : type_(&typeid(T)), object_(object)
    {
    }
    // The object when it is of exactly type T, else nullptr.
    template <class T>
    T* as() const noexcept
    {
        return (type_ && *type_ == typeid(T)) ? static_cast<T*>(object_) : nullptr;
    }
    bool isNull() const noexcept { return object_ == nullptr; }

private:
    const std::type_info* type_ = nullptr;
    void* object_ = nullptr;
};

class Variant {
public:
    Variant() = default;
    static Variant fromInt(std::int32_t v) { return Variant(Payload(std::in_place_index<1>, v)); }
    static Variant fromBool(bool v) { return Variant(Payload(std::in_place_index<2>, v)); }
    static Variant fromDouble(double v) { return Variant(Payload(std::in_place_index<7>, v)); }
    static Variant fromString(std::string v) { return Variant(Payload(std::in_place_index<3>, std::move(v))); }
    // The callee may read and replace *target; the caller keeps it alive.
    static Variant fromStringRef(std::string* target) { return Variant(Payload(std::in_place_index<4>, target)); }
    // The callee may read and replace *target; the caller keeps it alive.
    static Variant fromIntRef(std::int32_t* target) { return Variant(Payload(std::in_place_index<8>, target)); }
    static Variant fromObject(std::shared_ptr<Dispatch> v)
    {
        return Variant(Payload(std::in_place_index<5>, std::move(v)));
    }
    template <class T>
    static Variant fromRef(T* object)
    {
        return Variant(Payload(std::in_place_index<6>, TypedRef(object)));
    }

    VarType type() const noexcept { return static_cast<VarType>(value_.index()); }
    bool isEmpty() const noexcept { return value_.index() == 0; }

    // Conversions; a value that cannot be taken as asked throws
    // DispatchError(TypeMismatch).
    std::int32_t toInt() const;                 // Int32, Int32Ref or Bool
    bool toBool() const;                        // Bool or Int32 (non-zero)
    double toDouble() const;                    // Double, Int32 or Bool
    std::int32_t* intRef() const;               // Int32Ref (never null)
    std::string toString() const;               // String or StringRef
    std::string* stringRef() const;             // StringRef (never null)
    std::shared_ptr<Dispatch> toObject() const; // Object, or Empty as null
    template <class T>
    T* toRef() const
    {
        if (isEmpty())
            return nullptr;
        if (value_.index() != 6)
            mismatch("reference");
        const TypedRef& r = std::get<6>(value_);
        if (r.isNull())
            return nullptr;
        T* p = r.as<T>();
        if (!p)
            mismatch("reference of another type");
        return p;
    }

private:
    using Payload = std::variant<std::monostate, std::int32_t, bool, std::string, std::string*,
                                 std::shared_ptr<Dispatch>, TypedRef, double, std::int32_t*>;
    explicit Variant(Payload p) : value_(std::move(p)) {}
    [[noreturn]] static void mismatch(const char* wanted);
    Payload value_;
};

using DispatchArgs = std::vector<Variant>;

// How a member is called.
enum class CallKind { Method, PropertyGet, PropertyPut };
enum class MemberKind { Method, Property };

struct DispatchMember {
    const char* name;
    MemberKind kind;
    // Methods: the parameter types. Properties: none (a put takes one value
    // of the result type).
    std::vector<VarType> params;
    // Empty: the member returns nothing.
    VarType result;
    // Runs the member on the object; args are already checked and counted.
    // A member without handler is a reserved id: it keeps its position in
    // the table, and calls to it are refused as to an unknown member.
    Variant (*handler)(Dispatch& self, CallKind kind, DispatchArgs& args);
};

using DispatchTable = std::vector<DispatchMember>;

class Dispatch {
public:
    Dispatch() = default;
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;
    virtual ~Dispatch();

    // The class's table, declared once per class.
    virtual const DispatchTable& dispatchTable() const = 0;
    // The dispatch id of the table's first member (1 unless the interface
    // numbers its members from 0).
    virtual DispId firstDispId() const { return 1; }

    // The dispatch id of a member name (ASCII case ignored); throws
    // DispatchError(UnknownName).
    DispId idOfName(std::string_view name) const;

    // Calls a member by id or by name. A class whose members run elsewhere
    // (a proxy for an object in another program) overrides the call by id;
    // the call by name resolves the id through the table and then calls it.
    virtual Variant invoke(DispId id, CallKind kind, DispatchArgs args = {});
    Variant invoke(std::string_view name, CallKind kind, DispatchArgs args = {});
    // Shorthands by name.
    Variant call(std::string_view name, DispatchArgs args = {})
    {
        return invoke(name, CallKind::Method, std::move(args));
    }
    Variant get(std::string_view name) { return invoke(name, CallKind::PropertyGet); }
    void put(std::string_view name, Variant value) { invoke(name, CallKind::PropertyPut, {std::move(value)}); }
};

// ---- Class registry ----

using ObjectFactory = std::shared_ptr<Dispatch> (*)();

// The symbol that every automation library exports:
//   extern "C" platform::Dispatch* KorvalenCreateObject(const char* clsid);
// It returns a new object of the class (owned by the caller) or nullptr.
inline constexpr const char* kObjectFactorySymbol = "KorvalenCreateObject";
using LibraryObjectFactory = Dispatch* (*)(const char* clsid);

// Classes served from this process itself (a library linked into the
// program registers its classes so). False when the ProgID is taken.
bool registerInProcessClass(std::string_view progId, std::string_view clsid, ObjectFactory factory);
void unregisterInProcessClass(std::string_view progId) noexcept;

// Two class ids name the same class (hexadecimal digits compared without case).
bool sameClassId(std::string_view a, std::string_view b) noexcept;
// True for "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits.
bool isClassId(std::string_view clsid) noexcept;
// True for a bare library file name ("libVantro.so"): letters, digits, "_",
// "-", "+" and ".", ending in ".so", no path separator, not "." or "..".
bool isBareLibraryName(std::string_view name) noexcept;
// True for a server library as the class registry names it: a bare library
// file name, or "<folder>/<bare library file name>" where the folder is one
// plain name (letters, digits, "_", "-"; not "." or "..").
bool isServerLibraryName(std::string_view name) noexcept;
// The folder the class registry's libraries are loaded from:
// "<install root>/lib"; empty when the install root is unknown.
std::string serverLibraryFolder();
// The file a server library name stands for: a bare name in
// serverLibraryFolder(), "<folder>/<name>" in that folder of the install
// root; empty when the name is not a server library name or the install
// root is unknown.
std::string serverLibraryPath(std::string_view name);

// Writes the class keys of an in-process server into the classes hive:
// "<ProgID>\CLSID" = clsid, "CLSID\<clsid>\ProgID" = progId and
// "CLSID\<clsid>\InprocServer32" = libraryName (see isServerLibraryName).
RegError registerServerClass(std::string_view progId, std::string_view clsid, std::string_view libraryName);

// A new object of the class named by progId; throws DispatchError
// (ClassNotRegistered, ModuleNotFound, ClassFactoryFailed).
std::shared_ptr<Dispatch> createObject(std::string_view progId);

} // namespace platform
