/*
 * Carries a command line from a second start to the running viewer as one string argument of a bus
 * call. HandToRunningViewer joins the arguments and calls HandOver on the active object; the
 * dispatch table on the other side splits them and passes them to the instance's callback.
 * Document titles travel back packed in the same form, so joining and splitting must stay exact
 * opposites.
 */
#include "viewer/app/ui/single_instance.h"

#include "platform/automation_bus.h"

namespace trova {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

namespace {

CTrovaInstance& self_of(Dispatch& d) { return static_cast<CTrovaInstance&>(d); }

const platform::DispatchTable kInstanceTable = {
    {"HandOver", MemberKind::Method, {VarType::String}, VarType::Bool,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         return Variant::fromBool(self_of(d).HandOver(SplitArguments(a[0].toString())));
     }},
    {"DocumentTitles", MemberKind::Property, {}, VarType::String,
     [](Dispatch& d, CallKind kind, DispatchArgs&) {
         if (kind == CallKind::PropertyPut)
             throw platform::DispatchError(platform::DispatchStatus::MemberNotFound, "DocumentTitles is read-only.");
         return Variant::fromString(JoinArguments(self_of(d).DocumentTitles()));
     }},
};

} // namespace

const platform::DispatchTable& CTrovaInstance::dispatchTable() const { return kInstanceTable; }

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string joined;
    for (const std::string& a : arguments) {
        joined += a;
        // The NUL ends each argument instead of standing between two, so an empty last argument
        // survives: {"a", ""} becomes a, NUL, NUL and splits back into two.
        joined += '\0';
    }
    return joined;
}

std::vector<std::string> SplitArguments(const std::string& joined)
{
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find('\0', start);
        // A last piece without its NUL is still taken as an argument.
        if (end == std::string::npos)
            end = joined.size();
        arguments.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

bool HandToRunningViewer(const std::string& prog_id, const std::vector<std::string>& arguments,
                         std::string* error)
{
    // A failed lookup and a failed call both end in the catch below, with the exception's text as
    // the reason.
    try {
        const auto viewer = platform::getActiveObject(prog_id);
        if (viewer->call("HandOver", {Variant::fromString(JoinArguments(arguments))}).toBool())
            return true;
        if (error)
            *error = "The running viewer could not read the command line.";
    } catch (const platform::DispatchError& e) {
        if (error)
            *error = e.what();
    }
    return false;
}

} // namespace trova
