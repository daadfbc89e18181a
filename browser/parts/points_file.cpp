/*
 * Takes a waveform text to the points it stands for: the path is picked out of the text, made
 * absolute, and the file behind it is read into two parallel lists, one of times and one of
 * values. The functions share no state; each takes the result of the one before as an argument.
 * Unreadable numbers and lines do not stop the parse, so a caller checks the result for emptiness
 * and for increasing times itself.
 */
#include "browser/parts/points_file.h"

#include "common/text_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace browser {

namespace {

// A plain floating-point number at the start of text (after white space and
// a sign); 0 when there is none or it is not finite.
double ReadPlainNumber(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return 0.0;
    text.remove_prefix(first);
    // std::from_chars takes a minus sign but no plus sign, so the plus is removed here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars also reads "inf" and "nan", which the finite check turns into 0. Text after
    // the number is ignored.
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
        // Point lines are skipped until one has a tab or a blank after its first character; from
        // then on a line without that same separator is skipped too.
        if (!separator)
            separator = SeparatorOf(line);
        const std::size_t at = separator ? line.find(separator, 1) : std::string::npos;
        if (at == std::string::npos)
            continue;
        std::string_view rest = std::string_view(line).substr(at + 1);
        // When only blanks are left, min turns npos into the full length, so the value text
        // becomes empty and reads as 0.
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        // Times and values are appended together, so both lists keep the same length;
        // InlinePwlText indexes them in step.
        points.times.push_back(ReadPlainNumber(std::string_view(line).substr(0, at)));
        points.values.push_back(ReadPlainNumber(rest.substr(0, rest.find(separator))));
    }
    return points;
}

std::string CleanPointsPath(const std::string& path)
{
    std::string clean = platform::trimmedRight(path);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (clean.size() >= 2 && clean.front() == '"' && clean.back() == '"')
        clean = UnquoteString(clean.c_str(), true);
    return clean;
}

std::string PointsPathOfWaveform(const std::string& waveformText)
{
    const std::size_t equals = waveformText.find('=');
    if (equals != std::string::npos && equals > 0)
        return CleanPointsPath(waveformText.substr(equals + 1));
    // "FILE <path>", as a netlist read in names it.
    const std::string text = platform::trimmedLeft(waveformText);
    const std::size_t keywordEnd = std::min(text.find_first_of(" \t"), text.size());
    if (!platform::equalsNoCase(text.substr(0, keywordEnd), "FILE"))
        return {};
    return CleanPointsPath(platform::trimmedLeft(text.substr(keywordEnd)));
}

std::string ResolvePointsPath(const std::string& path, const std::string& drawingFolder)
{
    std::filesystem::path native(platform::toNativePath(path));
    if (native.is_relative()) {
        if (drawingFolder.empty())
            return {};
        native = std::filesystem::path(drawingFolder) / native;
    }
    return platform::resolveNativePath(native.string());
}

std::optional<FilePoints> ReadPointsFile(const std::string& nativePath)
{
    std::error_code ec;
    if (std::filesystem::is_directory(nativePath, ec))
        return std::nullopt;
    std::ifstream file(nativePath, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    // An empty file gives empty lists rather than no result, which lets PointsProblem tell it from
    // a file that cannot be opened.
    return ParsePointsFile(content.str());
}

std::size_t FirstNonIncreasingPoint(const FilePoints& points)
{
    // Times 0, 1, 1 fail at index 2 and give 3; the first point has no predecessor, so 1 is not
    // returned.
    for (std::size_t i = 1; i < points.times.size(); ++i)
        if (points.times[i] <= points.times[i - 1])
            return i + 1;
    return 0;
}

} // namespace browser
