// The viewer's main window: graph windows in an MDI area, the menus, the
// status bar, the tool bar and cursor control bar, the Command and Output
// windows side by side at the bottom, the modeless Add Waveform and Scaling
// dialogs, the 10 ms mailbox timer, the shortcuts that work from every
// window, the questions before closing and the placement kept in the profile.
#pragma once

#include "viewer/shell/script_menus.h"
#include "viewer/shell/tool_bar_commands.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolBar;

namespace graphdoc {
class CTrovaDoc;
}
namespace viewerdlg {
class CAddTraceDlg;
class CCursorBar;
class CGraphView;
} // namespace viewerdlg

namespace korvalen {
class CCustomToolBar;
}
namespace viewershell {
class CEditBar;
} // namespace viewershell

namespace trova {

class CChildFrame;
class CTrovaApp;
class ToolWindows;
struct ToolWindowsHost;

// Command ids of the frame's menus.
namespace cmd {
constexpr int FileNew = 57600, FileOpen = 57601, FileClose = 57602, FileSave = 57603, FileSaveAs = 57604;
constexpr int PrintSetup = 57606, Print = 57607, PrintDirect = 57608, PrintPreview = 57609;
constexpr int AppExit = 57665, AppAbout = 57664, HelpIndex = 57666, HelpUsing = 57668, ContextHelp = 57669,
              Help = 57670;
constexpr int WindowCascade = 57650, WindowTileHorz = 57651, WindowTileVert = 57652, WindowArrange = 57649;
constexpr int Scaling = 32819, Commands = 32820, OutputRecord = 32821, AddWaveform = 32822, ShowToolbar = 32824,
              ShowStatusBar = 32825, CustomizeToolbar = 32826, CursorControl = 32838, LoadScript = 32882,
              SaveScript = 32883, ShowScriptWindows = 32890, RestoreReloadChoice = 32940, SignificantDigits = 32827,
              MaxScales = 32834;
constexpr int GraphLinear = 32775, GraphLinearLog = 32776, GraphLogLinear = 32777, GraphLogLog = 32778,
              SmithChart = 32781;
} // namespace cmd

class CMainFrame : public QMainWindow {
public:
    CMainFrame(CTrovaApp& app, bool interactive);
    ~CMainFrame() override;

    // --- Graph windows
    CChildFrame* AddChildFrame(graphdoc::CTrovaDoc& document);
    std::vector<CChildFrame*> ChildFramesOf(const graphdoc::CTrovaDoc& document) const;
    // Takes the document's windows away without asking.
    void RemoveFramesOf(const graphdoc::CTrovaDoc& document);
    graphdoc::CTrovaDoc* GetActiveDocument() const;
    // The view of the active graph window, or null.
    viewerdlg::CGraphView* ActiveGraphView() const;
    // The state of a view command (the Zoom and Normal tools) on the tool bar.
    korvalen::CommandState ViewCommandState(int id) const;
    void ActivateDocument(const graphdoc::CTrovaDoc& document);
    QMdiArea* MdiArea() const { return mdi_; }

    // --- Menus and commands
    QAction* Command(int id) const;
    QMenu* FindTopMenu(const QString& text) const;
    QMenu* FindActionsMenu() const { return FindTopMenu(QStringLiteral("&Actions")); }
    QMenu* FindCalculatorMenu() const { return FindTopMenu(QStringLiteral("&Calculator")); }
    QMenu* FindHelpMenu() const { return FindTopMenu(QStringLiteral("&Help")); }

    // --- Status bar
    // With a text: shows it (remember: the shown text becomes the resting
    // one first); without: shows the resting text.
    void SetStatusText(const std::string* text, bool remember);
    void ResetStatusText();
    std::string StatusText() const;
    void SetAccumulatorText(const std::string& text);
    std::string AccumulatorText() const;

    // --- Command and Output windows
    void AppendOutputText(const std::string& text);
    void SetOutputText(const std::string& text);
    std::string OutputText() const;
    std::string GetCommandText() const;
    void SetCommandText(const std::string& text);
    bool CommandWindowShown() const;
    bool OutputWindowShown() const;
    bool CanSaveScript() const;
    bool ScriptChanged() const { return script_changed_; }
    void OnLoadScript();
    bool OnSaveScript();
    // Shows the Add Waveform window above the frame.
    void ShowAddWaveform();
    // Print Setup: the printer, paper and margins the previews start from.
    void OnPrintSetup();
    // Save As Script: the document as a command script that rebuilds it.
    bool SaveDocumentAsScript(graphdoc::CTrovaDoc& document);
    QDockWidget* CommandWindow() const { return command_dock_; }
    QDockWidget* OutputWindow() const { return output_dock_; }
    viewershell::CEditBar* CommandBar() const { return command_bar_; }
    viewershell::CEditBar* OutputBar() const { return output_bar_; }

