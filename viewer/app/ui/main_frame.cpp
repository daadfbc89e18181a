/*
 * Builds the viewer's main window and routes its commands. Menu items become actions stored by id
 * in commands_; the tool bar, shortcuts and dialogs look them up there, so one handler serves all
 * routes. Most work is passed to the active graph's document or view, or to CTrovaApp. Menus and
 * the Add Waveform dialog exist in both modes, while bars, the scaling dialog, shortcuts and the
 * poll timer are built for an interactive frame, so methods test them for null. On closing,
 * QueryClose settles unsaved work before the timer stops.
 */
#include "viewer/app/ui/main_frame.h"

#include "common/dialogs/ui/custom_tool_bar.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "platform/registry.h"
#include "texteditor/app/frame_layout.h"
#include "viewer/app/close_questions.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/ui/child_frame.h"
#include "viewer/app/ui/main_frame_parts.h"
#include "viewer/app/ui/main_frame_windows.h"
#include "viewer/app/ui/print_preview.h"
#include "viewer/app/ui/trova_app.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/dialogs/ui/cursor_bar.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/dialogs/ui/scaling_dlg.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/suite_link.h"
#include "viewer/shell/about_sheet.h"
#include "viewer/shell/tool_bar_model.h"
#include "viewer/shell/ui/about_sheet_dialog.h"
#include "viewer/shell/ui/edit_bar_widget.h"
#include "viewer/shell/ui/script_menus_ui.h"
#include "viewer/shell/ui/tool_bar_setup.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace trova {

namespace {

constexpr std::uint32_t kHighlightZeroButton = 32858;

constexpr const char* kIdleMessage = "For Help, press F1.";
constexpr int kPollMilliseconds = 10;
// BindCommands and UpdateCheckMarks both walk this list, and the second uses Command(id) without a
// null test. An id added here therefore needs an entry in BuildMenus as well.
constexpr int kLauncherCommands[] = {graphdoc::kCmdLauncherWindow, graphdoc::kCmdSimulate,   graphdoc::kCmdSchematic,
                                     graphdoc::kCmdEditInput,      graphdoc::kCmdEditOutput, graphdoc::kCmdEditResume,
                                     graphdoc::kCmdEditTmp};

QDockWidget* make_dock(QMainWindow* frame, const QString& title, const QString& name, QWidget* content)
{
    auto* dock = new QDockWidget(title, frame);
    // QMainWindow matches docks by object name when it saves and restores its state, so a changed
    // name no longer fits a layout stored under the old one.
    dock->setObjectName(name);
    dock->setWidget(content);
    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    return dock;
}

} // namespace

CMainFrame::CMainFrame(CTrovaApp& app, bool interactive)
    : app_(app), interactive_(interactive), menus_(app.ProgramFolder())
{
    setObjectName(QStringLiteral("Trova5Class"));
    setWindowTitle(QString::fromLatin1(kAppTitle));
    mdi_ = new QMdiArea(this);
    mdi_->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { OnSubwindowActivated(w); });
    setAcceptDrops(true);
    resize(1024, 768);
    // Menus and the Add Waveform dialog come before the tool windows, because MakeToolWindowsHost
    // copies the menu pointers and add_trace_ as they are at that moment.
    BuildMenus();
    BuildAddTrace();
    tools_ = std::make_unique<ToolWindows>(MakeToolWindowsHost());
    if (!interactive_)
        return;
    scaling_ = tools_->MakeScalingDialog();
    BuildBars();
    BuildStatusBar();
    BuildShortcuts();
    LoadWindowState();
    // Filling the Command window while the frame is set up can run its change handler. Clearing
    // the flag afterwards keeps QueryClose from counting that as the user's change.
    script_changed_ = false;
    poll_timer_ = new QTimer(this);
    poll_timer_->setTimerType(Qt::CoarseTimer);
    connect(poll_timer_, &QTimer::timeout, this, [this] { app_.PollBillboard(); });
    // The timer fires about every 10 ms on the user interface thread, so PollBillboard has to
    // return quickly or the window becomes sluggish.
    poll_timer_->start(kPollMilliseconds);
}

// Defaulted here, where ToolWindows is a complete type, as the unique_ptr member needs in order to
// delete it.
CMainFrame::~CMainFrame() = default;

// Gives the tool windows their way back into the frame. The callbacks capture this, so the host
// must not be used after the frame is gone.
ToolWindowsHost CMainFrame::MakeToolWindowsHost()
{
    ToolWindowsHost host;
    host.window = this;
    host.program = &app_.Program();
    host.add_trace = add_trace_;
    host.actions_menu = FindActionsMenu();
    host.window_menu = FindTopMenu(QStringLiteral("&Window"));
    host.add_menu_command = [this](QMenu* menu, int id, const QString& text) { return AddCommand(menu, id, text); };
    host.shown_document = [this] { return GetActiveDocument(); };
    host.bring_document_forward = [this](const graphdoc::CTrovaDoc& document) { ActivateDocument(document); };
    // Unlike shown_document, which gives null without a graph, this one makes a new document when
    // none is active.
    host.sweep_target_document = [this] {
        graphdoc::CTrovaDoc* doc = app_.GetActiveDocument();
        return doc ? doc : app_.OnFileNew();
    };
    host.set_wait_cursor = [this](bool on) { app_.SetWaitCursor(on); };
    host.graph_view_of = [this](const graphdoc::CTrovaDoc& document) -> QWidget* { return app_.FirstView(document); };
    host.shortcut_key = [this](int key, Qt::KeyboardModifiers modifiers) { return OnShortcutKey(key, modifiers); };
    host.script_hot_key = [this](const QString& text) { return OnScriptHotKey(0, text, false, false); };
    return host;
}

bool CMainFrame::PollRunning() const
{
    return poll_timer_ && poll_timer_->isActive();
}

