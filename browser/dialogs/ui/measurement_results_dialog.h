// The "Measurement Results" window: the measurement tree of the document on
// the left and, for the test chosen there, the results list
// (measurement_results.h) with its title and precision; "Set Limits" for the
// chosen branch, the limits files of the chosen test, "Copy to Clipboard"
// (the visible rows as SVG and PNG, results_picture.h) and "Save Report".
// Modeless; several may be open, each holding one of the tree-view slots,
// and a window that finds none is refused (Open answers null).
#pragma once

#include "browser/dialogs/measurement_results.h"
#include "browser/dialogs/measurements_page.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMimeData;
class QTreeWidget;
class QWidget;

namespace browser {

class CMeasurementTreeView;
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
    // Rebuilds the tree (keeping its selection) and refills the list from
    // it; what the owner calls after a run (false: every row is read anew)
    // or a change of the test design.
    void Refresh(bool keepIfSameTest);
    // Chooses a configuration's set-up (analysis All), an analysis, a test
    // or a measurement in the tree, which refills the list; false when the
    // tree does not show it.
    bool Select(const ResultsSelection& selection);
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
    // Whether a list showing "???" for vectors that no longer exist says so
    // (Interactive data reduction; off for Batch).
    bool noteMissingVectors = true;

protected:
    void done(int result) override;

private:
    // The chosen test and the limits file the user picked for it; none (after
    // a beep when no test is chosen) otherwise.
    struct LimitsFileChoice {
        ResultsTest chosen;
        LimitsOwner owner;
        std::string path;
    };
    std::optional<LimitsFileChoice> ChooseLimitsFile(bool open);
    ResultsSelection TreeSelection() const;
    std::vector<ReportTestRef> TreeReportTests() const;
    void ShowTree(const MeasurePageUpdate& update);
    void FillList(bool keepIfSameTest);
    void ShowList();
    void ShowTitleAndPrecision();
    void OnPrecisionEdited();
    void OnRowClicked(int row);

    SpiceDoc& doc_;
    MeasurementResults results_;
    // The tree and its slot, as the Measurements page keeps them; gone once
    // the window closed, so the slot is free at once.
    std::unique_ptr<MeasurementsPageRules> rules_;
    CMeasurementTreeView* tree_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* precision_ = nullptr;
};

} // namespace browser
