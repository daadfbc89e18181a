/*
 * Runs calls on dispatch objects and creates such objects by ProgID. A member name is turned into
 * an id and the id into an index into the class's table; the arguments are then converted to the
 * declared parameter types before the handler sees them, and the result is converted on its way
 * back. Object creation looks first at the classes registered in this process, then at the
 * registry keys that registerServerClass writes, and loads the library named there. One mutex
 * guards both the map of in-process classes and the map of loaded libraries.
 */
#include "platform/automation.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <dlfcn.h>

#include <map>
#include <mutex>

namespace platform {

// ---- Variant ----

void Variant::mismatch(const char* wanted)
{
    throw DispatchError(DispatchStatus::TypeMismatch, std::string("argument is not a ") + wanted);
}

// The case numbers here and in the other conversions are positions in Payload, which match the
// VarType values, so a new payload type has to take the same position in both. A bool gives 1 or
// 0; a double is refused, not rounded.
std::int32_t Variant::toInt() const
{
    switch (value_.index()) {
    case 1: return std::get<1>(value_);
    case 2: return std::get<2>(value_) ? 1 : 0;
    case 8:
        if (!std::get<8>(value_))
            mismatch("number (null reference)");
        return *std::get<8>(value_);
    default: mismatch("number");
    }
}

// Widens an Int32 without loss but takes no Int32Ref: a number by reference has to be read with
// toInt.
double Variant::toDouble() const
{
    switch (value_.index()) {
    case 1: return std::get<1>(value_);
    case 2: return std::get<2>(value_) ? 1.0 : 0.0;
    case 7: return std::get<7>(value_);
    default: mismatch("floating-point number");
    }
}

std::int32_t* Variant::intRef() const
{
    // A null pointer is refused here, so a handler can write through the result without a check.
    // The write reaches the variable of whoever made the Variant.
    if (value_.index() != 8 || !std::get<8>(value_))
        mismatch("number by reference");
    return std::get<8>(value_);
}

// Any non-zero Int32 is true, so 2 and -1 both are; strings, doubles and references are refused.
bool Variant::toBool() const
{
    switch (value_.index()) {
    case 1: return std::get<1>(value_) != 0;
    case 2: return std::get<2>(value_);
    default: mismatch("boolean");
    }
}

// Returns a copy in both cases, so the text stays valid when the Variant or the referenced string
// is gone. A null string reference falls through to the mismatch.
std::string Variant::toString() const
{
    if (value_.index() == 3)
        return std::get<3>(value_);
    if (value_.index() == 4 && std::get<4>(value_))
        return *std::get<4>(value_);
    mismatch("string");
}

std::string* Variant::stringRef() const
{
    if (value_.index() != 4 || !std::get<4>(value_))
        mismatch("string by reference");
    return std::get<4>(value_);
}

std::shared_ptr<Dispatch> Variant::toObject() const
{
    // Empty counts as the null object, so an optional object argument can be left Empty.
    if (value_.index() == 0)
        return nullptr;
    if (value_.index() != 5)
        mismatch("object");
    return std::get<5>(value_);
}

// ---- Dispatch ----

Dispatch::~Dispatch() = default;

// Scans the table in order, so of two equal names the earlier one wins. Index 2 is id 3 in a class
// that counts from 1 and id 2 in one that counts from 0. The handler is tested first, so the name
// of a reserved entry is not looked at.
DispId Dispatch::idOfName(std::string_view name) const
{
    const DispatchTable& table = dispatchTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].handler && equalsNoCase(table[i].name, name))
            return static_cast<DispId>(i) + firstDispId();
    throw DispatchError(DispatchStatus::UnknownName, "unknown member " + std::string(name));
}

namespace {

// Converts an argument to the parameter's type, or refuses it.
Variant coerce(const Variant& v, VarType to)
{
    // The matching conversion throws on a type it cannot take: a Bool true given for an Int32
    // parameter arrives as 1, while a String given for it ends the call.
    switch (to) {
    case VarType::Int32: return Variant::fromInt(v.toInt());
    case VarType::Bool: return Variant::fromBool(v.toBool());
    case VarType::String: return Variant::fromString(v.toString());
    case VarType::StringRef: return Variant::fromStringRef(v.stringRef());
    case VarType::Double: return Variant::fromDouble(v.toDouble());
    case VarType::Int32Ref: return Variant::fromIntRef(v.intRef());
    case VarType::Object: return Variant::fromObject(v.toObject());
    // Only the kind is tested here, and Empty passes as a null reference. Whether the object has
    // the right class is found out in toRef, where the handler names the type it wants.
    case VarType::Reference:
        if (v.type() != VarType::Reference && !v.isEmpty())
            throw DispatchError(DispatchStatus::TypeMismatch, "argument is not a reference");
        return v;
    case VarType::Empty: break;
    }
    return {};
}

} // namespace