// --- Menus ------------------------------------------------------------------

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, void (CMainFrame::*handler)())
{
    QString shown = text;
    QString keys;
    // The text before the tab is the label and the text after it the key: "&New\tCtrl+N" gives
    // "&New" with the shortcut Ctrl+N.
    if (const int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        shown = text.left(tab);
        keys = text.mid(tab + 1);
    }
    // The frame owns its command actions: a menu whose tail is rebuilt from
    // folder entries (Help, Calculator) drops the actions it shows and
    // deletes only its own, so commands_ never points at a deleted action.
    auto* action = new QAction(shown, this);
    menu->addAction(action);
    action->setData(id);
    if (!keys.isEmpty())
        action->setShortcut(QKeySequence(keys));
    // The id is the key for all later look-ups; adding the same id twice leaves the later action
    // in the map.
    commands_[id] = action;
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

QAction* CMainFrame::Command(int id) const
{
    const auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second;
}

QMenu* CMainFrame::FindTopMenu(const QString& text) const
{
    // The text is compared with its ampersand, so the look-ups for "&Window" and "&Options" depend
    // on the exact labels used in BuildMenus.
    for (QAction* top : menuBar()->actions())
        if (top->menu() && top->text() == text)
            return top->menu();
    return nullptr;
}

void CMainFrame::BuildMenus()
{
    // A command gets its handler in one of two places: as the last argument here or in
    // BindCommands. Giving it in both would run the command twice for one click.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    AddCommand(file, cmd::FileNew, QStringLiteral("&New\tCtrl+N"));
    AddCommand(file, cmd::FileOpen, QStringLiteral("&Open...\tCtrl+O"));
    AddCommand(file, cmd::FileClose, QStringLiteral("&Close"));
    AddCommand(file, cmd::FileSave, QStringLiteral("&Save\tCtrl+S"));
    AddCommand(file, cmd::FileSaveAs, QStringLiteral("Save &As..."));
    file->addSeparator();
    AddCommand(file, cmd::LoadScript, QStringLiteral("&Load Script..."), &CMainFrame::OnLoadScript);
    AddCommand(file, cmd::SaveScript, QStringLiteral("Sa&ve Script..."))
        ->setStatusTip(
            QStringLiteral("Saves the Command window's script; the Command window must be open and hold one"));
    file->addSeparator();
    AddCommand(file, cmd::Print, QStringLiteral("&Print...\tCtrl+P"), &CMainFrame::PrintPreview);
    AddCommand(file, cmd::PrintPreview, QStringLiteral("Print Pre&view"), &CMainFrame::PrintPreview);
    AddCommand(file, cmd::PrintSetup, QStringLiteral("P&rint Setup..."));
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("Recent &File"));
    // The list is rebuilt whenever the submenu opens, so files opened since then appear. Numbering
    // starts at 1, and an empty list shows a disabled placeholder.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] {
        recent->clear();
        int number = 0;
        for (const std::string& path : app_.RecentFiles()) {
            QAction* item = recent->addAction(QStringLiteral("&%1 %2").arg(++number).arg(platform::toQString(path)));
            // The path is captured by value because the loop variable refers to an entry of a list
            // that may have changed by the time the item is clicked.
            connect(item, &QAction::triggered, this, [this, path] { app_.OpenDocumentFile(path); });
        }
        if (number == 0)
            recent->addAction(QStringLiteral("Recent File"))->setEnabled(false);
    });
    file->addSeparator();
    AddCommand(file, cmd::AppExit, QStringLiteral("E&xit"));

    menuBar()->addMenu(QStringLiteral("&Edit"));
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    QMenu* graph_type = options->addMenu(QStringLiteral("Graph &Type"));
    AddCommand(graph_type, cmd::GraphLinear, QStringLiteral("&Linear"));
    AddCommand(graph_type, cmd::GraphLinearLog, QStringLiteral("Linear-L&og"));
    AddCommand(graph_type, cmd::GraphLogLinear, QStringLiteral("Lo&g-Linear"));
    AddCommand(graph_type, cmd::GraphLogLog, QStringLiteral("Log-&Log"));
    graph_type->addSeparator();
    AddCommand(graph_type, cmd::SmithChart, QStringLiteral("&Smith Chart"));
    options->addSeparator();
    AddCommand(options, cmd::ShowToolbar, QStringLiteral("&Toolbar"));
    AddCommand(options, cmd::ShowStatusBar, QStringLiteral("&Status Bar"));
    AddCommand(options, cmd::CustomizeToolbar, QStringLiteral("&Customize Toolbar..."));
    AddCommand(options, cmd::RestoreReloadChoice, QStringLiteral("Restore Map-File Re-Load Choice"));
    options->addSeparator();
    AddCommand(options, cmd::SignificantDigits, QStringLiteral("Significant &Digits..."));
    AddCommand(options, cmd::MaxScales, QStringLiteral("Max &Y-Axis Scales..."));
    QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
    AddCommand(actions, graphdoc::kCmdLauncherWindow, QStringLiteral("&Marriks..."));
    AddCommand(actions, graphdoc::kCmdSimulate, QStringLiteral("Si&mulate\tCtrl+G"));
    AddCommand(actions, graphdoc::kCmdSchematic, QStringLiteral("&Schematic\tCtrl+D"));
    AddCommand(actions, graphdoc::kCmdEditInput, QStringLiteral("&Input\tCtrl+I"));
    AddCommand(actions, graphdoc::kCmdEditOutput, QStringLiteral("&Output"));
    AddCommand(actions, graphdoc::kCmdEditResume, QStringLiteral("&Resume"));
    AddCommand(actions, graphdoc::kCmdEditTmp, QStringLiteral("Tmp"));
    menuBar()->addMenu(QStringLiteral("&Calculator"));

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    AddCommand(window, cmd::WindowCascade, QStringLiteral("&Cascade"));
    AddCommand(window, cmd::WindowTileHorz, QStringLiteral("Tile &Horizontally"));
    AddCommand(window, cmd::WindowTileVert, QStringLiteral("Tile &Vertically"));
    window->addSeparator();
    AddCommand(window, cmd::AddWaveform, QStringLiteral("&Add Waveform\tCtrl+F"));
    AddCommand(window, cmd::Scaling, QStringLiteral("&Scaling\tCtrl+L"));
    AddCommand(window, cmd::CursorControl, QStringLiteral("Cursor &Control\tCtrl+K"));
    AddCommand(window, cmd::Commands, QStringLiteral("Co&mmands"));
    AddCommand(window, cmd::OutputRecord, QStringLiteral("&Output Record"));
    AddCommand(window, cmd::ShowScriptWindows, QStringLiteral("Show Script &Windows\tCtrl+J"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    AddCommand(help, cmd::HelpIndex, QStringLiteral("&Index"), &CMainFrame::HelpContents);
    AddCommand(help, cmd::Help, QStringLiteral("&Help\tF1"), &CMainFrame::HelpContents);
    help->addSeparator();
    AddCommand(help, cmd::AppAbout, QStringLiteral("About Plotvane"), &CMainFrame::ShowAbout);
    BuildDocumentMenus();
    // Binding comes last because it connects to actions that already exist.
    BindCommands();
}

void CMainFrame::BindCommands()
{
    // An id without an action is skipped silently, so a missing menu entry shows up as a command
    // that does nothing.
    auto on = [this](int id, auto handler) {
        if (QAction* a = Command(id))
            connect(a, &QAction::triggered, this, handler);
    };
    on(cmd::FileNew, [this] { app_.OnFileNew(); });
    on(cmd::FileOpen, [this] { app_.OnFileOpen(); });
    on(cmd::FileClose, [this] {
        if (graphdoc::CTrovaDoc* doc = GetActiveDocument())
            app_.CloseDocument(*doc, true);
    });
    // The handlers test for a document themselves: Ctrl+S can arrive before a menu has opened and
    // refreshed the enabled state.
    on(cmd::FileSave, [this] {
        if (graphdoc::CTrovaDoc* doc = GetActiveDocument())
            app_.SaveDocument(*doc, false);
    });
    on(cmd::FileSaveAs, [this] {
        if (graphdoc::CTrovaDoc* doc = GetActiveDocument())
            app_.SaveDocument(*doc, true);
    });
    on(cmd::SaveScript, [this] { OnSaveScript(); });
    on(cmd::PrintSetup, [this] { OnPrintSetup(); });
    for (int id : kLauncherCommands)
        on(id, [this, id] {
            if (graphdoc::CTrovaDoc* doc = GetActiveDocument())
                doc->OnLauncherCommand(id);
        });
    on(cmd::SignificantDigits, [this] {
        if (graphdoc::CTrovaDoc* doc = GetActiveDocument())
            doc->OnSignificantDigits();
    });
    on(cmd::MaxScales, [this] {
        if (graphdoc::CTrovaDoc* doc = GetActiveDocument())
            doc->OnMaxScales();
    });
    on(cmd::RestoreReloadChoice, [this] { OnRestoreReloadChoice(); });
    on(cmd::AppExit, [this] { close(); });
    on(cmd::WindowCascade, [this] { mdi_->cascadeSubWindows(); });
    on(cmd::WindowTileHorz, [this] { TileSubWindows(true); });
    on(cmd::WindowTileVert, [this] { TileSubWindows(false); });
    // The docks and dialogs are still to be built when this runs from BuildMenus. The lambdas read
    // the members when triggered, so they find the finished windows, or null in a frame that is
    // not interactive.
    on(cmd::Commands, [this] { ToggleDock(command_dock_); });
    on(cmd::OutputRecord, [this] { ToggleDock(output_dock_); });
    on(cmd::CursorControl, [this] { ToggleDock(cursor_dock_); });
    on(cmd::ShowScriptWindows, [this] {
        if (!command_dock_ || !output_dock_)
            return;
        // The windows are hidden when both are showing. If one or neither is visible, both are
        // shown, so the first use never hides a lone window.
        const bool both = command_dock_->isVisible() && output_dock_->isVisible();
        command_dock_->setVisible(!both);
        output_dock_->setVisible(!both);
    });
    on(cmd::AddWaveform, [this] { ToggleDialog(add_trace_, add_trace_visible_); });
    on(cmd::Scaling, [this] { ToggleDialog(scaling_, scaling_visible_); });
    on(cmd::ShowToolbar, [this] {
        if (tool_bar_host_)
            tool_bar_host_->setVisible(!tool_bar_host_->isVisible());
    });
    on(cmd::CustomizeToolbar, [this] {
        if (tool_bar_)
            viewershell::RunCustomizeDialog(*tool_bar_, tool_categories_, this);
    });
    on(cmd::ShowStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    // Qt flips the mark of a checkable action when it is triggered, whatever the window did.
    // UpdateCheckMarks sets it again from the real visibility.
    for (int id : {cmd::Commands, cmd::OutputRecord, cmd::CursorControl, cmd::ShowScriptWindows, cmd::AddWaveform,
                   cmd::Scaling, cmd::ShowToolbar, cmd::ShowStatusBar})
        Command(id)->setCheckable(true);
    // Refreshing as a top menu opens means its marks and greyed entries are right without every
    // change of state having to update them.
    for (QAction* top : menuBar()->actions())
        if (top->menu())
            connect(top->menu(), &QMenu::aboutToShow, this, [this] { UpdateCheckMarks(); });
}

void CMainFrame::UpdateCheckMarks()
{
    // A window that was not built counts as hidden, so its mark is cleared.
    auto mark = [this](int id, const QWidget* w) { Command(id)->setChecked(w && w->isVisible()); };
    mark(cmd::Commands, command_dock_);
    mark(cmd::OutputRecord, output_dock_);
    mark(cmd::CursorControl, cursor_dock_);
    mark(cmd::AddWaveform, add_trace_);
    mark(cmd::Scaling, scaling_);
    mark(cmd::ShowToolbar, tool_bar_host_);
    mark(cmd::ShowStatusBar, statusBar());
    // This mark needs both windows, in line with the command, which hides them when both are
    // showing.
    Command(cmd::ShowScriptWindows)->setChecked(CommandWindowShown() && OutputWindowShown());
    const bool has_doc = GetActiveDocument() != nullptr;
    for (int id : {cmd::FileClose, cmd::FileSave, cmd::FileSaveAs, cmd::Print, cmd::PrintPreview})
        Command(id)->setEnabled(has_doc);
    Command(cmd::SaveScript)->setEnabled(CanSaveScript());
    // The page set-up is kept for the previews that follow, with or
    // without a graph open.
    Command(cmd::PrintSetup)->setEnabled(true);
    graphdoc::CTrovaDoc* doc = GetActiveDocument();
    for (int id : kLauncherCommands)
        Command(id)->setEnabled(doc && doc->IsLauncherCommandEnabled(id));
    for (int id : {cmd::SignificantDigits, cmd::MaxScales})
        Command(id)->setEnabled(has_doc);
    // The entry is enabled while AutoReload holds a value other than 0, that is, while there is a
    // stored choice to take back.
    Command(cmd::RestoreReloadChoice)
        ->setEnabled(platform::getProfileInt(kProfileName, kPreferencesSection, "AutoReload", 0) != 0);
    tools_->UpdateCommands();
    UpdateDocumentCommands();
}

void CMainFrame::OnRestoreReloadChoice()
{
    // The value is read again because the command can be reached without the menu's enabled state
    // being fresh. Answering Yes writes 0, which greys the entry at the next refresh.
    if (platform::getProfileInt(kProfileName, kPreferencesSection, "AutoReload", 0) == 0)
        return;
    const int answer = platform::messages().show("Click\"Yes\" to restore the choice of reloading\r\n"
                                                 "or not reloading an externally modified .MAP file.",
                                                 "Plotvane", platform::mb::YesNo | platform::mb::IconQuestion);
    if (answer == platform::id::Yes)
        platform::writeProfileInt(kProfileName, kPreferencesSection, "AutoReload", 0);
}

// Files dropped on the frame open as from File Open.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag with URLs is accepted here; dropEvent then sorts out the ones that are not local
    // files. Several files in one drop are opened one after the other.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            app_.OpenDocumentFile(url.toLocalFile().toStdString());
    event->acceptProposedAction();
}

void CMainFrame::ToggleDock(QDockWidget* dock)
{
    if (dock)
        dock->setVisible(!dock->isVisible());
}

void CMainFrame::ToggleDialog(QDialog* dialog, bool& visible_flag)
{
    if (!dialog)
        return;
    dialog->setVisible(!dialog->isVisible());
    // The flag is read back after the change, and showEvent uses it to bring the dialog up
    // together with the frame.
    visible_flag = dialog->isVisible();
}

void CMainFrame::ShowAddWaveform()
{
    if (!add_trace_)
        return;
    // This shows the dialog in either state, where the menu command would hide an open one. The
    // flag is kept in step so that showEvent agrees.
    add_trace_->show();
    add_trace_->raise();
    add_trace_visible_ = true;
}

// --- Bars -------------------------------------------------------------------

void CMainFrame::BuildStatusBar()
{
    auto* label = new QLabel(QStringLiteral("Accumulator:"), this);
    label->setMinimumWidth(70);
    accumulator_ = new QLabel(this);
    accumulator_->setFixedWidth(200);
    accumulator_->setFrameShape(QFrame::Panel);
    accumulator_->setFrameShadow(QFrame::Sunken);
    // Permanent widgets sit at the right of the status bar and are not covered by showMessage, so
    // the accumulator stays readable while messages change.
    statusBar()->addPermanentWidget(label);
    statusBar()->addPermanentWidget(accumulator_);
    ResetStatusText();
}

// The Command and Output windows share the bottom row, the Output window on
// the left; the cursor control bar takes the row above them.
void CMainFrame::BuildBars()
{
    BuildToolBar();
    cursor_bar_ = new viewerdlg::CCursorBar(app_.Program(), this);
    connect(cursor_bar_, &viewerdlg::CCursorBar::HelpRequested, this, [this] { HelpContents(); });
    // The bar's controls keep their size; a narrow frame scrolls them rather
    // than being held wide by them.
    auto* scroller = new QScrollArea(this);
    scroller->setWidget(cursor_bar_);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical scroll bar is off, so the height must hold the controls and the horizontal
    // scroll bar together; otherwise that bar would cut into the controls.
    scroller->setMinimumHeight(cursor_bar_->sizeHint().height() + scroller->horizontalScrollBar()->sizeHint().height());
    scroller->setMinimumWidth(200);
    cursor_dock_ =
        make_dock(this, QString::fromLatin1(viewerdlg::CCursorBar::kCaption), QStringLiteral("CursorBar151"), scroller);
    // Narrows the areas that make_dock allowed: the cursor bar is a horizontal strip and may dock
    // at the top or bottom.
    cursor_dock_->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, cursor_dock_);
    command_bar_ = new viewershell::CEditBar(viewershell::kCommandBarId, true, this);
    output_bar_ = new viewershell::CEditBar(viewershell::kOutputBarId, true, this);
    // QueryClose reads this flag to know whether the script needs a question.
    command_bar_->SetChangeHandler([this] { script_changed_ = true; });
    output_dock_ = viewershell::DockEditBar(*this, output_bar_, Qt::BottomDockWidgetArea);
    command_dock_ = viewershell::DockEditBar(*this, command_bar_, Qt::BottomDockWidgetArea);
    // The order of the two splits makes the layout. The first puts the Output window under the
    // cursor bar, and the second divides that lower row, with the Command window on the right.
    splitDockWidget(cursor_dock_, output_dock_, Qt::Vertical);
    splitDockWidget(output_dock_, command_dock_, Qt::Horizontal);
    output_bar_->UpdateToggleButton();
    command_bar_->UpdateToggleButton();
}

