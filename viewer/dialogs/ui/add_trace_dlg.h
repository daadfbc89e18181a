// The modeless "Add Waveform" window: it shows the state of its
// CAddTraceModel and hands every choice of the user to it. The main frame
// makes one for the whole run; the mailbox poll reaches the model through
// model().
#pragma once

#include "viewer/dialogs/add_trace_model.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace graphdoc {
class SuiteLink;
}
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace viewerdlg {

class CAddTraceDlg : public QDialog, public AddTraceHost {
    Q_OBJECT
public:
    // link: the program's link to the launcher's mailbox (null: none); it
    // must outlive the window.
    CAddTraceDlg(graphdoc::ViewerProgram& program, const graphdoc::SuiteLink* link, std::string program_folder,
                 QWidget* parent = nullptr);
    ~CAddTraceDlg() override;

    CAddTraceModel& Model() { return *model_; }
    // The "Browse..." menu: one item per filter entry, the live simulation
    // only while the simulator runs, the project output only while the
    // launcher holds a project. The caller owns the menu.
    QMenu* BuildBrowseMenu();

    // The main frame's shortcut handler and script hot-key handler: keys
    // pressed anywhere in the dialog go to them first (true: taken), but
    // Ctrl, Shift, Tab, Escape, Enter, Space, Up and Down, which the dialog
    // needs itself; a character other than a blank goes to the hot keys.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> shortcut_handler;
    std::function<bool(const QString& character)> hot_key_handler;

    // --- AddTraceHost
    LauncherView Launcher() const override;
    std::string ProgramFolder() const override { return program_folder_; }
    void MessageBox(const std::string& text, const std::string& caption) override;
    void Beep() override;
    std::optional<double> AskNumber(const std::string& prompt) override;
    bool ShowDspMessage(const std::string& text, const std::string& caption) override;
    void CloseDspMessage() override;
    void Changed() override { Reload(); }
    void CloseRunDialogs() override { emit RunDialogsClosing(); }

signals:
    // "Monte": the main frame opens the Monte Carlo and/or the sweep dialog.
    void RunDialogRequested(bool monte_carlo, bool sweep);
    void RunDialogsClosing();
    void HelpRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The DSP message window while it is open.
    QPointer<QMessageBox> dsp_message_;
    bool ForwardKey(const class QKeyEvent& key);
    void Build();
    QWidget* BuildSourceGroup();
    QWidget* BuildFilterGroup();
    QWidget* BuildButtons();
    void ConnectControls();
    void Reload();
    void FillSources();
    void FillAnalyses();
    void FillNameFilters();
    void FillModifiers();
    void FillTrees();
    void FillTree(QTreeWidget* tree, const std::vector<VectorItem>& items, const VectorItem* selected);
    void UpdateButtons();
    void OnBrowse();
    void OnTreeSelection(bool y_tree);
    void OnDoubleClick();
    void OnDone();

    const graphdoc::SuiteLink* link_;
    std::string program_folder_;
    std::unique_ptr<CAddTraceModel> model_;
    bool reloading_ = false;
    bool tree_event_ = false;

    QComboBox* source_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* type_ = nullptr;
    std::array<QCheckBox*, 5> filters_{};
    QScrollBar* filter_scroll_ = nullptr;
    QComboBox* y_modifier_ = nullptr;
    QTreeWidget* y_tree_ = nullptr;
    QComboBox* x_modifier_ = nullptr;
    QTreeWidget* x_tree_ = nullptr;
    QButtonGroup* rescale_ = nullptr;
    QCheckBox* new_plot_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* test_points_ = nullptr;
    QPushButton* monte_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* help_ = nullptr;
};

} // namespace viewerdlg