Variant Dispatch::invoke(DispId id, CallKind kind, DispatchArgs args)
{
    const DispatchTable& table = dispatchTable();
    // Done in 64 bits because the id comes from the caller: the lowest 32-bit id minus 1 would
    // overflow. Id 0 in a class that counts from 1 gives -1 and is refused.
    const std::int64_t index = static_cast<std::int64_t>(id) - firstDispId();
    if (index < 0 || static_cast<std::uint64_t>(index) >= table.size())
        throw DispatchError(DispatchStatus::MemberNotFound, "no member " + std::to_string(id));
    const DispatchMember& m = table[static_cast<std::size_t>(index)];
    if (!m.handler)
        throw DispatchError(DispatchStatus::MemberNotFound, "no member " + std::to_string(id));

    // What is expected depends on the call: a method's own list, one value of the result type for
    // a put, nothing for a get. A get with arguments therefore fails at the count below.
    std::vector<VarType> params;
    if (m.kind == MemberKind::Method) {
        if (kind != CallKind::Method)
            throw DispatchError(DispatchStatus::MemberNotFound, std::string(m.name) + " is a method");
        params = m.params;
    } else {
        if (kind == CallKind::Method && args.empty())
            kind = CallKind::PropertyGet; // a property read with a method call
        if (kind == CallKind::Method)
            throw DispatchError(DispatchStatus::MemberNotFound, std::string(m.name) + " is a property");
        if (kind == CallKind::PropertyPut)
            params.push_back(m.result);
    }
    if (args.size() != params.size())
        throw DispatchError(DispatchStatus::BadParamCount,
                            std::string(m.name) + " takes " + std::to_string(params.size()) + " arguments");
    // args is this call's own copy, so converting in place leaves the caller's Variants alone,
    // while by-reference values still point at the caller's variables.
    for (std::size_t i = 0; i < args.size(); ++i)
        args[i] = coerce(args[i], params[i]);

    Variant result;
    // A DispatchError keeps the status the handler chose; it is caught first because it is a
    // std::exception too and would otherwise lose that status.
    try {
        result = m.handler(*this, kind, args);
    } catch (const DispatchError&) {
        throw;
    } catch (const std::exception& e) {
        throw DispatchError(DispatchStatus::Exception, e.what());
    }
    // A put returns Empty even when its handler returned a value. For the other calls a result
    // that does not fit the declared type fails the call, although the handler has already done
    // its work.
    if (kind == CallKind::PropertyPut || m.result == VarType::Empty)
        return {};
    return coerce(result, m.result);
}

Variant Dispatch::invoke(std::string_view name, CallKind kind, DispatchArgs args)
{
    return invoke(idOfName(name), kind, std::move(args));
}

// ---- Class registry ----

