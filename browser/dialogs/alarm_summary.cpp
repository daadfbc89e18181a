/*
 * Collects the rows of the alarm report and counts the measurements that cannot be named.
 * CollectDocumentAlarms walks the document's configurations, selects each where needed, reads its
 * vector names and hands both to CollectAlarms, which goes through runs and tests. Rows and count
 * gather in one AlarmScan passed down by reference. The names must belong to the configuration
 * being scanned, because measurements refer to them by position.
 */
#include "browser/dialogs/alarm_summary.h"

#include "browser/netlist/spice_doc.h"

namespace browser {

namespace {

enum class AlarmName { Named, Refused };

// The name a row gives a measurement, or Refused when its vector index is
// outside the list.
AlarmName MeasurementName(const CMeasure& measure, const ReportVectorNames& vectorNames, std::string& name)
{
    // Tested before the range check, because the marker stands for a script and not for a place in
    // the list.
    if (measure.vectorIndex == kScriptMeasureVector) {
        name = kAlarmScriptName;
        return AlarmName::Named;
    }
    if (measure.vectorIndex < 0 || static_cast<std::size_t>(measure.vectorIndex) >= vectorNames.size())
        return AlarmName::Refused;
    name = vectorNames[static_cast<std::size_t>(measure.vectorIndex)];
    if (name.empty())
        name = "???";
    return AlarmName::Named;
}

void CollectTestAlarms(const CTest& test, const SimRun& run, const Simulation& configuration,
                       const std::string& configurationName, const ReportVectorNames& vectorNames, AlarmScan& scan)
{
    for (const auto& measure : test.measurements) {
        if (!measure || !measure->enabled)
            continue;
        std::string name;
        // The name is looked up before the limits are judged, so an enabled measurement with a bad
        // index is counted whatever its value or status.
        if (MeasurementName(*measure, vectorNames, name) == AlarmName::Refused) {
            ++scan.refusedVectorIndices;
            continue;
        }
        if (MeasurementAlarms(*measure))
            scan.rows.push_back(
                {name, test.userName, configurationName, configuration.setupName, AnalysisKeyword(run.analysis)});
    }
}

} // namespace

bool MeasurementAlarms(const CMeasure& measure)
{
    // The order matters: the limits are asked only once the status says that there is a measured
    // value.
    return measure.enabled && measure.status == MeasureStatus::Measured && !measure.WithinLimits(measure.measuredValue);
}

void CollectAlarms(const Simulation& configuration, const std::string& configurationName,
                   const ReportVectorNames& vectorNames, AlarmScan& scan)
{
    for (const auto& run : configuration.runs) {
        if (!run)
            continue;
        for (const auto& test : run->tests)
            if (test && test->reportAlarm != 0)
                CollectTestAlarms(*test, *run, configuration, configurationName, vectorNames, scan);
    }
}

ReportVectorNames ConfigurationVectorNames(SpiceDoc& doc, int config)
{
    ReportVectorNames names;
    // A null reference still adds an empty name, since leaving it out would shift later names away
    // from their indices. Without a list the result is empty, and measurements other than scripts
    // are then refused.
    if (VectorList* list = doc.VectorListOf(config))
        for (const auto& reference : list->references)
            names.push_back(reference ? reference->GetVectorName(&doc) : std::string());
    return names;
}

AlarmScan CollectDocumentAlarms(SpiceDoc& doc)
{
    AlarmScan scan;
    for (const auto& configuration : doc.simulations) {
        if (!configuration || configuration->configNumber == -1)
            continue;
        const int config = configuration->configNumber;
        if (doc.drawing.GetDirty() || config != doc.selectedConfig)
            doc.SelectConfig(config);
        CollectAlarms(*configuration, doc.drawing.GetconfigName(config), ConfigurationVectorNames(doc, config), scan);
    }
    return scan;
}

std::string RefusedVectorNote(int refused)
{
    if (refused <= 0)
        return {};
    // The verb follows the count: "1 measurement names", but "3 measurements name".
    return std::to_string(refused) + (refused == 1 ? " measurement names" : " measurements name") +
           " a vector outside its configuration's vector list and was not judged.";
}

} // namespace browser
