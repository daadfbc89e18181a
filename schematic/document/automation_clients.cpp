/*
 * Wraps calls to three automation objects, a set-up server, a viewer probe and a text editor, in
 * typed C++ methods. Each method packs its arguments into Variants, passes them with a fixed
 * member number to Invoke, InvokeString or InvokeInt, and converts any result. The number, the
 * call kind and the argument order form the contract with the object at the other end, so none of
 * them can be changed on this side alone.
 */
#include "schematic/document/automation_clients.h"

#include "symbols/versioned_archive.h"

namespace schematic {

using platform::CallKind;
using platform::Variant;

// ---- set-up server ----

std::string CEditControlsDriver::GetConfiguration()
{
    // Number 2 is a single property: this reads it and SetConfiguration writes it, told apart by
    // the call kind.
    return InvokeString(2, CallKind::PropertyGet);
}

void CEditControlsDriver::SetConfiguration(const std::string& name)
{
    Invoke(2, CallKind::PropertyPut, {Variant::fromString(name)});
}

std::string CEditControlsDriver::GetEditControlsText(const std::string& section)
{
    return InvokeString(3, CallKind::Method, {Variant::fromString(section)});
}

void CEditControlsDriver::SerializeEditControls(symbols::CVersionedArchive* archive)
{
    // The pointer itself is passed, so the archive has to stay alive until the call returns.
    Invoke(4, CallKind::Method, {Variant::fromRef(archive)});
}

bool CEditControlsDriver::InvokeEditControlsDialog(const std::string& name)
{
    Variant v = Invoke(5, CallKind::Method, {Variant::fromString(name)});
    // An empty result counts as false and is tested first, so toBool is reached only with a value.
    return !v.isEmpty() && v.toBool();
}

std::string CEditControlsDriver::GetNames()
{
    return InvokeString(6, CallKind::Method);
}

void CEditControlsDriver::SetEditControlsText(const std::string& section, const std::string& text)
{
    Invoke(7, CallKind::Method, {Variant::fromString(section), Variant::fromString(text)});
}

std::string CEditControlsDriver::GetConfigName(std::int32_t id)
{
    return InvokeString(9, CallKind::Method, {Variant::fromInt(id)});
}

std::int32_t CEditControlsDriver::GetConfigID(const std::string& name)
{
    return InvokeInt(10, {Variant::fromString(name)});
}

std::int32_t CEditControlsDriver::InvokeSaveDialog(std::int32_t value)
{
    return InvokeInt(11, {Variant::fromInt(value)});
}

void CEditControlsDriver::SetDispatch(std::shared_ptr<platform::Dispatch> drawing)
{
    // The parameter's share of the drawing is moved into the argument; a caller that passed a copy
    // still holds its own.
    Invoke(12, CallKind::Method, {Variant::fromObject(std::move(drawing))});
}

// ---- viewer probe ----

void CTrovaProbeDriver::SetAnalysisType(std::int32_t kind)
{
    Invoke(1, CallKind::Method, {Variant::fromInt(kind)});
}

void CTrovaProbeDriver::Plot(std::string& script, std::int32_t newPlot, std::int32_t mode)
{
    // The script goes as a reference to the caller's own string, unlike in PlotVB, which takes it
    // as constant.
    Invoke(2, CallKind::Method, {Variant::fromStringRef(&script), Variant::fromInt(newPlot), Variant::fromInt(mode)});
}

void CTrovaProbeDriver::PlotVB(const std::string& script)
{
    Invoke(3, CallKind::Method, {Variant::fromString(script)});
}

bool CTrovaProbeDriver::UsingDspComPlugin()
{
    Variant v = Invoke(6, CallKind::Method);
    return !v.isEmpty() && v.toBool();
}

bool CTrovaProbeDriver::IsDspNode(const std::string& node)
{
    Variant v = Invoke(7, CallKind::Method, {Variant::fromString(node)});
    return !v.isEmpty() && v.toBool();
}

double CTrovaProbeDriver::GetDspScriptValue(const std::string& expression)
{
    Variant v = Invoke(8, CallKind::Method, {Variant::fromString(expression)});
    // An empty result reads as 0.0, which a caller cannot tell from a real value of zero.
    return v.isEmpty() ? 0.0 : v.toDouble();
}

bool CTrovaProbeDriver::ResetDspComm()
{
    Variant v = Invoke(9, CallKind::Method);
    return !v.isEmpty() && v.toBool();
}

void CTrovaProbeDriver::SetAnalysisKind(std::int32_t kind)
{
    Invoke(9, CallKind::PropertyPut, {Variant::fromInt(kind)});
}

void CTrovaProbeDriver::PlotVector(std::string& vector, std::int32_t newPlot, std::int32_t mode)
{
    Invoke(10, CallKind::Method, {Variant::fromStringRef(&vector), Variant::fromInt(newPlot), Variant::fromInt(mode)});
}

void CTrovaProbeDriver::ShowRun(std::int32_t sincePostedMs)
{
    Invoke(10, CallKind::Method, {Variant::fromInt(sincePostedMs)});
}

// ---- text editor ----

std::int16_t CLexmoDocDriver::openLib(const std::string& file, const std::string& search)
{
    // The answer is narrowed to 16 bits; values from -32768 to 32767 pass unchanged.
    return static_cast<std::int16_t>(InvokeInt(1, {Variant::fromString(file), Variant::fromString(search)}));
}

} // namespace schematic