namespace {

struct InProcessClass {
    std::string clsid;
    ObjectFactory factory;
};

// A static inside a function is built on first use, so classes can be registered from static
// initializers in other source files, whatever order those run in.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, InProcessClass>& inProcessClasses()
{
    static std::map<std::string, InProcessClass> classes;
    return classes;
}

bool isHex(char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool registerInProcessClass(std::string_view progId, std::string_view clsid, ObjectFactory factory)
{
    if (progId.empty() || !factory || !isClassId(clsid))
        return false;
    std::lock_guard lock(registryMutex());
    // The key is the ProgID in lower case, the form that createObject and unregisterInProcessClass
    // look up. emplace leaves an existing entry as it is and reports false, so the first
    // registration stays until it is removed.
    return inProcessClasses().emplace(asciiLower(progId), InProcessClass{std::string(clsid), factory}).second;
}

void unregisterInProcessClass(std::string_view progId) noexcept
{
    std::lock_guard lock(registryMutex());
    inProcessClasses().erase(asciiLower(progId));
}

bool sameClassId(std::string_view a, std::string_view b) noexcept
{
    return equalsNoCase(a, b);
}

bool isClassId(std::string_view clsid) noexcept
{
    if (clsid.size() != 38 || clsid.front() != '{' || clsid.back() != '}')
        return false;
    // With the braces at 0 and 37, groups of 8, 4, 4, 4 and 12 digits put the dashes at 9, 14, 19
    // and 24.
    for (std::size_t i = 1; i < 37; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? clsid[i] != '-' : !isHex(clsid[i]))
            return false;
    }
    return true;
}

bool isBareLibraryName(std::string_view name) noexcept
{
    // Four characters are the least that leave one before the ending. A versioned name such as
    // libx.so.1 fails the ending test.
    if (name.size() < 4 || name.size() > 128 || name.substr(name.size() - 3) != ".so" || name.front() == '.')
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '+' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

namespace {

bool isPlainFolderName(std::string_view name) noexcept
{
    if (name.empty() || name.size() > 64 || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

} // namespace

bool isServerLibraryName(std::string_view name) noexcept
{
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos)
        return isBareLibraryName(name);
    // Splitting at the first slash is enough: in a/b/x.so the rest is b/x.so, which
    // isBareLibraryName refuses for its slash. An empty folder, as in /x.so, is refused too.
    return isPlainFolderName(name.substr(0, slash)) && isBareLibraryName(name.substr(slash + 1));
}

std::string serverLibraryFolder()
{
    const std::string& root = installRoot();
    return root.empty() ? std::string() : root + "/lib";
}

std::string serverLibraryPath(std::string_view name)
{
    const std::string& root = installRoot();
    if (root.empty() || !isServerLibraryName(name))
        return {};
    // With the root /opt/k, libx.so becomes /opt/k/lib/libx.so and pv/libx.so becomes
    // /opt/k/pv/libx.so.
    if (name.find('/') == std::string_view::npos)
        return root + "/lib/" + std::string(name);
    return root + "/" + std::string(name);
}

RegError registerServerClass(std::string_view progId, std::string_view clsid, std::string_view libraryFileName)
{
    // A backslash separates registry keys, so inside a ProgID it would put the class under a
    // different key.
    if (progId.empty() || !isClassId(clsid) || !isServerLibraryName(libraryFileName) ||
        progId.find('\\') != std::string_view::npos)
        return RegError::InvalidParameter;
    RegKey root = RegKey::root(RegHive::ClassesRoot, RegAccess::ReadWrite);
    RegError error = RegError::Success;
    RegKey prog = root.create(std::string(progId) + "\\CLSID", &error);
    if (!prog)
        return error;
    if ((error = prog.setString("", clsid)) != RegError::Success)
        return error;
    RegKey cls = root.create("CLSID\\" + std::string(clsid), &error);
    if (!cls)
        return error;
    if ((error = cls.create("ProgID", &error).setString("", progId)) != RegError::Success)
        return error;
    // The library is written last. As the earlier steps return their error at once, a new class
    // whose registration stopped part way has no server entry, and createObject reports it as not
    // registered.
    return cls.create("InprocServer32", &error).setString("", libraryFileName);
}

namespace {

// Loaded libraries by file name; never unloaded, so that objects and their
// code stay together for the life of the process.
std::map<std::string, void*>& loadedLibraries()
{
    static std::map<std::string, void*> libs;
    return libs;
}

[[noreturn]] void notRegistered(std::string_view progId, const std::string& why)
{
    throw DispatchError(DispatchStatus::ClassNotRegistered, "class " + std::string(progId) + ": " + why);
}

} // namespace

std::shared_ptr<Dispatch> createObject(std::string_view progId)
{
    {
        std::lock_guard lock(registryMutex());
        auto it = inProcessClasses().find(asciiLower(progId));
        if (it != inProcessClasses().end()) {
            ObjectFactory factory = it->second.factory;
            std::shared_ptr<Dispatch> obj = factory();
            if (!obj)
                throw DispatchError(DispatchStatus::ClassFactoryFailed,
                                    "class " + std::string(progId) + " created no object");
            return obj;
        }
    }
    if (progId.empty() || progId.find('\\') != std::string_view::npos)
        notRegistered(progId, "not a ProgID");

    // Two reads in a chain: the ProgID's key gives the class id, and the key of that class gives
    // the library. Both values are checked again here, since the registry can hold entries that
    // registerServerClass did not write.
    RegKey root = RegKey::root(RegHive::ClassesRoot, RegAccess::Read);
    std::optional<std::string> clsid = root.open(std::string(progId) + "\\CLSID").getString("");
    if (!clsid || !isClassId(*clsid))
        notRegistered(progId, "no class id");
    std::optional<std::string> library = root.open("CLSID\\" + *clsid + "\\InprocServer32").getString("");
    if (!library)
        notRegistered(progId, "no in-process server");
    if (!isServerLibraryName(*library))
        notRegistered(progId, "server library \"" + *library + "\" is not a library name of the install tree");
    const std::string path = serverLibraryPath(*library);
    if (path.empty())
        throw DispatchError(DispatchStatus::ModuleNotFound, "no install root to load " + *library + " from");

    void* handle = nullptr;
    {
        // Lookup and load share one lock, so two threads that ask for the same library load it
        // once and use the same handle.
        std::lock_guard lock(registryMutex());
        auto& libs = loadedLibraries();
        auto it = libs.find(*library);
        if (it != libs.end()) {
            handle = it->second;
        } else {
            // RTLD_NOW makes an unresolved function fail here as a load error and not in the
            // middle of a later call. RTLD_LOCAL keeps the libraries' symbols apart, which matters
            // because each one exports a factory of the same name.
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = ::dlerror();
                throw DispatchError(DispatchStatus::ModuleNotFound,
                                    "cannot load " + path + (why ? std::string(": ") + why : std::string()));
            }
            libs.emplace(*library, handle);
        }
    }
    // Looked up through the handle, so the search begins in this library. The lock is no longer
    // needed, as handles are not closed.
    void* symbol = ::dlsym(handle, kObjectFactorySymbol);
    if (!symbol)
        throw DispatchError(DispatchStatus::ClassFactoryFailed, *library + " has no object factory");
    auto factory = reinterpret_cast<LibraryObjectFactory>(symbol);
    Dispatch* obj = factory(clsid->c_str());
    if (!obj)
        throw DispatchError(DispatchStatus::ClassFactoryFailed, *library + " created no object of " + *clsid);
    // Takes over the object. Its later delete runs the destructor through the virtual table, and
    // that code lies in the library, which must still be loaded then.
    return std::shared_ptr<Dispatch>(obj);
}

} // namespace platform