    // --- Bars
    korvalen::CCustomToolBar* ToolBar() const { return tool_bar_; }
    viewerdlg::CCursorBar* CursorBar() const { return cursor_bar_; }
    const viewershell::ScriptMenus& ScriptMenus() const { return menus_; }
    // Fills the Calculator and Help menus from the script and help folders
    // and gives the tool bar their buttons.
    void RefreshScriptMenus();
    // A script's hot character or key pressed in a view or dialog.
    bool OnScriptHotKey(int key, const QString& character, bool shift, bool auto_repeat);
    // Runs a command of a graph view (the ids of graphdoc::DocumentCommand).
    void OnDocumentCommand(graphdoc::CTrovaDoc& document, int id);

    // --- Dialogs the frame owns
    viewerdlg::CAddTraceDlg* AddTraceDialog() const { return add_trace_; }
    QDialog* ScalingDialog() const { return scaling_; }
    bool OpenOutputFile(const std::string& path);

    // --- Start-up, showing, closing, placement
    void OnStartupComplete();
    void ShowWindowEx();
    bool OnShortcutKey(int key, Qt::KeyboardModifiers modifiers);
    void SaveWindowState();
    void LoadWindowState();
    // The questions before closing; true when the program may close.
    bool QueryClose();
    bool PollRunning() const;
    // Restore Map-File Re-Load Choice: asks, and Yes forgets the stored choice.
    void OnRestoreReloadChoice();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    QAction* AddCommand(QMenu* menu, int id, const QString& text, void (CMainFrame::*handler)() = nullptr);
    void BuildStatusBar();
    void BuildBars();
    void BuildShortcuts();
    void BindCommands();
    void ToggleDock(QDockWidget* dock);
    void ToggleDialog(QDialog* dialog, bool& visible_flag);
    void UpdateCheckMarks();
    void OnSubwindowActivated(QMdiSubWindow* window);
    // Tile horizontally: full-width rows one above the other; vertically
    // (with up to three windows): full-height columns side by side.
    void TileSubWindows(bool horizontal);
    void UpdateTitle();
    CChildFrame* ActiveChildFrame() const;
    void PrintPreview();
    void HelpContents();
    void BuildAddTrace();
    ToolWindowsHost MakeToolWindowsHost();
    void BuildToolBar();
    void OnMenuCommand(unsigned id);
    void ShowAbout();

    CTrovaApp& app_;
    bool interactive_;
    QMdiArea* mdi_ = nullptr;
    std::map<int, QAction*> commands_;
    QLabel* accumulator_ = nullptr;
    std::string resting_status_;
    viewershell::ScriptMenus menus_;
    std::vector<viewershell::CustomizeCategory> tool_categories_;
    QToolBar* tool_bar_host_ = nullptr;
    korvalen::CCustomToolBar* tool_bar_ = nullptr;
    viewerdlg::CCursorBar* cursor_bar_ = nullptr;
    QDockWidget* cursor_dock_ = nullptr;
    QDockWidget* command_dock_ = nullptr;
    QDockWidget* output_dock_ = nullptr;
    viewershell::CEditBar* command_bar_ = nullptr;
    viewershell::CEditBar* output_bar_ = nullptr;
    viewerdlg::CAddTraceDlg* add_trace_ = nullptr;
    QDialog* scaling_ = nullptr;
    bool add_trace_visible_ = true;
    bool scaling_visible_ = false;
    std::string script_name_;
    bool script_changed_ = false;
    QTimer* poll_timer_ = nullptr;
    bool first_shown_ = false;

    // Tool windows
public:
    ToolWindows& GetToolWindows() { return *tools_; }

private:
    std::unique_ptr<ToolWindows> tools_;
    // --- Document commands (main_frame_commands.cpp): the graph, trace,
    // cursor, label and clipboard commands of the menus, run on the active
    // document.
public:
    // Runs the command on the document; false when the id is none of them.
    bool RunDocumentCommand(graphdoc::CTrovaDoc& document, int id);
    // The document commands' items enabled and checked for the active document.
    void UpdateDocumentCommands();
    void UpdateDocumentCommand(int id);
    // Traces dropped on the window's graph view go to its document.
    void ConnectGraphViewDrops(CChildFrame& child);

private:
    void BuildDocumentMenus();
    void BuildEditMenu();
    void BuildGraphMenu();
    void BuildOptionsAdditions();
    void BuildCalculatorItems();
    QAction* AddDocumentCommand(QMenu* menu, int id, const char* text);
    void RunActiveDocumentCommand(int id);
    bool RunFrameDocumentCommand(graphdoc::CTrovaDoc& document, int id);
    std::vector<int> document_command_ids_;
};

} // namespace trova
