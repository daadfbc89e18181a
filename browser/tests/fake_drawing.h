// A drawing object for tests: it answers the drawing methods the browser
// calls by dispatch id from a small in-memory drawing (configurations with
// their parts' pin node names, a simulation set-up) and drives the netlist
// feed back into its browser object as the editor does.
#pragma once

#include "browser/automation/part_browser.h"
#include "browser/netlist/browser_ui.h"
#include "browser/netlist/drawing_driver.h"
#include "browser/parts/subckt.h"
#include "browser/tests/fake_launcher.h"
#include "platform/automation.h"
#include "platform/message_service.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace browsertest {

using platform::CallKind;
using platform::DispatchArgs;
using platform::Variant;
using VT = platform::VarType;

struct PlacedPart {
    int id = -1;
    std::vector<std::string> nodes;
    int pins = -1; // GetNumPins answer; -1: the node count
};

struct DrawingConfig {
    std::string name;
    std::vector<PlacedPart> parts;
};

// A drawing file in the process's temporary folder (a test process has one
// of its own), so that what is written beside it meets no other run's files.
inline std::string ScratchDrawingPath()
{
    return (std::filesystem::temp_directory_path() / "drawing.drw").string();
}

class FakeDrawing : public platform::Dispatch {
public:
    std::string path = ScratchDrawingPath();
    std::string name = "drawing";
    std::string setupName = "Setup1";
    std::map<int, DrawingConfig> configs{{0, {"Default", {}}}};
    int current = 0;
    std::map<std::string, std::string> analyses; // "AC", "DC", "OP", "TRAN", "OPTIONS"
    std::string setupNetlist;
    std::string userList;
    bool dirty = false;
    int dirtyMarks = 0;
    int updates = 0;
    int configQueries = 0; // GetNextConfig calls
    std::vector<int> invalidated;
    // ReorderPins: part id and pin order text, in call order.
    std::vector<std::pair<int, std::string>> pinOrders;
    // ReplaceSymbol calls: part id and symbol.
    std::vector<std::pair<int, std::string>> replacedSymbols;
    std::vector<std::string> pplTexts;
    // The texts (type, sub type, part, symbol) of the last EditPartsBin call.
    std::vector<std::string> partsBinTexts;
    std::string instanceName;
    // SetInstanceNameMenu's texts and flags, in order.
    std::vector<std::pair<std::string, bool>> instanceNames;
    // Opens a sub-drawing for OpenHierarcicalDrawing (path, part id).
    std::function<void(const std::string&, int)> openSubDrawing;
    browser::PartBrowser* browserObject = nullptr;
    // What the launcher link told the drawing, in order ("ActivateDoument",
    // "DoQuit", "UpdateTitle", "Activate", "SetIpcPtr", "SetIpcPtr null",
    // "SetMarriksDispatch", "SetMarriksDispatch null").
    std::vector<std::string> linkCalls;
    browser::IpcMailbox* mailbox = nullptr;
    std::shared_ptr<platform::Dispatch> launcher;
    int selected = -1; // GetNextSelecedPart answer from -1
    std::vector<int> selections;
    std::vector<bool> selectionAdds; // SelectPart's second argument, in order
    std::vector<int> found;          // FindSelect's parts
    std::vector<int> idleCounts;     // OnIdle's counts, in order
    int idleSteps = 0;               // how many more OnIdle calls answer that work remains
    // The drawing's own exports asked for (41 EDIF, 42 exchange file, 47
    // wire-wrap table), in order.
    std::vector<int> drawingExports;

    // Places a part in a configuration.
    void Place(int config, int id, std::vector<std::string> nodes)
    {
        configs[config].parts.push_back({id, std::move(nodes), -1});
    }

    void UdateNet(int config)
    {
        auto it = configs.find(config);
        if (it == configs.end()) {
            platform::messages().beep(0);
            return;
        }
        ++updates;
        current = config;
        if (!browserObject)
            return;
        browserObject->invoke(14, CallKind::Method, {Variant::fromInt(config)});
        browserObject->invoke(17, CallKind::Method, {Variant::fromInt(config), Variant::fromString(it->second.name)});
        for (auto& p : it->second.parts) {
            std::vector<std::string> nodes = p.nodes;
            browserObject->invoke(15, CallKind::Method,
                                  {Variant::fromInt(p.id), Variant::fromRef(&nodes), Variant::fromInt(config)});
        }
    }

    int NumPins(int id) const
    {
        auto it = configs.find(current);
        if (it == configs.end())
            return 0;
        for (const auto& p : it->second.parts)
            if (p.id == id)
                return p.pins >= 0 ? p.pins : static_cast<int>(p.nodes.size());
        return 0;
    }

