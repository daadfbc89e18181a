/*
 * Registers an instance object on the session bus or, when one is already running, sends it this
 * start's arguments. ClaimSingleInstance makes that choice and HandToRunningInstance makes the
 * call; the arguments travel as one string, packed by JoinArguments and unpacked in the HandOver
 * entry of the table. A DispatchError caught on the way becomes the caller's error text.
 */
#include "common/single_instance.h"

#include "platform/automation_bus.h"

namespace korvalen {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

namespace {

// The cast is unchecked: it holds because only CInstanceObject hands out kInstanceTable.
CInstanceObject& self_of(Dispatch& d)
{
    return static_cast<CInstanceObject&>(d);
}

const platform::DispatchTable kInstanceTable = {
    {"HandOver",
     MemberKind::Method,
     {VarType::String},
     VarType::Bool,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         return Variant::fromBool(self_of(d).HandOver(SplitArguments(a[0].toString())));
     }},
    {"DocumentTitles",
     MemberKind::Property,
     {},
     VarType::String,
     [](Dispatch& d, CallKind kind, DispatchArgs&) {
         if (kind == CallKind::PropertyPut)
             throw platform::DispatchError(platform::DispatchStatus::MemberNotFound, "DocumentTitles is read-only.");
         return Variant::fromString(JoinArguments(self_of(d).DocumentTitles()));
     }},
};

} // namespace

const platform::DispatchTable& CInstanceObject::dispatchTable() const
{
    return kInstanceTable;
}

// Call this before running any request of the list, or a throw could leave earlier prints done.
void RefusePrintsThatWouldReplace(const std::vector<ShellRequest>& requests, const PrintFileOf& printFileOf)
{
    if (const std::string taken = FileAPrintWouldReplace(requests, printFileOf); !taken.empty())
        throw platform::DispatchError(platform::DispatchStatus::Exception,
                                      "The print file " + taken +
                                          " already exists; it is not replaced. Remove it or name another.");
}

// The NUL ends each argument rather than separating them, so empty ones survive: {"a", ""} is
// packed as "a\0\0" and splits into two again, while an empty list gives an empty string.
std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string joined;
    for (const std::string& a : arguments) {
        joined += a;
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
        // A last piece without its NUL is still taken; start then passes the size and the loop
        // ends.
        if (end == std::string::npos)
            end = joined.size();
        arguments.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

bool HandToRunningInstance(const std::string& prog_id, const std::vector<std::string>& arguments, std::string* error)
{
    try {
        const auto running = platform::getActiveObject(prog_id);
        if (running->call("HandOver", {Variant::fromString(JoinArguments(arguments))}).toBool())
            return true;
        if (error)
            *error = "The running program could not read the command line.";
    } catch (const platform::DispatchError& e) {
        if (error)
            *error = e.what();
    }
    return false;
}

InstanceClaim ClaimSingleInstance(const std::string& progId, const std::shared_ptr<CInstanceObject>& object,
                                  const std::vector<std::string>& arguments, std::string* error)
{
    if (!platform::sessionBusAvailable())
        return InstanceClaim::RunAlone;
    if (!platform::isObjectRunning(progId) && platform::registerActiveObject(progId, object, error))
        return InstanceClaim::Registered;
    // Registration can fail because another start took the name after the first check, so the bus
    // is asked again: a program found now gets the arguments, and with none there this one runs
    // alone.
    if (!platform::isObjectRunning(progId))
        return InstanceClaim::RunAlone;
    return HandToRunningInstance(progId, arguments, error) ? InstanceClaim::HandedOver : InstanceClaim::Failed;
}

} // namespace korvalen
