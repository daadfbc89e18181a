// One program of a kind per user session: the running program serves an
// instance object under its ProgID on the session bus, and a second start
// hands it its command line (files to open, print requests) and ends.
#pragma once

#include "common/shell_requests.h"
#include "platform/automation.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalen {

class CInstanceObject : public platform::Dispatch {
public:
    // take: runs a handed-over command line in the running program; false
    // when the line cannot be read. titles: the open documents' titles.
    CInstanceObject(std::function<bool(const std::vector<std::string>&)> take,
                    std::function<std::vector<std::string>()> titles)
        : take_(std::move(take)), titles_(std::move(titles))
    {
    }
    const platform::DispatchTable& dispatchTable() const override;

    bool HandOver(const std::vector<std::string>& arguments) { return take_(arguments); }
    std::vector<std::string> DocumentTitles() const { return titles_(); }

private:
    std::function<bool(const std::vector<std::string>&)> take_;
    std::function<std::vector<std::string>()> titles_;
};

// A running program takes no handed-over request that would print into a
// file that exists: nobody may be there to answer whether to replace it.
// Throws the DispatchError that tells the second start so; returns when no
// request would replace a file. printFileOf: as for FileAPrintWouldReplace.
void RefusePrintsThatWouldReplace(const std::vector<ShellRequest>& requests, const PrintFileOf& printFileOf = {});

// Arguments joined for the bus (each ended by a NUL byte) and split again.
std::string JoinArguments(const std::vector<std::string>& arguments);
std::vector<std::string> SplitArguments(const std::string& joined);

// Hands the arguments to the running program; false with the reason when
// none took them.
bool HandToRunningInstance(const std::string& progId, const std::vector<std::string>& arguments, std::string* error);

// What a start found on the bus.
enum class InstanceClaim {
    Registered, // this process serves the instance object now
    RunAlone,   // no bus, or no name to be had: run without one
    HandedOver, // a running program took the arguments: end with success
    Failed,     // a running program did not take them (error says why)
};

// Serves object under progId unless a program already does; then hands it
// the arguments.
InstanceClaim ClaimSingleInstance(const std::string& progId, const std::shared_ptr<CInstanceObject>& object,
                                  const std::vector<std::string>& arguments, std::string* error);

} // namespace korvalen