void CMainFrame::BuildToolBar()
{
    viewershell::UpgradeStoredToolBar(kAppTitle);
    tool_bar_host_ = new QToolBar(QStringLiteral("Toolbar"), this);
    tool_bar_host_->setObjectName(QStringLiteral("ToolBar1023"));
    tool_bar_ = viewershell::NewMainToolBar(kAppTitle, tool_bar_host_);
    tool_bar_host_->addWidget(tool_bar_);
    connect(tool_bar_host_, &QToolBar::orientationChanged, this,
            [this](Qt::Orientation o) { tool_bar_->SetHorizontal(o == Qt::Horizontal); });
    tool_bar_->SetCommandHandler([this](std::uint32_t id) { OnMenuCommand(id); });
    tool_bar_->SetPromptHandler([this](const std::string& prompt) {
        if (prompt.empty())
            SetStatusText(nullptr, false);
        else
            SetStatusText(&prompt, false);
    });
    tool_bar_->SetStateProvider([this](std::uint32_t id) {
        korvalen::CommandState state;
        // View commands take their state from the active graph view. For the others the action is
        // refreshed first, as its state may date from the last time a menu opened.
        if (viewerdlg::IsViewCommand(static_cast<int>(id)))
            return ViewCommandState(static_cast<int>(id));
        UpdateDocumentCommand(static_cast<int>(id));
        if (QAction* action = Command(static_cast<int>(id))) {
            state.enabled = action->isEnabled();
            // The check value is 1 or 0 for a checkable action and -1 for one that has no mark. An
            // id without an action keeps the default state.
            state.check = action->isCheckable() ? (action->isChecked() ? 1 : 0) : -1;
        }
        return state;
    });
    addToolBar(Qt::TopToolBarArea, tool_bar_host_);
    tools_->WatchToolBarLists(*tool_bar_);
    // Highlight Zero marks the zero line while its button is held down.
    tools_->other_notifications = [this](const korvalen::ToolBarNotification& note) {
        // Code 0 turns the highlight on and code 1 turns it off; other buttons and other codes are
        // ignored.
        if (note.id != kHighlightZeroButton || (note.code != 0 && note.code != 1))
            return;
        if (graphdoc::CTrovaDoc* doc = GetActiveDocument())
            doc->OnHighlightZero(note.code == 0);
    };
    // This runs after tool_bar_ is set, as the tool categories are filled only when the bar
    // exists.
    RefreshScriptMenus();
}

