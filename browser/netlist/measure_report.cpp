/*
 * Turns measurement records into two kinds of text and reads one of them back. BuildMeasureReport
 * joins the tests through AppendReport and AppendReportRow, which take their widths from
 * ReportColumnsFor so that headings and cells line up. Limits go out through BuildLimitsText and
 * come back through RestoreLimitsText or RestoreLimitsFile, which differ in where the lines come
 * from and share one matching loop. Writer and reader must agree on the first line, on
 * LimitsMeasureName and on the order of the five values. A restore writes straight into the CTest
 * it is given.
 */
#include "browser/netlist/measure_report.h"

#include "common/spice_number.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/listing_lines.h"
#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace browser {

namespace {

constexpr int kReportNameWidth = 28;
constexpr int kReportScriptTestKind = 2;
constexpr const char* kNoVectorName = "???";

// A cell is never cut: one as long as the width or longer goes in whole, with no blank after it,
// and pushes the rest of its row to the right. The width counts bytes.
void AppendPadded(std::string& text, const std::string& cell, int width)
{
    text += cell;
    if (static_cast<int>(cell.size()) < width)
        text.append(static_cast<std::size_t>(width) - cell.size(), ' ');
}

int ClampPrecision(int precision)
{
    return std::clamp(precision, 3, 9);
}

// The display name of a vector position, when the vector still exists.
std::optional<std::string> VectorNameAt(const ReportVectorNames& names, int index)
{
    if (index < 0 || index >= static_cast<int>(names.size()) || names[static_cast<std::size_t>(index)].empty())
        return std::nullopt;
    return names[static_cast<std::size_t>(index)];
}

// The name of a measurement in a limits file: its vector's, or vector 0's
// for a script test.
std::optional<std::string> LimitsMeasureName(const CTest& test, const CMeasure& measure, const ReportVectorNames& names)
{
    // Saving and restoring both take the name from here, so a line written for a measurement can
    // find it again. ReportMeasureName differs: it shows a script measurement under the test's
    // user name.
    return VectorNameAt(names, test.kind == kReportScriptTestKind ? 0 : measure.vectorIndex);
}

std::string ReportFileNameOf(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string ReportFolderOf(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Numbers are written in the shortest form that reads back as the same
// double, so saving and restoring change nothing.
std::string LimitsNumber(double value)
{
    // The shortest form of a double needs at most 24 characters, so it fits the buffer. to_chars
    // writes no terminating null, hence the length taken from result.ptr.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// Read without regard to the process's locale, as they were written.
bool ParseLimitsNumber(std::string_view field, double& value)
{
    while (!field.empty() && (field.back() == ' ' || field.back() == '\r'))
        field.remove_suffix(1);
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    if (field.empty() || field.size() > kLimitsNumberLength)
        return false;
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, value);
    // The whole field must be used up, so "1.5k" fails although 1.5 was read. from_chars also
    // accepts "inf" and "nan", which the finite check turns away. On failure `value` may already
    // have been overwritten.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// A limits line: a name and five numbers separated by tabs.
struct LimitsLine {
    std::string name;
    std::array<double, 5> values{}; // nominal, abs low, rel low, abs high, rel high
};
bool ParseLimitsLine(std::string_view line, LimitsLine& parsed)
{
    const std::size_t tab = line.find('\t');
    // The name is filled in before anything can fail, cut to the longest allowed length, because
    // the caller lists unreadable lines by it. Without a tab it is the start of the whole line.
    parsed.name = std::string(line.substr(0, std::min(tab, kLimitsNameLength)));
    if (tab == std::string_view::npos || tab > kLimitsNameLength)
        return false;
    line.remove_prefix(tab + 1);
    for (std::size_t i = 0; i < parsed.values.size(); ++i) {
        const std::size_t next = line.find('\t');
        const bool last = i + 1 == parsed.values.size();
        // A tab must follow each of the first four numbers and none may follow the fifth, so a
        // line with four or six numbers fails. After a failure the values can be a mix of this
        // line and an earlier one; use them only when the result is true.
        if ((next == std::string_view::npos) != last || !ParseLimitsNumber(line.substr(0, next), parsed.values[i]))
            return false;
        if (!last)
            line.remove_prefix(next + 1);
    }
    return true;
}

// Restores from lines handed out one at a time by `next` (false at the
// end); `readFailed` tells afterwards whether the end was a failure.
template <class NextLine, class ReadFailed>
RestoreLimitsResult RestoreLimitsLines(NextLine next, ReadFailed readFailed, const std::string& expectedFirstLine,
                                       CTest& test, const ReportVectorNames& names, const ConfirmOtherLimits& confirm)
{
    RestoreLimitsResult result;
    std::string_view line;
    const std::string firstLine = next(line) ? std::string(line) : std::string();
    if (readFailed())
        return result;
    // Without a callback, a first line that differs counts as declined. Nothing in the test has
    // been changed up to here.
    if (firstLine != expectedFirstLine && !(confirm && confirm(firstLine))) {
        result.outcome = RestoreLimitsResult::Outcome::Declined;
        return result;
    }
    std::vector<bool> restored(test.measurements.size(), false);
    LimitsLine parsed;
    while (next(line)) {
        if (line.empty())
            continue;
        CMeasure* target = nullptr;
        if (ParseLimitsLine(line, parsed)) {
            // Each line restores the first measurement of its name that no
            // earlier line restored, so two measurements of one vector each
            // get their own line back.
            for (std::size_t i = 0; i < test.measurements.size() && target == nullptr; ++i) {
                // A measurement without a name compares unequal to every string, even an empty
                // one, so it never takes a line. With two measurements named v(out), the first
                // v(out) line goes to the first and the second line to the second; a third line
                // ends up in notFound.
                if (!restored[i] && LimitsMeasureName(test, *test.measurements[i], names) == parsed.name) {
                    target = test.measurements[i].get();
                    restored[i] = true;
                }
            }
        } else {
            ++result.unreadableLines;
        }
        // An unreadable line arrives here too, so it is counted above and also listed under
        // whatever name could be read from it.
        if (target == nullptr) {
            result.notFound.push_back(parsed.name);
            continue;
        }
        // The positions follow the order in which BuildLimitsText writes the values; changing one
        // side alone would swap limits without any error.
        target->nominal = parsed.values[0];
        target->absoluteLow = parsed.values[1];
        target->relativeLow = parsed.values[2];
        target->absoluteHigh = parsed.values[3];
        target->relativeHigh = parsed.values[4];
    }
    if (readFailed()) {
        result.outcome = RestoreLimitsResult::Outcome::CannotRead;
        return result;
    }
    for (std::size_t i = 0; i < test.measurements.size(); ++i) {
        const std::optional<std::string> name = LimitsMeasureName(test, *test.measurements[i], names);
        if (!restored[i] && name)
            result.withoutData.push_back(*name);
    }
    result.outcome = RestoreLimitsResult::Outcome::Restored;
    return result;
}

} // namespace

ReportColumns ReportColumnsFor(int precision)
{
    ReportColumns columns;
    // Four characters are added to the precision, with a floor of 9: precision 3 gives widths of 9
    // and 12, precision 9 gives 13 and 13.
    columns.value = std::max(ClampPrecision(precision) + 4, 9);
    columns.measured = std::max(columns.value, 12);
    return columns;
}

std::string ReportNumber(double value, int precision)
{
    std::string out;
    FormatSpiceValue(std::clamp(precision, 3, 9) - 3, out, value);
    return out;
}

const char* ReportMarkerText(int markerIndex)
{
    static const char* const kMarkers[] = {"|x|x|-|-|-| ", "|x|-|-|-|-| ", "|-|x|-|-|-| ", "|-|-|x|-|-| ",
                                           "|-|-|-|x|-| ", "|-|-|-|-|x| ", "|-|-|-|x|x| ", "|x|x|x|x|x| "};
    // Each marker is 12 characters long, which leaves 16 of the 28 in a row's first column for the
    // name. An index outside 0 to 7 takes the nearest end of the table.
    return kMarkers[std::clamp(markerIndex, 0, kReportNotMeasuredMarker)];
}

const char* ReportBandMarker(const CMeasure& measure)
{
    // The status is asked first so that a measurement without a result never shows a band.
    // Otherwise bands -3 to 3 become indexes 0 to 6: band -1 gives index 2, "|-|x|-|-|-| ".
    if (measure.status != MeasureStatus::Measured)
        return ReportMarkerText(kReportNotMeasuredMarker);
    return ReportMarkerText(std::clamp(measure.Classify(), -3, 3) + 3);
}

// In local time, with the month's English abbreviation whatever the
// process's locale.
std::string ReportRunTime(std::int32_t runTime)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = runTime;
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr || local.tm_mon < 0 || local.tm_mon > 11)
        return {};
    std::array<char, 64> buffer{};
    const int n = std::snprintf(buffer.data(), buffer.size(), "%02d %s %02d, %02d:%02d", local.tm_mday,
                                kMonths[local.tm_mon], (local.tm_year + 1900) % 100, local.tm_hour, local.tm_min);
    return std::string(buffer.data(), static_cast<std::size_t>(std::max(n, 0)));
}

std::string ReportMeasureName(const CTest& test, const CMeasure& measure, const ReportVectorNames& names)
{
    if (measure.vectorIndex == -1)
        return test.userName;
    return VectorNameAt(names, measure.vectorIndex).value_or(kNoVectorName);
}

bool AppendReportRow(std::string& text, const CTest& test, const CMeasure& measure, const ReportVectorNames& names,
                     int precision)
{
    precision = ClampPrecision(precision);
    const ReportColumns columns = ReportColumnsFor(precision);
    AppendPadded(text, ReportBandMarker(measure) + ReportMeasureName(test, measure, names), kReportNameWidth);
    switch (measure.status) {
    case MeasureStatus::Measured:
        AppendPadded(text, ReportNumber(measure.measuredValue, precision), columns.measured);
        break;
    case MeasureStatus::TestFailed: AppendPadded(text, "Test Failed", columns.measured); break;
    default: AppendPadded(text, "-", columns.measured); break;
    }
    // `passed` is what Passes() says whatever the status, while the cell shows "-" for a row that
    // was not measured. The fail count in AppendReport follows the returned value, not the cell.
    const bool passed = measure.Passes();
    AppendPadded(text, measure.status != MeasureStatus::Measured ? "-" : passed ? "Pass" : "Fail", 5);
    AppendPadded(text, ReportNumber(measure.LowLimit(), precision), columns.value);
    AppendPadded(text, ReportNumber(measure.nominal, precision), columns.value);
    AppendPadded(text, ReportNumber(measure.HighLimit(), precision), columns.value);
    // No sample, no statistics (and no division by a zero count).
    const bool sampled = measure.sampleCount > 0;
    AppendPadded(text, sampled ? ReportNumber(measure.mean, precision) : "-", columns.value);
    AppendPadded(text, sampled ? ReportNumber(3.0 * measure.standardDeviation, precision) : "-", columns.value);
    text += "\r\n";
    return passed;
}

void AppendReport(std::string& text, const ReportTest& entry, int precision)
{
    const CTest& test = *entry.test;
    const ReportColumns columns = ReportColumnsFor(precision);
    static const ReportVectorNames kNoNames;
    const ReportVectorNames& names = entry.vectorNames != nullptr ? *entry.vectorNames : kNoNames;

    std::vector<const CMeasure*> rows = entry.shownMeasurements;
    if (rows.empty()) {
        for (const auto& measure : test.measurements)
            rows.push_back(measure.get());
    }
    // The rows are built apart from `text` because the headline, which comes before them, needs
    // the number of failed rows.
    std::string body;
    int failed = 0;
    for (const CMeasure* measure : rows) {
        if (!AppendReportRow(body, test, *measure, names, precision))
            ++failed;
    }

    if (!text.empty())
        text += "\r\n";
    text += test.userName + " " + entry.configurationName + " : " + entry.setupName + " : ";
    const std::string modeName = entry.run != nullptr ? entry.run->failureModeName : std::string();
    // A failure mode name can come only from a run, so the run pointer is set whenever modeName is
    // not empty. A run without a failure mode and a test without a run both read "No Faults".
    const std::string faultPart = modeName.empty() ? "No Faults" : entry.run->faultPartName;
    if (entry.run != nullptr)
        text += AnalysisKeyword(entry.run->analysis);
    text += "---- " + faultPart;
    if (!modeName.empty())
        text += "::" + modeName;
    text += " ----   " + ReportRunTime(test.resultsTime) + " ---- fail/total = ";
    text += std::to_string(failed) + "/" + std::to_string(rows.size());
    text += "\r\n";
    AppendPadded(text, "Parameter", kReportNameWidth);
    AppendPadded(text, "Measured", columns.measured);
    // Five characters, the width to which AppendReportRow pads its pass/fail cell; change both
    // together.
    text += "P/F  ";
    for (const char* heading : {"Min", "Nominal", "Max", "Mean", "3 sigma"})
        AppendPadded(text, heading, columns.value);
    text += "\r\n";
    text += body;
}

std::string BuildMeasureReport(const std::vector<ReportTest>& tests, int precision)
{
    std::string text;
    for (const ReportTest& entry : tests) {
        if (entry.test != nullptr)
            AppendReport(text, entry, precision);
    }
    return text;
}

ReportSaveResult SaveMeasureReport(const std::string& drawingPath, const std::string& report)
{
    ReportSaveResult result;
    if (drawingPath.empty())
        return result;
    // An empty report is still written, so it replaces an older one with an empty file, and is
    // told apart as NothingToSave only afterwards. Just FileError becomes a result; other
    // exceptions pass through to the caller.
    result.path = platform::replaceExtension(drawingPath, ".RPT");
    try {
        platform::writeWholeFileAtomic(platform::nativePathForEitherForm(result.path), report.data(), report.size());
    } catch (const platform::FileError& error) {
        result.outcome = ReportSaveOutcome::WriteFailed;
        result.message = error.what();
        return result;
    }
    result.outcome = report.empty() ? ReportSaveOutcome::NothingToSave : ReportSaveOutcome::Saved;
    return result;
}

std::string LimitsFirstLine(const LimitsOwner& owner)
{
    // Only the drawing's file name goes in, so the limits still match after its folder is moved.
    // RestoreLimitsLines compares this text exactly. An example is "amp.sch : Main + AC : gain :
    // 2".
    return ReportFileNameOf(owner.drawingPath) + " : " + owner.configurationName + " + " + owner.setupName + " : " +
           owner.testUserName + " : " + std::to_string(owner.testPosition);
}

std::string DefaultLimitsPath(const LimitsOwner& owner)
{
    std::string name = owner.configurationName + owner.setupName + owner.testUserName;
    name += std::to_string(owner.testPosition);
    // One file-name component in the drawing's folder.
    std::erase_if(name, [](char c) {
        return c == ' ' || c == '\t' || c == '+' || c == ':' || c == '\r' || c == '\n' || c == '/' || c == '\\';
    });
    // The folder is added after the cleaning, so its own blanks and separators stay. Main, AC,
    // "peak gain" and 2 for a drawing in /work/ give /work/MainACpeakgain2.txt.
    return ReportFolderOf(owner.drawingPath) + name + ".txt";
}

std::string BuildLimitsText(const LimitsOwner& owner, const CTest& test, const ReportVectorNames& names)
{
    std::string text = LimitsFirstLine(owner) + "\r\n";
    for (const auto& measure : test.measurements) {
        const std::optional<std::string> name = LimitsMeasureName(test, *measure, names);
        if (!name)
            break;
        text += *name;
        for (double value : {measure->nominal, measure->absoluteLow, measure->relativeLow, measure->absoluteHigh,
                             measure->relativeHigh})
            text += "\t" + LimitsNumber(value);
        text += "\r\n";
    }
    return text;
}

bool SaveLimitsFile(const std::string& path, const std::string& text, std::string& message)
{
    try {
        platform::writeWholeFileAtomic(platform::nativePathForEitherForm(path), text.data(), text.size());
    } catch (const platform::FileError& error) {
        message = error.what();
        return false;
    }
    return true;
}

RestoreLimitsResult RestoreLimitsText(const std::string& text, const std::string& expectedFirstLine, CTest& test,
                                      const ReportVectorNames& names, const ConfirmOtherLimits& confirm)
{
    std::string_view rest(text);
    bool atEnd = rest.empty();
    auto next = [&](std::string_view& line) {
        if (atEnd)
            return false;
        // Lines may end in CR LF or in LF alone. Text that finishes with a line end yields one
        // more, empty line, which the restore loop skips. `line` is a view into the text, so
        // nothing is copied.
        const std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (end == std::string_view::npos)
            atEnd = true;
        else
            rest.remove_prefix(end + 1);
        return true;
    };
    // Text in memory has no read failure to report, so this path ends as Restored or Declined,
    // never as CannotRead.
    return RestoreLimitsLines(
        next, [] { return false; }, expectedFirstLine, test, names, confirm);
}

RestoreLimitsResult RestoreLimitsFile(const std::string& nativePath, const std::string& expectedFirstLine, CTest& test,
                                      const ReportVectorNames& names, const ConfirmOtherLimits& confirm)
{
    const platform::ListingFile file(nativePath);
    if (!file.isOpen())
        return {};
    platform::ListingLines lines(file.descriptor(), 0, file.stamp().size);
    return RestoreLimitsLines([&](std::string_view& line) { return lines.next(line); }, [&] { return lines.failed(); },
                              expectedFirstLine, test, names, confirm);
}

std::string OtherLimitsQuestion(const std::string& firstLine)
{
    return "This file was saved for the configuration\r\n\"" + firstLine +
           "\".\r\nAre you sure you want to use it here?";
}

std::string RestoreLimitsMessage(const RestoreLimitsResult& result)
{
    std::string message;
    // The two lists become separate paragraphs, the second starting on a new line when the first
    // is there. The outcome and the count of unreadable lines do not show in the text.
    if (!result.notFound.empty()) {
        message = "The following vectors were not found:";
        for (const std::string& name : result.notFound)
            message += "\r\n\t" + name;
    }
    if (!result.withoutData.empty()) {
        if (!message.empty())
            message += "\r\n";
        message += "There was no data to restore the following vectors:";
        for (const std::string& name : result.withoutData)
            message += "\r\n\t" + name;
    }
    return message;
}

} // namespace browser
