/*
 * Runs the editor's main window: an MDI area of drawing windows, menus built from a table, a tool
 * bar and timers. A command from a menu or the tool bar enters OnCommand and is offered to one
 * handler after another until one takes it, while CommandStateOf gives menus and buttons their
 * enabled and checked state. The map from subwindow to drawing is the shared state behind the
 * active drawing, the titles and the closing of windows. A drawing's last window closes later,
 * from the event loop; closing the program asks its questions first and stops its timers only
 * after agreement.
 */
#include "schematic/shell/ui/main_frame.h"

#include "common/korvalen_file_dialog.h"
#include "platform/device_context.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/qt_text.h"
#include "platform/registry.h"
#include "platform/scoped_value.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/shell/about.h"
#include "schematic/shell/child_frame_rules.h"
#include "schematic/shell/command_feedback.h"
#include "schematic/shell/main_frame_rules.h"
#include "schematic/shell/part_db_update.h"
#include "schematic/shell/preferences.h"
#include "schematic/shell/ruler.h"
#include "schematic/shell/special_tool_bar_rules.h"
#include "schematic/shell/ui/autosave_interval_dialog.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/copy_metafile_dialog.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/shell/ui/recent_symbols_qt.h"
#include "schematic/shell/ui/special_splitter.h"
#include "schematic/shell/ui/special_tool_bar.h"
#include "schematic/view/ui/drav_page_view.h"
#include "schematic/view/ui/drawing_clipboard_qt.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>

#include <algorithm>
#include <filesystem>

namespace drav5 {
namespace {

constexpr const char* kCommandProperty = "korvalenCommand";
// How often a drawing window's tool palette shows its tools' state anew.
constexpr int kPaletteRefreshMs = 250;

// The picture of a page's items: its size at full scale on a 96 dpi
// device (room around the items when asked), and the painting of the items
// fitted into the size a device gives.
struct PagePicture {
    QSize size;
    // The painter holds a reference to the page, not a copy, so it must be used up while the page
    // still exists.
    schematic::PicturePainter paint;
};

PagePicture PictureOfPage(const schematic::CDravPage& page, bool room)
{
    platform::Rect32 shown = page.GetItemsExtent(false);
    // The extent can come with its edges in either order. The code below needs left <= right and
    // top >= bottom, because y grows upwards in the HIMETRIC mode the painter sets.
    if (shown.left > shown.right)
        std::swap(shown.left, shown.right);
    if (shown.top < shown.bottom)
        std::swap(shown.top, shown.bottom);
    // In units of 2540 to the inch, which are hundredths of a millimetre, this is 5 mm with room
    // and 0.5 mm without. The top gains the margin and the bottom loses it, as y grows upwards.
    const int margin = room ? 500 : 50;
    shown = {shown.left - margin, shown.top + margin, shown.right + margin, shown.bottom - margin};
    constexpr double kDpi = 96, kUnitsPerInch = 2540;
    // A page extent 25400 wide with room becomes 26400 units, and 26400 * 96 / 2540 gives 997
    // pixels. A single point without room is 100 units wide, about 3 pixels, and is raised to 16;
    // 8000 caps the size of very large pages.
    const QSize size(std::clamp(static_cast<int>((shown.right - shown.left) * kDpi / kUnitsPerInch), 16, 8000),
                     std::clamp(static_cast<int>((shown.top - shown.bottom) * kDpi / kUnitsPerInch), 16, 8000));
    return {size, [&page, shown](platform::DeviceContext& dc, QSize device) {
                dc.setMapMode(platform::MM_HIMETRIC);
                const double zoom = schematic::FitZoom(shown, device.width(), device.height(), kDpi, kDpi);
                // The offsets are the negated top left corner after scaling, so that this corner
                // lands on zero: with left at -500 and a zoom of 0.5, dx is 250, and -500 * 0.5 +
                // 250 = 0.
                const auto dx = static_cast<std::int32_t>(-static_cast<double>(shown.left) * zoom);
                const auto dy = static_cast<std::int32_t>(-static_cast<double>(shown.top) * zoom);
                for (schematic::CDravDrwgItem* item : page.IncludedItems())
                    item->Draw(dc, zoom, dx, dy, false);
            }};
}

// Copy makes a picture of the page (asking how first) when Shift is held
// or the active pane has nothing selected; otherwise the pane copies its
// selected items.
bool CopiesPagePicture(const schematic::CChildFrame* frame)
{
    if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier))
        return true;
    const schematic::CDravPageView* view = frame ? frame->ActiveView() : nullptr;
    const schematic::CDravPage* page = view ? view->GetPage() : nullptr;
    // Having no window, view or page also answers true. OnCopyPicture then finds nothing to draw
    // and returns, so Copy is used up without effect.
    return !page || page->CountSelected() == 0;
}

} // namespace

CMainFrame::CMainFrame(CDrav5App& app)
    : m_app(app), m_helpFolder(platform::installFolderPath(platform::InstallFolder::Help))
{
    setObjectName(QStringLiteral("Dravmont5Class"));
    setWindowTitle(kAppName);
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    // Loaded before the menus are built, because BuildMenus copies the value into the check mark
    // of 32966.
    m_rulersShown = schematic::LoadShowRulers(m_rulersShown);
    BuildMenus();
    resize(1024, 720);
    BuildToolBar();
    BuildPartsBin();
    statusBar()->showMessage(QStringLiteral("Ready"));
    // Connected after the menus and the tool bar are built, since the handler goes through the
    // actions and asks CommandStateOf, which reads the tool bar's host.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        m_app.OnActiveDrawingChanged(ActiveDrawing());
        RefreshTitle();
        UpdateCommandStates();
    });
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { m_keeper.Tick(); });
    m_tick.start();
    // OpenChild makes a window's content through this function. Content that is not a CChildFrame
    // is accepted too, which is why the loops over m_children cast each window before using it.
    m_factory = [this](schematic::CDravDrawing& drawing) { return MakeChildFrame(drawing); };
}

CMainFrame::~CMainFrame()
{
    // The same three steps closeEvent takes once everybody has agreed, repeated here for a frame
    // that is destroyed without having been closed.
    m_keeper.SetDestroying();
    m_tick.stop();
    m_autosave.Kill();
}