    const platform::DispatchTable& dispatchTable() const override
    {
        using platform::DispatchMember;
        using platform::MemberKind;
#define FD_HANDLER(body)                                                                                               \
    [](platform::Dispatch& d_, CallKind, [[maybe_unused]] DispatchArgs& a) -> Variant {                                \
        [[maybe_unused]] auto& s = static_cast<FakeDrawing&>(d_);                                                      \
        body                                                                                                           \
    }
        auto M = [](const char* n, std::vector<VT> params, VT result,
                    Variant (*h)(platform::Dispatch&, CallKind, DispatchArgs&)) {
            return DispatchMember{n, MemberKind::Method, std::move(params), result, h};
        };
        auto Unused = [](const char* n) {
            return DispatchMember
            {
                n, MemberKind::Method, {}, VT::Empty, FD_HANDLER(return {};)
            };
        };
        static const platform::DispatchTable table = {
            /* 1 */ M("GetProjName", {}, VT::String, FD_HANDLER(return Variant::fromString(s.name);)),
            /* 2 */ M("GetProjPathName", {}, VT::String, FD_HANDLER(return Variant::fromString(s.path);)),
            /* 3 */ M("GetCheckedSpiceSetupName", {}, VT::String, FD_HANDLER(return Variant::fromString(s.setupName);)),
            /* 4 */
            M("SelectPart", {VT::Int32, VT::Bool}, VT::Empty,
              FD_HANDLER(s.selections.push_back(a[0].toInt()); s.selectionAdds.push_back(a[1].toBool()); return {};)),
            /* 5 */
            M("GetNextSelecedPart", {VT::Int32}, VT::Int32,
              FD_HANDLER(return Variant::fromInt(a[0].toInt() == -1 ? s.selected : -1);)),
            /* 6 */ M("GetConfig", {}, VT::Int32, FD_HANDLER(return Variant::fromInt(s.current);)),
            /* 7 */ M("SetConfig", {VT::Int32}, VT::Empty, FD_HANDLER(s.current = a[0].toInt(); return {};)),
            /* 8 */ M("UdateNet", {VT::Int32}, VT::Empty, FD_HANDLER(s.UdateNet(a[0].toInt()); return {};)),
            /* 9 */ M("GetECnetList", {}, VT::String, FD_HANDLER(return Variant::fromString(s.setupNetlist);)),
            /* 10 */ M("GetECNames", {}, VT::String, FD_HANDLER(return Variant::fromString(s.setupName);)),
            /* 11 */ M("SetECConfiguration", {VT::String}, VT::Empty, FD_HANDLER(return {};)),
            /* 12 */
            M("ActivateDoument", {}, VT::Empty, FD_HANDLER(s.linkCalls.push_back("ActivateDoument"); return {};)),
            /* 13 */
            M("FindSelect", {VT::Int32, VT::Int32}, VT::Empty, FD_HANDLER(s.found.push_back(a[0].toInt()); return {};)),
            /* 14 */ M("SetECuserList", {VT::String}, VT::Empty, FD_HANDLER(s.userList = a[0].toString(); return {};)),
            /* 15 */ M("GetECuserList", {}, VT::String, FD_HANDLER(return Variant::fromString(s.userList);)),
            /* 16 */ Unused("Method16"),
            /* 17 */
            M("InvalidatePart", {VT::Int32}, VT::Empty, FD_HANDLER(s.invalidated.push_back(a[0].toInt()); return {};)),
            /* 18 */ M("DoQuit", {}, VT::Empty, FD_HANDLER(s.linkCalls.push_back("DoQuit"); return {};)),
            /* 19 */ M("SetConfigByName", {VT::String}, VT::Int32, FD_HANDLER(return Variant::fromInt(-1);)),
            /* 20 */ M("GetNextConfig", {VT::Int32}, VT::Int32, FD_HANDLER({
                           ++s.configQueries;
                           auto it = s.configs.upper_bound(a[0].toInt());
                           return Variant::fromInt(it == s.configs.end() ? -1 : it->first);
                       })),
            /* 21 */ M("GetconfigName", {VT::Int32}, VT::String, FD_HANDLER({
                           auto it = s.configs.find(a[0].toInt());
                           return Variant::fromString(it == s.configs.end() ? std::string() : it->second.name);
                       })),
            /* 22 */ M("GetECAnalList", {VT::String}, VT::String, FD_HANDLER({
                           auto it = s.analyses.find(a[0].toString());
                           return Variant::fromString(it == s.analyses.end() ? std::string() : it->second);
                       })),
            /* 23 */ M("GetECConfigNum", {VT::String}, VT::Int32, FD_HANDLER(return Variant::fromInt(s.current);)),
            /* 24 */
            M("GetECConfigName", {VT::Int32}, VT::String, FD_HANDLER(return Variant::fromString(s.setupName);)),
            /* 25 */ M("DoECdialog", {VT::String}, VT::Empty, FD_HANDLER(return {};)),
            /* 26 */ M("SetDirty", {}, VT::Empty, FD_HANDLER(++s.dirtyMarks; return {};)),
            /* 27 */ M("GetDirty", {}, VT::Bool, FD_HANDLER(return Variant::fromBool(s.dirty);)),
            /* 28 */ Unused("Method28"),
            /* 29 */ M("UpdateTitle", {}, VT::Empty, FD_HANDLER(s.linkCalls.push_back("UpdateTitle"); return {};)),
            /* 30 */ M("SetIpcPtr", {VT::Reference}, VT::Empty, FD_HANDLER({
                           s.mailbox = a[0].toRef<browser::IpcMailbox>();
                           s.linkCalls.push_back(s.mailbox ? "SetIpcPtr" : "SetIpcPtr null");
                           return {};
                       })),
            /* 31 */ M("SetMarriksDispatch", {VT::Object}, VT::Empty, FD_HANDLER({
                           s.launcher = a[0].toObject();
                           s.linkCalls.push_back(s.launcher ? "SetMarriksDispatch" : "SetMarriksDispatch null");
                           return {};
                       })),
            /* 32 */ M("Activate", {}, VT::Empty, FD_HANDLER(s.linkCalls.push_back("Activate"); return {};)),
            /* 33 */ M("OpenHierarcicalDrawing", {VT::String, VT::String, VT::Int32}, VT::Empty, FD_HANDLER({
                           if (s.openSubDrawing)
                               s.openSubDrawing(a[0].toString(), a[2].toInt());
                           return {};
                       })),
            /* 34 */
            M("SetInstanceNameMenu", {VT::String, VT::Bool}, VT::Empty, FD_HANDLER({
                  s.instanceName = a[0].toString();
                  s.instanceNames.emplace_back(a[0].toString(), a[1].toBool());
                  return {};
              })),
            /* 35 */ M("CompareSymbols", {VT::Int32, VT::String}, VT::Int32, FD_HANDLER(return Variant::fromInt(0);)),
            /* 36 */
            M("ReplaceSymbol", {VT::Int32, VT::String}, VT::Int32,
              FD_HANDLER(s.replacedSymbols.emplace_back(a[0].toInt(), a[1].toString()); return Variant::fromInt(0);)),
            /* 37 */ M("OpenSymbolEditor", {VT::String}, VT::Int32, FD_HANDLER(return Variant::fromInt(0);)),
            /* 38 */
            M("LoadPPLmenu", {VT::String}, VT::Empty, FD_HANDLER(s.pplTexts.push_back(a[0].toString()); return {};)),
            /* 39 */
            M("ForwardMessage", {VT::Int32, VT::Int32, VT::Int32, VT::Int32, VT::Int32, VT::Int32, VT::Int32},
              VT::Int32, FD_HANDLER(return Variant::fromInt(0);)),
            /* 40 */ M("OnIdle", {VT::Int32}, VT::Bool, FD_HANDLER({
                           s.idleCounts.push_back(a[0].toInt());
                           return Variant::fromBool(s.idleSteps-- > 0);
                       })),
            /* 41 */
            M("ExportEdifSchematic", {}, VT::Empty, FD_HANDLER(s.drawingExports.push_back(41); return {};)),
            /* 42 */ M("ExportBrowserAndEC", {}, VT::Empty, FD_HANDLER(s.drawingExports.push_back(42); return {};)),
            /* 43 */
            M("ReorderPins", {VT::Int32, VT::String}, VT::Empty,
              FD_HANDLER(s.pinOrders.emplace_back(a[0].toInt(), a[1].toString()); return {};)),
            /* 44 */ Unused("ResetCurrentProject"),
            /* 45 */ M("HasPart", {VT::Int32, VT::Int32}, VT::Bool, FD_HANDLER(return Variant::fromBool(true);)),
            /* 46 */ M("GetDrawingZone", {VT::Int32}, VT::String, FD_HANDLER(return Variant::fromString("A1");)),
            /* 47 */
            M("ExportWireWrapTable", {}, VT::Empty, FD_HANDLER(s.drawingExports.push_back(47); return {};)),
            /* 48 */
            M("EditPartsBin",
              {VT::String, VT::String, VT::String, VT::String, VT::Int32, VT::Int32, VT::Int32, VT::Int32}, VT::Empty,
              FD_HANDLER({
                  s.partsBinTexts.clear();
                  for (int i = 0; i < 4; ++i)
                      s.partsBinTexts.push_back(a[static_cast<std::size_t>(i)].toString());
                  return {};
              })),
            /* 49 */ Unused("KillPartsBinEdit"),
            /* 50 */ M("UpdateModifiedPart", {VT::Int32}, VT::Empty, FD_HANDLER(return {};)),
            /* 51 */ M("InvokeSaveDataDialog", {VT::Int32}, VT::Int32, FD_HANDLER(return Variant::fromInt(0);)),
            /* 52 */ Unused("Method52"),
            /* 53 */ Unused("Method53"),
            /* 54 */
            M("GetNumPins", {VT::Int32}, VT::Int32, FD_HANDLER(return Variant::fromInt(s.NumPins(a[0].toInt()));)),
        };
#undef FD_HANDLER
        return table;
    }
};

