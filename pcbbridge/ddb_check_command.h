// The command line of ddbcheck: checks design database files, and with
// --repair plays back the journal of a writer that died and clears the flags
// of a sound file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ddb {

enum class DdbCheckExit : int {
    Sound = 0,    // every file is sound and opens (or was repaired)
    Damaged = 1,  // a file holds damage; it was left as it was
    Unusable = 2, // bad usage, or a file that cannot be read or is no database
    Flagged = 3,  // a file's flags are set (check without --repair), or a writer holds it
};

DdbCheckExit RunDdbCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace ddb
