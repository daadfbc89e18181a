/*
 * Answers automation calls made by member name. A static table gives each member's argument types
 * and a lambda that converts the arguments and calls the matching CTrova5Probe method. Those
 * methods check what they need, such as a main window or the DSP source, and pass the work to the
 * ProbeHost. Plot and PlotVB share RunInActiveDocument, which picks or creates the graph that the
 * script runs in.
 */
#include "viewer/app/trova_probe.h"

#include "platform/scoped_value.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"

namespace trova {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

namespace {

CTrova5Probe& probe_of(Dispatch& d)
{
    // The cast is unchecked. It holds because kProbeTable is handed out by
    // CTrova5Probe::dispatchTable, so the object called through it is a CTrova5Probe; another
    // class must not return this table.
    return static_cast<CTrova5Probe&>(d);
}

const platform::DispatchTable kProbeTable = {
    {"SetAnalysisType",
     MemberKind::Method,
     {VarType::Int32},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         probe_of(d).SetAnalysisType(a[0].toInt());
         return Variant();
     }},
    {"Plot",
     MemberKind::Method,
     {VarType::StringRef, VarType::Int32, VarType::Int32},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         probe_of(d).Plot(a[0].toString());
         return Variant();
     }},
    {"PlotVB",
     MemberKind::Method,
     {VarType::String},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         probe_of(d).PlotVB(a[0].toString());
         return Variant();
     }},
    {"ReloadSpiceData",
     MemberKind::Method,
     {},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs&) {
         probe_of(d).ReloadSpiceData();
         return Variant();
     }},
    {"SetAnalByName",
     MemberKind::Method,
     {VarType::StringRef},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         probe_of(d).SetAnalByName(a[0].toString());
         return Variant();
     }},
    {"UsingDspComPlugin",
     MemberKind::Method,
     {},
     VarType::Bool,
     [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromBool(probe_of(d).UsingDspComPlugin()); }},
    {"IsDspNode",
     MemberKind::Method,
     {VarType::String},
     VarType::Bool,
     [](Dispatch& d, CallKind, DispatchArgs& a) { return Variant::fromBool(probe_of(d).IsDspNode(a[0].toString())); }},
    {"GetDspScriptValue",
     MemberKind::Method,
     {VarType::String},
     VarType::Double,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         return Variant::fromDouble(probe_of(d).GetDspScriptValue(a[0].toString()));
     }},
    {"ResetDspComm",
     MemberKind::Method,
     {},
     VarType::Bool,
     [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromBool(probe_of(d).ResetDspComm()); }},
    {"ShowRun",
     MemberKind::Method,
     {VarType::Int32},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         probe_of(d).ShowRun(a[0].toInt());
         return Variant();
     }},
};

} // namespace

const char* AnalysisNameOfType(int type)
{
    static constexpr const char* names[] = {"tran", "ac", "dc", "noise", ""};
    // The bounds must follow the length of names: five entries, so codes 0 to 4. Code 4 gives an
    // empty name, which callers can tell from the nullptr of an unknown code.
    if (type < 0 || type > 4)
        return nullptr;
    return names[type];
}

const platform::DispatchTable& CTrova5Probe::dispatchTable() const
{
    return kProbeTable;
}

void CTrova5Probe::SetAnalysisType(int type)
{
    const char* name = AnalysisNameOfType(type);
    // The order matters: the null name is ruled out before it would be turned into a std::string,
    // and the window is checked before the dialog is used. Any of the three failures gives the one
    // beep.
    if (!name || !host_.HasMainWindow() || !host_.SelectAnalysis(name, false))
        host_.BeepError();
}

void CTrova5Probe::Plot(const std::string& script)
{
    RunInActiveDocument(script, graphdoc::SourceReads::PlottedOnly, true);
}

void CTrova5Probe::PlotVB(const std::string& script)
{
    RunInActiveDocument(script, graphdoc::SourceReads::ShowTraces, false);
}

void CTrova5Probe::RunInActiveDocument(const std::string& script, graphdoc::SourceReads reads, bool own_run)
{
    graphdoc::CTrovaDoc* document = host_.ActiveDocument();
    if (document && own_run) {
        const std::string live = host_.LiveResultsPath();
        // Dropping the pointer sends the script to a new graph below and leaves the other run's
        // graph untouched. When no live results path is known, the active graph is used as it is.
        if (!live.empty() && document->ShowsOtherRunThan(live))
            document = nullptr;
    }
    if (!document)
        document = host_.MakeNewDocument();
    // No new document could be made, so the script is dropped without a message.
    if (!document)
        return;
    host_.RunScript(*document, script, reads);
}

void CTrova5Probe::ReloadSpiceData()
{
    if (host_.HasMainWindow())
        host_.ReloadSource();
}

void CTrova5Probe::SetAnalByName(const std::string& name)
{
    if (host_.HasMainWindow())
        host_.SelectAnalysis(name, true);
}

bool CTrova5Probe::UsingDsp() const
{
    // The DSP members all go through this test, so without a main window or with another filter
    // they return false or 0 and do not reach the DSP calls of the host.
    return host_.HasMainWindow() && host_.FilterProgId() == kDspFilterProgId;
}

bool CTrova5Probe::UsingDspComPlugin() const
{
    return UsingDsp();
}

bool CTrova5Probe::IsDspNode(const std::string& name)
{
    return UsingDsp() && host_.IsDspNode(name);
}

double CTrova5Probe::GetDspScriptValue(const std::string& name)
{
    if (!UsingDsp())
        return 0;
    // The guard lives until the function returns, so DspValueRequest() reads true for the whole of
    // the host call, including code that the host calls back.
    const platform::ScopedValue<bool> request(dsp_value_request_, true);
    return host_.DspScriptValue(name);
}

bool CTrova5Probe::ResetDspComm()
{
    return UsingDsp() && host_.ResetDsp();
}

void CTrova5Probe::ShowRun(int since_posted_ms)
{
    // A negative count is raised to 0: -5 is passed on as 0 ms.
    if (host_.HasMainWindow())
        host_.ShowRunWhenEnded(std::chrono::milliseconds(since_posted_ms < 0 ? 0 : since_posted_ms));
}

} // namespace trova
