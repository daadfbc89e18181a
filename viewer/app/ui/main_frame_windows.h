// The main frame's tool windows: the Scaling dialog, the Monte Carlo and
// Sweep dialogs opened from Add Waveform, the tool bar's plot and
// update-mode lists, and each document's digital-data viewer. The frame
// owns one ToolWindows for its lifetime and tells it when the active
// document, a current plot or the set of documents changes; what they ask
// of the frame is handed to them (ToolWindowsHost), so that they neither
// know the frame's class nor call it.
#pragma once

#include "viewer/app/tool_window_rules.h"

#include <QPointer>
#include <Qt>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QString;
class QWidget;

namespace graphdoc {
class CTrovaDoc;
class ViewerProgram;
} // namespace graphdoc
namespace viewerdlg {
class CAddTraceDlg;
class CAddTraceModel;
class CMonteCarloDlg;
class CScalingDlg;
class CSweepResultsDlg;
class MonteCarloSource;
} // namespace viewerdlg
namespace korvalen {
class CCustomToolBar;
struct ToolBarNotification;
} // namespace korvalen
namespace digital {
class CDigiFrame;
class DigitalViewer;
struct DigitalSetup;
} // namespace digital

namespace trova {

// Command ids of the digital-data viewer's entries in the frame's menus.
namespace cmd {
constexpr int InitDigitalViewer = 32929, DigitalViewer = 32930;
}

// The tool bar's list controls.
inline constexpr unsigned kPlotListId = 2001, kUpdateModeListId = 2002;

// What the tool windows take from the frame that holds them: its window,
// the program, its menus and Add Waveform dialog, and what they ask of it.
struct ToolWindowsHost {
    // The frame: the Scaling dialog's parent, the window dialogs open over
    // when no graph view is active, where the digital viewer first opens.
    QWidget* window = nullptr;
    graphdoc::ViewerProgram* program = nullptr;
    viewerdlg::CAddTraceDlg* add_trace = nullptr;
    // The menus the digital viewer's commands are added to (none: not added).
    QMenu* actions_menu = nullptr;
    QMenu* window_menu = nullptr;
    // Adds a command under its id to one of the frame's menus.
    std::function<QAction*(QMenu* menu, int id, const QString& text)> add_menu_command;
    // The document of the active graph window, or none.
    std::function<graphdoc::CTrovaDoc*()> shown_document;
    // Brings the document's graph window to the front.
    std::function<void(const graphdoc::CTrovaDoc&)> bring_document_forward;
    // The document a sweep's waveform goes to: the active one, else a new
    // one; none when none can be made.
    std::function<graphdoc::CTrovaDoc*()> sweep_target_document;
    std::function<void(bool on)> set_wait_cursor;
    // The document's first graph view, or none.
    std::function<QWidget*(const graphdoc::CTrovaDoc&)> graph_view_of;
    // The keys the frame handles when the Scaling dialog has the focus.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> shortcut_key;
    std::function<bool(const QString& text)> script_hot_key;
};

class ToolWindows {
public:
    explicit ToolWindows(ToolWindowsHost host);
    ~ToolWindows();
    ToolWindows(const ToolWindows&) = delete;
    ToolWindows& operator=(const ToolWindows&) = delete;

    // --- Scaling dialog
    // Makes the frame's Scaling dialog (once, in an interactive run).
    viewerdlg::CScalingDlg* MakeScalingDialog();
    viewerdlg::CScalingDlg* Scaling() const { return scaling_; }
    // The dialog's mode or interval flag differs from the saved one
    // (record: they become the saved ones).
    bool ScalingModeChanged(bool record);
    // The profile's "ScalingDlgMode" and "ScalingDlgNormIncr".
    void LoadScalingMode();
    void SaveScalingMode();
    void ReloadScaling(graphdoc::CTrovaDoc& document);

    // --- What the frame and the application report
    void OnActiveDocumentChanged();
    void OnCurrentPlotChanged(graphdoc::CTrovaDoc& document);
    void OnDocumentsChanged();
    // The document's windows go: nothing here may keep it.
    void ForgetDocument(const graphdoc::CTrovaDoc& document);
    void UpdateCommands();
    void SaveWindowState();

    // --- Monte Carlo and Sweep dialogs
    void ShowMonteCarloDialog();
    void ShowSweepDialog();
    void CloseRunDialogs();
    viewerdlg::CMonteCarloDlg* MonteCarloDialog() const;
    viewerdlg::CSweepResultsDlg* SweepDialog() const;

    // --- The tool bar's lists
    void WatchToolBarLists(korvalen::CCustomToolBar& bar);
    void FillPlotCombo();
    void FillUpdateModeCombo();
    QComboBox* PlotCombo() const;
    QComboBox* UpdateModeCombo() const;
    // The tool bar's other notifications (button pressed and released).
    std::function<void(const korvalen::ToolBarNotification&)> other_notifications;

    // --- Digital-data viewer
    void OnInitDigitalViewer(graphdoc::CTrovaDoc& document);
    void OnToggleDigitalViewer(graphdoc::CTrovaDoc& document);
    // Keeps the set-up, builds the buses and shows the viewer; false when
    // the clock could not be read (after the message).
    bool ApplyDigitalSetup(graphdoc::CTrovaDoc& document, const digital::DigitalSetup& setup);
    // A document opened from a file with buses shows their listing again,
    // from what it stored; false (after the message) when it cannot.
    bool ReopenDigitalViewer(graphdoc::CTrovaDoc& document);
    digital::DigitalViewer* DigitalViewer(const graphdoc::CTrovaDoc& document) const;
    digital::CDigiFrame* DigitalFrame(const graphdoc::CTrovaDoc& document) const;
    void RepaintDigitalView(const graphdoc::CTrovaDoc& document);

private:
    struct DigitalWindows {
        std::unique_ptr<digital::DigitalViewer> viewer;
        std::unique_ptr<digital::CDigiFrame> frame;
    };
    void AddMenuCommands();
    void ConnectAddTrace();
    void OnToolBarNotification(const korvalen::ToolBarNotification& note);
    void RequestPlotFill();
    void OnPlotChosen(int index);
    void OnUpdateModeChosen(int index);
    void ShowDigitalFrame(graphdoc::CTrovaDoc& document, DigitalWindows& windows);
    void SaveDigitalPlacement(const QWidget& window) const;
    viewerdlg::CAddTraceModel* AddTraceModel() const;
    QWidget* DialogParent() const;

    ToolWindowsHost host_;
    // The context of every connection made here: they end with this object.
    std::unique_ptr<QObject> context_;
    QPointer<korvalen::CCustomToolBar> bar_;
    viewerdlg::CScalingDlg* scaling_ = nullptr;
    std::unique_ptr<viewerdlg::MonteCarloSource> monte_source_;
    QPointer<viewerdlg::CMonteCarloDlg> monte_;
    QPointer<viewerdlg::CSweepResultsDlg> sweep_;
    QPointer<QComboBox> plot_combo_;
    QPointer<QComboBox> mode_combo_;
    PlotChoices plot_choices_;
    bool filling_ = false;
    bool plot_fill_pending_ = false;
    // The digital viewer's menu commands (none when the menu is missing).
    QPointer<QAction> init_digital_action_;
    QPointer<QAction> digital_toggle_action_;
    std::map<const graphdoc::CTrovaDoc*, DigitalWindows> digital_;
};

} // namespace trova
