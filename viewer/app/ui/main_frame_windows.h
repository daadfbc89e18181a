// The main frame's tool windows: the Scaling dialog, the Monte Carlo and
// Sweep dialogs opened from Add Waveform, the tool bar's plot and
// update-mode lists, and each document's digital-data viewer. The frame
// owns one ToolWindows for its lifetime and tells it when the active
// document, a current plot or the set of documents changes.
#pragma once

#include "viewer/app/tool_window_rules.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QWidget;

namespace graphdoc {
class CTrovaDoc;
}
namespace viewerdlg {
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

class CMainFrame;
class CTrovaApp;

// Command ids of the digital-data viewer's entries in the frame's menus.
namespace cmd {
constexpr int InitDigitalViewer = 32929, DigitalViewer = 32930;
}

// The tool bar's list controls.
inline constexpr unsigned kPlotListId = 2001, kUpdateModeListId = 2002;

class ToolWindows {
public:
    ToolWindows(CTrovaApp& app, CMainFrame& frame);
    ~ToolWindows();
    ToolWindows(const ToolWindows&) = delete;
    ToolWindows& operator=(const ToolWindows&) = delete;

    // --- Scaling dialog
    // Makes the frame's Scaling dialog (once, in an interactive run).
    viewerdlg::CScalingDlg* MakeScalingDialog();
    viewerdlg::CScalingDlg* scaling() const { return scaling_; }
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
    viewerdlg::CMonteCarloDlg* monte_carlo_dialog() const;
    viewerdlg::CSweepResultsDlg* sweep_dialog() const;

    // --- The tool bar's lists
    void WatchToolBarLists(korvalen::CCustomToolBar& bar);
    void FillPlotCombo();
    void FillUpdateModeCombo();
    QComboBox* plot_combo() const;
    QComboBox* update_mode_combo() const;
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
    digital::DigitalViewer* digital_viewer(const graphdoc::CTrovaDoc& document) const;
    digital::CDigiFrame* digital_frame(const graphdoc::CTrovaDoc& document) const;
    void RepaintDigitalView(const graphdoc::CTrovaDoc& document);

private:
    struct DigitalWindows {
        std::unique_ptr<digital::DigitalViewer> viewer;
        std::unique_ptr<digital::CDigiFrame> frame;
    };
    void add_menu_commands();
    void connect_add_trace();
    void on_tool_bar_notification(const korvalen::ToolBarNotification& note);
    void request_plot_fill();
    void on_plot_chosen(int index);
    void on_update_mode_chosen(int index);
    void show_digital_frame(graphdoc::CTrovaDoc& document, DigitalWindows& windows);
    void save_digital_placement(const QWidget& window) const;
    viewerdlg::CAddTraceModel* add_trace_model() const;
    QWidget* dialog_parent() const;

    CTrovaApp& app_;
    CMainFrame& frame_;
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
    std::map<const graphdoc::CTrovaDoc*, DigitalWindows> digital_;
};

} // namespace trova
