// The measurement wizard's modal pages over one MeasureWizard
// (measure_wizard.h): the first page (analysis, configuration, set-up,
// method, name, report alarm), the cursor page, the vector page, the
// function page (with the AC properties for an AC analysis) and the script
// page. Each page shows the wizard's state and hands the user's actions back
// to it; a refusal keeps the page open. `RunMeasureWizard` shows them in
// turn and answers what was added, for the caller to rebuild its tree.
#pragma once

#include "browser/dialogs/measure_wizard.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

namespace browser {

class SpiceDoc;

// Control ids the pages share.
namespace wizardid {
constexpr int kOk = 1; // "Next>>", "Next >>" or "Finish"
constexpr int kCancel = 2;
constexpr int kScriptText = 1155;
constexpr int kFunctionsCombo = 1033; // the cursor functions, or the script's measurements
constexpr int kVectorsCombo = 1165;
constexpr int kVectorList = 1147;
} // namespace wizardid

class CMeasWizardStartDlg : public QDialog {
public:
    static constexpr int kAnalysisRadios[4] = {1135, 1136, 1137, 1138}; // AC, DC, OP, Tran
    static constexpr int kConfiguration = 1096;
    static constexpr int kSetup = 1140;
    static constexpr int kName = 1028;
    static constexpr int kVector = 1142;
    static constexpr int kFunction = 1143;
    static constexpr int kScript = 1015;
    static constexpr int kReportAlarm = 1271;

    CMeasWizardStartDlg(MeasureWizard& wizard, QWidget* parent = nullptr);

private:
    void ShowState();
    void ShowLists();
    void ShowChoices();
    void Next();

    MeasureWizard& wizard_;
    QRadioButton* analyses_[4];
    QComboBox* configuration_;
    QComboBox* setup_;
    QLineEdit* name_;
    QRadioButton* methods_[3];
    QCheckBox* reportAlarm_;
};

class CCursorWizardDlg : public QDialog {
public:
    CCursorWizardDlg(MeasureWizard& wizard, QWidget* parent = nullptr);

private:
    MeasureWizard& wizard_;
    QPlainTextEdit* script_;
};

class CMeasWizardVectorsDlg : public QDialog {
public:
    CMeasWizardVectorsDlg(MeasureWizard& wizard, QWidget* parent = nullptr);

private:
    MeasureWizard& wizard_;
    QListWidget* list_;
};

// The function page; with ac the AC properties come with it and the vectors
// an AC analysis cannot deliver are left out.
class CMeasWizardFunctionDlg : public QDialog {
public:
    static constexpr int kFunctions = 1134;

    CMeasWizardFunctionDlg(MeasureWizard& wizard, bool ac, QWidget* parent = nullptr);

private:
    MeasureWizard& wizard_;
    QListWidget* list_;
    QComboBox* functions_;
};

class CMeasWizardAcFunctionDlg : public CMeasWizardFunctionDlg {
public:
    explicit CMeasWizardAcFunctionDlg(MeasureWizard& wizard, QWidget* parent = nullptr)
        : CMeasWizardFunctionDlg(wizard, true, parent)
    {
    }
};

class CMeasWizardScriptDlg : public QDialog {
public:
    CMeasWizardScriptDlg(MeasureWizard& wizard, QWidget* parent = nullptr);

private:
    MeasureWizard& wizard_;
    QPlainTextEdit* script_;
};

// The page window of a page of the chain (none for Finished).
std::unique_ptr<QDialog> MakeWizardPage(WizardPage page, MeasureWizard& wizard, QWidget* parent);

// Shows a page until it ends: its result (QDialog::Accepted goes on). The
// default runs it modally; the tests act on the page instead.
using WizardPageRunner = std::function<int(QDialog&)>;

// Shows the pages in turn; a page that does not end with OK ends the wizard
// with nothing created.
MeasureWizardResult RunMeasureWizard(MeasureWizard& wizard, QWidget* parent, const WizardPageRunner& run = {});
// The wizard over the set-ups a Measurements tree lists (the tree of the
// page that runs it), starting from the tree's decoded selection; the caller
// then brings the tree up to date (RefreshTreeAfterWizard) and selects the
// new test.
MeasureWizardResult RunMeasureWizard(SpiceDoc& doc, QWidget* parent, const MeasureWizardStart& start,
                                     const MeasurementTree& tree, const WizardPageRunner& run = {});
// The same without a tree of the caller's: the document's tree is built for
// the wizard, leaving the drawing showing the configuration and set-up it
// showed before.
MeasureWizardResult RunMeasureWizard(SpiceDoc& doc, QWidget* parent, const MeasureWizardStart& start,
                                     const WizardPageRunner& run = {});

} // namespace browser