// The script (40100-40399) and help (40400-40499) commands of the folder
// menus and the tool bar; the frame's own commands go to their actions.
void CMainFrame::OnMenuCommand(unsigned id)
{
    // The upper bounds are exclusive: 40399 is still a script and 40400 already help. The ranges
    // are tested before the frame's own actions, so an action with an id inside them would not be
    // reached from here.
    if (id >= 40100 && id < 40400) {
        viewershell::RunScriptCommand(menus_, id, GetActiveDocument());
        return;
    }
    if (id >= 40400 && id < 40500) {
        viewershell::OpenHelpCommand(menus_, id);
        return;
    }
    if (viewerdlg::IsViewCommand(static_cast<int>(id))) {
        if (viewerdlg::CGraphView* view = ActiveGraphView())
            view->RunViewCommand(static_cast<int>(id));
        // A click on the tool in use changes nothing: its button shows the
        // view's tool again.
        if (tool_bar_)
            tool_bar_->UpdateCommandStates();
        return;
    }
    if (IsObsoleteButton(id)) {
        platform::messages().show(kObsoleteButtonText, kObsoleteButtonCaption,
                                  platform::mb::Ok | platform::mb::IconWarning);
        return;
    }
    // The menu action itself is triggered, so a tool bar button runs the same handler as the menu
    // entry. An unknown id does nothing.
    if (QAction* action = Command(static_cast<int>(id)))
        action->trigger();
}

