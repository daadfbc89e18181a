// The editor's main window: the drawings' windows in an MDI area, the menus,
// the status bar, the stored window placement, the questions before the
// program closes, and the housekeeping timers (the 10 ms tick and autosave).
#pragma once

#include "schematic/dialogs/ui/parts_bin_dock.h"
#include "schematic/shell/editor_menus.h"
#include "schematic/shell/housekeeping.h"
#include "schematic/shell/ui/autosave_recovery_qt.h"
#include "schematic/shell/ui/editor_tool_bar.h"
#include "schematic/shell/ui/help_menu_qt.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <set>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSessionManager;

namespace schematic {
class CChildFrame;
class CDravDrawing;
class CDravPage;
class CDravPageView;
} // namespace schematic

namespace drav5 {

class CDrav5App;

// Makes the window of one drawing: a QMdiSubWindow is added as it is, any
// other widget is put into an MDI child. The window must show the drawing
// to it as a view (AddView) while it lives.
using ChildFrameFactory = std::function<QWidget*(schematic::CDravDrawing& drawing)>;

class CMainFrame : public QMainWindow, public HousekeepingHost {
public:
    static constexpr int kTickMs = 10;

    explicit CMainFrame(CDrav5App& app);
    ~CMainFrame() override;

    QMdiArea* MdiArea() const { return m_mdi; }
    // The drawing child windows come from here (by default the drawing
    // window with its splitter, rulers, tool palette and layer bar).
    void SetChildFrameFactory(ChildFrameFactory factory) { m_factory = std::move(factory); }
    // Asked first when the frame closes (the tool bar's "save your changes?"
    // with the caption "Dravmont"); false keeps the frame open.
    void SetCloseQuestion(std::function<bool()> ask) { m_closeQuestion = std::move(ask); }
    QMdiSubWindow* OpenChild(schematic::CDravDrawing& drawing);
    void CloseChildrenOf(schematic::CDravDrawing& drawing);
    // Closes the drawing from the event loop (once, however often asked).
    void CloseChildrenLater(schematic::CDravDrawing& drawing);
    // The drawing stays open: a close scheduled for it is dropped.
    void CancelPendingClose(const schematic::CDravDrawing& drawing) { m_pendingCloses.erase(&drawing); }
    // Every drawing window's rulers take the unit of the preference "Units".
    void ApplyRulerUnits();
    void ActivateChildOf(schematic::CDravDrawing& drawing);
    // The drawing of the active child window, or null.
    schematic::CDravDrawing* ActiveDrawing() const;

    // Runs a menu command by its id; false when the frame has none of that id.
    bool OnCommand(int id);
    QAction* Action(int id) const;
    void RefreshTitle();
    void RebuildRecentMenu();
    bool RulersShown() const { return m_rulersShown; }
    schematic::EditorToolBar& ToolBar() { return m_toolBar; }
    // What a command of the frame shows now (its tool-bar button and menu
    // item); handled false for a command nothing here serves.
    korvalen::CommandState CommandStateOf(int id);
    // The menus' and the tool bar's states, after a command or a change of
    // the active window (not on a timer).
    void UpdateCommandStates();

    Housekeeping& Keeper() { return m_keeper; }
    bool TickRunning() const { return m_tick.isActive(); }
    bool AutosaveTimerRunning() const { return m_autosave.Running(); }
    void StartAutosaveTimer(int milliseconds) { m_autosave.Start(milliseconds); }
    void KillAutosaveTimer() { m_autosave.Kill(); }
    // The drawing window of the active MDI child, or null.
    schematic::CChildFrame* ActiveChildFrame() const;
    // The drawing windows of a drawing, in the MDI area's order.
    std::vector<schematic::CChildFrame*> ChildFramesOf(const schematic::CDravDrawing& drawing) const;
    // Set when the main window starts to close; cleared again when the user
    // cancels the close.
    bool Closing() const { return m_closing; }

    // The stored placement ("MainWindow" of "Preferences"), moved onto the
    // screen; false when none is stored.
    bool LoadPlacement();
    void SavePlacement() const;
    // The session manager's question before a log-off: asked as for quit.
    void CommitData(QSessionManager& manager);

    // HousekeepingHost
    void PollDatabaseBuilder() override;
    bool ReconnectActiveDrawing() override;
    void RefreshFrameTitle() override { RefreshTitle(); }
    std::vector<schematic::CDravDrawing*> OpenDrawings() override;
    void ScheduleClose(int delayMs) override;
    void Beep() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    QAction* AddCommand(QMenu* menu, const schematic::MenuRow& row);
    QWidget* MakeChildFrame(schematic::CDravDrawing& drawing);
    void PlaceNewChild(QMdiSubWindow& child, const schematic::CDravDrawing& drawing);
    bool ChildFrameCommand(int id);
    bool DrawingCommand(int id);
    bool WindowCommand(int id);
    bool ActionCommand(int id);
    void BuildToolBar();
    void ShowPartsBinPrompt(QAction& action, bool enabled) const;
    void ShowGreyedPrompt(const QMenu& menu, QPoint at);
    void OnShowRulers();
    void OnShowToolBar();
    bool OptionCommand(int id);
    void OnSavePreferences();
    void OnRestoreDefaultPreferences();
    void OnCopyPicture();

public:
    // The picture of a view's page (the print preview's copy, and Copy).
    void CopyPagePicture(schematic::CDravPageView& view, bool ask, bool items, std::optional<bool> color);

private:
    void OnHelpIndex();
    void OnWaveformViewer();
    void TileChildren(bool horizontal);
    // The last window of a drawing asks before it closes.
    bool ChildMayClose(QMdiSubWindow* child);

