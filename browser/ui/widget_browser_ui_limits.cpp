// Each document's "Alarm Summary Report" window and the "Set Measurement
// Limits" dialog.
#include "browser/dialogs/ui/alarm_summary_dialog.h"
#include "browser/dialogs/ui/set_nominal_dialog.h"
#include "browser/ui/widget_browser_ui.h"

#include <QApplication>

namespace browser {

CAlarmSummaryDlg& WidgetBrowserUi::AlarmSummaryWindow(SpiceDoc& doc)
{
    auto& window = alarmSummaries_[&doc];
    if (!window)
        window = std::make_unique<CAlarmSummaryDlg>();
    window->SetDocument(&doc);
    return *window;
}

void WidgetBrowserUi::ShowAlarmSummary(SpiceDoc& doc)
{
    AlarmSummaryWindow(doc).ShowReport();
}

void WidgetBrowserUi::AlarmSummaryAfterRun(SpiceDoc& doc)
{
    AlarmSummaryWindow(doc).AfterRun();
}

bool WidgetBrowserUi::RunSetMeasurementLimits(SpiceDoc&, LimitRequest& request)
{
    // "by Tol" stays greyed until the tolerance dialog can hand its numbers
    // back here.
    std::optional<LimitRequest> chosen = RunSetMeasLimits(limitSettings, {}, QApplication::activeWindow());
    if (!chosen)
        return false;
    request = *chosen;
    return true;
}

} // namespace browser