// A browser object attached to a fake drawing, as the editor creates them.
// A browser document with its fake drawing, of the test's own program
// context, or of the library's (which the launcher link's tests, the module
// and drawings made through the class registry share).
struct Drawing {
    std::shared_ptr<FakeDrawing> fake = std::make_shared<FakeDrawing>();
    std::shared_ptr<browser::PartBrowser> doc;
    Drawing() : Drawing(browser::LibraryApp()) {}
    explicit Drawing(browser::CBrowserApp& app) : doc(std::make_shared<browser::PartBrowser>(app))
    {
        fake->browserObject = doc.get();
        doc->invoke(49, CallKind::Method, {Variant::fromObject(fake)});
    }
    ~Drawing() { fake->browserObject = nullptr; }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
};

// The Part Browser dialog answering OK with the part the test chose.
class ChosenPartBrowser : public browser::BrowserUi {
public:
    browser::PartBrowserChoice choice;
    int RunPartBrowser(browser::SpiceDoc&, browser::EditorMenu&, browser::PartBrowserChoice& out) override
    {
        out = choice;
        return platform::id::Ok;
    }
};

// A program context whose Part Browser answers with the test's choice,
// started as the editor starts it; X lines carry no parameter braces (no
// launcher in between). Its recent and preferred parts are given back as
// they were when it ends.
struct ChosenPartSession {
    ChosenPartSession()
    {
        app.SetUi(&ui);
        app.Start();
        savedRecent = app.recent;
        savedPreferred = app.preferred;
        app.subcktParameterEvaluation = false;
    }
    ~ChosenPartSession()
    {
        app.recent = savedRecent;
        app.preferred = savedPreferred;
    }
    ChosenPartSession(const ChosenPartSession&) = delete;
    ChosenPartSession& operator=(const ChosenPartSession&) = delete;