    CDrav5App& m_app;
    QMdiArea* m_mdi = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentAnchor = nullptr;
    std::vector<QAction*> m_recentActions;
    std::map<int, QAction*> m_actions;
    std::map<QMdiSubWindow*, schematic::CDravDrawing*> m_children;
    ChildFrameFactory m_factory;
    std::function<bool()> m_closeQuestion;
    Housekeeping m_keeper{*this};
    QTimer m_tick;
    schematic::AutosaveTimer m_autosave{[this] { return ActiveDrawing(); }};
    bool m_closing = false;
    bool m_rulersShown = true;
    // parts bin dialogs
    schematic::PartsBinDock m_partsBin;
    void BuildPartsBin();

public:
    schematic::CPartsBinBar* PartsBin() const { return m_partsBin.bar; }

private:
    schematic::EditorToolBar m_toolBar;
    // The Copy Metafile dialog's format choices, kept between copies.
    bool m_copyOldFormat = true;
    bool m_copyEnhanced = true;
    bool m_closeScheduled = false;
    std::set<const schematic::CDravDrawing*> m_pendingCloses;

    // ---- the Help-folder menu and the recent symbol files ----
public:
    // The Help menu below its first two items from the Help folder, and the
    // tool bar's bitmap buttons from the same entries (with reset the bar
    // also makes its list boxes anew). Both run at the first show; the
    // first drawing window runs them once more (BuildHelpMenuOnce).
    void BuildHelpFolderMenu();
    void RegisterHelpFolderButtons(bool reset);
    void BuildHelpMenuOnce();
    QMenu* FindHelpMenu() const { return m_helpMenu; }
    const schematic::HelpFolderMenu& HelpFolder() const { return m_helpFolder; }
    // The Help folder's files open through this (the desktop by default).
    void SetHelpFileOpener(schematic::DesktopOpener open) { m_openHelpFile = std::move(open); }
    // The File menu's recent symbol files, from the application's list.
    void RebuildRecentSymbolMenu();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool HelpFolderCommand(int id);

    schematic::HelpFolderMenu m_helpFolder;
    schematic::DesktopOpener m_openHelpFile = schematic::OpenWithDesktop;
    QMenu* m_helpMenu = nullptr;
    QAction* m_recentSymbolAnchor = nullptr;
    std::vector<QAction*> m_recentSymbolActions;
    bool m_firstShowDone = false;
    bool m_helpMenuBuilt = false;

    // ---- the run-time menus (main_frame_menus.cpp) ----
public:
    // The popups whose entries follow the active drawing window (null when
    // the menu bar has none of the kind).
    QMenu* FindRunTimeMenu(schematic::RunTimeMenu kind) const;
    QMenu* FindPreferredPartsMenu() const { return FindRunTimeMenu(schematic::RunTimeMenu::PreferredParts); }
    QMenu* FindSetupsMenu() const { return FindRunTimeMenu(schematic::RunTimeMenu::Setups); }
    QMenu* FindConfigurationsMenu() const { return FindRunTimeMenu(schematic::RunTimeMenu::Configurations); }
    QMenu* FindPagesMenu() const { return FindRunTimeMenu(schematic::RunTimeMenu::Pages); }
    QMenu* FindInstanceNamesMenu() const { return FindRunTimeMenu(schematic::RunTimeMenu::InstanceNames); }
    // Each refills its popup from the active drawing window (emptied below
    // its fixed entries when there is none).
    void RebuildConfigurationsMenu();
    void RebuildPagesMenu();
    void RebuildSetupsMenu();
    void RebuildPreferredPartsMenu();
    void RebuildInstanceNamesMenu();
    // F1: help on the item under the mouse in the active drawing window,
    // else the help file's index.
    void OnHelp();

    // A page about to be deleted: the drawing's windows showing it close
    // (one stays, on another page, when no other window would be left).
    void ClosePageWindows(schematic::CDravDrawing& drawing, const schematic::CDravPage& page);
    // Brings up a window of the drawing on the page, or opens one.
    void ShowPageWindow(schematic::CDravDrawing& drawing, std::int32_t page);

private:
    // The hooks of a pane of a drawing window: printing, help, the page
    // windows and the run-time menus.
    void BindPane(schematic::CChildFrame& frame, schematic::CDravPageView& view);
    void ConnectRunTimeRefills();
    bool RunTimeMenuCommand(int id);
    void EditSimulationSetup(schematic::CDravDrawing& drawing);
    void FillRunTimeMenu(schematic::RunTimeMenu kind, const std::vector<schematic::RunTimeEntry>& entries);
    void AddRunTimeEntries(QMenu& menu, const std::vector<schematic::RunTimeEntry>& entries);
    QString RunTimeText(schematic::RunTimeMenu kind, int id) const;

    std::map<schematic::RunTimeMenu, QMenu*> m_runTimeMenus;
    // How many entries of each run-time popup the table gives (kept on refill).
    std::map<const QMenu*, qsizetype> m_fixedEntries;
    // The page numbers the pages popup was filled from, in page order.
    std::vector<std::int32_t> m_menuPages;
};

} // namespace drav5
