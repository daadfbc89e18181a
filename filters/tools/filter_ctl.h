// The command-line use of the waveform import filters: list a source's
// plots and vectors and print vectors' points, through the same calls the
// viewer makes.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace filters {

// What filterctl ends with.
enum FilterCtlExit : int {
    kCtlOk = 0,
    kCtlUsage = 2,       // bad command line
    kCtlNoFilter = 3,    // the filter could not be created
    kCtlFilterError = 4, // the filter refused (its message is printed)
    kCtlBadData = 5,     // a data block that cannot be read
};

// Runs filterctl with its arguments (without the program name); the
// results go to out, messages to err.
int RunFilterCtl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace filters