    ChosenPartBrowser ui;
    browser::CBrowserApp app;
    decltype(app.recent) savedRecent;
    decltype(app.preferred) savedPreferred;
};

// Creates a part of a one-letter kind with a value, numbers it and places
// it in a configuration of the drawing with its pin node names.
inline int AddPart(Drawing& d, const char* kind, const std::string& value, std::vector<std::string> nodes,
                   int config = 0)
{
    const int id = d.doc->GetNewPartId(kind, 0);
    browser::Part* p = d.doc->partAt(id);
    if (!p)
        return id;
    p->SetRefDes("");
    if (!value.empty())
        p->SetProperty(1, value);
    d.fake->Place(config, id, std::move(nodes));
    return id;
}

// Creates a subcircuit part of a library's model, registered with the
// components the library gives it (its sections in their packages), and
// places it in configuration 0 with its pin node names.
inline int AddLibrarySubcircuit(Drawing& d, const char* model, const std::string& libraryPath,
                                std::vector<std::string> nodes)
{
    auto* x = static_cast<browser::xSubckt*>(d.doc->CreatePart('X', 0));
    x->name = x->modelName = model;
    x->libraryPath = libraryPath;
    x->LoadModelFromLibrary(0, 0);
    x->deletedState = 0;
    x->refNumber = -1;
    x->refDes.clear();
    d.doc->SpiceDoc::SetupNewPart(*x, nullptr, -1);
    d.fake->Place(0, x->partId, std::move(nodes));
    return x->partId;
}

} // namespace browsertest
