// CDravDrawingDriver: the browser's client of the schematic editor's drawing
// automation object. One member per drawing method, each calling the method
// by its dispatch id; every call is synchronous and may call back into the
// browser before it returns.
#pragma once

#include "common/ipc_mailbox.h"
#include "platform/automation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IpcBillboard;

namespace browser {

// The dispatch ids of the drawing object's methods.
namespace drawid {
constexpr platform::DispId GetProjName = 1;
constexpr platform::DispId GetProjPathName = 2;
constexpr platform::DispId GetCheckedSpiceSetupName = 3;
constexpr platform::DispId SelectPart = 4;
constexpr platform::DispId GetNextSelecedPart = 5;
constexpr platform::DispId GetConfig = 6;
constexpr platform::DispId SetConfig = 7;
constexpr platform::DispId UdateNet = 8;
constexpr platform::DispId GetECnetList = 9;
constexpr platform::DispId GetECNames = 10;
constexpr platform::DispId SetECConfiguration = 11;
constexpr platform::DispId ActivateDoument = 12;
constexpr platform::DispId FindSelect = 13;
constexpr platform::DispId SetECuserList = 14;
constexpr platform::DispId GetECuserList = 15;
constexpr platform::DispId InvalidatePart = 17;
constexpr platform::DispId DoQuit = 18;
constexpr platform::DispId SetConfigByName = 19;
constexpr platform::DispId GetNextConfig = 20;
constexpr platform::DispId GetconfigName = 21;
constexpr platform::DispId GetECAnalList = 22;
constexpr platform::DispId GetECConfigNum = 23;
constexpr platform::DispId GetECConfigName = 24;
constexpr platform::DispId DoECdialog = 25;
constexpr platform::DispId SetDirty = 26;
constexpr platform::DispId GetDirty = 27;
constexpr platform::DispId UpdateTitle = 29;
constexpr platform::DispId SetIpcPtr = 30;
constexpr platform::DispId SetMarriksDispatch = 31;
constexpr platform::DispId Activate = 32;
constexpr platform::DispId OpenHierarcicalDrawing = 33;
constexpr platform::DispId SetInstanceNameMenu = 34;
constexpr platform::DispId CompareSymbols = 35;
constexpr platform::DispId ReplaceSymbol = 36;
constexpr platform::DispId OpenSymbolEditor = 37;
constexpr platform::DispId LoadPPLmenu = 38;
constexpr platform::DispId ForwardMessage = 39;
constexpr platform::DispId OnIdle = 40;
constexpr platform::DispId ExportEdifSchematic = 41;
constexpr platform::DispId ExportBrowserAndEC = 42;
constexpr platform::DispId ReorderPins = 43;
constexpr platform::DispId ResetCurrentProject = 44;
constexpr platform::DispId HasPart = 45;
constexpr platform::DispId GetDrawingZone = 46;
constexpr platform::DispId ExportWireWrapTable = 47;
constexpr platform::DispId EditPartsBin = 48;
constexpr platform::DispId KillPartsBinEdit = 49;
constexpr platform::DispId UpdateModifiedPart = 50;
constexpr platform::DispId InvokeSaveDataDialog = 51;
constexpr platform::DispId GetNumPins = 54;
} // namespace drawid

// The mailbox handed to a drawing (common/ipc_mailbox.h), by its name in
// the browser.
using ::IpcMailbox;

class CDravDrawingDriver {
public:
    // Attaches the drawing object; the driver keeps one reference to it.
    void AttachDispatch(std::shared_ptr<platform::Dispatch> drawing) { drawing_ = std::move(drawing); }
    void DetachDispatch() { drawing_.reset(); }
    bool IsAttached() const noexcept { return drawing_ != nullptr; }
    platform::Dispatch* dispatch() const noexcept { return drawing_.get(); }

    std::string GetProjName();
    std::string GetProjPathName();
    std::string GetCheckedSpiceSetupName();
    void SelectPart(std::int32_t part, bool select);
    std::int32_t GetNextSelecedPart(std::int32_t part);
    std::int32_t GetConfig();
    void SetConfig(std::int32_t config);
    void UdateNet(std::int32_t config);
    std::string GetECnetList();
    std::string GetECNames();
    void SetECConfiguration(const std::string& name);
    void ActivateDoument();
    void FindSelect(std::int32_t part, std::int32_t config);
    void SetECuserList(const std::string& text);
    std::string GetECuserList();
    void InvalidatePart(std::int32_t part);
    void DoQuit();
    std::int32_t SetConfigByName(const std::string& name);
    std::int32_t GetNextConfig(std::int32_t config);
    std::string GetconfigName(std::int32_t config);
    std::string GetECAnalList(const std::string& analysis);
    std::int32_t GetECConfigNum(const std::string& name);
    std::string GetECConfigName(std::int32_t number);
    void DoECdialog(const std::string& name);
    void SetDirty();
    bool GetDirty();
    void UpdateTitle();
    void SetIpcPtr(IpcMailbox* mailbox);
    void SetMarriksDispatch(std::shared_ptr<platform::Dispatch> launcher);
    void Activate();
    void OpenHierarcicalDrawing(const std::string& path, const std::string& instance, std::int32_t part);
    void SetInstanceNameMenu(const std::string& text, bool flag);
    std::int32_t CompareSymbols(std::int32_t part, const std::string& symbolPath);
    std::int32_t ReplaceSymbol(std::int32_t part, const std::string& symbolName);
    std::int32_t OpenSymbolEditor(const std::string& symbolPath);
    void LoadPPLmenu(const std::string& names);
    std::int32_t ForwardMessage(const std::int32_t (&fields)[7]);
    bool OnIdle(std::int32_t count);
    void ExportEdifSchematic();
    // The exchange file: the drawing asks for the file and writes it.
    void ExportBrowserAndEC();
    void ReorderPins(std::int32_t part, const std::string& text);
    void ResetCurrentProject();
    bool HasPart(std::int32_t part, std::int32_t config);
    std::string GetDrawingZone(std::int32_t part);
    void ExportWireWrapTable();
    // Opens the editor's parts-bin editor for the part type, sub type and
    // part texts and the symbol path, beside the window rectangle.
    void EditPartsBin(const std::string& type, const std::string& subType, const std::string& part,
                      const std::string& symbol, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom);
    void KillPartsBinEdit();
    void UpdateModifiedPart(std::int32_t part);
    std::int32_t InvokeSaveDataDialog(std::int32_t value);
    std::int32_t GetNumPins(std::int32_t part);

private:
    platform::Variant Call(platform::DispId id, platform::DispatchArgs args = {});
    std::shared_ptr<platform::Dispatch> drawing_;
};

// Calls into the drawing; a drawing that is gone or refuses is passed over.
template <class F>
void WithDrawing(CDravDrawingDriver& drawing, F&& call)
{
    if (!drawing.IsAttached())
        return;
    try {
        call(drawing);
    } catch (const platform::DispatchError&) {
    }
}

} // namespace browser
