// The modal window "Test Design: Fault Tree with Entropy Selection" over a
// FaultTreeDesigner (fault_tree_window.h), with its two small dialogs:
// "Fault Tree" (name, description and NoFault weight of a fault list) and
// "Report Options". Every control calls one command of the designer and
// the window then shows what the designer holds; the Recalc report goes to
// a modeless text window the design window owns.
#pragma once

#include "browser/dialogs/fault_tree_window.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace browser {

class SpiceDoc;

// "Fault Tree": OK only with a NoFault weight between 0 and 1e32.
class CFaultListDlg : public QDialog {
public:
    static constexpr int kName = 1247;
    static constexpr int kDescription = 1248;
    static constexpr int kNoFaultWeight = 1030;
    static constexpr int kHelp = 57670;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    // help may be empty: the Help button is then greyed.
    CFaultListDlg(const FaultListFields& fields, std::function<void()> help, QWidget* parent = nullptr);
    const FaultListFields& fields() const { return fields_; }
    void accept() override;

private:
    FaultListFields fields_;
    QLineEdit* name_;
    QPlainTextEdit* description_;
    QLineEdit* weight_;
};

// "Report Options": which reports "Save" writes.
class CReportOptionsDlg : public QDialog {
public:
    static constexpr int kTreeListing = 1255;
    static constexpr int kRawData = 1256;
    static constexpr int kFailureReport = 1257;
    static constexpr int kViewFailureReport = 1281;

    explicit CReportOptionsDlg(const FaultReportOptions& options, QWidget* parent = nullptr);
    FaultReportOptions options() const;

private:
    QCheckBox* treeListing_;
    QCheckBox* rawData_;
    QCheckBox* failureReport_;
    QCheckBox* viewFailureReport_;
};

class CFaultTreeDesignDlg : public QDialog {
public:
    static constexpr int kTestList = 1016;
    static constexpr int kSequence = 1251;
    static constexpr int kCandidates = 1242;
    static constexpr int kTree = 1216;
    static constexpr int kFaultTrees = 1245;
    static constexpr int kNew = 1246;
    static constexpr int kEdit = 1055;
    static constexpr int kBinary = 1223;
    static constexpr int kTertiary = 1224;
    static constexpr int kHistogram = 1225;
    static constexpr int kVector = 1142;
    static constexpr int kPass = 1249;
    static constexpr int kFail = 1250;
    static constexpr int kInsert = 1244;
    static constexpr int kDelete = 1230;
    static constexpr int kAutoBuild = 3;
    static constexpr int kSummary = 1233;
    static constexpr int kSave = 1232;
    static constexpr int kRecalc = 1284;
    static constexpr int kGuardBand = 1286;
    static constexpr int kZap = 1252;
    static constexpr int kTestDescription = 1231;
    static constexpr int kSummaryLine = 1254;
    static constexpr int kDone = 1;

    // What the window needs beyond the document: the text editor for a
    // written report and the help of the "Fault Tree" dialog (either may be
    // unset), and how its small dialogs run (exec() when unset).
    struct Hooks {
        std::function<bool(const std::string&)> openInTextEditor;
        std::function<void()> help;
        std::function<int(QDialog&)> runModal;
    };

    CFaultTreeDesignDlg(SpiceDoc& doc, FaultTreeWindowMemory& memory, Hooks hooks, QWidget* parent = nullptr);
    ~CFaultTreeDesignDlg() override;

    FaultTreeDesigner& designer() { return *designer_; }
    // The modeless Recalc text window; null until a Recalc changed steps.
    QDialog* changeReportWindow() const { return changeReport_.get(); }

private:
    void BuildControls();
    void ShowState();
    void ShowLists();
    void ShowTests();
    void ShowCandidates();
    void ShowTree();
    void OnNew();
    void OnEdit();
    void OnSave();
    void OnDone();
    void OnTestEdited(int row, const std::string& text);
    void OnGuardBandEdited(const QString& text);
    void ShowChangeReport(const std::string& text);
    int RunModal(QDialog& dialog);

    SpiceDoc& doc_;
    FaultTreeWindowMemory& memory_;
    Hooks hooks_;
    std::unique_ptr<FaultTreeDesigner> designer_;
    std::unique_ptr<QDialog> changeReport_;
    QPlainTextEdit* changeReportText_ = nullptr;
    bool showing_ = false;

    QComboBox* faultTrees_ = nullptr;
    QPushButton* edit_ = nullptr;
    QTreeWidget* tests_ = nullptr;
    QComboBox* sequence_ = nullptr;
    QButtonGroup* kinds_ = nullptr;
    QButtonGroup* sides_ = nullptr;
    QLineEdit* guardBand_ = nullptr;
    QTreeWidget* candidates_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    // What the tree shows: each item's parent item and label, and the items.
    std::vector<std::pair<int, std::string>> shownTree_;
    std::vector<QTreeWidgetItem*> treeItems_;
    QPushButton* insert_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPlainTextEdit* stepText_ = nullptr;
    QLineEdit* summaryLine_ = nullptr;
};

} // namespace browser