void CMainFrame::RefreshScriptMenus()
{
    // The callback sends folder entries through OnMenuCommand, so a script or help page opens the
    // same way from a menu and from the tool bar.
    viewershell::BuildScriptMenus(menus_, FindCalculatorMenu(), FindHelpMenu(),
                                  [this](unsigned id) { OnMenuCommand(id); });
    if (tool_bar_)
        tool_categories_ = viewershell::SetUpToolBarCommands(*tool_bar_, menus_, app_.InstallRoot());
}

bool CMainFrame::OnScriptHotKey(int key, const QString& character, bool shift, bool auto_repeat)
{
    graphdoc::CTrovaDoc* doc = GetActiveDocument();
    // The character is tried first, limited to visible ASCII, codes 33 to 126: "a" (97) qualifies
    // and a blank (32) does not. If no script takes it, the key code is tried with the shift
    // state. Dialogs that know just the character pass 0 as the key.
    if (character.size() == 1 && character.at(0).unicode() > 32 && character.at(0).unicode() < 127 &&
        viewershell::OnScriptHotKey(menus_, static_cast<char>(character.at(0).unicode()), auto_repeat, doc))
        return true;
    const int vkey = viewershell::VirtualKeyFromQtKey(key);
    return vkey != 0 && viewershell::OnScriptHotVKey(menus_, vkey, shift, auto_repeat, doc);
}

void CMainFrame::ShowAbout()
{
    viewershell::CAboutSheet about(
        kAppVersion, viewershell::ReadAboutComponents(platform::fromQString(QCoreApplication::applicationFilePath())),
        this);
    about.exec();
}

void CMainFrame::BuildAddTrace()
{
    add_trace_ = new viewerdlg::CAddTraceDlg(app_.Program(), &app_.SuiteLinkRef(), app_.ProgramFolder(), this);
    // The dialog is a window of its own and receives its own key presses. These two handlers pass
    // them back, so the frame's shortcuts and script keys work while it has the focus.
    add_trace_->shortcut_handler = [this](int key, Qt::KeyboardModifiers modifiers) {
        return OnShortcutKey(key, modifiers);
    };
    add_trace_->hot_key_handler = [this](const QString& character) {
        return OnScriptHotKey(0, character, false, false);
    };
    connect(add_trace_, &viewerdlg::CAddTraceDlg::HelpRequested, this, [this] { HelpContents(); });
    // The model is initialised here, but its filter list is loaded later by OnStartupComplete.
    add_trace_->Model().Initialize();
}

