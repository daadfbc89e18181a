// The "Alarm Summary Report" window: the failed measurements of the alarmed
// tests (alarm_summary.h) in a list, an "Auto" box that lets a run show the
// window when it found failures, and "Close", which only hides it. One per
// document, made hidden and kept.
#pragma once

#include "browser/dialogs/alarm_summary.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace browser {

class SpiceDoc;

class CAlarmSummaryDlg : public QDialog {
public:
    static constexpr int kList = 1242;
    static constexpr int kAutoBox = 1278;
    static constexpr int kCloseButton = 1;

    explicit CAlarmSummaryDlg(QWidget* parent = nullptr);

    // The document the next fill reads.
    void SetDocument(SpiceDoc* doc) { doc_ = doc; }
    // Rebuilds the rows from the document; answers the row count (0 without
    // a document).
    int Fill();
    // The rows of a scan, for a fill that already has one.
    int ShowScan(const AlarmScan& scan);
    // "Alarm": fills and shows the window.
    void ShowReport();
    // The end of a run: fills, and shows the window when rows were found and
    // "Auto" is checked.
    void AfterRun();

    bool autoShow() const { return autoShow_; }
    void setAutoShow(bool on);

private:
    SpiceDoc* doc_ = nullptr;
    bool autoShow_ = true;
    QTreeWidget* list_ = nullptr;
    QCheckBox* auto_ = nullptr;
    QLabel* refusedNote_ = nullptr;
};

} // namespace browser