// ---- menus ---------------------------------------------------------------------

// A command of the table: its text, shortcuts and status-bar prompt.
QAction* CMainFrame::AddCommand(QMenu* menu, const schematic::MenuRow& row)
{
    QAction* action = menu->addAction(platform::toQString(schematic::MenuItemText(row)));
    // Copied into a local so that the lambda below keeps the number itself and not a reference to
    // the table row.
    const int id = row.id;
    action->setProperty(kCommandProperty, id);
    // The text can name several key sequences, which listFromString splits; an empty one leaves
    // the action without a shortcut.
    if (*row.shortcut != '\0')
        action->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(row.shortcut)));
    action->setStatusTip(platform::toQString(schematic::StatusPrompt(row.prompt)));
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    // The map holds one action for an id. Should the table use an id twice, the later action
    // replaces the earlier one here and is the one whose state gets updated.
    m_actions[id] = action;
    return action;
}

// The menu bar walks the table: top-level menus, popups, separators (two of
// them mark where the recent files go) and commands.
void CMainFrame::BuildMenus()
{
    using Kind = schematic::MenuRowKind;
    // A stack of the menus being filled; the next row goes into its last one. A Menu row starts it
    // afresh, a Popup row pushes and EndPopup pops: Menu, Popup, Command, EndPopup, Command puts
    // the first command into the popup and the second into the menu. The table must begin with a
    // Menu row, and every EndPopup needs its Popup, or back() would be taken of an empty vector.
    std::vector<QMenu*> open;
    std::vector<QMenu*> tops;
    for (const schematic::MenuRow& row : schematic::EditorMenuRows()) {
        const QString text = platform::toQString(row.text);
        switch (row.kind) {
        case Kind::Menu:
            open = {menuBar()->addMenu(text)};
            tops.push_back(open.back());
            break;
        case Kind::Popup:
            open.push_back(open.back()->addMenu(text));
            if (row.runTime != schematic::RunTimeMenu::None)
                m_runTimeMenus[row.runTime] = open.back();
            break;
        case Kind::EndPopup:
            // Notes how many entries the table itself gave this popup, counted before the popup
            // leaves the stack.
            m_fixedEntries[open.back()] = open.back()->actions().size();
            open.pop_back();
            break;
        case Kind::Separator: {
            QAction* separator = open.back()->addSeparator();
            if (row.runTime == schematic::RunTimeMenu::RecentSymbols)
                m_recentSymbolAnchor = separator;
            else if (row.runTime == schematic::RunTimeMenu::RecentFiles)
                m_recentAnchor = separator;
            break;
        }
        case Kind::Command: AddCommand(open.back(), row); break;
        }
    }
    // The position in the table decides here: its first top-level menu is taken as File and its
    // last as Help, so a new menu has to go between them.
    m_fileMenu = tops.front();
    m_helpMenu = tops.back();
    // The table must contain 32966. Indexing the map with a missing id would add a null action,
    // and the call would go through it.
    m_actions[32966]->setCheckable(true);
    m_actions[32966]->setChecked(m_rulersShown);
    for (QMenu* menu : tops) {
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
        // Sends the menu's mouse moves through eventFilter, which needs them to show the prompt of
        // a greyed entry.
        menu->installEventFilter(this);
    }
    ConnectRunTimeRefills();
    // Refilled each time File opens, because the entries are built from the recent list and the
    // current folder, and both can change while the program runs.
    connect(m_fileMenu, &QMenu::aboutToShow, this, [this] { RebuildRecentSymbolMenu(); });
    RebuildRecentSymbolMenu();
}

// The main tool bar: its buttons run the frame's commands and show their
// states; its prompts go to the status bar.
void CMainFrame::BuildToolBar()
{
    const std::string root = platform::installRoot();
    m_toolBar = schematic::CreateEditorToolBar(*this, schematic::kEditorProfile,
                                               schematic::EditorBitmapButtons({}, {}, root), root);
    korvalen::CCustomToolBar* bar = m_toolBar.bar;
    bar->SetCommandHandler([this](std::uint32_t id) { OnCommand(static_cast<int>(id)); });
    bar->SetStateProvider([this](std::uint32_t id) { return CommandStateOf(static_cast<int>(id)); });
    bar->SetPromptHandler([this](const std::string& prompt) {
        statusBar()->showMessage(prompt.empty() ? QStringLiteral("Ready") : platform::toQString(prompt));
    });
    // The bar is one widget as long as its buttons: without a minimum of
    // its own it would keep the main window at least that wide.
    m_toolBar.host->setMinimumSize(1, 1);
    m_toolBar.host->setVisible(schematic::LoadShowToolBar(true));
    // The second question closeEvent asks, after the symbol editor has agreed to close. closeEvent
    // passes over an empty function.
    m_closeQuestion = [this] { return m_toolBar.bar->QuerySaveChanges("Dravmont"); };
}

namespace {

// The commands the frame and the application run themselves.
bool FrameServes(int id)
{
    // A menu command missing from this list stays greyed, whatever else CommandStateOf found for
    // it. Exempt are part commands and those answered earlier by the drawing window or by the
    // drawing route. A new command served by the frame therefore needs an entry here as well as a
    // case in its handler.
    static constexpr int kServed[] = {57600, 57601, 57602, 57606, 57664, 57665, 57666, 32966, 32973, 33071,
                                      33188, 33069, 33070, 32906, 57634, 32942, 32943, 32853, 32852, 57650,
                                      57651, 57652, 32951, 32889, 32888, 32887, 32886, 32890, 33099, 32880};
    return std::find(std::begin(kServed), std::end(kServed), id) != std::end(kServed) ||
           id == schematic::PartsBinDock::kCommand;
}

} // namespace