void CMainFrame::BuildShortcuts()
{
    for (int key : {Qt::Key_K, Qt::Key_L, Qt::Key_F, Qt::Key_J, Qt::Key_Q}) {
        auto* shortcut = new QShortcut(QKeySequence(static_cast<int>(Qt::CTRL) | key), this);
        // The application context lets these keys work while a floating dock or dialog has the
        // focus. The matching menu actions are narrowed below, because Qt treats two live
        // shortcuts on one key as ambiguous and triggers neither.
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { OnShortcutKey(key, Qt::ControlModifier); });
    }
    // The menu entries show these keys; the shortcuts above serve them.
    for (int id : {cmd::AddWaveform, cmd::Scaling, cmd::CursorControl, cmd::ShowScriptWindows})
        Command(id)->setShortcutContext(Qt::WidgetShortcut);
    // The graph view runs its own keys; in the Command window, where the
    // script is written, Ctrl+R is Do Command Script too.
    auto* run_script = new QShortcut(QKeySequence(static_cast<int>(Qt::CTRL) | Qt::Key_R), command_bar_->Editor());
    // The widget context limits the key to the editor itself, so it does not compete with Ctrl+R
    // in a graph view.
    run_script->setContext(Qt::WidgetShortcut);
    connect(run_script, &QShortcut::activated, this, [this] {
        // The state is refreshed first because no menu need have opened since it last changed; a
        // disabled command is then left alone.
        UpdateDocumentCommand(graphdoc::CTrovaDoc::kCmdDoCommandScript);
        if (QAction* action = Command(graphdoc::CTrovaDoc::kCmdDoCommandScript); action && action->isEnabled())
            action->trigger();
    });
}

bool CMainFrame::OnShortcutKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The result tells the caller whether the key was used. Without Ctrl it is left to the widget
    // that received it.
    if (!(modifiers & Qt::ControlModifier))
        return false;
    switch (key) {
    case Qt::Key_K: Command(cmd::CursorControl)->trigger(); return true;
    case Qt::Key_L: Command(cmd::Scaling)->trigger(); return true;
    case Qt::Key_F: Command(cmd::AddWaveform)->trigger(); return true;
    case Qt::Key_J: Command(cmd::ShowScriptWindows)->trigger(); return true;
    // Closing waits for the event loop, so the handler of the key press, which may belong to a
    // dialog, finishes before the frame starts to close.
    case Qt::Key_Q: QTimer::singleShot(0, this, [this] { close(); }); return true;
    default: break;
    }
    if (app_.OnFileShortcut(key, true))
        return true;
    // Printing needs a graph. With none open the key is reported as unused.
    if (!GetActiveDocument())
        return false;
    if (key == Qt::Key_P) {
        PrintPreview();
        return true;
    }
    return false;
}

// --- Status bar ---------------------------------------------------------------

void CMainFrame::SetStatusText(const std::string* text, bool remember)
{
    if (!interactive_)
        return;
    // A null text brings back the resting message in place of showing a new one.
    if (!text) {
        statusBar()->showMessage(platform::toQString(resting_status_));
        return;
    }
    // The message now on show becomes the resting one, so this must come before it is replaced.
    // With "A" showing, setting "B" with remember and then passing null shows "A" again.
    if (remember)
        resting_status_ = platform::fromQString(statusBar()->currentMessage());
    statusBar()->showMessage(platform::toQString(*text));
}

void CMainFrame::ResetStatusText()
{
    if (!interactive_)
        return;
    // The resting text is reset along with the shown one, or a later null text would bring back an
    // older message.
    resting_status_ = kIdleMessage;
    statusBar()->showMessage(QString::fromLatin1(kIdleMessage));
}

std::string CMainFrame::StatusText() const
{
    return platform::fromQString(statusBar()->currentMessage());
}

void CMainFrame::SetAccumulatorText(const std::string& text)
{
    if (accumulator_)
        accumulator_->setText(platform::toQString(text));
}

std::string CMainFrame::AccumulatorText() const
{
    return accumulator_ ? platform::fromQString(accumulator_->text()) : std::string();
}

// --- Command and Output windows -----------------------------------------------

void CMainFrame::AppendOutputText(const std::string& text)
{
    // Without an Output window the text is dropped; the script functions below follow the same
    // rule, and reading gives an empty string.
    if (output_bar_)
        output_bar_->AppendText(text);
}

void CMainFrame::SetOutputText(const std::string& text)
{
    if (output_bar_)
        output_bar_->SetText(text);
}

std::string CMainFrame::OutputText() const
{
    return output_bar_ ? platform::fromQString(output_bar_->Editor()->toPlainText()) : std::string();
}

std::string CMainFrame::GetCommandText() const
{
    return command_bar_ ? command_bar_->Text() : std::string();
}

void CMainFrame::SetCommandText(const std::string& text)
{
    if (command_bar_)
        command_bar_->SetText(text);
}

bool CMainFrame::CommandWindowShown() const
{
    return command_dock_ && command_dock_->isVisible();
}
bool CMainFrame::OutputWindowShown() const
{
    return output_dock_ && output_dock_->isVisible();
}
bool CMainFrame::CanSaveScript() const
{
    return CommandWindowShown() && !GetCommandText().empty();
}

// --- Graph windows --------------------------------------------------------------

