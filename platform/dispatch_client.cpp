/*
 * Calls automation objects through numeric member ids. The base client holds at most one object,
 * m_object, which CreateDispatch or AttachActiveObject obtains from a program id. The driver
 * methods wrap their arguments in variants and go through Invoke, either directly or by way of
 * InvokeString and InvokeInt, which also unpack the result. An object must be attached first,
 * because Invoke throws DispatchError without one. Failing to obtain an object is reported as
 * false, while an error during a call reaches the caller as an exception.
 */
#include "platform/dispatch_client.h"

#include "platform/automation_bus.h"

namespace platform {

// A DispatchError from createObject is not final: m_object stays empty and the session bus is
// tried next. An object reported as running rules out starting a local server, even if fetching it
// then fails, since the two are branches of one test.
bool DispatchClient::CreateDispatch(const char* progId)
{
    // The earlier object is let go before the search, so a failed call leaves the client empty
    // instead of still bound to it.
    m_object.reset();
    try {
        m_object = createObject(progId);
    } catch (const DispatchError&) {
        m_object.reset();
    }
    // Objects of other programs: the one a running program published, else
    // a new one from the program registered to serve the class.
    if (!m_object && sessionBusAvailable()) {
        try {
            if (isObjectRunning(progId))
                m_object = getActiveObject(progId);
            else if (!localServerProgram(progId).empty())
                m_object = createLocalServerObject(progId);
        } catch (const DispatchError&) {
            m_object.reset();
        }
    }
    return m_object != nullptr;
}

// Starts no program, unlike CreateDispatch. Any earlier object is dropped even when this returns
// false.
bool DispatchClient::AttachActiveObject(const char* progId)
{
    m_object.reset();
    if (!sessionBusAvailable())
        return false;
    try {
        if (isObjectRunning(progId))
            m_object = getActiveObject(progId);
    } catch (const DispatchError&) {
        m_object.reset();
    }
    return m_object != nullptr;
}

Variant DispatchClient::Invoke(DispId id, CallKind kind, DispatchArgs args)
{
    if (!m_object)
        throw DispatchError(DispatchStatus::ServerUnavailable, "no object is attached");
    return m_object->invoke(id, kind, std::move(args));
}

std::string DispatchClient::InvokeString(DispId id, CallKind kind, DispatchArgs args)
{
    Variant v = Invoke(id, kind, std::move(args));
    // An empty result turns into an empty string, so callers cannot tell "no value" from an empty
    // text.
    return v.isEmpty() ? std::string() : v.toString();
}

// The call kind is fixed to Method, so an integer property has to go through Invoke. An empty
// result reads as 0.
std::int32_t DispatchClient::InvokeInt(DispId id, DispatchArgs args)
{
    Variant v = Invoke(id, CallKind::Method, std::move(args));
    return v.isEmpty() ? 0 : v.toInt();
}

// ---- launcher ----

std::shared_ptr<Dispatch> CMarriksAppDriver::GetTrovaAdvise()
{
    return Invoke(28, CallKind::PropertyGet).toObject();
}

std::shared_ptr<Dispatch> CMarriksAppDriver::GetSpiceAdvise()
{
    return Invoke(30, CallKind::PropertyGet).toObject();
}

// ---- simulator session ----

std::string CSimSessionDriver::GetOutputText()
{
    return InvokeString(9, CallKind::PropertyGet);
}
std::string CSimSessionDriver::GetErrorText()
{
    return InvokeString(10, CallKind::PropertyGet);
}

// The variant is built from the address of the caller's string, hence the non-const reference: a
// literal or temporary cannot be passed.
void CSimSessionDriver::SendCommand(std::string& command)
{
    Invoke(11, CallKind::Method, {Variant::fromStringRef(&command)});
}

std::string CSimSessionDriver::GetCurrentPlotName()
{
    return InvokeString(17, CallKind::PropertyGet);
}

// Shares id 17 with the getter; only the call kind separates reading from writing. Ids belong to
// one object's interface: in CImportFilterDriver, 17 is a method taking an integer.
void CSimSessionDriver::SetCurrentPlotName(std::string& name)
{
    Invoke(17, CallKind::PropertyPut, {Variant::fromStringRef(&name)});
}

std::string CSimSessionDriver::GetPlotNames()
{
    return InvokeString(18, CallKind::PropertyGet);
}

std::string CSimSessionDriver::GetStringProperty20()
{
    return InvokeString(20, CallKind::PropertyGet);
}

void CSimSessionDriver::SetStringProperty20(std::string& name)
{
    Invoke(20, CallKind::PropertyPut, {Variant::fromStringRef(&name)});
}

std::string CSimSessionDriver::GetStringProperty21()
{
    return InvokeString(21, CallKind::PropertyGet);
}

void CSimSessionDriver::Method13(std::string& command)
{
    Invoke(13, CallKind::Method, {Variant::fromStringRef(&command)});
}

// ---- import filter ----

std::int32_t CImportFilterDriver::Load(const std::string& path)
{
    return InvokeInt(1, {Variant::fromString(path)});
}

// Two results are possible: the integer returned here, and text the callee may place in plots,
// which is passed by address.
std::int32_t CImportFilterDriver::Plots(std::string& plots)
{
    return InvokeInt(2, {Variant::fromStringRef(&plots)});
}

std::int32_t CImportFilterDriver::Vectors(const std::string& plot, std::string& vectors)
{
    return InvokeInt(3, {Variant::fromString(plot), Variant::fromStringRef(&vectors)});
}

// Called as a method, although it takes no arguments and returns text like the property getters
// above.
std::string CImportFilterDriver::UsableFilters()
{
    return InvokeString(5, CallKind::Method);
}
std::string CImportFilterDriver::RecommendedFilters()
{
    return InvokeString(6, CallKind::Method);
}

void CImportFilterDriver::SetFilters(const std::string& filters)
{
    Invoke(7, CallKind::Method, {Variant::fromString(filters)});
}

std::string CImportFilterDriver::GetSource()
{
    return InvokeString(8, CallKind::Method);
}

void CImportFilterDriver::SetBasePath(const std::string& folder)
{
    Invoke(9, CallKind::Method, {Variant::fromString(folder)});
}

std::string CImportFilterDriver::UsableModifiers(const std::string& plot)
{
    return InvokeString(10, CallKind::Method, {Variant::fromString(plot)});
}

void CImportFilterDriver::SetModifier(std::int32_t axis, const std::string& modifier)
{
    Invoke(11, CallKind::Method, {Variant::fromInt(axis), Variant::fromString(modifier)});
}

std::int32_t CImportFilterDriver::GetVectorLength(const std::string& plot)
{
    return InvokeInt(12, {Variant::fromString(plot)});
}

// Arguments are positional: four strings, then start and count, then the address of the caller's
// slot, which must stay alive during the call.
std::int32_t CImportFilterDriver::GetVectorData(const std::string& plot, const std::string& x, const std::string& y,
                                                const std::string& z, std::int32_t start, std::int32_t count,
                                                DataObjectSlot& object)
{
    return InvokeInt(13,
                     {Variant::fromString(plot), Variant::fromString(x), Variant::fromString(y), Variant::fromString(z),
                      Variant::fromInt(start), Variant::fromInt(count), Variant::fromRef(&object)});
}

std::int32_t CImportFilterDriver::WriteDspValue(const std::string& name, double value)
{
    return InvokeInt(14, {Variant::fromString(name), Variant::fromDouble(value)});
}

std::int32_t CImportFilterDriver::FindDspNode(const std::string& name)
{
    return InvokeInt(15, {Variant::fromString(name)});
}

// Repeats the empty check of the helpers for a double, so 0.0 can mean either a real zero or no
// value.
double CImportFilterDriver::GetDspValue(const std::string& name)
{
    Variant v = Invoke(16, CallKind::Method, {Variant::fromString(name)});
    return v.isEmpty() ? 0.0 : v.toDouble();
}

std::string CImportFilterDriver::GetMapSymbol(std::int32_t address)
{
    return InvokeString(17, CallKind::Method, {Variant::fromInt(address)});
}

bool CImportFilterDriver::ResetDspComm()
{
    Variant v = Invoke(18, CallKind::Method);
    // The empty test comes first so that toBool runs only on a variant holding a value; no value
    // counts as false.
    return !v.isEmpty() && v.toBool();
}

} // namespace platform