// The first source that knows the id answers: the lock on part commands, then the active drawing
// window, then the drawing for rows routed to it, and last the frame's own rules. In the result a
// check of 1 means checked; both 0 and -1 leave a menu entry unchecked.
korvalen::CommandState CMainFrame::CommandStateOf(int id)
{
    static constexpr int kDrawingCommands[] = {57602, 57603, 57604, 57611, 32853, 32852, 32888,
                                               32886, 32887, 32889, 32906, 57634, 57609};
    korvalen::CommandState state;
    // Asked before the drawing window, so that a locked part command is greyed even if that window
    // would handle it.
    if (schematic::CPartDatabaseUpdate::IsPartCommand(id) && !m_app.PartCommandsEnabled())
        return {false, -1, true};
    if (schematic::CChildFrame* frame = ActiveChildFrame(); frame && frame->HandlesCommand(id)) {
        const schematic::CommandState own = frame->UpdateCommand(id);
        // A minimized window greys its commands, in step with ChildFrameCommand, which takes them
        // without running them.
        return {own.enabled && !frame->isMinimized(), own.checked ? 1 : 0, true};
    }
    const schematic::MenuRow* row = schematic::FindMenuCommand(id);
    // For these rows the drawing decides both enabling and check mark; without an active drawing
    // there is nobody to ask and the entry is greyed.
    if (row && row->route == schematic::MenuRoute::Drawing) {
        schematic::CDravDrawing* drawing = ActiveDrawing();
        if (!drawing)
            return {false, -1, true};
        return {drawing->CommandEnabled(id), drawing->CommandChecked(id), true};
    }
    if (schematic::CPartDatabaseUpdate::IsPartCommand(id))
        state.enabled = m_app.PartCommandsEnabled();
    else if (std::find(std::begin(kDrawingCommands), std::end(kDrawingCommands), id) != std::end(kDrawingCommands))
        state.enabled = ActiveDrawing() != nullptr;
    else if (schematic::IsHelpFolderCommand(static_cast<std::uint32_t>(id)))
        state.handled = true;
    else if (id == schematic::PartsBinDock::kCommand)
        state = {m_partsBin.CommandEnabled(), m_partsBin.CommandChecked() ? 1 : 0, true};
    else if (id == 32966 || id == 32973)
        state.check = (id == 32966 ? m_rulersShown : m_toolBar.host->isVisible()) ? 1 : 0;
    else
        state.handled = m_actions.count(id) > 0;
    // A menu command that nothing here serves (yet) is greyed.
    if (row && !FrameServes(id) && !schematic::CPartDatabaseUpdate::IsPartCommand(id))
        state.enabled = false;
    return state;
}

void CMainFrame::UpdateCommandStates()
{
    for (const auto& [id, action] : m_actions) {
        const korvalen::CommandState state = CommandStateOf(id);
        action->setEnabled(state.enabled);
        // A command shows its check box once it has been checked.
        if (state.check == 1)
            action->setCheckable(true);
        // Also takes the mark off again: a state of 0 or -1 unchecks an entry made checkable on an
        // earlier round.
        if (action->isCheckable())
            action->setChecked(state.check == 1);
        if (id == schematic::PartsBinDock::kCommand)
            ShowPartsBinPrompt(*action, state.enabled);
    }
    // The bar asks for its states through the provider set in BuildToolBar, which is
    // CommandStateOf again, so buttons and menu entries agree.
    if (m_toolBar.bar)
        m_toolBar.bar->UpdateCommandStates();
}

// A greyed Parts Bin Window tells in the status bar why it is greyed.
void CMainFrame::ShowPartsBinPrompt(QAction& action, bool enabled) const
{
    const schematic::MenuRow* row = schematic::FindMenuCommand(schematic::PartsBinDock::kCommand);
    const std::string prompt = enabled || !row ? schematic::StatusPrompt(row ? row->prompt : "")
                                               : std::string(schematic::kPartsBinEmptyPrompt);
    action.setStatusTip(platform::toQString(prompt));
}

