// The partlookup command: arguments in, report out, exit status back.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace browser::catalog {

// 0 found, 1 not found, 2 bad usage or bad file.
int RunPartLookup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace browser::catalog
