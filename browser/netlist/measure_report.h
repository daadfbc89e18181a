// The measurement report (".RPT": a fixed-column text of every test shown in
// the results tree) and the limit files (the nominal values and tolerances of
// one test's measurements, tab-separated), written and read without a window:
// the results dialog gathers the tests and asks its questions through the
// callbacks here.
#pragma once

#include "browser/netlist/test_records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// The display names of a configuration's vector list by position; an empty
// name is a vector that no longer exists.
using ReportVectorNames = std::vector<std::string>;

// One test as the results tree shows it.
struct ReportTest {
    const CTest* test = nullptr;
    const SimRun* run = nullptr;
    std::string configurationName;
    std::string setupName;
    // The measurements shown under the test, in tree order; empty: all of
    // the test's measurements.
    std::vector<const CMeasure*> shownMeasurements;
    const ReportVectorNames* vectorNames = nullptr;
};

// Column widths of the report at a display precision (3 to 9): the value
// columns and the wider "Measured" column.
struct ReportColumns {
    int value = 9;
    int measured = 12;
};
ReportColumns ReportColumnsFor(int precision);

// The band marker of a row ("|-|-|x|-|-| " for band 0; "|x|x|x|x|x| " for a
// measurement that was not measured).
const char* ReportBandMarker(const CMeasure& measure);
// The markers by index: the bands -3 .. 3 shifted by 3, then 7 for a
// measurement that was not measured (kReportNotMeasuredMarker).
inline constexpr int kReportNotMeasuredMarker = 7;
const char* ReportMarkerText(int markerIndex);
// A number at a display precision (3 to 9 digits).
std::string ReportNumber(double value, int precision);
// A test's run time ("%d %b %y, %H:%M", local time, English month names).
std::string ReportRunTime(std::int32_t runTime);
// The name a row or limits line gives a measurement: its vector's display
// name, the test's user name for a script measurement (vector index -1),
// "???" when the vector no longer exists.
std::string ReportMeasureName(const CTest& test, const CMeasure& measure, const ReportVectorNames& names);

// Appends one row; true for a passed row.
bool AppendReportRow(std::string& text, const CTest& test, const CMeasure& measure, const ReportVectorNames& names,
                     int precision);
// Appends a test: its line with the fail/total count, the header and its
// rows. The run time is shown in local time.
void AppendReport(std::string& text, const ReportTest& entry, int precision);
// The report of the tests in tree order; empty when there are none.
std::string BuildMeasureReport(const std::vector<ReportTest>& tests, int precision);

enum class ReportSaveOutcome {
    Saved,
    NothingToSave, // "There is no report to save!": the file is written empty
    NoDrawingPath, // nothing is done
    WriteFailed,
};
struct ReportSaveResult {
    ReportSaveOutcome outcome = ReportSaveOutcome::NoDrawingPath;
    std::string path;    // the report's path (the drawing's, extension ".RPT")
    std::string message; // the reason a write failed
};
inline constexpr const char* kNoReportMessage = "There is no report to save!";
// Writes the report beside the drawing (through a new file renamed over the
// old one).
ReportSaveResult SaveMeasureReport(const std::string& drawingPath, const std::string& report);

// ---- limit files ----

// Names the limits of one test of one configuration.
struct LimitsOwner {
    std::string drawingPath;
    std::string configurationName;
    std::string setupName;
    std::string testUserName;
    int testPosition = 0; // in its analysis
};
// "<drawing file> : <configuration> + <set-up> : <test> : <position>".
std::string LimitsFirstLine(const LimitsOwner& owner);
// In the drawing's folder: configuration, set-up, test and position run
// together without blanks, '+', ':', line ends or folder separators, ".txt".
std::string DefaultLimitsPath(const LimitsOwner& owner);

// The file's text: the first line and one line per measurement (name,
// nominal, absolute low, relative low, absolute high, relative high),
// stopping at the first measurement whose vector no longer exists. A script
// measurement is named by the configuration's vector 0.
std::string BuildLimitsText(const LimitsOwner& owner, const CTest& test, const ReportVectorNames& names);
// Writes the limits file (through a new file renamed over the old one);
// false with the reason in `message`.
bool SaveLimitsFile(const std::string& path, const std::string& text, std::string& message);

// The longest name and number a limits line may carry.
constexpr std::size_t kLimitsNameLength = 255;
constexpr std::size_t kLimitsNumberLength = 64;

struct RestoreLimitsResult {
    enum class Outcome {
        Restored,   // also when some names were not found
        Declined,   // the file is another test's and the user kept the limits
        CannotRead, // the file could not be opened or read
    };
    Outcome outcome = Outcome::CannotRead;
    std::vector<std::string> notFound;    // names of the file that match no measurement
    std::vector<std::string> withoutData; // measurements the file has no line for
    int unreadableLines = 0;              // lines without a name and five numbers
};
// Asked with the file's first line when it names another test; true goes on.
using ConfirmOtherLimits = std::function<bool(const std::string& firstLine)>;
// Restores the limits of a test from a limits text: each line goes to the
// first measurement of its name that no earlier line restored. A
// measurement whose vector no longer exists is skipped.
RestoreLimitsResult RestoreLimitsText(const std::string& text, const std::string& expectedFirstLine, CTest& test,
                                      const ReportVectorNames& names, const ConfirmOtherLimits& confirm);
// The same from a file, read line by line with bounded lines.
RestoreLimitsResult RestoreLimitsFile(const std::string& nativePath, const std::string& expectedFirstLine, CTest& test,
                                      const ReportVectorNames& names, const ConfirmOtherLimits& confirm);
// "This file was saved for the configuration ..." for ConfirmOtherLimits.
std::string OtherLimitsQuestion(const std::string& firstLine);
// The warning of a restore ("The following vectors were not found: ...",
// "There was no data to restore the following vectors: ..."); empty when
// there is nothing to say.
std::string RestoreLimitsMessage(const RestoreLimitsResult& result);

} // namespace browser
