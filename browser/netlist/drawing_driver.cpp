#include "browser/netlist/drawing_driver.h"

namespace browser {

using platform::Variant;

namespace {
Variant Int(std::int32_t v)
{
    return Variant::fromInt(v);
}
Variant Str(const std::string& s)
{
    return Variant::fromString(s);
}
std::string Text(const Variant& v)
{
    return v.isEmpty() ? std::string() : v.toString();
}
std::int32_t Long(const Variant& v)
{
    return v.isEmpty() ? 0 : v.toInt();
}
} // namespace

Variant CDravDrawingDriver::Call(platform::DispId id, platform::DispatchArgs args)
{
    if (!drawing_)
        throw platform::DispatchError(platform::DispatchStatus::ObjectNotRunning, "no drawing object attached");
    return drawing_->invoke(id, platform::CallKind::Method, std::move(args));
}

std::string CDravDrawingDriver::GetProjName()
{
    return Text(Call(drawid::GetProjName));
}
std::string CDravDrawingDriver::GetProjPathName()
{
    return Text(Call(drawid::GetProjPathName));
}
std::string CDravDrawingDriver::GetCheckedSpiceSetupName()
{
    return Text(Call(drawid::GetCheckedSpiceSetupName));
}
void CDravDrawingDriver::SelectPart(std::int32_t part, bool select)
{
    Call(drawid::SelectPart, {Int(part), Variant::fromBool(select)});
}
std::int32_t CDravDrawingDriver::GetNextSelecedPart(std::int32_t part)
{
    return Long(Call(drawid::GetNextSelecedPart, {Int(part)}));
}
std::int32_t CDravDrawingDriver::GetConfig()
{
    return Long(Call(drawid::GetConfig));
}
void CDravDrawingDriver::SetConfig(std::int32_t config)
{
    Call(drawid::SetConfig, {Int(config)});
}
void CDravDrawingDriver::UdateNet(std::int32_t config)
{
    Call(drawid::UdateNet, {Int(config)});
}
std::string CDravDrawingDriver::GetECnetList()
{
    return Text(Call(drawid::GetECnetList));
}
std::string CDravDrawingDriver::GetECNames()
{
    return Text(Call(drawid::GetECNames));
}
void CDravDrawingDriver::SetECConfiguration(const std::string& name)
{
    Call(drawid::SetECConfiguration, {Str(name)});
}
void CDravDrawingDriver::ActivateDoument()
{
    Call(drawid::ActivateDoument);
}
void CDravDrawingDriver::FindSelect(std::int32_t part, std::int32_t config)
{
    Call(drawid::FindSelect, {Int(part), Int(config)});
}
void CDravDrawingDriver::SetECuserList(const std::string& text)
{
    Call(drawid::SetECuserList, {Str(text)});
}
std::string CDravDrawingDriver::GetECuserList()
{
    return Text(Call(drawid::GetECuserList));
}
void CDravDrawingDriver::InvalidatePart(std::int32_t part)
{
    Call(drawid::InvalidatePart, {Int(part)});
}
void CDravDrawingDriver::DoQuit()
{
    Call(drawid::DoQuit);
}
std::int32_t CDravDrawingDriver::SetConfigByName(const std::string& name)
{
    return Long(Call(drawid::SetConfigByName, {Str(name)}));
}
std::int32_t CDravDrawingDriver::GetNextConfig(std::int32_t config)
{
    return Long(Call(drawid::GetNextConfig, {Int(config)}));
}
std::string CDravDrawingDriver::GetconfigName(std::int32_t config)
{
    return Text(Call(drawid::GetconfigName, {Int(config)}));
}
std::string CDravDrawingDriver::GetECAnalList(const std::string& analysis)
{
    return Text(Call(drawid::GetECAnalList, {Str(analysis)}));
}
std::int32_t CDravDrawingDriver::GetECConfigNum(const std::string& name)
{
    return Long(Call(drawid::GetECConfigNum, {Str(name)}));
}
std::string CDravDrawingDriver::GetECConfigName(std::int32_t number)
{
    return Text(Call(drawid::GetECConfigName, {Int(number)}));
}
void CDravDrawingDriver::DoECdialog(const std::string& name)
{
    Call(drawid::DoECdialog, {Str(name)});
}
void CDravDrawingDriver::SetDirty()
{
    Call(drawid::SetDirty);
}
bool CDravDrawingDriver::GetDirty()
{
    Variant v = Call(drawid::GetDirty);
    return !v.isEmpty() && v.toBool();
}
void CDravDrawingDriver::UpdateTitle()
{
    Call(drawid::UpdateTitle);
}
void CDravDrawingDriver::SetIpcPtr(IpcMailbox* mailbox)
{
    Call(drawid::SetIpcPtr, {Variant::fromRef(mailbox)});
}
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
    Call(drawid::OpenHierarcicalDrawing, {Str(path), Str(instance), Int(part)});
}
void CDravDrawingDriver::SetInstanceNameMenu(const std::string& text, bool flag)
{
    Call(drawid::SetInstanceNameMenu, {Str(text), Variant::fromBool(flag)});
}
std::int32_t CDravDrawingDriver::CompareSymbols(std::int32_t part, const std::string& symbolPath)
{
    return Long(Call(drawid::CompareSymbols, {Int(part), Str(symbolPath)}));
}
std::int32_t CDravDrawingDriver::ReplaceSymbol(std::int32_t part, const std::string& symbolName)
{
    return Long(Call(drawid::ReplaceSymbol, {Int(part), Str(symbolName)}));
}
std::int32_t CDravDrawingDriver::OpenSymbolEditor(const std::string& symbolPath)
{
    return Long(Call(drawid::OpenSymbolEditor, {Str(symbolPath)}));
}
void CDravDrawingDriver::LoadPPLmenu(const std::string& names)
{
    Call(drawid::LoadPPLmenu, {Str(names)});
}
std::int32_t CDravDrawingDriver::ForwardMessage(const std::int32_t (&fields)[7])
{
    platform::DispatchArgs args;
    for (std::int32_t f : fields)
        args.push_back(Int(f));
    return Long(Call(drawid::ForwardMessage, std::move(args)));
}
bool CDravDrawingDriver::OnIdle(std::int32_t count)
{
    Variant v = Call(drawid::OnIdle, {Int(count)});
    return !v.isEmpty() && v.toBool();
}
void CDravDrawingDriver::ExportEdifSchematic()
{
    Call(drawid::ExportEdifSchematic);
}
void CDravDrawingDriver::ReorderPins(std::int32_t part, const std::string& text)
{
    Call(drawid::ReorderPins, {Int(part), Str(text)});
}
void CDravDrawingDriver::ResetCurrentProject()
{
    Call(drawid::ResetCurrentProject);
}
bool CDravDrawingDriver::HasPart(std::int32_t part, std::int32_t config)
{
    Variant v = Call(drawid::HasPart, {Int(part), Int(config)});
    return !v.isEmpty() && v.toBool();
}
std::string CDravDrawingDriver::GetDrawingZone(std::int32_t part)
{
    return Text(Call(drawid::GetDrawingZone, {Int(part)}));
}
void CDravDrawingDriver::ExportWireWrapTable()
{
    Call(drawid::ExportWireWrapTable);
}
void CDravDrawingDriver::EditPartsBin(const std::string& type, const std::string& subType, const std::string& part,
                                      const std::string& symbol, std::int32_t left, std::int32_t top,
                                      std::int32_t right, std::int32_t bottom)
{
    Call(drawid::EditPartsBin,
         {Str(type), Str(subType), Str(part), Str(symbol), Int(left), Int(top), Int(right), Int(bottom)});
}
void CDravDrawingDriver::KillPartsBinEdit()
{
    Call(drawid::KillPartsBinEdit);
}
void CDravDrawingDriver::UpdateModifiedPart(std::int32_t part)
{
    Call(drawid::UpdateModifiedPart, {Int(part)});
}
std::int32_t CDravDrawingDriver::InvokeSaveDataDialog(std::int32_t value)
{
    return Long(Call(drawid::InvokeSaveDataDialog, {Int(value)}));
}
std::int32_t CDravDrawingDriver::GetNumPins(std::int32_t part)
{
    return Long(Call(drawid::GetNumPins, {Int(part)}));
}

} // namespace browser
