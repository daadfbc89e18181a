// The dispatch table of PartBrowser: 128 ids in their fixed order; 103 to
// 105, 116 and 117 are reserved and refused as unknown members.
#include "browser/automation/part_browser.h"

#include "platform/message_service.h"
#include "symbols/versioned_archive.h"

namespace browser {

namespace {

using platform::CallKind;
using platform::DispatchArgs;
using platform::DispatchMember;
using platform::MemberKind;
using platform::Variant;
using VT = platform::VarType;

// Wraps a table entry's body in a lambda without captures, which converts to the plain function
// pointer that M takes. The body sees the document as s and the arguments as a. The static_cast is
// unchecked, so the table may be used with PartBrowser objects alone. The preprocessor splits
// macro arguments at commas outside parentheses, and braces do not protect them: a body that needs
// such a comma, for instance in a declaration of two variables, has to put it inside parentheses.
// The call kind has no name here, so no body can depend on it.
#define HANDLER(body)                                                                                                  \
    [](platform::Dispatch& d_, CallKind, [[maybe_unused]] DispatchArgs& a) -> Variant {                                \
        [[maybe_unused]] auto& s = static_cast<PartBrowser&>(d_);                                                      \
        body                                                                                                           \
    }

// Builds the entry of a callable method. The handler is a bare function pointer and cannot carry
// state; whatever it needs must come from the document or the arguments. The params list and the
// body have to be changed together, because the body picks its arguments by position: with
// {VT::Int32, VT::String}, a[0] is read with toInt() and a[1] with toString(), and a[2] would lie
// beyond the declared list. A declared argument may stay unread, as in GetNextPart, which passes
// on a[0] and a[2].
DispatchMember M(const char* name, std::vector<VT> params, VT result,
                 Variant (*handler)(platform::Dispatch&, CallKind, DispatchArgs&))
{
    // The braces fill the members in the order of their declaration, so this line and the one in
    // Reserved depend on the field order of DispatchMember. The params vector came in by value and
    // is moved on, which spares a second copy.
    return {name, MemberKind::Method, std::move(params), result, handler};
}

// Fills a position that has no method. The table stores no id, so a place must stay occupied for
// later entries to keep theirs: without the entry at 103, BackAnnotateFromDDB would slide from 106
// to 105, and a caller using the number 106 would reach BrowseFootprint.
DispatchMember Reserved()
{
    // The empty name and the null handler mark the place. Code that walks the table has to test
    // the handler before calling through it.
    return {"", MemberKind::Method, {}, VT::Empty, nullptr};
}

// Int, Bool and Str turn a method's plain result into the Variant a handler must return. The one
// chosen has to agree with the result type declared in the same entry: Int with VT::Int32, Bool
// with VT::Bool, Str with VT::String. The compiler does not check this, since all three return the
// same type. Handlers declared VT::Empty return {} instead, a default-made Variant.
Variant Int(int v)
{
    return Variant::fromInt(v);
}
// An int converts to bool silently here, with any nonzero number becoming true. Entry 80 therefore
// writes its comparison with 0 out, which makes clear that CheckCancel yields a number and not a
// yes or no.
Variant Bool(bool v)
{
    return Variant::fromBool(v);
}
// Takes the text by value: the temporary strings returned by the document's methods are moved
// through into the Variant and not copied on the way in. The text does not refer back to the
// document's own storage, because the parameter is a separate string.
Variant Str(std::string v)
{
    return Variant::fromString(std::move(v));
}

// A dialog of another subsystem run for the document (2 when it did not run).
int Dialog(PartBrowser& s, int id, int part = -1)
{
    // The part stays -1 for a dialog that concerns no single part, as in UpdateCache, while
    // MechanicalProperties passes the part it was called with. Both of these entries are declared
    // VT::Empty and drop the dialog's result. It is not stored in lastResult here either, so
    // GetReturnCode does not learn of it from this helper.
    return s.ui().RunDialog(s, id, part);
}

} // namespace

// Maps the numbered calls of automation clients onto the document's methods. An entry's id is its
// position counted from 1, and the numbers in the comments are there for the reader, not for the
// code. New methods therefore belong at the end; inserting, removing or swapping entries renumbers
// what follows. Names are kept as spelled, with their uneven case ("MAkeDravmont",
// "getPropertyName", "OkToAtachTestpoint"), since a client that looks a member up by name depends
// on the exact text. Most handlers forward to one method and leave checks of part numbers to it.
const platform::DispatchTable& PartBrowser::dispatchTable() const
{
    // Built once, on the first call, and shared by all documents; the language makes this
    // initialization run once even when threads race for it. Sharing works because the handlers
    // hold no document and get it with the call. Some pairs of entries lead to one method and
    // differ in a final flag: 69 and 71 call sendSubAssyNodes, with true for hidden nodes, 73 and
    // 74 do the same with GetSubAssyNodes, and 84 to 87 pass true for lot and false for case
    // tolerances. Changing such a method affects both of its ids.
    static const platform::DispatchTable table = {
        /* 1 */ M("GetPart", {VT::Reference, VT::String}, VT::String,
                  HANDLER(return Str(s.GetPart(a[0].toRef<EditorMenu>(), a[1].toString()));)),
        /* 2 */ M("GetSymbol", {}, VT::String, HANDLER(return Str(s.GetSymbol());)),
        /* 3 */ M("DoBrowse", {VT::Reference}, VT::Int32, HANDLER(return Int(s.DoBrowse(a[0].toRef<EditorMenu>()));)),
        /* 4 */ M("GetPartName", {VT::Int32}, VT::String, HANDLER(return Str(s.GetPartName(a[0].toInt()));)),
        /* 5 */
        M("GetPartSymbolVariant", {VT::Int32}, VT::Int32, HANDLER(return Int(s.GetPartSymbolVariant(a[0].toInt()));)),
        /* 6 */
        M("GetLibraryPathName", {VT::Int32}, VT::String, HANDLER(return Str(s.GetLibraryPathName(a[0].toInt()));)),
        /* 7 */ M("RetirePart", {VT::Int32}, VT::Empty, HANDLER(s.RetirePart(a[0].toInt()); return {};)),
        /* 8 */
        M("GetNewPartId", {VT::String, VT::Int32}, VT::Int32,
          HANDLER(return Int(s.GetNewPartId(a[0].toString(), a[1].toInt()));)),
        /* 9 */ M("GetPartSymbol", {VT::Int32}, VT::String, HANDLER(return Str(s.GetPartSymbol(a[0].toInt()));)),
        /* 10 */
        M("SetPartSymbolVariant", {VT::Int32, VT::Int32}, VT::Bool,
          HANDLER(return Bool(s.SetPartSymbolVariant(a[0].toInt(), a[1].toInt()));)),
        /* 11 */
        M("DoLabel", {VT::Int32, VT::String}, VT::Int32,
          HANDLER(return Int(s.DoLabel(a[0].toInt(), a[1].toString()));)),
        /* 12 */ M("GetLabelComment", {VT::Int32}, VT::String, HANDLER(return Str(s.GetLabelComment(a[0].toInt()));)),
        /* 13 */ M("GetLabel", {VT::Int32}, VT::String, HANDLER(return Str(s.GetLabel(a[0].toInt()));)),
        /* 14 */ M("InitNet", {VT::Int32}, VT::Empty, HANDLER(s.InitNet(a[0].toInt()); return {};)),
        /* 15 */
        M("MAkeDravmont", {VT::Int32, VT::Reference, VT::Int32}, VT::Bool,
          HANDLER(return Bool(s.MAkeDravmont(a[0].toInt(), a[1].toRef<std::vector<std::string>>(), a[2].toInt()));)),
        /* 16 */ M("MakeSpiceModels", {VT::Int32}, VT::Bool, HANDLER(return Bool(true);)),
        /* 17 */
        M("SetConfigName", {VT::Int32, VT::String}, VT::Empty,
          HANDLER(s.SetConfigName(a[0].toInt(), a[1].toString()); return {};)),
        /* 18 */ M("GetConfigName", {VT::Int32}, VT::String, HANDLER(return Str(s.GetConfigName(a[0].toInt()));)),
        /* 19 */
        M("GetDravmont", {VT::Int32, VT::Int32}, VT::String, HANDLER(return Str(s.GetDravmont(a[0].toInt()));)),
        /* 20 */
        M("GetNextPart", {VT::Int32, VT::Int32, VT::Int32}, VT::Int32,
          HANDLER(return Int(s.GetNextPart(a[0].toInt(), a[2].toInt()));)),
        /* 21 */ M("SetPartMode", {VT::Int32, VT::Int32, VT::Int32, VT::Int32}, VT::Bool, HANDLER(return Bool(true);)),
        /* 22 */ M("SetMontTol", {VT::Double, VT::Double}, VT::Empty, HANDLER(return {};)),
        /* 23 */ M("InitUnused", {}, VT::Empty, HANDLER(s.InitUnused(); return {};)),
        /* 24 */ M("SetUsed", {VT::Int32}, VT::Bool, HANDLER(return Bool(s.SetUsed(a[0].toInt()));)),
        /* 25 */ M("DeleteUnused", {}, VT::Empty, HANDLER(s.DeleteUnused(); return {};)),
        /* 26 */ M("GetNextUnusedPart", {VT::Int32}, VT::Int32, HANDLER(return Int(-1);)),
        /* 27 */
        M("GetNextUnhappyPart", {VT::Int32}, VT::Int32, HANDLER(return Int(s.GetNextUnhappyPart(a[0].toInt()));)),
        /* 28 */ M("GetNextConfig", {VT::Int32}, VT::Int32, HANDLER(return Int(s.GetNextConfigNumber());)),
        /* 29 */ M("CanEditComment", {VT::Int32}, VT::Bool, HANDLER(return Bool(s.CanEditComment(a[0].toInt()));)),
        /* 30 */ M("GetReturnCode", {}, VT::Int32, HANDLER(return Int(s.lastResult);)),
        /* 31 */
        M("GetNextProperty", {VT::Int32, VT::Int32}, VT::Int32,
          HANDLER(return Int(s.GetNextProperty(a[0].toInt(), a[1].toInt()));)),
        /* 32 */
        M("getPropertyName", {VT::Int32, VT::Int32}, VT::String,
          HANDLER(return Str(s.getPropertyName(a[0].toInt(), a[1].toInt()));)),
        /* 33 */
        M("GetPropertyValue", {VT::Int32, VT::Int32}, VT::String,
          HANDLER(return Str(s.GetPropertyValue(a[0].toInt(), a[1].toInt()));)),
        /* 34 */
        M("GetPropertyType", {VT::Int32, VT::Int32}, VT::Int32,
          HANDLER(return Int(s.GetPropertyType(a[0].toInt(), a[1].toInt()));)),
        /* 35 */
        M("GetPropertyMode", {VT::Int32, VT::Int32}, VT::Int32,
          HANDLER(return Int(s.GetPropertyMode(a[0].toInt(), a[1].toInt()));)),
        /* 36 */
        M("SetPropertyValue", {VT::Int32, VT::Int32, VT::String}, VT::Bool,
          HANDLER(return Bool(s.SetPropertyValue(a[0].toInt(), a[1].toInt(), a[2].toString()));)),
        /* 37 */
        M("RestorePPLMenu", {VT::Reference}, VT::Empty,
          HANDLER(s.RestorePPLMenu(a[0].toRef<EditorMenu>()); return {};)),
        /* 38 */
        M("MakeSubcircuit", {VT::Reference, VT::Reference, VT::Int32, VT::String, VT::String}, VT::Int32,
          HANDLER(return Int(0);)),
        /* 39 */
        M("SerializeBrowser", {VT::Reference}, VT::Bool,
          HANDLER(return Bool(s.SerializeBrowserArchive(a[0].toRef<symbols::CVersionedArchive>()));)),
        /* 40 */ M("SerializeClipboardBegin", {VT::Reference}, VT::Empty, HANDLER(return {};)),
        /* 41 */
        M("SerializeClipboardEnd", {VT::Reference}, VT::Empty,
          HANDLER(s.SerializeClipboardEnd(a[0].toRef<symbols::CVersionedArchive>()); return {};)),
        /* 42 */
        M("SerializeClipboardPart", {VT::Reference, VT::Int32Ref}, VT::Empty,
          HANDLER(s.SerializeClipboardPart(a[0].toRef<symbols::CVersionedArchive>(), a[1].intRef()); return {};)),
        /* 43 */ M("IsDirty", {}, VT::Bool, HANDLER(return Bool(s.IsDirty());)),
        /* 44 */ M("Simulate", {VT::Bool}, VT::Empty, HANDLER(s.Simulate(a[0].toBool()); return {};)),
        /* 45 */ M("marriks", {}, VT::Int32, HANDLER(return Int(s.marriks());)),
        /* 46 */ M("textedit", {}, VT::Empty, HANDLER(s.textedit(); return {};)),
        /* 47 */ M("trova", {}, VT::Empty, HANDLER(s.trova(); return {};)),
        /* 48 */ M("netEdit", {}, VT::Empty, HANDLER(s.netEdit(); return {};)),
        /* 49 */ M("setDispatch", {VT::Object}, VT::Empty, HANDLER(s.setDispatch(a[0].toObject()); return {};)),
        /* 50 */ M("DoIpc", {}, VT::Empty, HANDLER(s.launcherLink.PollBillboard(); return {};)),
        /* 51 */
        M("SetLabel", {VT::Int32, VT::String}, VT::Empty,
          HANDLER(s.SetLabel(a[0].toInt(), a[1].toString()); return {};)),
        /* 52 */
        M("Dravmont4Convert", {VT::String}, VT::Empty, HANDLER(s.Dravmont4Convert(a[0].toString()); return {};)),
        /* 53 */
        M("MakeNewPartId", {VT::String, VT::String, VT::Int32}, VT::Int32,
          HANDLER(return Int(s.MakeNewPartId(a[0].toString(), a[1].toString(), a[2].toInt()));)),
        /* 54 */
        M("SetPartSymbol", {VT::Int32, VT::String}, VT::Empty,
          HANDLER(s.SetPartSymbol(a[0].toInt(), a[1].toString()); return {};)),
        /* 55 */
        M("GetPinout", {VT::Int32, VT::Int32}, VT::String,
          HANDLER(return Str(s.GetPinout(a[0].toInt(), a[1].toInt()));)),
        /* 56 */
        M("MechanicalProperties", {VT::Int32}, VT::Empty,
          HANDLER(Dialog(s, PartBrowser::kMechanicalDialog, a[0].toInt()); return {};)),
        /* 57 */ M("BrowserVersion", {}, VT::Int32, HANDLER(return Int(3);)),
        /* 58 */ M("GetProjectName", {}, VT::String, HANDLER(return Str(s.GetProjectName());)),
        /* 59 */ M("CancelQuit", {}, VT::Empty, HANDLER(s.launcherLink.CancelPendingQuit(); return {};)),
        /* 60 */ M("ReconnectToMarriks", {}, VT::Bool, HANDLER(return Bool(s.ReconnectToMarriks());)),
        /* 61 */
        M("OkToAtachTestpoint", {VT::Int32, VT::String, VT::Int32, VT::Int32}, VT::Bool,
          HANDLER(return Bool(s.OkToAtachTestpoint(a[0].toInt(), a[1].toString(), a[2].toInt(), a[3].toInt()));)),
        /* 62 */ M("GetPartKey", {VT::Int32}, VT::Int32, HANDLER(return Int(s.GetPartKey(a[0].toInt()));)),
        /* 63 */
        M("InitializeFromNetlist", {VT::String}, VT::Bool,
          HANDLER(return Bool(s.InitializeFromNetlist(a[0].toString()));)),
        /* 64 */
        M("SetPropertyMode", {VT::Int32, VT::Int32, VT::Int32}, VT::Bool,
          HANDLER(return Bool(s.SetPropertyMode(a[0].toInt(), a[1].toInt(), a[2].toInt()));)),
        /* 65 */
        M("GetNewPartIdX", {VT::String, VT::String, VT::String}, VT::Int32,
          HANDLER(return Int(s.GetNewPartIdX(a[0].toString(), a[1].toString(), a[2].toString()));)),
        /* 66 */ M("GetBrowserDoc", {}, VT::Reference, HANDLER(return Variant::fromRef(&s);)),
        /* 67 */
        M("SetChildDocument", {VT::Reference, VT::Int32}, VT::Empty,
          HANDLER(s.SetChildDocument(a[0].toRef<PartBrowser>(), a[1].toInt()); return {};)),
        /* 68 */
        M("getNodeTypes", {VT::String, VT::String, VT::Int32}, VT::String,
          HANDLER(return Str(s.getNodeTypes(a[0].toString(), a[1].toString(), a[2].toInt()));)),
        /* 69 */
        M("sendSubAssyNodes", {VT::String, VT::Int32}, VT::Empty,
          HANDLER(s.sendSubAssyNodes(a[0].toString(), a[1].toInt(), false); return {};)),
        /* 70 */ M("GetAssyNodes", {VT::Int32}, VT::String, HANDLER(return Str(s.GetAssyNodes(a[0].toInt()));)),
        /* 71 */
        M("sendHiddenSubAssyNodes", {VT::String, VT::Int32}, VT::Empty,
          HANDLER(s.sendSubAssyNodes(a[0].toString(), a[1].toInt(), true); return {};)),
        /* 72 */
        M("SetSubAssyName", {VT::String, VT::Int32}, VT::Empty,
          HANDLER(s.SetSubAssyName(a[0].toString(), a[1].toInt()); return {};)),
        /* 73 */
        M("GetSubAssyNodes", {VT::Int32}, VT::String, HANDLER(return Str(s.GetSubAssyNodes(a[0].toInt(), false));)),
        /* 74 */
        M("GetSubAssyHiddenNodes", {VT::Int32}, VT::String,
          HANDLER(return Str(s.GetSubAssyNodes(a[0].toInt(), true));)),
        /* 75 */ M("Export", {}, VT::Empty, HANDLER(s.Export(); return {};)),
        /* 76 */ M("GetInstanceNames", {}, VT::String, HANDLER(return Str(s.GetInstanceNames());)),
        /* 77 */
        M("SetInstanceName", {VT::String}, VT::Bool, HANDLER(return Bool(s.SetInstanceName(a[0].toString()));)),
        /* 78 */
        M("GetProbeNodeName", {VT::String, VT::Int32}, VT::String,
          HANDLER(return Str(s.GetProbeNodeName(a[0].toString(), a[1].toInt()));)),
        /* 79 */ M("ShowTree", {VT::Int32}, VT::Empty, HANDLER(s.ShowTree(a[0].toInt()); return {};)),
        /* 80 */ M("CheckCancelState", {}, VT::Bool, HANDLER(return Bool(s.launcherLink.CheckCancel() != 0);)),
        /* 81 */ M("UpdateCache", {}, VT::Empty, HANDLER(Dialog(s, PartBrowser::kUpdateCacheDialog); return {};)),
        // The browser does its work inside the editor's calls: between them
        // it is never busy.
        /* 82 */ M("Busy", {}, VT::Bool, HANDLER(return Bool(false);)),
        /* 83 */
        M("SymbolEditorActive", {VT::Bool}, VT::Empty, HANDLER(s.SymbolEditorActive(a[0].toBool()); return {};)),
        /* 84 */
        M("SetLotTol", {VT::Int32, VT::String, VT::String, VT::String}, VT::Int32,
          HANDLER(return Int(s.SetTolerance(a[0].toInt(), a[1].toString(), a[2].toString(), a[3].toString(), true));)),
        /* 85 */
        M("SetCaseTol", {VT::Int32, VT::String, VT::String, VT::String}, VT::Int32,
          HANDLER(return Int(s.SetTolerance(a[0].toInt(), a[1].toString(), a[2].toString(), a[3].toString(), false));)),
        /* 86 */
        M("GetLotTol", {VT::Int32, VT::String, VT::String}, VT::String,
          HANDLER(return Str(s.GetToleranceText(a[0].toInt(), a[1].toString(), a[2].toString(), true));)),
        /* 87 */
        M("GetCaseTol", {VT::Int32, VT::String, VT::String}, VT::String,
          HANDLER(return Str(s.GetToleranceText(a[0].toInt(), a[1].toString(), a[2].toString(), false));)),
        /* 88 */ M("DoParameters", {}, VT::Empty, HANDLER(s.DoParameters(); return {};)),
        /* 89 */ M("Import", {}, VT::Empty, HANDLER(s.Import(); return {};)),
        /* 90 */
        M("SetParameters", {VT::String, VT::Bool, VT::Bool}, VT::Bool,
          HANDLER(return Bool(s.SetParameters(a[0].toString(), a[1].toBool(), a[2].toBool()));)),
        /* 91 */
        M("SetPartComments", {VT::Int32, VT::String}, VT::Empty,
          HANDLER(s.SetPartComments(a[0].toInt(), a[1].toString()); return {};)),
        /* 92 */ M("ShowStdDlg", {}, VT::Empty, HANDLER(s.ShowSetupDialog(165); return {};)),
        /* 93 */ M("ShowMonteDlg", {}, VT::Empty, HANDLER(s.ShowSetupDialog(166); return {};)),
        /* 94 */ M("ShowOptDlg", {}, VT::Empty, HANDLER(s.ShowSetupDialog(168); return {};)),
        /* 95 */ M("ShowSweepDlg", {}, VT::Empty, HANDLER(s.ShowSetupDialog(169); return {};)),
        /* 96 */ M("ShowParamDlg", {}, VT::Empty, HANDLER(s.ShowSetupDialog(191); return {};)),
        /* 97 */ M("ShowToleranceDlg", {}, VT::Empty, HANDLER(s.ShowSetupDialog(258); return {};)),
        /* 98 */ M("DoAlter", {VT::Int32}, VT::Empty, HANDLER(s.DoAlter(a[0].toInt()); return {};)),
        /* 99 */ M("SeparateFromMarriks", {}, VT::Bool, HANDLER(return Bool(s.SeparateFromMarriks());)),
        /* 100 */ M("JoinMarriks", {}, VT::Bool, HANDLER(return Bool(s.JoinMarriks());)),
        /* 101 */ M("GetRefDes", {VT::Int32}, VT::String, HANDLER(return Str(s.GetRefDes(a[0].toInt()));)),
        /* 102 */
        M("OkToQuitMarriks", {VT::Bool}, VT::Empty,
          HANDLER(s.app().link.okToQuitLauncher = a[0].toBool() ? 1 : 0; return {};)),
        /* 103 */ Reserved(),
        /* 104 */ Reserved(),
        /* 105 */ Reserved(),
        /* 106 */ M("BackAnnotateFromDDB", {}, VT::Empty, HANDLER(s.BackAnnotateFromDDB(); return {};)),
        /* 107 */ M("BrowseFootprint", {VT::Int32}, VT::Empty, HANDLER(s.BrowseFootprint(a[0].toInt()); return {};)),
        /* 108 */ M("IsDrwgInProject", {VT::Int32}, VT::Bool, HANDLER(return Bool(s.IsDrwgInProject());)),
        /* 109 */ M("SimulateProject", {VT::Bool}, VT::Empty, HANDLER(s.SimulateProject(a[0].toBool()); return {};)),
        /* 110 */
        M("SetRefNum", {VT::Int32, VT::Int32, VT::Int32}, VT::Empty,
          HANDLER(s.SetRefNum(a[0].toInt(), a[1].toInt(), a[2].toInt()); return {};)),
        /* 111 */ M("GetRefNum", {VT::Int32}, VT::Int32, HANDLER(return Int(s.GetRefNum(a[0].toInt()));)),
        /* 112 */ M("GetPkgSize", {VT::Int32}, VT::Int32, HANDLER(return Int(s.GetPkgSize(a[0].toInt()));)),
        /* 113 */ M("GetPkgIndex", {VT::Int32}, VT::Int32, HANDLER(return Int(s.GetPkgIndex(a[0].toInt()));)),
        /* 114 */ M("RestorePart", {VT::Int32}, VT::Empty, HANDLER(s.RestorePart(a[0].toInt()); return {};)),
        /* 115 */ M("GetIpcPtr", {}, VT::Reference, HANDLER(return Variant::fromRef(s.launcherLink.MailboxRef());)),
        /* 116 */ Reserved(),
        /* 117 */ Reserved(),
        /* 118 */ M("GetCompListIndex", {VT::Int32}, VT::Int32, HANDLER(return Int(s.GetCompListIndex(a[0].toInt()));)),
        /* 119 */
        M("DisplayPartHelp", {VT::String}, VT::Bool, HANDLER(return Bool(s.DisplayPartHelp(a[0].toString()));)),
        /* 120 */
        M("GetPartNumValStr", {VT::Int32}, VT::String, HANDLER(return Str(s.GetPartNumValStr(a[0].toInt()));)),
        /* 121 */
        M("DisplayPropertyHelp", {VT::Int32, VT::Int32}, VT::Empty,
          HANDLER(s.DisplayPropertyHelp(a[0].toInt(), a[1].toInt()); return {};)),
        /* 122 */
        M("GetIdFromRefDes", {VT::String}, VT::Int32, HANDLER(return Int(s.GetIdFromRefDes(a[0].toString()));)),
        /* 123 */ M("ExportDSP", {}, VT::Empty, HANDLER({
                        platform::messages().show("Export DSP not supported in this version", "", platform::mb::Ok);
                        return {};
                    })),
        /* 124 */
        M("UpdateCoreInductorRef", {VT::Int32}, VT::Empty, HANDLER(s.UpdateCoreInductorRef(a[0].toInt()); return {};)),
        /* 125 */ M("ClearOldRefDes", {}, VT::Empty, HANDLER(s.ClearOldRefDes(); return {};)),
        /* 126 */ M("SetRadioSaveState", {VT::Int32}, VT::Empty, HANDLER(s.radioSaveState = a[0].toInt(); return {};)),
        /* 127 */ M("GetRadioSaveState", {}, VT::Int32, HANDLER(return Int(s.radioSaveState);)),
        /* 128 */
        M("ValidatePart", {VT::Int32, VT::Int32}, VT::Int32,
          HANDLER(return Int(s.ValidatePart(a[0].toInt(), a[1].toInt()));)),
    };
    // The reference stays valid until the program's static objects are destroyed, so callers may
    // keep it beyond the life of the document they asked. The table is const and cannot be
    // adjusted for one document. Entries that deal in VT::Reference pass addresses without a copy:
    // GetBrowserDoc hands out the document itself and SetChildDocument takes one back as
    // toRef<PartBrowser>. The type named in toRef has to be the type the caller put in, and the
    // object must outlive the use made of it.
    return table;
}

} // namespace browser
