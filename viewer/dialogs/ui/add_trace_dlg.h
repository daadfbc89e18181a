// The modeless "Add Waveform" window: it shows the state of its
// CAddTraceModel and hands every choice of the user to it. The main frame
// makes one for the whole run; the mailbox poll reaches the model through
// model().
#pragma once

#include "viewer/dialogs/add_trace_model.h"

#include <QDialog>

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

    CAddTraceModel& model() { return *model_; }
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
    LauncherView launcher() const override;
    std::string program_folder() const override { return program_folder_; }
    void message_box(const std::string& text, const std::string& caption) override;
    void beep() override;
    void changed() override { reload(); }
    void close_run_dialogs() override { emit runDialogsClosing(); }

signals:
    // "Monte": the main frame opens the Monte Carlo and/or the sweep dialog.
    void runDialogRequested(bool monte_carlo, bool sweep);
    void runDialogsClosing();
    void helpRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool forward_key(const class QKeyEvent& key);
    void build();
    QWidget* build_source_group();
    QWidget* build_filter_group();
    QWidget* build_buttons();
    void connect_controls();
    void reload();
    void fill_sources();
    void fill_analyses();
    void fill_name_filters();
    void fill_modifiers();
    void fill_trees();
    void fill_tree(QTreeWidget* tree, const std::vector<VectorItem>& items, const VectorItem* selected);
    void update_buttons();
    void on_browse();
    void on_tree_selection(bool y_tree);
    void on_double_click();
    void on_done();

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
