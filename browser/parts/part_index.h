// The part index "index.@@@" of the install tree: line 1 names the library
// folder, line 2 the symbol folder (or begins with "?"); every further line
// describes one library part: the element letter and sub-type character,
// the part name, its model library path and its symbol path. Paths that
// begin with a backslash are relative to the folder of line 1 or line 2.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace browser {

struct PartIndexEntry {
    char letter = 0;
    char subtype = '0';
    std::string name;
    std::string modelLibrary;
    std::string symbolLibrary;
};

// Finds a part name (ignoring case) and fills the entry; false when the
// name is not there or the index cannot be read.
bool LookupPartIndex(const std::string& name, PartIndexEntry& entry);
// The symbol reference of an entry.
std::string GetPartSymbolPath(const PartIndexEntry& entry);
// The whole file at a stored path; false when it cannot be read or holds
// more than maxBytes.
bool ReadStoredFile(const std::string& stored, std::string& text,
                    std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
// The install directory in stored form with its trailing backslash.
std::string InstallDirectory();

} // namespace browser
