#include "common/file_name_limits.h"

#include <string>
#include <vector>

namespace common {

namespace {

std::string with_number(const char* text, int n)
{
    std::string s(text);
    const std::size_t at = s.find("%d");
    return s.replace(at, 2, std::to_string(n));
}

} // namespace

std::string FileNameLimitMessage(int name_length, int path_length, int name_limit, int path_limit)
{
    const bool name_too_long = name_limit > 0 && name_length > name_limit;
    const bool path_too_long = path_limit > 0 && path_length > path_limit;
    if (!name_too_long && !path_too_long)
        return {};
    std::string message;
    if (name_too_long) {
        message = with_number("A name for this type of file is limited to %d characters.", name_limit) +
                  with_number("\nYour proposed name contains %d characters.", name_length);
        if (path_too_long)
            return message + with_number("\nAlso, the path, less the file name is limited to %d characters.", path_limit) +
                   with_number("\nYour selected path contains %d characters.", path_length) +
                   "\nPlease select shorter path and file names.";
        return message + "\nPlease select a shorter file name.";
    }
    return with_number("\nThe path, less the file name is limited to %d characters.", path_limit) +
           with_number("\nYour selected path contains %d characters.", path_length) + "\nPlease select a shorter path.";
}

std::vector<std::string> NameFiltersOf(const std::string& filter)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < filter.size()) {
        const std::size_t bar = filter.find('|', at);
        const std::string text = filter.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        if (text.empty())
            break;
        names.push_back(text);
        if (bar == std::string::npos)
            break;
        const std::size_t pattern_end = filter.find('|', bar + 1);
        at = pattern_end == std::string::npos ? filter.size() : pattern_end + 1;
    }
    return names;
}

} // namespace common
