// What the include pass reads of the library index "index.@@@": its first
// line, the library folder prefix, and the line that names a library file.
#pragma once

#include <string>

namespace launcher {

struct PrepRun;

// The library folder prefix from the first line of "index.@@@" in the install
// root (else in the launcher folder's "dv" sub-folder). "..\PR" gives "PR",
// ".\PR" gives "dv\PR". Returns false when no index gives one.
bool ReadLibraryPrefix(const PrepRun& run, std::string& prefix);

// Looks the library `path` up in "index.@@@" (install root, else launcher
// folder): the first part line in which the upper-cased path first occurs
// right after a '\' gives its blank-delimited field, which is joined to the
// prefix of line 1; leading '.' and '\' characters are dropped. Returns false
// when no line names it.
bool FindLibraryInIndex(const PrepRun& run, std::string& path);

} // namespace launcher
