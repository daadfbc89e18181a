// Which measurements the "Alarm Summary Report" lists: every enabled
// measurement of a test with the report alarm whose measured value lies
// outside its limits. Only a measured value is judged (a test that failed or
// was not measured has no value to judge), and a measurement whose vector
// index lies outside its configuration's vector list is refused and counted,
// never read. Plain data: the window is ui/alarm_summary_dialog.h.
#pragma once

#include "browser/netlist/measure_report.h"
#include "browser/netlist/test_records.h"

#include <string>
#include <vector>

namespace browser {

class SpiceDoc;

// One row of the report, in column order.
struct AlarmRow {
    std::string measurement;   // the vector's name, "a script" for a script measurement
    std::string testGroup;     // the test's user name
    std::string configuration; // the drawing configuration's name
    std::string setup;         // the simulation set-up's name
    std::string simulation;    // "AC", "DC", "OP", "TRAN"
};

struct AlarmScan {
    std::vector<AlarmRow> rows;
    // Measurements of alarmed tests whose vector index names no entry of the
    // vector list: not judged.
    int refusedVectorIndices = 0;
};

inline constexpr const char* kAlarmScriptName = "a script";

// Whether a measurement alarms: enabled, measured, and its value outside the
// limits.
bool MeasurementAlarms(const CMeasure& measure);

// Adds the rows of one test configuration, its runs and tests in order.
void CollectAlarms(const Simulation& configuration, const std::string& configurationName,
                   const ReportVectorNames& vectorNames, AlarmScan& scan);

// The display names of a configuration's vector list by position (empty for
// a reference that names nothing now).
ReportVectorNames ConfigurationVectorNames(SpiceDoc& doc, int config);

// Every test configuration of the document in list order (those with a
// configuration number of -1 left out): each is selected in the document
// first when the drawing is modified or it is not the selected one, so the
// last one visited stays selected.
AlarmScan CollectDocumentAlarms(SpiceDoc& doc);

// The text under the list about refused measurements; empty when none.
std::string RefusedVectorNote(int refused);

} // namespace browser
