// Each document's "Alarm Summary Report" window and the "Set Measurement
// Limits" dialog.
#include "browser/dialogs/ui/alarm_summary_dialog.h"
#include "browser/dialogs/ui/set_nominal_dialog.h"
#include "browser/dialogs/ui/tol_dialogs_ui.h"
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

std::optional<LimitsByTolerance> WidgetBrowserUi::AskLimitsByTolerance()
{
    // All five numbers start at 0, without a measurement to name ("Next"
    // is not offered); percentages come back as fractions.
    ToleranceLimits typed;
    CSetToleranceDlg dialog(typed, QApplication::activeWindow());
    if (dialog.Run([this](QDialog& d) { return RunModal(d); }) != platform::id::Ok)
        return std::nullopt;
    return LimitsByTolerance{typed.highPercent * 0.01, typed.lowPercent * 0.01, typed.highAbsolute, typed.lowAbsolute,
                             typed.nominal};
}

bool WidgetBrowserUi::RunSetMeasurementLimits(SpiceDoc&, LimitRequest& request)
{
    std::optional<LimitRequest> chosen = RunSetMeasLimits(
        limitSettings, [this] { return AskLimitsByTolerance(); }, QApplication::activeWindow());
    if (!chosen)
        return false;
    request = *chosen;
    return true;
}

} // namespace browser
