// The part index "index.@@@" of the install tree: its first line names the
// library folder; every further line describes one library part: the
// element letter and subtype digit, the part name, its model library file
// and its symbol library.
#pragma once

#include "browser/netlist/browser_ui.h"

#include <string>

namespace browser {

// Finds a part name (ignoring case) and fills the entry; false when the
// name is not there or the index cannot be read. The library paths are
// joined to the index's library folder.
bool LookupPartIndex(const std::string& name, PartIndexEntry& entry);
// The symbol reference of an entry.
std::string GetPartSymbolPath(const PartIndexEntry& entry);
// The install directory in stored form with its trailing backslash.
std::string InstallDirectory();

} // namespace browser
