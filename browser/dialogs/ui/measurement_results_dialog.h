// The "Measurement Results" window: the measurement tree of the document on
// the left and, for the test chosen there, the results list
// (measurement_results.h) with its title and precision; "Set Limits" for the
// chosen branch, the limits files of the chosen test, "Copy to Clipboard"
// (the visible rows as SVG and PNG, results_picture.h) and "Save Report".
// Modeless; several may be open, each holding one of the tree-view slots,
// and a window that finds none is refused (Open answers null).
#pragma once

#include "browser/dialogs/measurement_results.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMimeData;
class QTreeWidget;
class QWidget;

namespace browser {

class SpiceDoc;

class CMeasResultsDlg : public QDialog {
public:
    static constexpr int kTree = 1141;
    static constexpr int kResultsList = 1099;
    static constexpr int kTitleBox = 1169;
    static constexpr int kPrecisionBox = 1170;
    static constexpr int kSetLimitsButton = 1180;
    static constexpr int kSaveLimitsButton = 1595;
    static constexpr int kRestoreLimitsButton = 1596;
    static constexpr int kCopyButton = 1201;
    static constexpr int kSaveReportButton = 1280;
    static constexpr int kOkButton = 1;
    static constexpr int kHelpButton = 57670;

    // Opens a window for the document, shown and not modal: null (after
    // kTooManyResultsMessage) when every tree-view slot is taken. The window
    // deletes itself when it closes; `owner` is its parent.
    static CMeasResultsDlg* Open(SpiceDoc& doc, QWidget* owner);

    CMeasResultsDlg(SpiceDoc& doc, QWidget* owner);
    ~CMeasResultsDlg() override;

    // Whether the window holds a tree-view slot.
    bool HasSlot() const;
    // Refills the list from the tree's selection (the tree is rebuilt first
    // when the document asks for it); what the owner calls after a run.
    void Refresh(bool keepIfSameTest);
    // Chooses a configuration, set-up, analysis, test or measurement in the
    // tree, which refills the list.
    void Select(const ResultsSelection& selection);
    const MeasurementResults& results() const { return results_; }

    // The commands of the buttons.
    void OnSetLimits();
    void OnSaveLimits();
    void OnRestoreLimits();
    void OnCopyToClipboard();
    void OnSaveReport();

    // The picture of the visible rows for the clipboard (SVG and PNG); null
    // when it could not be made.
    QMimeData* PictureData();

    // Seams of the windows this one opens: the limits file chosen (open:
    // an existing one), the text editor showing the report. Set by the
    // constructor to the suite's file dialog and the text editor.
    std::function<std::optional<std::string>(bool open, const std::string& defaultPath)> chooseLimitsFile;
    std::function<bool(const std::string& path)> openInTextEditor;
    // Called when the window closes (before it is deleted).
    std::function<void(CMeasResultsDlg*)> closed;

protected:
    void done(int result) override;

private:
    ResultsSelection TreeSelection() const;
    std::vector<ReportTestRef> TreeReportTests() const;
    void ShowList();
    void ShowTitleAndPrecision();
    void OnPrecisionEdited();
    void OnRowClicked(int row);

    SpiceDoc& doc_;
    MeasurementResults results_;
    ResultsSelection selection_;
    int slot_ = -1;
    QWidget* tree_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* precision_ = nullptr;
};

} // namespace browser
