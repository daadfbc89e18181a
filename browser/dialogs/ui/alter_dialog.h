// The Alter dialog's window over AlterModel: the sweep mode and its values,
// the analysis, the Y and X vector lists with their operations, the plot
// list, "Run" and "Done". The model does the work; the window shows it.
#pragma once

#include "browser/dialogs/alter.h"

#include <QDialog>

#include <memory>

class IpcBillboard;
namespace platform {
class Dispatch;
}

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QListWidget;
class QTreeWidget;

namespace browser {

class CAlterDlg : public QDialog {
public:
    // The controls' numbers (their object names), for tests and scripts.
    static constexpr int kListRadio = 1443;
    static constexpr int kLinearRadio = 1444;
    static constexpr int kLogRadio = 1445;
    static constexpr int kListEdit = 1446;
    static constexpr int kStartEdit = 1447;
    static constexpr int kStopEdit = 1448;
    static constexpr int kStepEdit = 1449;
    static constexpr int kAnalysisCombo = 1457;
    static constexpr int kYList = 1453;
    static constexpr int kXList = 1452;
    static constexpr int kYOperation = 1455;
    static constexpr int kXOperation = 1454;
    static constexpr int kAddButton = 1451;
    static constexpr int kPlotList = 1456;
    static constexpr int kRemoveButton = 1450;
    static constexpr int kClearButton = 1458;
    static constexpr int kRunButton = 1442;

    // Opens the model (asking the session) and fills the controls.
    // opening() says whether the window should be shown at all.
    explicit CAlterDlg(AlterModel& model, QWidget* parent = nullptr);
    AlterOpening opening() const { return opening_; }

    // "Done" and the close box: the restore question, then the end.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int kComeForwardMs = 1500;
    void BuildControls();
    void AttachToolTips();
    void ShowSweepMode();
    void FillVectorLists();
    void ShowOperations();
    void FillPlotList();
    void OnAnalysis(int index);
    void OnAdd();
    void OnRemove();
    void OnRun();
    AlterSweepMode SweepMode() const;

    AlterModel& model_;
    AlterOpening opening_ = AlterOpening::NoData;
    QButtonGroup* modes_ = nullptr;
    QPlainTextEdit* list_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* stop_ = nullptr;
    QLineEdit* step_ = nullptr;
    QComboBox* analysis_ = nullptr;
    QListWidget* yList_ = nullptr;
    QListWidget* xList_ = nullptr;
    QComboBox* yOperation_ = nullptr;
    QComboBox* xOperation_ = nullptr;
    QTreeWidget* plotList_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* help_ = nullptr;
};

// The link of a window: LauncherAlterLink with the wait cursor.
std::unique_ptr<AlterLink> MakeWindowAlterLink(IpcBillboard* mailbox, std::shared_ptr<platform::Dispatch> launcher);

} // namespace browser
