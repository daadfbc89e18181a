#include "browser/generators/file_page.h"

#include "browser/generators/generator_numbers.h"
#include "common/text_utils.h"
#include "platform/message_service.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

namespace browser::generators {

namespace {

// A plain floating-point number at the start of text (after white space and
// a sign); 0 when there is none or it is not finite.
double ReadPlainNumber(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return 0.0;
    text.remove_prefix(first);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

bool IsPointLine(std::string_view line)
{
    return !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
}

// The separator a point line decides for the file: a tab after the first
// character, else a blank there; 0 when neither.
char SeparatorOf(std::string_view line)
{
    if (line.find('\t', 1) != std::string_view::npos)
        return '\t';
    if (line.find(' ', 1) != std::string_view::npos)
        return ' ';
    return 0;
}

} // namespace

FilePoints ParsePointsFile(const std::string& content)
{
    FilePoints points;
    std::istringstream in(content);
    std::string line;
    char separator = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!IsPointLine(line))
            continue;
        if (!separator)
            separator = SeparatorOf(line);
        const std::size_t at = separator ? line.find(separator, 1) : std::string::npos;
        if (at == std::string::npos)
            continue;
        std::string_view rest = std::string_view(line).substr(at + 1);
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        points.times.push_back(ReadPlainNumber(std::string_view(line).substr(0, at)));
        points.values.push_back(ReadPlainNumber(rest.substr(0, rest.find(separator))));
    }
    return points;
}

std::string CleanPath(const std::string& path)
{
    std::string clean = path;
    TrimTrailingWhiteSpace(clean);
    if (clean.size() >= 2 && clean.front() == '"' && clean.back() == '"')
        clean = UnquoteString(clean.c_str(), true);
    return clean;
}

void FilePage::LoadWaveformText(const std::string& text)
{
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos && equals > 0)
        path = text.substr(equals + 1);
    path = CleanPath(path);
}

bool FilePage::LoadPointsFile()
{
    largestTime = largestValue = smallestValue = 0.0;
    times.clear();
    values.clear();
    multiValued = false;
    warningOwed_ = false;
    path = CleanPath(path);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        platform::messages().show("Unable to open file " + path + ".", "File Error", platform::mb::Ok);
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    TakePoints(ParsePointsFile(content.str()));
    return true;
}

void FilePage::TakePoints(const FilePoints& points)
{
    double previous = -1.0;
    smallestValue = points.values.empty() ? 0.0 : DBL_MAX;
    for (std::size_t i = 0; i < points.times.size(); ++i) {
        const double time = points.times[i];
        largestTime = std::max(largestTime, time);
        if (previous >= 0.0 && time <= previous)
            multiValued = true;
        previous = time;
        largestValue = std::max(largestValue, points.values[i]);
        smallestValue = std::min(smallestValue, points.values[i]);
    }
    times = points.times;
    values = points.values;
    warningOwed_ = multiValued;
    axes.tMax = SpiceText(largestTime, 0);
    axes.yMax = SpiceText(largestValue, 1);
    axes.yMin = SpiceText(smallestValue, 1);
}

bool FilePage::TakeMultiValuedWarning()
{
    return std::exchange(warningOwed_, false);
}

void FilePage::Cancel()
{
    path.clear();
    largestTime = largestValue = smallestValue = 0.0;
    times.clear();
    values.clear();
    multiValued = false;
    warningOwed_ = false;
}

void FilePage::Delete()
{
    Cancel();
    axes = PlotAxes{"0", "0", "0", 10, 10};
}

} // namespace browser::generators
