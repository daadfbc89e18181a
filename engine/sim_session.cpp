/*
 * Lets other programs drive the simulator through properties and methods looked up by name.
 * dispatchTable pairs each name with a handler, which casts the Dispatch it gets back to the
 * session and passes the call on: commands, plots and vectors to the EngineScript, run control and
 * the circuit's names to the EngineControl. SendCommand keeps the output and errors of its last
 * command for later reading. Visible, CurrentPlot and SelectedPlot can be set; a put on another
 * property throws a DispatchError.
 */
#include "engine/sim_session.h"

#include <filesystem>
#include <unistd.h>

namespace engine {
namespace {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::DispatchError;
using platform::DispatchStatus;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

// The cast is unchecked. It holds because the handlers using it belong to CSimSession's own table,
// so they must not be put in the table of another class.
CSimSession& self(Dispatch& d)
{
    return static_cast<CSimSession&>(d);
}

// Throws every time, so a handler needs no return after calling it.
[[noreturn]] void readOnly(const char* name)
{
    throw DispatchError(DispatchStatus::Exception, std::string(name) + " cannot be set");
}

// /proc/self/exe is the kernel's link to the running executable; when it cannot be read, the bare
// program name stands in.
std::string programPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("Tessaly4") : path.string();
}

// The caller has worked out value before kind is looked at, so a refused put still does the work
// of a get. A property whose text is costly to build should test kind first, as Vectors does.
Variant readOnlyText(CallKind kind, const char* name, std::string value)
{
    if (kind == CallKind::PropertyPut)
        readOnly(name);
    return Variant::fromString(std::move(value));
}

// Serves both CurrentPlot and SelectedPlot, so the two names cannot drift apart. A put selects the
// plot by name, and an unknown name is an error for the caller, not a silent no-op.
Variant currentPlot(Dispatch& d, CallKind kind, DispatchArgs& a)
{
    EngineScript& script = self(d).script();
    if (kind == CallKind::PropertyPut) {
        const std::string name = a[0].toString();
        if (!script.selectPlot(name))
            throw DispatchError(DispatchStatus::Exception, "no plot named " + name);
        return {};
    }
    return Variant::fromString(script.currentPlot());
}

// Missing data still goes back as an object value, one that holds null, to match the
// VarType::Object that the rows declare.
Variant dataObject(const std::shared_ptr<filters::CPlotImageData>& data)
{
    return data ? Variant::fromObject(data) : Variant::fromObject(nullptr);
}

} // namespace

CSimSession::CSimSession(EngineScript& script, EngineControl& control) : script_(script), control_(control) {}

// Both texts are replaced on each call, so a command without errors clears the errors of the one
// before it.
void CSimSession::SendCommand(const std::string& text)
{
    EngineScript::Reply reply = script_.execute(text);
    output_ = std::move(reply.output);
    errors_ = std::move(reply.errors);
}

