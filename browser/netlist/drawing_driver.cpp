/*
 * Turns typed C++ calls into dispatch calls on the attached drawing object and turns the replies
 * back into plain values. Arguments are wrapped in variants and passed, with a dispatch id,
 * through one private function that holds the attachment check. Replies then go through small
 * converters that read an empty variant as an empty string, zero or false. The only state is the
 * shared pointer to the drawing, so an object must be attached before a call is made. Failures
 * surface as platform::DispatchError, which WithDrawing in the header swallows for callers that
 * can do without the drawing.
 */
#include "browser/netlist/drawing_driver.h"

namespace browser {

using platform::Variant;

namespace {
Variant IntVariant(std::int32_t v)
{
    return Variant::fromInt(v);
}
Variant StringVariant(const std::string& s)
{
    return Variant::fromString(s);
}
// An empty reply becomes an empty string without reaching toString(), so callers can't tell "no
// result" from a result that is empty text.
std::string TextOf(const Variant& v)
{
    return v.isEmpty() ? std::string() : v.toString();
}
// An empty reply reads as 0, which callers can't tell from a real 0 sent by the drawing.
std::int32_t LongOf(const Variant& v)
{
    return v.isEmpty() ? 0 : v.toInt();
}
} // namespace

// Common path of the wrappers below. With nothing attached it throws before any dispatch takes
// place, and errors thrown by invoke() pass through unhandled. Getters go out as method calls too,
// not as property reads.
Variant CDravDrawingDriver::Call(platform::DispId id, platform::DispatchArgs args)
{
    if (!drawing_)
        throw platform::DispatchError(platform::DispatchStatus::ObjectNotRunning, "no drawing object attached");
    return drawing_->invoke(id, platform::CallKind::Method, std::move(args));
}

std::string CDravDrawingDriver::GetProjName()
{
    return TextOf(Call(drawid::GetProjName));
}
std::string CDravDrawingDriver::GetProjPathName()
{
    return TextOf(Call(drawid::GetProjPathName));
}
std::string CDravDrawingDriver::GetCheckedSpiceSetupName()
{
    return TextOf(Call(drawid::GetCheckedSpiceSetupName));
}
// AmbiguityGroup::HighlightMembers relies on the flag: it sends false with the first part and true
// with the later ones, and sends part -1 with false to clear the selection.
void CDravDrawingDriver::SelectPart(std::int32_t part, bool select)
{
    Call(drawid::SelectPart, {IntVariant(part), Variant::fromBool(select)});
}
std::int32_t CDravDrawingDriver::GetNextSelecedPart(std::int32_t part)
{
    return LongOf(Call(drawid::GetNextSelecedPart, {IntVariant(part)}));
}
std::int32_t CDravDrawingDriver::GetConfig()
{
    return LongOf(Call(drawid::GetConfig));
}
// The reply is discarded, here as in the other void wrappers, so a thrown DispatchError is the
// only sign of failure a caller gets.
void CDravDrawingDriver::SetConfig(std::int32_t config)
{
    Call(drawid::SetConfig, {IntVariant(config)});
}
void CDravDrawingDriver::UdateNet(std::int32_t config)
{
    Call(drawid::UdateNet, {IntVariant(config)});
}
std::string CDravDrawingDriver::GetECnetList()
{
    return TextOf(Call(drawid::GetECnetList));
}
std::string CDravDrawingDriver::GetECNames()
{
    return TextOf(Call(drawid::GetECNames));
}
void CDravDrawingDriver::SetECConfiguration(const std::string& name)
{
    Call(drawid::SetECConfiguration, {StringVariant(name)});
}
void CDravDrawingDriver::ActivateDoument()
{
    Call(drawid::ActivateDoument);
}
// Arguments are matched by position and both are integers, so swapping part and config would
// compile without complaint. HasPart uses the same order.
void CDravDrawingDriver::FindSelect(std::int32_t part, std::int32_t config)
{
    Call(drawid::FindSelect, {IntVariant(part), IntVariant(config)});
}
void CDravDrawingDriver::SetECuserList(const std::string& text)
{
    Call(drawid::SetECuserList, {StringVariant(text)});
}
std::string CDravDrawingDriver::GetECuserList()
{
    return TextOf(Call(drawid::GetECuserList));
}
void CDravDrawingDriver::InvalidatePart(std::int32_t part)
{
    Call(drawid::InvalidatePart, {IntVariant(part)});
}
void CDravDrawingDriver::DoQuit()
{
    Call(drawid::DoQuit);
}
// Unlike SetConfig, this hands the drawing's reply back, and an empty reply comes out as 0.
std::int32_t CDravDrawingDriver::SetConfigByName(const std::string& name)
{
    return LongOf(Call(drawid::SetConfigByName, {StringVariant(name)}));
}
std::int32_t CDravDrawingDriver::GetNextConfig(std::int32_t config)
{
    return LongOf(Call(drawid::GetNextConfig, {IntVariant(config)}));
}
std::string CDravDrawingDriver::GetconfigName(std::int32_t config)
{
    return TextOf(Call(drawid::GetconfigName, {IntVariant(config)}));
}
std::string CDravDrawingDriver::GetECAnalList(const std::string& analysis)
{
    return TextOf(Call(drawid::GetECAnalList, {StringVariant(analysis)}));
}
std::int32_t CDravDrawingDriver::GetECConfigNum(const std::string& name)
{
    return LongOf(Call(drawid::GetECConfigNum, {StringVariant(name)}));
}
std::string CDravDrawingDriver::GetECConfigName(std::int32_t number)
{
    return TextOf(Call(drawid::GetECConfigName, {IntVariant(number)}));
}
void CDravDrawingDriver::DoECdialog(const std::string& name)
{
    Call(drawid::DoECdialog, {StringVariant(name)});
}
void CDravDrawingDriver::SetDirty()
{
    Call(drawid::SetDirty);
}
bool CDravDrawingDriver::GetDirty()
{
    // The emptiness test comes first, so a drawing that returns nothing counts as not dirty and
    // toBool() is not called on an empty variant.
    Variant v = Call(drawid::GetDirty);
    return !v.isEmpty() && v.toBool();
}
void CDravDrawingDriver::UpdateTitle()
{
    Call(drawid::UpdateTitle);
}
// The mailbox travels as a reference to the caller's object. The driver stores no pointer and
// takes no ownership, so the mailbox's lifetime stays the caller's concern.
void CDravDrawingDriver::SetIpcPtr(IpcMailbox* mailbox)
{
    Call(drawid::SetIpcPtr, {Variant::fromRef(mailbox)});
}
// The caller's shared pointer is moved into the argument, so the driver itself keeps no reference
// to the launcher after the call.
void CDravDrawingDriver::SetMarriksDispatch(std::shared_ptr<platform::Dispatch> launcher)
{
    Call(drawid::SetMarriksDispatch, {Variant::fromObject(std::move(launcher))});
}
void CDravDrawingDriver::Activate()
{
    Call(drawid::Activate);
}
void CDravDrawingDriver::OpenHierarcicalDrawing(const std::string& path, const std::string& instance, std::int32_t part)
{
    Call(drawid::OpenHierarcicalDrawing, {StringVariant(path), StringVariant(instance), IntVariant(part)});
}
void CDravDrawingDriver::SetInstanceNameMenu(const std::string& text, bool flag)
{
    Call(drawid::SetInstanceNameMenu, {StringVariant(text), Variant::fromBool(flag)});
}
std::int32_t CDravDrawingDriver::CompareSymbols(std::int32_t part, const std::string& symbolPath)
{
    return LongOf(Call(drawid::CompareSymbols, {IntVariant(part), StringVariant(symbolPath)}));
}
std::int32_t CDravDrawingDriver::ReplaceSymbol(std::int32_t part, const std::string& symbolName)
{
    return LongOf(Call(drawid::ReplaceSymbol, {IntVariant(part), StringVariant(symbolName)}));
}
std::int32_t CDravDrawingDriver::OpenSymbolEditor(const std::string& symbolPath)
{
    return LongOf(Call(drawid::OpenSymbolEditor, {StringVariant(symbolPath)}));
}
void CDravDrawingDriver::LoadPPLmenu(const std::string& names)
{
    Call(drawid::LoadPPLmenu, {StringVariant(names)});
}
// The array reference fixes the length at seven at compile time, so a shorter or longer array does
// not compile. The fields go out as seven separate integer arguments in array order, not as one
// array argument.
std::int32_t CDravDrawingDriver::ForwardMessage(const std::int32_t (&fields)[7])
{
    platform::DispatchArgs args;
    for (std::int32_t f : fields)
        args.push_back(IntVariant(f));
    return LongOf(Call(drawid::ForwardMessage, std::move(args)));
}
bool CDravDrawingDriver::OnIdle(std::int32_t count)
{
    // An empty reply gives false, the same as an explicit false from the drawing.
    Variant v = Call(drawid::OnIdle, {IntVariant(count)});
    return !v.isEmpty() && v.toBool();
}
void CDravDrawingDriver::ExportEdifSchematic()
{
    Call(drawid::ExportEdifSchematic);
}
void CDravDrawingDriver::ExportBrowserAndEC()
{
    Call(drawid::ExportBrowserAndEC);
}
void CDravDrawingDriver::ReorderPins(std::int32_t part, const std::string& text)
{
    Call(drawid::ReorderPins, {IntVariant(part), StringVariant(text)});
}
void CDravDrawingDriver::ResetCurrentProject()
{
    Call(drawid::ResetCurrentProject);
}
// False means the drawing answered false or gave no answer. With no drawing attached the call
// throws instead, so callers must not take a missing drawing for a missing part.
bool CDravDrawingDriver::HasPart(std::int32_t part, std::int32_t config)
{
    Variant v = Call(drawid::HasPart, {IntVariant(part), IntVariant(config)});
    return !v.isEmpty() && v.toBool();
}
std::string CDravDrawingDriver::GetDrawingZone(std::int32_t part)
{
    return TextOf(Call(drawid::GetDrawingZone, {IntVariant(part)}));
}
void CDravDrawingDriver::ExportWireWrapTable()
{
    Call(drawid::ExportWireWrapTable);
}
void CDravDrawingDriver::EditPartsBin(const std::string& type, const std::string& subType, const std::string& part,
                                      const std::string& symbol, std::int32_t left, std::int32_t top,
                                      std::int32_t right, std::int32_t bottom)
{
    // Eight positional arguments: the four texts first, then the rectangle as left, top, right,
    // bottom. The order is part of the contract with the drawing, as no names are sent.
    Call(drawid::EditPartsBin, {StringVariant(type), StringVariant(subType), StringVariant(part), StringVariant(symbol),
                                IntVariant(left), IntVariant(top), IntVariant(right), IntVariant(bottom)});
}
void CDravDrawingDriver::KillPartsBinEdit()
{
    Call(drawid::KillPartsBinEdit);
}
void CDravDrawingDriver::UpdateModifiedPart(std::int32_t part)
{
    Call(drawid::UpdateModifiedPart, {IntVariant(part)});
}
// A result of 0 may be the drawing's own answer or stand for an empty reply.
std::int32_t CDravDrawingDriver::InvokeSaveDataDialog(std::int32_t value)
{
    return LongOf(Call(drawid::InvokeSaveDataDialog, {IntVariant(value)}));
}
std::int32_t CDravDrawingDriver::GetNumPins(std::int32_t part)
{
    return LongOf(Call(drawid::GetNumPins, {IntVariant(part)}));
}

} // namespace browser
