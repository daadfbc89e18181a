/*
 * Builds two kinds of text for file dialogs: the refusal of a name or path that is too long, and
 * the name filters of a Qt dialog. The refusal is joined from fixed sentences with the numbers
 * filled in. For the filters, the text is cut at its bars into pairs, each display name loses its
 * own pattern list, and the patterns are written out in both cases. Nothing is kept between calls.
 */
#include "common/file_name_limits.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace common {

namespace {

// Fills in the first %d only. The text must contain one: otherwise find gives npos and replace
// throws std::out_of_range.
std::string with_number(const char* text, int n)
{
    std::string s(text);
    const std::size_t at = s.find("%d");
    return s.replace(at, 2, std::to_string(n));
}

} // namespace

std::string FileNameLimitMessage(int name_length, int path_length, int name_limit, int path_limit)
{
    // A length equal to its limit passes: with a limit of 8, 8 characters are accepted and 9
    // refused.
    const bool name_too_long = name_limit > 0 && name_length > name_limit;
    const bool path_too_long = path_limit > 0 && path_length > path_limit;
    if (!name_too_long && !path_too_long)
        return {};
    std::string message;
    if (name_too_long) {
        message = with_number("A name for this type of file is limited to %d characters.", name_limit) +
                  with_number("\nYour proposed name contains %d characters.", name_length);
        if (path_too_long)
            return message +
                   with_number("\nAlso, the path, less the file name is limited to %d characters.", path_limit) +
                   with_number("\nYour selected path contains %d characters.", path_length) +
                   "\nPlease select shorter path and file names.";
        return message + "\nPlease select a shorter file name.";
    }
    return with_number("\nThe path, less the file name is limited to %d characters.", path_limit) +
           with_number("\nYour selected path contains %d characters.", path_length) + "\nPlease select a shorter path.";
}

namespace {

// "*.TXT;*.CSD" as "*.TXT *.txt *.CSD *.csd": file names differ in case on
// this system, and a filter that names one case means both.
std::string both_cases(const std::string& patterns)
{
    std::string out;
    std::size_t at = 0;
    while (at <= patterns.size()) {
        // With no further semicolon, min turns npos into the size, so the last pattern is still
        // taken and the next start lies past the size, which ends the loop.
        const std::size_t end = std::min(patterns.find(';', at), patterns.size());
        const std::string one = patterns.substr(at, end - at);
        at = end + 1;
        if (one.empty())
            continue;
        std::string lower = one, upper = one;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The blanks on both sides make whole patterns compare, so "*.C" is still added after
        // "*.CPP", while "*.*" goes in once.
        for (const std::string& form : {one, upper, lower})
            if ((" " + out + " ").find(" " + form + " ") == std::string::npos)
                out += (out.empty() ? "" : " ") + form;
    }
    return out;
}

// The display name without a pattern list of its own at its end
// ("Text (*.TXT)" gives "Text"): the dialog shows the patterns it matches.
std::string without_own_patterns(std::string name)
{
    const std::size_t open = name.rfind('(');
    // The star marks a pattern list, so "Data (old)" keeps its bracket.
    if (!name.empty() && name.back() == ')' && open != std::string::npos && name.find('*', open) != std::string::npos) {
        name.erase(open);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
    }
    return name;
}

} // namespace

std::vector<std::string> NameFiltersOf(const std::string& filter)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < filter.size()) {
        const std::size_t bar = filter.find('|', at);
        // The closing double bar ends the list: in "Text|*.TXT||" the second pass starts at index
        // 11, finds a bar right there and stops.
        if (bar == std::string::npos || bar == at)
            break;
        const std::size_t end = std::min(filter.find('|', bar + 1), filter.size());
        names.push_back(without_own_patterns(filter.substr(at, bar - at)) + " (" +
                        both_cases(filter.substr(bar + 1, end - bar - 1)) + ")");
        at = end + 1;
    }
    return names;
}

} // namespace common