const platform::DispatchTable& CSimSession::dispatchTable() const
{
    // Built once, at the first call, and shared by all sessions: the handlers capture nothing and
    // reach their session through d. A row gives name, kind, parameter types, result type and
    // handler; the parameter types have to agree with the a[...] that the handler reads. In a put,
    // a[0] is the new value.
    static const platform::DispatchTable table = {
        {"Application",
         MemberKind::Property,
         {},
         VarType::Object,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             if (k == CallKind::PropertyPut)
                 readOnly("Application");
             // shared_from_this needs a shared_ptr that already owns the session, so a session
             // must be made with make_shared, as SessionHost does, and not on the stack.
             return Variant::fromObject(self(d).shared_from_this());
         }},
        {"FullName",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch&, CallKind k, DispatchArgs&) { return readOnlyText(k, "FullName", programPath()); }},
        {"Name",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch&, CallKind k, DispatchArgs&) { return readOnlyText(k, "Name", "Tessaly4"); }},
        {"Parent",
         MemberKind::Property,
         {},
         VarType::Object,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             if (k == CallKind::PropertyPut)
                 readOnly("Parent");
             return Variant::fromObject(self(d).shared_from_this());
         }},
        {"Visible",
         MemberKind::Property,
         {},
         VarType::Bool,
         [](Dispatch& d, CallKind k, DispatchArgs& a) {
             if (k == CallKind::PropertyPut) {
                 self(d).visible = a[0].toBool();
                 return Variant();
             }
             return Variant::fromBool(self(d).visible);
         }},
        {"Quit",
         MemberKind::Method,
         {},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs&) {
             self(d).control().requestQuit();
             return Variant();
         }},
        {"CircuitName",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             return readOnlyText(k, "CircuitName", self(d).control().circuitTitle());
         }},
        {"CircuitFullName",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             return readOnlyText(k, "CircuitFullName", self(d).control().netlistPath());
         }},
        {"Version",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch&, CallKind k, DispatchArgs&) { return readOnlyText(k, "Version", kEngineVersion); }},
        {"OutputText",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch& d, CallKind k, DispatchArgs&) { return readOnlyText(k, "OutputText", self(d).OutputText()); }},
        {"ErrorText",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch& d, CallKind k, DispatchArgs&) { return readOnlyText(k, "ErrorText", self(d).ErrorText()); }},
        {"SendCommand",
         MemberKind::Method,
         {VarType::String},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             self(d).SendCommand(a[0].toString());
             return Variant();
         }},
        {"Busy",
         MemberKind::Property,
         {},
         VarType::Bool,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             if (k == CallKind::PropertyPut)
                 readOnly("Busy");
             return Variant::fromBool(self(d).control().analysisRunning());
         }},
        {"Execute",
         MemberKind::Method,
         {VarType::String},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             // Goes straight to the script and drops the reply: unlike SendCommand, it leaves
             // output_ and errors_ as they were, and the caller is not told of a failure.
             self(d).script().execute(a[0].toString());
             return Variant();
         }},
        {"Source",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             return readOnlyText(k, "Source", self(d).control().netlistPath());
         }},
        {"Alter",
         MemberKind::Method,
         {VarType::String},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             // The argument "r1 = 2k" runs as "alter r1 = 2k". Going through SendCommand, it
             // replaces the kept output and errors.
             self(d).SendCommand("alter " + a[0].toString());
             return Variant();
         }},
        {"Paused",
         MemberKind::Property,
         {},
         VarType::Bool,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             if (k == CallKind::PropertyPut)
                 readOnly("Paused");
             return Variant::fromBool(self(d).control().paused());
         }},
        {"CurrentPlot", MemberKind::Property, {}, VarType::String, currentPlot},
        {"PlotNames",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             std::string text;
             // Ends each name with a newline: two plots give "tran1\ntran2\n".
             for (const std::string& name : self(d).script().plotNames())
                 text += name + "\n";
             return readOnlyText(k, "PlotNames", text);
         }},
        {"Plots",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             std::string text;
             // Puts the newline between names, not after the last: "tran1\ntran2". A caller that
             // splits the text gets no empty last item.
             for (const std::string& name : self(d).script().plotNames())
                 text += (text.empty() ? "" : "\n") + name;
             return readOnlyText(k, "Plots", text);
         }},
        {"SelectedPlot", MemberKind::Property, {}, VarType::String, currentPlot},
        {"Vectors",
         MemberKind::Property,
         {},
         VarType::String,
         [](Dispatch& d, CallKind k, DispatchArgs&) {
             if (k == CallKind::PropertyPut)
                 readOnly("Vectors");
             return Variant::fromString(self(d).script().vectorList());
         }},
        {"GetVector",
         MemberKind::Method,
         {VarType::String, VarType::String},
         VarType::Object,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             // Asks from 0 up to the largest Int32, so the caller need not know the length;
             // GetVectorData passes the caller's own two numbers instead.
             return dataObject(self(d).script().vectorData(a[0].toString(), a[1].toString(), 0, INT32_MAX));
         }},
        {"GetVectorLength",
         MemberKind::Method,
         {VarType::String},
         VarType::Int32,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             return Variant::fromInt(self(d).script().vectorLength(a[0].toString()));
         }},
        {"GetVectorData",
         MemberKind::Method,
         {VarType::String, VarType::String, VarType::Int32, VarType::Int32},
         VarType::Object,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             return dataObject(
                 self(d).script().vectorData(a[0].toString(), a[1].toString(), a[2].toInt(), a[3].toInt()));
         }},
        {"Run",
         MemberKind::Method,
         {},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs&) {
             self(d).control().requestRun();
             return Variant();
         }},
        {"Pause",
         MemberKind::Method,
         {},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs&) {
             self(d).control().requestPause();
             return Variant();
         }},
        {"Stop",
         MemberKind::Method,
         {},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs&) {
             // The engine is asked first, so the request is already made when the script is
             // interrupted; an idle script gets no interrupt.
             self(d).control().requestStop();
             // A script of the run ("*#" commands, a SendCommand) ends too.
             if (self(d).script().busy())
                 self(d).script().interrupt();
             return Variant();
         }},
    };
    return table;
}

} // namespace engine
