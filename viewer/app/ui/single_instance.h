// One viewer per user session: the running viewer serves "Trova5.Application"
// on the session bus, and a second start hands it its command line (files to
// open, print requests) and ends.
#pragma once

#include "platform/automation.h"

#include <functional>
#include <string>
#include <vector>

namespace trova {

class CTrovaInstance : public platform::Dispatch {
public:
    // take: runs a handed-over command line in the running viewer; false
    // when the line cannot be read. titles: the open documents' titles.
    CTrovaInstance(std::function<bool(const std::vector<std::string>&)> take,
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

// Arguments joined for the bus (each ended by a NUL byte) and split again.
std::string JoinArguments(const std::vector<std::string>& arguments);
std::vector<std::string> SplitArguments(const std::string& joined);

// Hands the arguments to the running viewer; false with the reason when no
// viewer took them.
bool HandToRunningViewer(const std::string& prog_id, const std::vector<std::string>& arguments,
                         std::string* error);

} // namespace trova