CChildFrame* CMainFrame::AddChildFrame(graphdoc::CTrovaDoc& document)
{
    auto* child = new CChildFrame(app_, document);
    ConnectGraphViewDrops(*child);
    // The document can be renamed while its window stays active, so the frame's title follows the
    // sub-window's title signal.
    connect(child, &QWidget::windowTitleChanged, this, [this] { UpdateTitle(); });
    connect(child->View(), &viewerdlg::CGraphView::ZoomCursorChanged, this, [this] {
        if (tool_bar_)
            tool_bar_->UpdateCommandStates();
    });
    mdi_->addSubWindow(child);
    child->resize(640, 420);
    // The n-th open document takes the placement stored for window n.
    const int number = static_cast<int>(app_.Program().Documents().size()) - 1;
    if (const auto placement = app_.Program().Preferences().StoredWindowPlacement(number)) {
        const platform::Rect32& r = placement->normalPosition;
        // An empty or inverted rectangle is ignored, and the window keeps the default size of 640
        // by 420.
        if (r.right > r.left && r.bottom > r.top)
            child->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    child->show();
    mdi_->setActiveSubWindow(child);
    return child;
}

std::vector<CChildFrame*> CMainFrame::ChildFramesOf(const graphdoc::CTrovaDoc& document) const
{
    std::vector<CChildFrame*> frames;
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        auto* child = dynamic_cast<CChildFrame*>(w);
        // Hidden windows are left out because RemoveFramesOf hides a window some time before it is
        // deleted. Counting such a window would mislead the test for the last window in
        // CChildFrame::closeEvent.
        if (child && &child->Document() == &document && !child->isHidden())
            frames.push_back(child);
    }
    return frames;
}

void CMainFrame::RemoveFramesOf(const graphdoc::CTrovaDoc& document)
{
    // ChildFramesOf returns its own vector, so sub-windows can be removed from the area during the
    // loop.
    for (CChildFrame* child : ChildFramesOf(document)) {
        // With the flag set, a close event that still reaches the window is accepted without
        // closing the document a second time.
        child->SetClosingWithDocument();
        child->hide();
        mdi_->removeSubWindow(child);
        // Deletion waits for the event loop, so a window whose own event handler led here is not
        // destroyed while that handler is running.
        child->deleteLater();
    }
    if (tools_)
        tools_->ForgetDocument(document);
}

CChildFrame* CMainFrame::ActiveChildFrame() const
{
    auto* child = dynamic_cast<CChildFrame*>(mdi_->activeSubWindow());
    if (!child) {
        // Without focus (the offscreen platform, a dialog in front) the
        // current sub-window still counts.
        child = dynamic_cast<CChildFrame*>(mdi_->currentSubWindow());
    }
    // A hidden window may still be current while it waits for deletion; it must not pass for the
    // active graph.
    return child && !child->isHidden() ? child : nullptr;
}

graphdoc::CTrovaDoc* CMainFrame::GetActiveDocument() const
{
    CChildFrame* child = ActiveChildFrame();
    return child ? &child->Document() : nullptr;
}

viewerdlg::CGraphView* CMainFrame::ActiveGraphView() const
{
    CChildFrame* child = ActiveChildFrame();
    return child ? child->View() : nullptr;
}

// The Zoom and Normal buttons show the active view's tool; greyed without
// a graph window.
korvalen::CommandState CMainFrame::ViewCommandState(int id) const
{
    korvalen::CommandState state;
    const viewerdlg::CGraphView* view = ActiveGraphView();
    const std::optional<viewerdlg::MenuItemState> shown = view ? view->ViewCommandState(id) : std::nullopt;
    // No state from the view, or no view at all, makes the button disabled and unchecked.
    state.enabled = shown.has_value();
    state.check = shown && shown->checked ? 1 : 0;
    return state;
}

void CMainFrame::ActivateDocument(const graphdoc::CTrovaDoc& document)
{
    const auto frames = ChildFramesOf(document);
    // The first of the document's windows is taken; a document without a visible window changes
    // nothing.
    if (!frames.empty())
        mdi_->setActiveSubWindow(frames.front());
}

void CMainFrame::TileSubWindows(bool horizontal)
{
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    const QSize area = mdi_->viewport()->size();
    const std::vector<texteditor::FrameRect> cells =
        texteditor::TileFrames(static_cast<int>(windows.size()), area.width(), area.height(), horizontal);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // The cells are read by the window's index, so TileFrames has to return one for each
        // window it was told of.
        const texteditor::FrameRect& cell = cells[static_cast<std::size_t>(i)];
        // A maximised or minimised window is restored first, so that the geometry applies to its
        // normal state.
        windows[i]->showNormal();
        windows[i]->setGeometry(cell.left, cell.top, cell.width, cell.height);
    }
}

void CMainFrame::OnSubwindowActivated(QMdiSubWindow* window)
{
    auto* child = dynamic_cast<CChildFrame*>(window);
    // The other views are switched off before the new one is switched on, so two views are not
    // active together. With a null window they are all switched off, and the program keeps its
    // active document.
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* other = dynamic_cast<CChildFrame*>(w); other && other != child && other->View())
            other->View()->Activate(false);
    if (child) {
        app_.Program().SetActiveDocument(&child->Document());
        child->View()->Activate(true);
        if (cursor_bar_)
            cursor_bar_->Refill();
    }
    UpdateTitle();
    // The tools and the tool bar are refreshed last, once the program's active document and the
    // views have changed.
    if (tools_)
        tools_->OnActiveDocumentChanged();
    if (tool_bar_)
        tool_bar_->UpdateCommandStates();
}

// The frame's title names the active graph, by its document's title as it
// is now (a Save As renames it while the window stays active).
void CMainFrame::UpdateTitle()
{
    // The current sub-window is used because the active one becomes null when the frame loses the
    // focus, and the title should keep its graph's name then.
    const auto* child = dynamic_cast<CChildFrame*>(mdi_->currentSubWindow());
    const QString title = QString::fromLatin1(kAppTitle);
    setWindowTitle(child ? title + QStringLiteral(" - ") + platform::toQString(child->Document().Title()) : title);
}

bool CMainFrame::OpenOutputFile(const std::string& path)
{
    // Only a return of 1 counts as opened; other values are reported as false.
    return add_trace_ && add_trace_->Model().OpenOutputFile(path) == 1;
}

// --- Start-up and showing ---------------------------------------------------------