QAction* CMainFrame::Action(int id) const
{
    // Looked up with find, since indexing would leave a null action in the map for every unknown
    // id, and UpdateCommandStates would later go through it.
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::RebuildRecentMenu()
{
    // The list also holds the separator added at the end of the last rebuild, so that goes too and
    // separators do not pile up.
    for (QAction* action : m_recentActions)
        m_fileMenu->removeAction(action);
    qDeleteAll(m_recentActions);
    m_recentActions.clear();
    const std::vector<std::string>& recent = m_app.Shell().RecentFiles();
    int number = 0;
    for (const std::string& path : recent) {
        // Counted before the empty test, so an empty slot keeps its number: with "a", "" and "b"
        // the menu shows entries 1 and 3.
        ++number;
        if (path.empty())
            continue;
        auto* action = new QAction(platform::toQString(RecentMenuText(number, path)), m_fileMenu);
        // The lambda keeps its own copy of the path, because the recent list can change before the
        // entry is chosen.
        connect(action, &QAction::triggered, this, [this, path] { m_app.OpenDocumentFile(path); });
        m_fileMenu->insertAction(m_recentAnchor, action);
        m_recentActions.push_back(action);
    }
    // The closing separator comes only when there are entries; otherwise two separators would
    // stand next to each other.
    if (!m_recentActions.empty())
        m_recentActions.push_back(m_fileMenu->insertSeparator(m_recentAnchor));
}

// True means the command was taken, not that it did something: several handlers take a command and
// do nothing when no drawing is active or the window is minimized.
bool CMainFrame::OnCommand(int id)
{
    switch (id) {
    case 57600: m_app.OnFileNew(); return true;
    case 57601: m_app.OnFileOpen(); return true;
    case 57606: m_app.DoPrintSetup(this); return true;
    case 57664: m_app.OnAppAbout(); return true;
    case 57665: close(); return true;
    case 57666: OnHelp(); return true;
    default:
        if (HelpFolderCommand(id))
            return true;
        // Has to come before ChildFrameCommand, so that Copy makes a picture whenever
        // CopiesPagePicture says so. Otherwise the id runs on down the chain like any other.
        if (id == 57634 && CopiesPagePicture(ActiveChildFrame())) {
            OnCopyPicture();
            return true;
        }
        // The chain stops at the first handler that returns true, so its order is the handlers'
        // priority. The states are refreshed afterwards because the command may have changed the
        // selection, a setting or the active window.
        if (ChildFrameCommand(id) || RunTimeMenuCommand(id) || OptionCommand(id) || DrawingCommand(id) ||
            WindowCommand(id) || ActionCommand(id)) {
            UpdateCommandStates();
            return true;
        }
        return false;
    }
}

// The program's settings and the commands that reach the symbol editor.
bool CMainFrame::OptionCommand(int id)
{
    schematic::SymbolEditCommands& symbols = m_app.SymbolCommands();
    switch (id) {
    case 32966: OnShowRulers(); return true;
    case 32973: OnShowToolBar(); return true;
    case schematic::PartsBinDock::kCommand:
        m_partsBin.Toggle();
        // A dock that has just become visible can be tabbed behind another one; raising it brings
        // it to the front.
        if (m_partsBin.dock && m_partsBin.dock->isVisible())
            m_partsBin.dock->raise();
        return true;
    case 33071: schematic::RunEditorCustomizeDialog(m_toolBar, this); return true;
    case 33188: schematic::OnAutoSaveInterval(this, m_app.Context()); return true;
    case 33069:
    case 33070:
        // Tested again here because OnCommand runs an id whatever state its entry shows. While
        // locked, the command is used up with nothing done.
        if (m_app.PartCommandsEnabled())
            m_app.OnUpdatePartDatabase();
        return true;
    case 32906: symbols.OnEditSymbol(); return true;
    // Within OnCommand this is reached when something is selected, Shift is not held and no
    // earlier handler took Copy.
    case 57634: OnCopyPicture(); return true;
    case 32942: symbols.OnNewSymbol(); return true;
    case 32943: symbols.OnOpenSymbol(); return true;
    default:
        // The recent symbol entries have consecutive ids, first and last included. The list is
        // stored straight after opening, so that a change of its order is kept.
        if (id >= static_cast<int>(schematic::kFirstRecentSymbolCommand) &&
            id <= static_cast<int>(schematic::kLastRecentSymbolCommand)) {
            symbols.OnOpenRecentSymbol(static_cast<std::uint32_t>(id));
            m_app.StoreRecentSymbols();
            return true;
        }
        return false;
    }
}

// Copy: the active window's page as a picture, on the clipboard (SVG and
// PNG as the dialog's formats say) or in an SVG file; a selection goes to
// the clipboard as items with the pictures chosen.
void CMainFrame::OnCopyPicture()
{
    schematic::CChildFrame* frame = ActiveChildFrame();
    if (schematic::CDravPageView* view = frame ? frame->ActiveView() : nullptr)
        CopyPagePicture(*view, true, true, std::nullopt);
}

// ask: the Copy Metafile dialog chooses, else the stored formats go to the
// clipboard with a margin; items: a selection goes as items; color: the
// print colour in force while the picture is drawn (unset: as it is).
void CMainFrame::CopyPagePicture(schematic::CDravPageView& view, bool ask, bool items, std::optional<bool> color)
{
    // Leaves before the dialog when the view has no page, so that the user is not asked about a
    // picture that cannot be made.
    schematic::CDravPage* page = view.GetPage();
    if (!page)
        return;
    schematic::CopyMetafileOptions options;
    // Starts from the formats chosen last time. Destination 0 is the clipboard; any other value
    // ends in the file branch at the end.
    options.oldFormat = m_copyOldFormat;
    options.enhanced = m_copyEnhanced;
    options.destination = 0;
    options.margin = true;
    if (ask) {
        schematic::CCopyMetafileDlg dialog(this, m_copyOldFormat, m_copyEnhanced);
        dialog.onHelp = [this] { m_app.OnHelpIndex(); };
        if (dialog.exec() != QDialog::Accepted)
            return;
        options = dialog.Options();
        // Remembered only after the dialog was accepted; cancelling keeps the earlier formats and
        // makes no picture.
        m_copyOldFormat = options.oldFormat;
        m_copyEnhanced = options.enhanced;
    }
    // A reference to the preference itself, so that the drawing code, which looks at the
    // preferences, sees the colour chosen here.
    bool& printColour = m_app.Context().Preferences().printInColour;
    // Must stand before any painting below. With color unset the preference gets its own value,
    // which changes nothing.
    const platform::ScopedValue<bool> colour(printColour, color.value_or(printColour));
    // Selected items go to the clipboard as items, with the pictures chosen.
    if (items && options.destination == 0 && page->CountSelected() > 0) {
        const schematic::PictureFormats formats = schematic::ClipboardFormatsFor(options);
        schematic::CQtDrawingClipboard clipboard;
        schematic::CopySelection(*page, view, clipboard, {formats.svg, formats.png});
        return;
    }
    // The wide margin of 500 is for files alone; a clipboard picture is made with the narrow one
    // of 50.
    const PagePicture picture = PictureOfPage(*page, options.destination == 1 && options.margin);
    if (options.destination == 0) {
        // The clipboard takes ownership of the mime data, hence the release: the smart pointer
        // must not delete it as well.
        QGuiApplication::clipboard()->setMimeData(
            schematic::PictureMimeData(picture.paint, picture.size, schematic::ClipboardFormatsFor(options)).release());
        return;
    }
    common::CKorvalenFileDlg files(false, "SVG", "", "Picture Files (*.SVG)|*.SVG||", this, schematic::kEditorProfile);
    if (files.DoModal() != common::CKorvalenFileDlg::IDOK)
        return;
    QFile out(platform::toQString(files.GetPathName()));
    // The write is tried only on an opened file, and it gives -1 on an error, so both failures
    // lead to the one message.
    if (!out.open(QIODevice::WriteOnly) || out.write(platform::PictureSvg(picture.paint, picture.size)) < 0)
        platform::messages().show("The picture could not be written to " + files.GetPathName() + ".", "Dravmont Error",
                                  platform::mb::IconError);
}

void CMainFrame::OnShowToolBar()
{
    m_toolBar.host->setVisible(!m_toolBar.host->isVisible());
    m_actions[32973]->setChecked(m_toolBar.host->isVisible());
}

// Commands of the active drawing.
bool CMainFrame::DrawingCommand(int id)
{
    // Commands that need an active drawing but are carried out by the frame, although the table
    // does not route them to the drawing.
    static constexpr int kFrameDrawingCommands[] = {57602, 32853, 32852};
    const schematic::MenuRow* row = schematic::FindMenuCommand(id);
    const bool drawingRoute = row && row->route == schematic::MenuRoute::Drawing;
    if (!drawingRoute && std::find(std::begin(kFrameDrawingCommands), std::end(kFrameDrawingCommands), id) ==
                             std::end(kFrameDrawingCommands))
        return false;
    schematic::CDravDrawing* drawing = ActiveDrawing();
    // Without a drawing the command still counts as taken, which keeps the handlers further down
    // the chain from seeing it.
    if (!drawing)
        return true;
    if (id == 57602) {
        // Closing goes through the window's close event, so eventFilter and ChildMayClose ask
        // about saving just as for the window's own close button.
        if (QMdiSubWindow* child = m_mdi->currentSubWindow())
            child->close();
    } else if (id == 32853) {
        OnSavePreferences();
    } else if (id == 32852) {
        OnRestoreDefaultPreferences();
    } else {
        drawing->OnCommand(id);
    }
    return true;
}

bool CMainFrame::WindowCommand(int id)
{
    switch (id) {
    case 57650: m_mdi->cascadeSubWindows(); return true;
    case 57651:
    // 57651 stacks the windows as full-width strips; 57652 sets them side by side.
    case 57652: TileChildren(id == 57651); return true;
    case 32951: m_app.BringMainWindowToFront(); return true;
    default: return false;
    }
}

// The drawing's simulation commands go to its browser object.
bool CMainFrame::ActionCommand(int id)
{
    // Tested before the drawing is looked up, because the viewer is a program of its own and
    // starts without one.
    if (id == 32890 || id == 33099) {
        OnWaveformViewer();
        return true;
    }
    if (id != 32889 && id != 32888 && id != 32887 && id != 32886)
        return false;
    schematic::CDravDrawing* drawing = ActiveDrawing();
    if (!drawing)
        return true;
    if (id == 32889) {
        SimulateDrawing(*drawing);
        return true;
    }
    // A failed call to the browser object is shown to the user and goes no further; the command
    // counts as taken all the same.
    try {
        if (id == 32888)
            drawing->Browser().marriks();
        else if (id == 32887)
            drawing->Browser().textedit();
        else
            drawing->Browser().netEdit();
    } catch (const platform::DispatchError& e) {
        platform::messages().show(e.what(), "Dravmont Error", platform::mb::IconError);
    }
    return true;
}

// The tools, analyses and probe quantities of the active drawing window.
bool CMainFrame::ChildFrameCommand(int id)
{
    schematic::CChildFrame* frame = ActiveChildFrame();
    if (!frame || !frame->HandlesCommand(id))
        return false;
    // Taken but not run, so that a command for a minimized window does not fall through to another
    // handler.
    if (frame->isMinimized())
        return true;
    frame->OnCommand(id);
    return true;
}

void CMainFrame::OnShowRulers()
{
    m_rulersShown = !m_rulersShown;
    m_actions[32966]->setChecked(m_rulersShown);
    // The setting holds for all drawing windows, not just the active one. OpenChild hands the same
    // flag to windows opened later.
    for (const auto& [child, drawing] : m_children)
        if (auto* frame = dynamic_cast<schematic::CChildFrame*>(child))
            frame->ShowRulers(m_rulersShown);
}

void CMainFrame::ApplyRulerUnits()
{
    const std::string units = schematic::RulerUnitsText(m_app.Context().Preferences().units);
    for (const auto& [child, drawing] : m_children)
        if (auto* frame = dynamic_cast<schematic::CChildFrame*>(child))
            frame->SetRulerUnits(units);
}

// The drawing writes its own entries, the frame the placements of the main
// window and of the drawing's windows, the rulers and the tool bar.
void CMainFrame::OnSavePreferences()
{
    schematic::CDravDrawing* drawing = ActiveDrawing();
    if (!drawing)
        return;
    // The frame's part is saved even when the drawing's failed; the report at the end calls it a
    // success only when both worked.
    const bool drawingSaved = drawing->OnSavePreferences();
    schematic::FramePreferences frame;
    frame.mainWindow = schematic::PlacementOf(*this);
    for (schematic::CChildFrame* child : ChildFramesOf(*drawing))
        frame.drawingWindows.push_back(schematic::PlacementOf(*child));
    frame.showRulers = m_rulersShown;
    frame.showToolBar = m_toolBar.host->isVisible();
    const bool frameSaved = schematic::SavePreferences(m_app.Context().Preferences(), frame);
    m_toolBar.bar->SaveState();
    const std::string file = platform::hiveFilePath(platform::RegHive::CurrentUser);
    statusBar()->showMessage(platform::toQString(schematic::SavePreferencesReport(drawingSaved && frameSaved, file)));
}

// The drawing asks first; the frame's entries and values go back to the
// built-in ones only when the user agreed (the drawing then removed the
// stored main window placement, which is written here first so that the
// answer can be told).
void CMainFrame::OnRestoreDefaultPreferences()
{
    schematic::CDravDrawing* drawing = ActiveDrawing();
    if (drawing && drawing->OnRestoreDefaultPreferences())
        schematic::RestoreDefaultPreferences(m_app.Context().Preferences());
}

// The waveform viewer starts on its own; when it cannot, the user is told
// why.
void CMainFrame::OnWaveformViewer()
{
    const std::string program = platform::installFolderPath(platform::InstallFolder::Pv) + "/Trova5";
    std::string error;
    // Without an install root the start is not tried and error stays empty, so the message ends in
    // a full stop; a start that fails with a reason has it added after a colon.
    if (platform::installRoot().empty() || !platform::startDetached(program, {}, {}, &error))
        platform::messages().show("The waveform viewer Trova5 could not be started" +
                                      (error.empty() ? std::string(".") : ": " + error),
                                  "Dravmont Error", platform::mb::IconError);
}

void CMainFrame::TileChildren(bool horizontal)
{
    const QList<QMdiSubWindow*> children = m_mdi->subWindowList();
    if (children.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = static_cast<int>(children.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* child = children[i];
        // Brought back to normal first, since a maximized or minimized window would not show the
        // geometry it is given.
        child->showNormal();
        // Multiplying before dividing keeps rounding from adding up: three windows in a height of
        // 800 start at 0, 266 and 533, each 266 high, leaving one free pixel before the third and
        // one at the end.
        if (horizontal)
            child->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
        else
            child->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
    }
}

void CMainFrame::RefreshTitle()
{
    std::string project;
    // The project name comes from the shell's current drawing, the file title further down from
    // the active one; the two can differ. ReconnectActiveDrawing brings them together.
    if (schematic::CDravDrawing* current = m_app.Shell().CurrentDrawing()) {
        try {
            // Asking the browser can throw. The title is then made with an empty project name,
            // without troubling the user.
            if (current->Browser().IsAttached())
                project = current->Browser().GetProjectName();
        } catch (const platform::DispatchError&) {
        }
    }
    const schematic::CDravDrawing* active = ActiveDrawing();
    setWindowTitle(platform::toQString(MainFrameTitle(project, active ? active->GetTitle() : std::string())));
    for (const auto& [child, drawing] : m_children)
        if (auto* frame = dynamic_cast<schematic::CChildFrame*>(child))
            frame->RefreshTitle();
}

// ---- child windows ---------------------------------------------------------------

// The drawing window: its splitter holds the tool palette and the layer
// bar (which replaces the window's own layer list).
QWidget* CMainFrame::MakeChildFrame(schematic::CDravDrawing& drawing)
{
    // Made without a parent; adding it to the MDI area in OpenChild gives it one.
    auto* frame = new schematic::CChildFrame(m_app.Context(), drawing, nullptr);
    schematic::CSpecialSplitterWnd* splitter = frame->Splitter();
    schematic::CSpecialToolBar* palette = schematic::CreateToolPalette(schematic::kEditorProfile, splitter);
    // The palette asks its own drawing window first, and only a command refused there goes on to
    // the main frame.
    palette->SetCommandHandler([this, frame](std::uint32_t id) {
        if (!frame->OnCommand(static_cast<int>(id)))
            OnCommand(static_cast<int>(id));
    });
    palette->SetStateProvider([frame](std::uint32_t id) {
        const schematic::CommandState state = frame->UpdateCommand(static_cast<int>(id));
        return korvalen::CommandState{state.enabled, state.checked ? 1 : 0, true};
    });
    // The palette shows what its tools can do now: Probe and Alter follow
    // the simulation link, which comes up and goes down while nothing is
    // done in this window.
    auto* paletteRefresh = new QTimer(palette);
    connect(paletteRefresh, &QTimer::timeout, palette, [palette] { palette->UpdateCommandStates(); });
    paletteRefresh->start(kPaletteRefreshMs);
    palette->UpdateCommandStates();
    frame->SetToolPalette(palette);
    schematic::CSpecialToolBar* layers = schematic::CreateLayerBar(schematic::kEditorProfile, splitter);
    // Unlike the palette, the layer bar goes straight to the main frame's chain, and so works on
    // the active drawing window.
    layers->SetCommandHandler([this](std::uint32_t id) { OnCommand(static_cast<int>(id)); });
    layers->SetStateProvider([this](std::uint32_t id) { return CommandStateOf(static_cast<int>(id)); });
    frame->SetLayerBar(layers, layers->ListBoxOf(schematic::kActiveLayerListId));
    frame->SetPaneBinder([this, frame](schematic::CDravPageView& view) { BindPane(*frame, view); });
    frame->onStatusText = [this](const std::string& text) { statusBar()->showMessage(platform::toQString(text)); };
    // After the event has done its work: Undo, Cut, Copy ... follow the edit.
    frame->onUserInput = [this] { QTimer::singleShot(0, this, [this] { UpdateCommandStates(); }); };
    return frame;
}

// The saved placement of the drawing's position among the open drawings
// ("Window%d") when it is usable, else the size of a new window (three
// quarters of the MDI area), as a cascaded window has.
void CMainFrame::PlaceNewChild(QMdiSubWindow& child, const schematic::CDravDrawing& drawing)
{
    // The index is the drawing's place in the shell's list: the third open drawing reads placement
    // 2. A drawing the shell does not list gets the number of open drawings as its index.
    const std::vector<schematic::CDravDrawing*> open = OpenDrawings();
    const auto at = std::find(open.begin(), open.end(), &drawing);
    const auto stored = schematic::LoadDrawingWindowPlacement(static_cast<int>(at - open.begin()));
    if (!stored || !schematic::PlaceChildWindow(child, *m_mdi, stored->normalPosition)) {
        const platform::Size32 size = schematic::NewChildSize(schematic::ChildWindowArea(*m_mdi));
        child.resize(size.cx, size.cy);
    }
}

QMdiSubWindow* CMainFrame::OpenChild(schematic::CDravDrawing& drawing)
{
    QWidget* content = m_factory(drawing);
    // Content that is itself a QMdiSubWindow, as a CChildFrame is, comes back as the same object;
    // other content is wrapped in a new subwindow. The cast further down tells the two apart.
    QMdiSubWindow* child = m_mdi->addSubWindow(content);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(platform::toQString(drawing.GetTitle()));
    child->installEventFilter(this);
    // Entered before the window is activated, because the activation handler looks up the drawing
    // here through ActiveDrawing.
    m_children[child] = &drawing;
    PlaceNewChild(*child, drawing);
    if (auto* frame = dynamic_cast<schematic::CChildFrame*>(child)) {
        frame->InitialUpdateFrame(true, m_rulersShown);
        frame->RefreshTitle();
    } else {
        child->show();
    }
    m_mdi->setActiveSubWindow(child);
    // Told directly as well, since no activation signal comes when this window is already the
    // active one.
    m_app.OnActiveDrawingChanged(&drawing);
    RefreshTitle();
    BuildHelpMenuOnce();
    return child;
}

void CMainFrame::CloseChildrenOf(schematic::CDravDrawing& drawing)
{
    // A close still scheduled would otherwise meet a later drawing made at
    // the same address.
    m_pendingCloses.erase(&drawing);
    // Collected first, because the loop below erases from the map and would invalidate an iterator
    // running over it.
    std::vector<QMdiSubWindow*> closing;
    for (const auto& [child, owner] : m_children)
        if (owner == &drawing)
            closing.push_back(child);
    for (QMdiSubWindow* child : closing) {
        // The entry and the filter go before the window, so that signals sent during its removal
        // no longer find the drawing and no close question is asked.
        m_children.erase(child);
        child->removeEventFilter(this);
        m_mdi->removeSubWindow(child);
        // At once: the window's view must leave the drawing before it goes.
        delete child;
    }
    // The shell must not go on pointing at a drawing that is about to disappear.
    if (m_app.Shell().CurrentDrawing() == &drawing)
        m_app.Shell().SetCurrentDrawing(nullptr);
    m_app.OnActiveDrawingChanged(ActiveDrawing());
    RefreshTitle();
}

void CMainFrame::CloseChildrenLater(schematic::CDravDrawing& drawing)
{
    schematic::CDravDrawing* target = &drawing;
    // A second request while one is waiting adds nothing, so the drawing is closed once.
    if (!m_pendingCloses.insert(target).second)
        return;
    QTimer::singleShot(0, this, [this, target] {
        // The entry is gone when CloseChildrenOf ran in the meantime; the address may then belong
        // to no drawing or to a new one.
        if (m_pendingCloses.erase(target) == 0)
            return;
        // The address is only compared with the open drawings and not followed until it is found
        // among them.
        const auto open = OpenDrawings();
        if (std::find(open.begin(), open.end(), target) != open.end())
            m_app.Shell().CloseDrawing(*target);
    });
}

void CMainFrame::ActivateChildOf(schematic::CDravDrawing& drawing)
{
    // When a drawing has several windows, the first one found in the map is activated, not
    // necessarily the one used last.
    for (const auto& [child, owner] : m_children)
        if (owner == &drawing) {
            m_mdi->setActiveSubWindow(child);
            return;
        }
}

schematic::CChildFrame* CMainFrame::ActiveChildFrame() const
{
    // The current subwindow stays set while another window of the desktop has the focus, where
    // activeSubWindow would give null. With no window the cast gives null as well.
    return dynamic_cast<schematic::CChildFrame*>(m_mdi->currentSubWindow());
}

std::vector<schematic::CChildFrame*> CMainFrame::ChildFramesOf(const schematic::CDravDrawing& drawing) const
{
    std::vector<schematic::CChildFrame*> frames;
    for (QMdiSubWindow* child : m_mdi->subWindowList())
        if (auto* frame = dynamic_cast<schematic::CChildFrame*>(child); frame && &frame->Drawing() == &drawing)
            frames.push_back(frame);
    return frames;
}

schematic::CDravDrawing* CMainFrame::ActiveDrawing() const
{
    QMdiSubWindow* child = m_mdi->currentSubWindow();
    // With no current subwindow the search is for a null key, which is not in the map, and the
    // answer is null.
    const auto it = m_children.find(child);
    return it == m_children.end() ? nullptr : it->second;
}

// A menu does not show the prompt of a greyed command under the mouse: the
// frame shows it (a greyed command whose prompt tells why it is greyed),
// after the menu has cleared the status bar.
void CMainFrame::ShowGreyedPrompt(const QMenu& menu, QPoint at)
{
    const QAction* action = menu.actionAt(at);
    if (!action || action->isEnabled() || action->statusTip().isEmpty())
        return;
    // The text is copied, since the action may be gone when the timer runs.
    const QString prompt = action->statusTip();
    QTimer::singleShot(0, this, [this, prompt] { statusBar()->showMessage(prompt); });
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove)
        if (auto* menu = qobject_cast<QMenu*>(watched))
            ShowGreyedPrompt(*menu, static_cast<QMouseEvent*>(event)->position().toPoint());
    if (event->type() == QEvent::Close) {
        auto* child = qobject_cast<QMdiSubWindow*>(watched);
        // The count test matters: ChildMayClose indexes the map, which would add a null drawing
        // for a window that is not in it.
        if (child && m_children.count(child) && !ChildMayClose(child)) {
            // Ignoring tells the caller that the close was refused, and returning true keeps the
            // window from handling the event and accepting it again.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A drawing with another window open closes this one only; the last window
// asks to save and then closes the drawing (later, outside this event).
bool CMainFrame::ChildMayClose(QMdiSubWindow* child)
{
    schematic::CDravDrawing* drawing = m_children[child];
    // With two windows on one drawing the first close counts 2 and just drops its entry; the
    // second counts 1 and has to ask.
    const bool last = std::count_if(m_children.begin(), m_children.end(),
                                    [&](const auto& entry) { return entry.second == drawing; }) == 1;
    if (!last) {
        // Removed now, because the window deletes itself after closing and the map would keep a
        // pointer to it.
        m_children.erase(child);
        return true;
    }
    // The answer is false even after a successful save: the window stays until the scheduled close
    // of the whole drawing.
    if (drawing->SaveModified())
        CloseChildrenLater(*drawing);
    return false;
}

// ---- closing -------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    // The questions run in this order and the first refusal skips the rest. Nothing has been
    // stopped yet, so only the flag needs to be put back.
    if (!m_app.CloseSymbolEditor() || (m_closeQuestion && !m_closeQuestion()) || !AskToSaveAll(OpenDrawings())) {
        // The program goes on as before: the tick keeps serving the mailbox.
        m_closing = false;
        event->ignore();
        return;
    }
    m_keeper.SetDestroying();
    m_tick.stop();
    // Remembered before the kill, so that a close that fails further down restarts the autosave
    // only if it was running.
    const bool autosaveWasRunning = m_autosave.Running();
    m_autosave.Kill();
    if (!m_app.Shell().CloseAllDrawings()) {
        // A drawing whose ".view" file could not be written stays open at
        // the user's word, and the program with it, serving as before.
        m_closing = false;
        m_keeper.SetDestroying(false);
        m_tick.start();
        if (autosaveWasRunning)
            m_autosave.Start(m_app.Context().AutosaveInterval());
        event->ignore();
        return;
    }
    // Drawings the shell does not own (a tool's, a test's) lose their windows.
    while (!m_children.empty())
        CloseChildrenOf(*m_children.begin()->second);
    event->accept();
}

void CMainFrame::CommitData(QSessionManager& manager)
{
    // When the session allows no questions, nothing is asked and nothing is saved here.
    if (!manager.allowsInteraction())
        return;
    const bool saved = AskToSaveAll(OpenDrawings());
    // Ends the time for questions, so it must follow the last one; other programs may then ask
    // theirs. A refusal by the user cancels the logout.
    manager.release();
    if (!saved)
        manager.cancel();
}

// The tool bar wraps its rows at the main window's width.
void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Only a new width changes how the rows wrap, so a change of height alone, such as one caused
    // by the bar's own rows, does not lay it out again.
    if (m_toolBar.bar && event->size().width() != event->oldSize().width())
        m_toolBar.bar->Relayout();
}

void CMainFrame::changeEvent(QEvent* event)
{
    // The event comes for maximizing and restoring too; only minimizing puts the active window
    // back to the normal tool.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        if (QMdiSubWindow* child = m_mdi->currentSubWindow())
            if (auto* frame = dynamic_cast<schematic::CChildFrame*>(child))
                frame->SetEditTool(schematic::ID_TOOL_NORMAL);
    QMainWindow::changeEvent(event);
}

// ---- timers ----------------------------------------------------------------------

void CMainFrame::PollDatabaseBuilder()
{
    m_app.PollDatabaseBuilder();
}

bool CMainFrame::ReconnectActiveDrawing()
{
    schematic::CDravDrawing* drawing = ActiveDrawing();
    // Having no drawing, an unattached browser, a refusal and an exception all answer false. Only
    // a success makes this drawing the shell's current one.
    if (!drawing || !drawing->Browser().IsAttached())
        return false;
    try {
        if (!drawing->Browser().ReconnectToMarriks())
            return false;
    } catch (const platform::DispatchError&) {
        return false;
    }
    m_app.Shell().SetCurrentDrawing(drawing);
    return true;
}

std::vector<schematic::CDravDrawing*> CMainFrame::OpenDrawings()
{
    return m_app.Shell().OpenDrawings();
}

void CMainFrame::ScheduleClose(int delayMs)
{
    // While a close is waiting, further requests are dropped, even ones with a shorter delay.
    if (m_closeScheduled)
        return;
    m_closeScheduled = true;
    QTimer::singleShot(delayMs, this, [this] {
        // Cleared before closing, so that a close can be scheduled again when the user refuses
        // this one.
        m_closeScheduled = false;
        close();
    });
}

void CMainFrame::Beep()
{
    platform::messages().beep(platform::mb::IconWarning);
}

// ---- placement -------------------------------------------------------------------

bool CMainFrame::LoadPlacement()
{
    const auto bytes = platform::getProfileBinary(schematic::kEditorProfile, schematic::kPreferences, "MainWindow");
    // The size is checked before decoding, which gets only a pointer and cannot tell how many
    // bytes are there.
    if (!bytes || bytes->size() < platform::WindowPlacement::kSize)
        return false;
    const platform::WindowPlacement stored = platform::WindowPlacement::decode(bytes->data());
    // The virtual geometry spans all screens, so a window on a second one is kept there. Without a
    // usable screen a square of 4096 stands in.
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry() : QRect();
    if (screen.width() <= 0 || screen.height() <= 0)
        screen = QRect(0, 0, 4096, 4096);
    // The far edges are made from position and width because QRect::right() is one less: 0 + 1920
    // gives 1920, not 1919.
    const platform::Rect32 placed =
        PlaceOnScreen(stored.normalPosition,
                      {screen.left(), screen.top(), screen.left() + screen.width(), screen.top() + screen.height()});
    if (placed.width() > 0 && placed.height() > 0)
        setGeometry(placed.left, placed.top, placed.width(), placed.height());
    constexpr std::uint32_t kShowMaximized = 3;
    // Set after the geometry, so that the stored rectangle is the size the window goes back to
    // when it is no longer maximized.
    if (stored.showCmd == kShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void CMainFrame::SavePlacement() const
{
    const platform::WindowPlacement placement = schematic::PlacementOf(*this);
    std::uint8_t bytes[platform::WindowPlacement::kSize];
    placement.encode(bytes);
    platform::writeProfileBinary(schematic::kEditorProfile, schematic::kPreferences, "MainWindow", bytes, sizeof bytes);
}

} // namespace drav5

namespace drav5 {

// ---- the Help-folder menu and the recent symbol files ------------------------------

void CMainFrame::BuildHelpFolderMenu()
{
    if (!m_helpMenu)
        return;
    schematic::FillHelpMenu(*m_helpMenu, m_helpFolder, [this](unsigned id) { OnCommand(static_cast<int>(id)); });
    // About was made anew with the menu: the frame's command states follow it.
    for (QAction* action : m_helpMenu->actions()) {
        // The map has to point to the new About action; UpdateCommandStates would otherwise keep
        // working on the one that was replaced.
        if (action->data().toUInt() == schematic::kHelpAboutId) {
            action->setProperty(kCommandProperty, static_cast<int>(schematic::kHelpAboutId));
            m_actions[static_cast<int>(schematic::kHelpAboutId)] = action;
        }
    }
}

void CMainFrame::RegisterHelpFolderButtons(bool reset)
{
    if (!m_toolBar.bar)
        return;
    const std::string root = platform::installRoot();
    schematic::RegisterBitmapButtons(m_toolBar, m_helpFolder.Buttons(root), root, reset);
}

void CMainFrame::BuildHelpMenuOnce()
{
    // Called for every window opened; the flag makes the first one do the work.
    if (m_helpMenuBuilt)
        return;
    BuildHelpFolderMenu();
    RegisterHelpFolderButtons(true);
    m_helpMenuBuilt = true;
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again each time the window was hidden, but the menu and the buttons are set
    // up only on the first.
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    RegisterHelpFolderButtons(false);
    m_helpFolder.ClearBitmaps();
    BuildHelpFolderMenu();
}

bool CMainFrame::HelpFolderCommand(int id)
{
    // A negative id would turn into a huge unsigned one, -1 into 4294967295, so it is turned away
    // before the cast.
    if (id < 0)
        return false;
    return schematic::RunHelpFolderCommand(m_helpFolder, static_cast<std::uint32_t>(id), m_openHelpFile);
}

void CMainFrame::RebuildRecentSymbolMenu()
{
    // With an error code the call does not throw when the current folder is gone; the path is then
    // empty and the menu is still built.
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    schematic::FillRecentSymbolMenu(*m_fileMenu, m_recentSymbolAnchor, m_recentSymbolActions,
                                    schematic::BuildRecentSymbolMenu(m_app.RecentSymbols(), current),
                                    [this](std::uint32_t id) { OnCommand(static_cast<int>(id)); });
}

} // namespace drav5
