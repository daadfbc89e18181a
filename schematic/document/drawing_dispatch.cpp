/*
 * Lets callers in the same process drive one schematic drawing through a table of named methods. A
 * call enters at invoke, which turns it away if the drawing is gone and otherwise hands it to the
 * base dispatcher, which works from the table that dispatchTable returns. The handler found there
 * gets its drawing back from the dispatch object it was called on, passes the work to the drawing,
 * its set-up data, its browser or the application's shell, and wraps the answer as a Variant. The
 * table is shared and knows no drawing; the drawing pointer is the state that belongs to one
 * object.
 */
#include "schematic/document/drawing_dispatch.h"

#include "common/ipc_mailbox.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"

namespace schematic {

using platform::CallKind;
using platform::DispatchArgs;
using platform::DispatchMember;
using platform::MemberKind;
using platform::Variant;
using VT = platform::VarType;

// Puts one test in front of the base dispatcher and otherwise passes the call on unchanged.
// Declaring this override hides the base class's other overloads of invoke, which is why the
// header brings them back with a using declaration.
Variant CDravDrawingDispatch::invoke(platform::DispId id, CallKind kind, DispatchArgs args)
{
    // This test has to come before the base call, because the handlers dereference the drawing
    // pointer with no test of their own. Detach sets the pointer to null, so a caller that still
    // holds this object afterwards gets ObjectNotRunning instead of a call through a null pointer.
    if (!m_drawing)
        throw platform::DispatchError(platform::DispatchStatus::ObjectNotRunning, "the drawing is closed");
    // The arguments came by value and are not needed here again, so they are moved on rather than
    // copied.
    return platform::Dispatch::invoke(id, kind, std::move(args));
}

namespace {

// Wraps a handler body in a lambda that captures nothing, so that it converts to the plain
// function pointer M takes. The cast down from Dispatch holds because the table is handed out by
// CDravDrawingDispatch. The macro is variadic because a body may contain commas that no
// parentheses enclose, as in the brace lists of EditPartsBin, and the preprocessor would split a
// single parameter there. The argument list is marked as possibly unused for the methods without
// parameters.
#define DRAWING_HANDLER(...)                                                                                           \
    [](platform::Dispatch& self_, CallKind, [[maybe_unused]] DispatchArgs& a) -> Variant {                             \
        [[maybe_unused]] CDravDrawing& d = *static_cast<CDravDrawingDispatch&>(self_).Drawing();                       \
        __VA_ARGS__                                                                                                    \
    }

// Builds a table entry of kind Method. The types in params must agree with what the handler reads:
// HasPart declares two Int32 values and reads a[0] and a[1] with toInt, so a change to one side
// needs the same change to the other.
DispatchMember M(const char* name, std::vector<VT> params, VT result,
                 Variant (*handler)(platform::Dispatch&, CallKind, DispatchArgs&))
{
    // The result type is a declaration and converts nothing here. The handler itself has to return
    // a fitting Variant, through Str, Int or Bool, or with "return {}" where the entry declares
    // VT::Empty.
    return DispatchMember{name, MemberKind::Method, std::move(params), result, handler};
}

// Takes the string by value, so that a temporary returned by the drawing is moved into the Variant
// without a copy.
Variant Str(std::string s)
{
    return Variant::fromString(std::move(s));
}
// For entries declared VT::Int32; an argument of another integer type is converted to 32 bits on
// the way in.
Variant Int(std::int32_t v)
{
    return Variant::fromInt(v);
}
// Kept apart from Int so that entries declared VT::Bool, such as GetDirty and HasPart, answer with
// a Boolean and not with the number 0 or 1.
Variant Bool(bool v)
{
    return Variant::fromBool(v);
}

} // namespace

// Since the dispatch id is the position, the order of the entries is part of the interface. An
// entry inserted before GetConfig would make id 6 call another method and shift the ids behind it
// too, so a new method belongs at the end, as 55, and the numbers in the comments must be kept in
// step.
const platform::DispatchTable& CDravDrawingDispatch::dispatchTable() const
{
    // Built once, on the first call, and shared by the dispatch objects of all drawings, which
    // works because the handlers hold no state. Arguments count from 0 in the declared order:
    // EditPartsBin declares four strings and then four integers, so a[3] is the last string and
    // a[4] becomes values[0]. DoECdialog rebuilds the set-ups menu only when the dialog call
    // returns true. SetECuserList and GetECuserList work on the same text, kept under the key
    // "User".
    static const platform::DispatchTable table = {
        /* 1 */ M("GetProjName", {}, VT::String, DRAWING_HANDLER(return Str(d.GetProjName());)),
        /* 2 */ M("GetProjPathName", {}, VT::String, DRAWING_HANDLER(return Str(d.GetProjPathName());)),
        /* 3 */
        M("GetCheckedSpiceSetupName", {}, VT::String, DRAWING_HANDLER(return Str(d.Setup().GetConfiguration());)),
        /* 4 */
        M("SelectPart", {VT::Int32, VT::Bool}, VT::Empty,
          DRAWING_HANDLER(d.SelectPart(a[0].toInt(), a[1].toBool()); return {};)),
        /* 5 */
        M("GetNextSelecedPart", {VT::Int32}, VT::Int32,
          DRAWING_HANDLER(return Int(d.GetNextSelecedPart(a[0].toInt()));)),
        /* 6 */ M("GetConfig", {}, VT::Int32, DRAWING_HANDLER(return Int(d.CurrentConfigNumber());)),
        /* 7 */ M("SetConfig", {VT::Int32}, VT::Empty, DRAWING_HANDLER(d.SetConfig(a[0].toInt()); return {};)),
        /* 8 */ M("UdateNet", {VT::Int32}, VT::Empty, DRAWING_HANDLER(d.UdateNet(a[0].toInt()); return {};)),
        /* 9 */ M("GetECnetList", {}, VT::String, DRAWING_HANDLER(return Str(d.Setup().GetEditControlsText(""));)),
        /* 10 */ M("GetECNames", {}, VT::String, DRAWING_HANDLER(return Str(d.Setup().GetNames());)),
        /* 11 */
        M("SetECConfiguration", {VT::String}, VT::Empty,
          DRAWING_HANDLER(d.App().Shell().SelectSimulationSetup(a[0].toString()); return {};)),
        /* 12 */ M("ActivateDoument", {}, VT::Empty, DRAWING_HANDLER(d.App().Shell().ActivateEditor(); return {};)),
        /* 13 */
        M("FindSelect", {VT::Int32, VT::Int32}, VT::Empty,
          DRAWING_HANDLER(d.FindAndSelect(a[0].toInt(), d.FindConfig(a[1].toInt()), false); return {};)),
        /* 14 */
        M("SetECuserList", {VT::String}, VT::Empty,
          DRAWING_HANDLER(d.Setup().SetEditControlsText("User", a[0].toString()); return {};)),
        /* 15 */
        M("GetECuserList", {}, VT::String, DRAWING_HANDLER(return Str(d.Setup().GetEditControlsText("User"));)),
        /* 16 */ M("GetNetUserList", {}, VT::String, DRAWING_HANDLER({
                       bool isNull = false;
                       return Str(d.GetNetUserList(isNull));
                   })),
        /* 17 */
        M("InvalidatePart", {VT::Int32}, VT::Empty, DRAWING_HANDLER(d.InvalidatePart(a[0].toInt()); return {};)),
        /* 18 */ M("DoQuit", {}, VT::Empty, DRAWING_HANDLER(d.App().Shell().SetDeferredClose(); return {};)),
        /* 19 */
        M("SetConfigByName", {VT::String}, VT::Int32, DRAWING_HANDLER(return Int(d.SetConfigByName(a[0].toString()));)),
        /* 20 */
        M("GetNextConfig", {VT::Int32}, VT::Int32, DRAWING_HANDLER(return Int(d.GetNextConfig(a[0].toInt()));)),
        /* 21 */
        M("GetconfigName", {VT::Int32}, VT::String, DRAWING_HANDLER(return Str(d.GetconfigName(a[0].toInt()));)),
        /* 22 */
        M("GetECAnalList", {VT::String}, VT::String,
          DRAWING_HANDLER(return Str(d.Setup().GetEditControlsText(a[0].toString()));)),
        /* 23 */
        M("GetECConfigNum", {VT::String}, VT::Int32,
          DRAWING_HANDLER(return Int(d.Setup().GetConfigID(a[0].toString()));)),
        /* 24 */
        M("GetECConfigName", {VT::Int32}, VT::String,
          DRAWING_HANDLER(return Str(d.Setup().GetConfigName(a[0].toInt()));)),
        /* 25 */ M("DoECdialog", {VT::String}, VT::Empty, DRAWING_HANDLER({
                       if (d.Setup().InvokeEditControlsDialog(a[0].toString()))
                           d.App().Shell().RebuildSetupsMenu();
                       return {};
                   })),
        /* 26 */ M("SetDirty", {}, VT::Empty, DRAWING_HANDLER(d.SetModifiedFlag(true); return {};)),
        /* 27 */ M("GetDirty", {}, VT::Bool, DRAWING_HANDLER(return Bool(d.IsModified());)),
        /* 28 */ M("DravDoFileSave", {}, VT::Bool, DRAWING_HANDLER(return Bool(d.OnFileSave());)),
        /* 29 */ M("UpdateTitle", {}, VT::Empty, DRAWING_HANDLER(d.App().Shell().UpdateFrameTitle(d); return {};)),
        /* 30 */
        M("SetIpcPtr", {VT::Reference}, VT::Empty,
          DRAWING_HANDLER(d.App().Mailbox() = a[0].toRef<IpcMailbox>(); return {};)),
        /* 31 */
        M("SetMarriksDispatch", {VT::Object}, VT::Empty,
          DRAWING_HANDLER(d.SetMarriksDispatch(a[0].toObject()); return {};)),
        /* 32 */ M("Activate", {}, VT::Empty, DRAWING_HANDLER({
                       d.App().Shell().ActivateDrawing(d);
                       d.App().Shell().FlashMainWindow();
                       return {};
                   })),
        /* 33 */
        M("OpenHierarcicalDrawing", {VT::String, VT::String, VT::Int32}, VT::Empty,
          DRAWING_HANDLER(d.OpenHierarcicalDrawing(a[0].toString(), a[1].toString(), a[2].toInt()); return {};)),
        /* 34 */
        M("SetInstanceNameMenu", {VT::String, VT::Bool}, VT::Empty,
          DRAWING_HANDLER(d.SetInstanceNameMenu(a[0].toString(), a[1].toBool()); return {};)),
        /* 35 */
        M("CompareSymbols", {VT::Int32, VT::String}, VT::Int32,
          DRAWING_HANDLER(return Int(d.CompareSymbols(a[0].toInt(), a[1].toString()));)),
        /* 36 */
        M("ReplaceSymbol", {VT::Int32, VT::String}, VT::Int32,
          DRAWING_HANDLER(return Int(d.ReplaceSymbol(a[0].toInt(), a[1].toString()));)),
        /* 37 */
        M("OpenSymbolEditor", {VT::String}, VT::Int32,
          DRAWING_HANDLER(return Int(d.OpenSymbolEditor(a[0].toString()));)),
        /* 38 */ M("LoadPPLmenu", {VT::String}, VT::Empty, DRAWING_HANDLER(d.LoadPPLmenu(a[0].toString()); return {};)),
        /* 39 */
        M("ForwardMessage", {VT::Int32, VT::Int32, VT::Int32, VT::Int32, VT::Int32, VT::Int32, VT::Int32}, VT::Int32,
          DRAWING_HANDLER({
              std::int32_t message[7];
              for (int i = 0; i < 7; ++i)
                  message[i] = a[static_cast<std::size_t>(i)].toInt();
              return Int(d.App().Shell().ForwardMessage(message));
          })),
        /* 40 */
        M("OnIdle", {VT::Int32}, VT::Bool, DRAWING_HANDLER(return Bool(d.App().Shell().OnIdle(a[0].toInt()));)),
        /* 41 */
        M("ExportEdifSchematic", {}, VT::Empty, DRAWING_HANDLER(d.App().Shell().ExportEdifSchematic(d); return {};)),
        /* 42 */
        M("ExportBrowserAndEC", {}, VT::Empty, DRAWING_HANDLER(d.App().Shell().ExportBrowserAndEC(d); return {};)),
        /* 43 */
        M("ReorderPins", {VT::Int32, VT::String}, VT::Empty,
          DRAWING_HANDLER(d.ReorderPins(a[0].toInt(), a[1].toString()); return {};)),
        /* 44 */
        M("ResetCurrentProject", {}, VT::Empty, DRAWING_HANDLER(d.App().Shell().JoinProjectIfOpen(); return {};)),
        /* 45 */
        M("HasPart", {VT::Int32, VT::Int32}, VT::Bool,
          DRAWING_HANDLER(return Bool(d.HasPart(a[0].toInt(), a[1].toInt()));)),
        /* 46 */
        M("GetDrawingZone", {VT::Int32}, VT::String, DRAWING_HANDLER(return Str(d.GetDrawingZone(a[0].toInt()));)),
        /* 47 */
        M("ExportWireWrapTable", {}, VT::Empty, DRAWING_HANDLER(d.App().Shell().ExportWireWrapTable(d); return {};)),
        /* 48 */
        M("EditPartsBin", {VT::String, VT::String, VT::String, VT::String, VT::Int32, VT::Int32, VT::Int32, VT::Int32},
          VT::Empty, DRAWING_HANDLER({
              const std::string texts[4] = {a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString()};
              const std::int32_t values[4] = {a[4].toInt(), a[5].toInt(), a[6].toInt(), a[7].toInt()};
              d.App().Shell().EditPartsBin(texts, values);
              return {};
          })),
        /* 49 */ M("KillPartsBinEdit", {}, VT::Empty, DRAWING_HANDLER(d.App().Shell().KillPartsBinEdit(); return {};)),
        /* 50 */
        M("UpdateModifiedPart", {VT::Int32}, VT::Empty,
          DRAWING_HANDLER(d.UpdateModifiedPart(a[0].toInt()); return {};)),
        /* 51 */
        M("InvokeSaveDataDialog", {VT::Int32}, VT::Int32,
          DRAWING_HANDLER(return Int(d.Setup().InvokeSaveDialog(a[0].toInt()));)),
        /* 52 */
        M("SetRadioSaveState", {VT::Int32}, VT::Empty,
          DRAWING_HANDLER(d.Browser().SetRadioSaveState(a[0].toInt()); return {};)),
        /* 53 */ M("GetRadioSaveState", {}, VT::Int32, DRAWING_HANDLER(return Int(d.Browser().GetRadioSaveState());)),
        /* 54 */ M("GetNumPins", {VT::Int32}, VT::Int32, DRAWING_HANDLER(return Int(d.GetNumPins(a[0].toInt()));)),
    };
    // The table is static, so the reference stays valid even after the object that returned it is
    // gone.
    return table;
}

#undef DRAWING_HANDLER

} // namespace schematic
