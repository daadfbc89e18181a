// Limits that a file dialog may set on the names it accepts: the length of
// the file's name, and of its folder's path.
#pragma once

#include <string>
#include <vector>

namespace common {

// The message that refuses a chosen file, or empty when it is accepted.
// name_length: the file's name with extension; path_length: the rest of
// the full path (the folder with its trailing slash). A limit of 0 or less
// is no limit.
std::string FileNameLimitMessage(int name_length, int path_length, int name_limit, int path_limit);

// The suite's filter text ("Text (*.TXT)|*.TXT|All Files (*.*)|*.*||":
// display names and patterns in turn) as the name filters of a Qt file
// dialog, each pattern in both cases ("Text (*.TXT *.txt)", "All Files (*.*)").
std::vector<std::string> NameFiltersOf(const std::string& filter);

} // namespace common