void CMainFrame::OnStartupComplete()
{
    // The list must be loaded before the question below, which looks for the filter in it.
    add_trace_->Model().LoadFilterList();
    if (add_trace_->Model().HasFilterProgId("Trova.TouchStoneInfilter"))
        return;
    // Smith charts need the Touchstone filter: the Graph Type menu ends with Log-Log.
    QMenu* options = FindTopMenu(QStringLiteral("&Options"));
    if (!options)
        return;
    // Graph Type is found as the first entry of Options that has a submenu, so putting another
    // submenu before it would make this cut the wrong one.
    for (QAction* item : options->actions()) {
        if (!item->menu())
            continue;
        const QList<QAction*> entries = item->menu()->actions();
        // Entries 0 to 3 are the linear and logarithmic types; from 4 on come the separator and
        // Smith Chart. The frame owns the command action, so removing it from the menu does not
        // delete it and commands_ stays valid.
        for (int i = 4; i < entries.size(); ++i)
            item->menu()->removeAction(entries[i]);
        break;
    }
}

void CMainFrame::ShowWindowEx()
{
    show();
    raise();
    activateWindow();
    // The modeless dialogs stay above the frame, also where no window
    // manager keeps them there.
    for (QDialog* dialog : {static_cast<QDialog*>(add_trace_), scaling_})
        if (dialog && dialog->isVisible())
            dialog->raise();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The interactive test is needed here because the Add Waveform dialog exists in both modes;
    // scaling_ is built only for an interactive frame.
    if (add_trace_ && add_trace_visible_ && interactive_)
        add_trace_->show();
    if (scaling_ && scaling_visible_)
        scaling_->show();
    first_shown_ = true;
}

void CMainFrame::OnPrintSetup()
{
    QPrinter printer(QPrinter::HighResolution);
    // The printer object lives for this call alone. The choices last in app_.page_setup, which
    // goes into the dialog and is changed when it is accepted.
    ApplyPageSetup(app_.page_setup, printer);
    RunPageSetupDialog(printer, app_.page_setup, this);
}

void CMainFrame::PrintPreview()
{
    graphdoc::CTrovaDoc* document = GetActiveDocument();
    if (!document)
        return;
    const auto frames = ChildFramesOf(*document);
    // The preview takes the size of the document's first graph window, or 640 by 400 when none is
    // visible.
    const QSize view = frames.empty() ? QSize(640, 400) : frames.front()->widget()->size();
    CTrovaPrintPreview preview(app_, *document, view, this);
    preview.exec();
}

void CMainFrame::HelpContents()
{
    // ClassifyHelp maps kHelpIndex to the contents whatever the data, so 0 will do.
    app_.WinHelp(0, kHelpIndex);
}

// The view's commands that the frame serves; the others have no window yet
// and only say so in the status bar.
void CMainFrame::OnDocumentCommand(graphdoc::CTrovaDoc& document, int id)
{
    switch (id) {
    case graphdoc::kCommandFileSave: app_.SaveDocument(document, false); return;
    case graphdoc::kCommandPrintPreview:
        // PrintPreview works on the active document, so the one that sent the command is brought
        // forward first.
        ActivateDocument(document);
        PrintPreview();
        return;
    case graphdoc::kCommandDoScript: document.OnDoCommandScript(); return;
    default:
        // A true result means the command was handled; the message below is for ids that nothing
        // took.
        if (RunDocumentCommand(document, id))
            return;
        break;
    }
    const std::string text = "This command is not available here.";
    SetStatusText(&text, false);
}

// --- Closing ---------------------------------------------------------------------

namespace {

// Carries out the answers that QueryCloseQuestions collects. It holds references to the
// application and frame and lives on the stack of QueryClose; the tool bar may be null.
class FrameCloseActions : public CloseActions {
public:
    FrameCloseActions(CTrovaApp& app, CMainFrame& frame, korvalen::CCustomToolBar* bar)
        : app_(app), frame_(frame), bar_(bar)
    {
    }
    void DiscardEverything() override
    {
        app_.DiscardAllModifications();
        // Set here and read by QueryClose afterwards, so the frame's own flag is cleared only when
        // the closing goes on.
        discard_script = true;
        frame_.GetToolWindows().ScalingModeChanged(true);
        if (bar_)
            bar_->model().SetModified(false);
    }
    // Without a tool bar there is nothing to ask, and the answer counts as consent to go on.
    bool QueryToolBar() override { return !bar_ || bar_->model().QuerySaveChanges("Plotvane"); }
    void SavePreferences() override
    {
        app_.Program().Preferences().Save();
        frame_.SaveWindowState();
        if (bar_)
            bar_->SaveState();
        app_.SaveWindowPlacements();
    }
    bool SaveScript() override { return frame_.OnSaveScript(); }
    bool discard_script = false;

private:
    CTrovaApp& app_;
    CMainFrame& frame_;
    korvalen::CCustomToolBar* bar_;
};

} // namespace

bool CMainFrame::QueryClose()
{
    UnsavedWork work;
    // The unsaved work is gathered before the first question, so the answers cannot change what is
    // asked.
    work.modified_documents = app_.CountModifiedDocuments();
    work.script_changed = script_changed_;
    work.command_text_empty = GetCommandText().empty();
    work.preferences_changed = tools_->ScalingModeChanged(false) || app_.Program().Preferences().Changed();
    work.toolbar_changed = tool_bar_ && tool_bar_->model().modified();
    FrameCloseActions actions(app_, *this, tool_bar_);
    // A cancelled question stops here with script_changed_ as it was, so the next attempt to close
    // asks about the script again.
    if (!QueryCloseQuestions(work, actions))
        return false;
    if (actions.discard_script)
        script_changed_ = false;
    // The documents are closed last, and one that refuses still keeps the frame open.
    return app_.CloseAllDocuments(true);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!QueryClose()) {
        // Ignoring the event keeps the frame open, with polling still running.
        event->ignore();
        return;
    }
    // Polling stops before the application is marked as closing, so no timer tick calls
    // PollBillboard while the program is being taken down.
    if (poll_timer_)
        poll_timer_->stop();
    app_.SetClosing(true);
    event->accept();
}

} // namespace trova
