/*
 * Runs the symbol editor's window: it owns the document, the view and the edit commands, and
 * routes menus, palette and context menu to them. An action made by AddCommand runs its function,
 * after which the title and the enabled and checked states are worked out anew. The document is
 * given this window, whose methods put the questions about libraries, files, stream names and the
 * wizard; each of these tries a settable answer function before it opens a dialog. The callbacks
 * in links tie the window to the rest of the program and may stay unset. Closing passes through
 * closeEvent, which asks about unfinished work and stores the window's place.
 */
#include "schematic/symedit/ui/symbol_edit_frame.h"

#include "common/korvalen_file_dialog.h"
#include "platform/message_service.h"
#include "schematic/dialogs/ui/library_streams_dialog.h"
#include "schematic/dialogs/ui/page_size_dialog.h"
#include "schematic/document/drawing.h"
#include "schematic/symedit/symbol_names.h"
#include "schematic/symedit/symbol_preferences.h"
#include "schematic/symedit/ui/symbol_edit_view.h"
#include "schematic/symedit/ui/symbol_wizard_dialog.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/ui/stream_name_dlg.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <cmath>
#include <tuple>

namespace symedit {

namespace {

constexpr const char* kFrameTitle = "Dravmont Symbol Editor";

struct ToolEntry {
    SymbolTool tool;
    const char* text;
};

// The palette's order; the Tools menu lists them the same way.
constexpr ToolEntry kPaletteTools[] = {
    {SymbolTool::Select, "&Select"},
    {SymbolTool::Zoom, "&Zoom"},
    {SymbolTool::Text, "&Text"},
    {SymbolTool::Line, "&Line"},
    {SymbolTool::QuarterEllipse, "1/&4 Ellipse"},
    {SymbolTool::HalfEllipse, "1/&2 Ellipse"},
    {SymbolTool::Bezier, "&Bezier"},
    {SymbolTool::Polyline, "Pol&yline"},
    {SymbolTool::Rectangle, "&Rectangle"},
    {SymbolTool::RoundRectangle, "Roun&d Rectangle"},
    {SymbolTool::Ellipse, "&Ellipse"},
    {SymbolTool::Polygon, "Poly&gon"},
    {SymbolTool::Pin, "&Pin"},
    {SymbolTool::RenumberPins, "Re&number Pins"},
    {SymbolTool::StartPoint, "S&tarting Point"},
    {SymbolTool::EndPoint, "En&ding Point"},
};

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

CSymbolEditFrame::CSymbolEditFrame(SymbolDocSettings docSettings, SymbolEditorSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_doc(std::make_unique<CSymbolDoc>(std::move(docSettings), this))
{
    // Closing only hides the window; the object lives on and ActivateFrame can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new CSymbolEditView(*m_doc, m_settings, m_prefs, this);
    setCentralWidget(m_view);
    m_view->onDocumentChanged = [this] {
        UpdateTitle();
        RefreshCommands();
    };
    m_view->onContextMenu = [this](QPoint at) { ShowContextMenu(at); };
    m_commandHost = std::make_unique<SymbolFrameCommandHost>(*m_view, m_settings, *this, commandAnswers);
    // Looks at links when called, not now, so the callbacks can be filled in after construction.
    m_commandHost->activeDrawing = [this]() -> std::unique_ptr<SymbolDrawingTarget> {
        return links.activeDrawing ? links.activeDrawing() : nullptr;
    };
    m_commandHost->showHelp = [this](std::int32_t helpContext) {
        if (links.showHelp)
            links.showHelp(helpContext);
    };
    // Holds references to the document and the host, so both must exist before this line.
    m_editCommands = std::make_unique<SymbolEditCommands>(*m_doc, *m_commandHost);
    m_view->runCommand = [this](SymbolEditCommand command) { RunEditCommand(command); };
    // The menus come first: the palette adds its entries through m_menus.at, which throws for a
    // menu that has not been made.
    BuildMenus();
    BuildToolPalette();
    BuildSubdrawingBar();
    m_doc->OnNewDocument();
    // A default size that the stored geometry, if there is any, replaces in the next call.
    resize(900, 700);
    ApplyStoredPreferences();
    UpdateTitle();
    RefreshCommands();
}

// As a child widget the view would otherwise be deleted by the base class destructor, which runs
// after the members, m_doc among them, are gone.
CSymbolEditFrame::~CSymbolEditFrame()
{
    // The view refers to the document: it goes first.
    delete m_view;
    m_view = nullptr;
}

// Makes the action, files it under its id for Command, and keeps the optional enabled test for
// RefreshCommands. An action without a test stays enabled. The refresh follows the run function,
// so the states shown reflect what the command changed. The menu must exist already, and a second
// action with the same id would replace the first in the lookup.
QAction* CSymbolEditFrame::AddCommand(SymbolMenu menu, int id, const QString& text, std::function<void()> run,
                                      std::function<bool()> enabled)
{
    QAction* action = m_menus.at(menu)->addAction(text);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        run();
        UpdateTitle();
        RefreshCommands();
    });
    m_commands[id] = action;
    if (enabled)
        m_enabledWhen[action] = std::move(enabled);
    return action;
}

// Gives null for an id that was never added; callers test for it and leave the entry out.
QAction* CSymbolEditFrame::Command(int id) const
{
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : it->second;
}

// Asks the stored tests of all actions again; some of them also set their own check mark. The tool
// marks follow the view's current tool, so a change of tool made inside the view shows up here as
// well. setChecked does not emit triggered, so this cannot start ChooseTool, which itself ends in
// this method.
void CSymbolEditFrame::RefreshCommands()
{
    for (const auto& [action, enabled] : m_enabledWhen)
        action->setEnabled(enabled());
    if (m_toolGroup)
        for (QAction* action : m_toolGroup->actions())
            action->setChecked(action->data().toInt() == static_cast<int>(m_view->Tools().Tool()));
}

// The order of the calls is the order of the entries. Several helpers add to more than one menu,
// so moving a call can shift entries in menus it does not seem to touch.
void CSymbolEditFrame::BuildMenus()
{
    m_menus[SymbolMenu::File] = menuBar()->addMenu("&File");
    m_menus[SymbolMenu::Edit] = menuBar()->addMenu("&Edit");
    m_menus[SymbolMenu::Tools] = menuBar()->addMenu("&Tools");
    m_menus[SymbolMenu::Options] = menuBar()->addMenu("&Options");
    // True as soon as there is one shape or one pin; an empty symbol greys out saving a copy,
    // printing and fitting.
    const auto needsSymbol = [this] { return !m_doc->Symbol().m_shapes.empty() || !m_doc->Symbol().m_pins.empty(); };

    AddCommand(SymbolMenu::File, kCmdNewSymbol, "&New Symbol", [this] { OnNewSymbol(); });
    AddCommand(SymbolMenu::File, kCmdOpenSymbol, "&Open Symbol...", [this] { OnOpenSymbol(); });
    AddCommand(SymbolMenu::File, kCmdSaveSymbol, "&Save Symbol", [this] {
        m_doc->DoSave(m_doc->PathName(), true);
    })->setShortcut(QKeySequence::Save);
    AddCommand(
        SymbolMenu::File, kCmdSaveSymbolAs, "Save Copy &As...", [this] { m_doc->DoSave("", true); }, needsSymbol);

    // Fills three menus at once: Edit, the start of Options (Line Width to Arrow Heads) and the
    // next group of File.
    BuildEditCommands();
    AddCommand(SymbolMenu::Edit, kCmdSymbolWizard, "Symbol &Wizard...", [this] { m_doc->BuildBoxSymbol({}, false); });
    // The File menu goes on after Place Art and Replace on Drawing.
    BuildLibraryCommands();
    m_menus[SymbolMenu::File]->addSeparator();
    AddCommand(
        SymbolMenu::File, kCmdPrint, "&Print...\tCtrl+P", [this] { OnPrint(); }, needsSymbol);
    m_menus[SymbolMenu::File]->addSeparator();
    // Ctrl+W and Ctrl+Q named outright: the platform's Close key differs
    // between desktops and is missing without one.
    m_menus[SymbolMenu::File]
        ->addAction("&Close Symbol Editor", this, &QWidget::close)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)});

    AddCommand(
        SymbolMenu::Options, kCmdFitToPage, "&Fit to page\tF6", [this] { m_view->FitToPage(); }, needsSymbol)
        ->setShortcut(Qt::Key_F6);
    // The two zoom entries stop at opposite limits: this one is greyed from 16 upwards, Zoom Out
    // from 0.25 downwards.
    AddCommand(
        SymbolMenu::Options, kCmdZoomIn, "Zoom &In\tF7", [this] { m_view->OnZoomCommand(kCmdZoomIn); },
        [this] { return m_view->Zoom() < 16; })
        ->setShortcut(Qt::Key_F7);
    AddCommand(
        SymbolMenu::Options, kCmdZoomOut, "Zoom &Out\tF8", [this] { m_view->OnZoomCommand(kCmdZoomOut); },
        [this] { return m_view->Zoom() > 0.25; })
        ->setShortcut(Qt::Key_F8);
    AddCommand(SymbolMenu::Options, kCmdPageSize, "Drawing &Page Size...", [this] { OnPageSize(); });
    // The view's OnZoomCommand takes these ids, and ShowContextMenu lists the same five numbers,
    // so a change here has to be made there too.
    const std::pair<int, const char*> scales[] = {{33021, "1/4 Default Size"},
                                                  {33022, "1/2 Default Size"},
                                                  {33023, "&Default Size"},
                                                  {33024, "2x Default Size"},
                                                  {33025, "4x Default Size"}};
    for (const auto& [id, text] : scales) {
        // A plain copy, because a lambda cannot portably capture a structured binding before
        // C++20.
        const int command = id;
        AddCommand(SymbolMenu::Options, command, text, [this, command] { m_view->OnZoomCommand(command); });
    }
    QAction* grid = AddCommand(SymbolMenu::Options, kCmdShowGrid, "Show &Grid", [this] {
        m_settings.showGrid = !m_settings.showGrid;
        m_view->RepaintAll();
    });
    grid->setCheckable(true);
    // Not a real test: the entry is always enabled, and the refresh is used to bring the check
    // mark in line with the setting, which can also change when preferences are loaded or
    // restored.
    m_enabledWhen[grid] = [this, grid] {
        grid->setChecked(m_settings.showGrid);
        return true;
    };
    QAction* snap = AddCommand(SymbolMenu::Options, kCmdSnapToGrid, "&Snap to Grid", [this] {
        m_settings.snapToGrid = !m_settings.snapToGrid;
        // Cleared on switching snap on as well as off, so a value set under the former state does
        // not carry over.
        m_view->Tools().m_noPinGridQuestion = false;
    });
    snap->setCheckable(true);
    m_enabledWhen[snap] = [this, snap] {
        snap->setChecked(m_settings.snapToGrid);
        return true;
    };
}

namespace {

// One row per edit command. The enum value becomes the action's id, and a key written after the
// tab is only displayed; the working shortcut comes from ShortcutOf, so changing a key means
// changing both places.
struct EditCommandEntry {
    SymbolMenu menu;
    SymbolEditCommand command;
    const char* text;
};

// The menus' order; Place Art and Replace on Drawing end the File menu's
// saving group.
constexpr EditCommandEntry kEditCommands[] = {
    {SymbolMenu::Edit, SymbolEditCommand::Undo, "&Undo\tCtrl+Z"},
    {SymbolMenu::Edit, SymbolEditCommand::Redo, "&Redo\tShift+Ctrl+Z"},
    {SymbolMenu::Edit, SymbolEditCommand::Clear, "Cl&ear"},
    {SymbolMenu::Edit, SymbolEditCommand::SelectAll, "Select &All\tCtrl+A"},
    {SymbolMenu::Edit, SymbolEditCommand::Rotate, "+  R&otate"},
    {SymbolMenu::Edit, SymbolEditCommand::FlipHorizontal, "-  Flip &Horizontal"},
    {SymbolMenu::Edit, SymbolEditCommand::FlipVertical, "Flip &Vertical"},
    {SymbolMenu::Edit, SymbolEditCommand::MoveToFront, "Move To &Front"},
    {SymbolMenu::Edit, SymbolEditCommand::MoveToBack, "Move To &Back"},
    {SymbolMenu::Options, SymbolEditCommand::LineWidth, "&Line Width...\tCtrl+L"},
    {SymbolMenu::Options, SymbolEditCommand::FillType, "Fill T&ype..."},
    {SymbolMenu::Options, SymbolEditCommand::Font, "&Font..."},
    {SymbolMenu::Options, SymbolEditCommand::TextJustification, "&Text Justification..."},
    {SymbolMenu::Options, SymbolEditCommand::ArrowHeads, "&Arrow Heads..."},
    {SymbolMenu::File, SymbolEditCommand::PlaceArt, "Place Art on Dra&wing"},
    {SymbolMenu::File, SymbolEditCommand::ReplaceOnDrawing, "R&eplace on Drawing..."},
};

// Commands without a key get an empty sequence, which leaves their action with no shortcut.
QKeySequence ShortcutOf(SymbolEditCommand command)
{
    switch (command) {
    case SymbolEditCommand::Undo: return QKeySequence::Undo;
    case SymbolEditCommand::Redo: return QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z);
    case SymbolEditCommand::SelectAll: return QKeySequence::SelectAll;
    case SymbolEditCommand::LineWidth: return QKeySequence(Qt::CTRL | Qt::Key_L);
    default: return {};
    }
}

} // namespace

// Called from the middle of BuildEditCommands, right after Redo, so that Cut, Copy and Paste land
// between Redo's separator and Clear.
void CSymbolEditFrame::BuildClipboardCommands()
{
    const std::tuple<int, const char*, QKeySequence> entries[] = {
        {kCmdCut, "Cu&t\tCtrl+X", QKeySequence::Cut},
        {kCmdCopy, "&Copy\tCtrl+C", QKeySequence::Copy},
        {kCmdPaste, "&Paste\tCtrl+V", QKeySequence::Paste},
    };
    for (const auto& [id, text, keys] : entries) {
        const int command = id;
        QAction* action = AddCommand(
            SymbolMenu::Edit, command, text, [this, command] { RunClipboardCommand(command); },
            [this, command] { return command == kCmdPaste ? m_view->CanPaste() : m_view->CanCopy(); });
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
}

// Refreshes on its own, so the states are right for a direct caller too; through the menu the
// refresh simply runs twice. An unknown id returns before any of it.
void CSymbolEditFrame::RunClipboardCommand(int id)
{
    switch (id) {
    case kCmdCut: m_view->OnCut(); break;
    case kCmdCopy: m_view->OnCopy(); break;
    case kCmdPaste: m_view->OnPaste(); break;
    default: return;
    }
    UpdateTitle();
    RefreshCommands();
}

// Builds the entries from the table and slips separators and the clipboard group in at fixed
// commands. The Edit menu becomes Undo, Redo, then Cut, Copy, Paste, Clear, Select All, then
// Rotate to Move To Back. Reordering the table therefore moves these breaks as well.
void CSymbolEditFrame::BuildEditCommands()
{
    for (const EditCommandEntry& entry : kEditCommands) {
        const SymbolEditCommand command = entry.command;
        if (command == SymbolEditCommand::PlaceArt)
            m_menus.at(SymbolMenu::File)->addSeparator();
        QAction* action = AddCommand(
            entry.menu, static_cast<int>(command), entry.text, [this, command] { RunEditCommand(command); },
            [this, command] {
                // Done before the question, so that IsEnabled does not meet a source symbol that
                // is no longer held. It means a mere refresh can clear m_sourceSymbol in the
                // document.
                DropVanishedSourceSymbol();
                return m_editCommands->IsEnabled(command);
            });
        action->setShortcut(ShortcutOf(command));
        // The view keeps the keys while the in-place text editor has them.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (command == SymbolEditCommand::Redo) {
            m_menus.at(entry.menu)->addSeparator();
            BuildClipboardCommands();
        }
        if (command == SymbolEditCommand::MoveToBack || command == SymbolEditCommand::SelectAll)
            m_menus.at(entry.menu)->addSeparator();
    }
}

// The shared path for menu entries and for commands the view sends through runCommand. Defaults
// are taken from the settings before the run and written back after it, whether or not the command
// succeeded, so both calls must stay around Run. The drawing is brought up only when Place Art
// succeeded.
bool CSymbolEditFrame::RunEditCommand(SymbolEditCommand command)
{
    DropVanishedSourceSymbol();
    m_commandHost->TakeDefaultsFromSettings();
    const bool done = m_editCommands->Run(command);
    m_commandHost->StoreDefaultsInSettings();
    if (done && command == SymbolEditCommand::PlaceArt && links.showDrawing)
        links.showDrawing();
    UpdateTitle();
    RefreshCommands();
    return done;
}

// The document keeps a bare pointer to the symbol it came from. sourceSymbolHeld tells whether
// that symbol still exists for its owner; without the callback there is no way to know and the
// pointer stays.
void CSymbolEditFrame::DropVanishedSourceSymbol()
{
    if (m_doc->m_sourceSymbol && links.sourceSymbolHeld && !links.sourceSymbolHeld())
        m_doc->m_sourceSymbol = nullptr;
}

void CSymbolEditFrame::BuildLibraryCommands()
{
    m_menus[SymbolMenu::File]->addSeparator();
    AddCommand(SymbolMenu::File, kCmdEditLibrary, "Edit Symbol &Library File...", [this] { m_doc->OnEditLibrary(); });
    AddCommand(SymbolMenu::File, kCmdDefragmentLibrary, "&Defragment Library File...",
               [this] { m_doc->OnDefragment(); });
    // The four imports repaint only when the document reports success, so a cancelled or failed
    // one leaves the view as it is.
    AddCommand(SymbolMenu::File, kCmdImport7xSymbol, "Import Dravmont&7.x Symbol...", [this] {
        if (m_doc->OnImport7xSymbol())
            m_view->RepaintAll();
    });
    AddCommand(SymbolMenu::File, kCmdImport8xSymbol, "Import Dravmont&8.x Symbol...", [this] {
        if (m_doc->OnImport8xSymbol())
            m_view->RepaintAll();
    });
    AddCommand(SymbolMenu::File, kCmdImportBitmap, "Import &Bitmap...", [this] {
        if (m_doc->OnImportBitmap())
            m_view->RepaintAll();
    });
    AddCommand(SymbolMenu::File, kCmdImportMetafile, "Import Enhanced &Metafile...", [this] {
        if (m_doc->OnImportMetafile())
            m_view->RepaintAll();
    });
}

// Needs the palette built, since its size hint goes into the placement; 120 by 400 stands in
// without one. Nothing stored means the constructor's size stays, and a stored set without a
// window still decides whether the palette shows.
void CSymbolEditFrame::ApplyStoredPreferences()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    // QRect's right and bottom are the last pixel inside, while Rect32 ends one past it: a screen
    // 1920 wide from 0 has right() 1919 and becomes 0 to 1920.
    const Rect32 screenRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    const QSize palette = m_palette ? m_palette->sizeHint() : QSize(120, 400);
    const std::optional<LoadedSymbolFrame> loaded =
        LoadSymbolPreferences(m_settings, screenRect, {palette.width(), palette.height()});
    if (!loaded)
        return;
    if (loaded->window)
        setGeometry(loaded->window->left, loaded->window->top, loaded->window->right - loaded->window->left,
                    loaded->window->bottom - loaded->window->top);
    if (m_palette)
        m_palette->setVisible(loaded->showToolBar);
}

void CSymbolEditFrame::OnSavePreferences()
{
    SymbolFramePreferences frame;
    const QRect g = geometry();
    frame.window.showCmd = isMaximized() ? 3 : 1;
    frame.window.normalPosition = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    // A corner is recorded only for a floating palette; for a docked one the field stays empty.
    if (m_palette && m_palette->isFloating())
        frame.paletteCorner = Point32{m_palette->x(), m_palette->y()};
    // isHidden tells whether the palette itself was put away, while isVisible would also be false
    // whenever the whole window is off screen.
    frame.showToolBar = m_palette && !m_palette->isHidden();
    SaveSymbolPreferences(m_settings, frame);
}

// Any answer but Yes leaves the settings alone. The menu check marks follow afterwards through the
// refresh that AddCommand attaches.
void CSymbolEditFrame::OnRestorePreferences()
{
    if (platform::messages().show("Are you sure you want to discard all previously saved preferences?",
                                  kSymbolEditorCaption,
                                  platform::mb::YesNo | platform::mb::IconQuestion) != platform::id::Yes)
        return;
    RestoreDefaultSymbolPreferences(m_settings, m_prefs.showGrid != 0);
    if (m_palette)
        m_palette->show();
    m_view->RepaintAll();
}

// Each tool is one action placed in both the Tools menu and the palette, so the two cannot show
// different tools as chosen. These actions bypass AddCommand because ChooseTool does its own
// refresh. The last part continues the Options menu after the grid entries.
void CSymbolEditFrame::BuildToolPalette()
{
    m_palette = new QToolBar("Tool Palette", this);
    m_palette->setObjectName("ToolPalette");
    m_toolGroup = new QActionGroup(this);
    m_toolGroup->setExclusive(true);
    for (const ToolEntry& entry : kPaletteTools) {
        QAction* action = m_menus.at(SymbolMenu::Tools)->addAction(entry.text);
        action->setCheckable(true);
        action->setData(static_cast<int>(entry.tool));
        m_toolGroup->addAction(action);
        m_palette->addAction(action);
        // Tools share the id map with the menu commands, so a tool's enum value must not equal one
        // of their ids or it would replace that entry.
        m_commands[static_cast<int>(entry.tool)] = action;
        const SymbolTool tool = entry.tool;
        connect(action, &QAction::triggered, this, [this, tool] { ChooseTool(tool); });
    }
    addToolBar(Qt::LeftToolBarArea, m_palette);
    QAction* show = AddCommand(SymbolMenu::Options, kCmdShowToolPalette, "Sho&w Tool Palette",
                               [this] { m_palette->setVisible(!m_palette->isVisible()); });
    show->setCheckable(true);
    m_enabledWhen[show] = [this, show] {
        show->setChecked(!m_palette->isHidden());
        return true;
    };
    m_menus.at(SymbolMenu::Options)->addSeparator();
    AddCommand(SymbolMenu::Options, kCmdSavePreferences, "&Save Preferences", [this] { OnSavePreferences(); });
    AddCommand(SymbolMenu::Options, kCmdRestorePreferences, "Restore &Default Prefs",
               [this] { OnRestorePreferences(); });
}

// Stays hidden until SetSubdrawingMode gets a sink. Cancel merely closes the window and leaves the
// question about quitting to closeEvent.
void CSymbolEditFrame::BuildSubdrawingBar()
{
    m_subdrawingBar = new QToolBar("Subdrawing", this);
    m_subdrawingBar->addAction("Finish Subdrawing", this, [this] { OnFinishSubdrawing(); });
    m_subdrawingBar->addAction("Cancel", this, &QWidget::close);
    addToolBar(Qt::BottomToolBarArea, m_subdrawingBar);
    m_subdrawingBar->hide();
}

// The dialog opens in the stored unit, and the unit chosen there is stored for next time, but only
// after OK. The size passes through SnappedPageSize first, so with snapping on the page may differ
// from what was entered.
void CSymbolEditFrame::OnPageSize()
{
    const schematic::SheetSize page{m_doc->PageWidth(), m_doc->PageHeight()};
    const bool metric = m_settings.unitId == kUnitsMetric;
    schematic::CPageSizeDlg dialog(page, schematic::PageSizeChoice::OrientationOf(page),
                                   metric ? schematic::SheetUnits::Millimetres : schematic::SheetUnits::Inches, this);
    if (dialog.DoModal() != schematic::CPageSizeDlg::IDOK)
        return;
    const schematic::SheetSize chosen = dialog.Choice().PageSize();
    const Size32 size = SnappedPageSize({chosen.width, chosen.height}, m_settings.snapToGrid, m_settings.gridSpacing);
    m_settings.unitId = dialog.Choice().Units() == schematic::SheetUnits::Millimetres ? kUnitsMetric : kUnitsInches;
    m_doc->SetPageSize(size.cx, size.cy);
    m_view->RepaintAll();
}

// Borrows the actions of the main menus, so enabled states and checks are shared and the temporary
// menu does not own them. The refresh has to come before exec, which blocks until the menu closes.
// The point is in viewport coordinates.
void CSymbolEditFrame::ShowContextMenu(QPoint at)
{
    QMenu menu(this);
    const int zoomCommands[] = {kCmdZoomIn, kCmdZoomOut, kCmdFitToPage, 33021, 33022, 33023, 33024, 33025};
    for (const int id : zoomCommands)
        if (QAction* action = Command(id))
            menu.addAction(action);
    // These ids are found only if they equal the enum values that BuildEditCommands used as ids;
    // otherwise the entry is silently left out.
    const int placeCommands[] = {kCmdPlaceArtOnDrawing, kCmdReplaceOnDrawing};
    for (const int id : placeCommands)
        if (QAction* action = Command(id))
            menu.addAction(action);
    RefreshCommands();
    menu.exec(m_view->viewport()->mapToGlobal(at));
}

// The tool is set first because the cursor and the palette marks are both derived from it.
void CSymbolEditFrame::ChooseTool(SymbolTool tool)
{
    m_view->Tools().SetTool(tool);
    m_view->UpdateToolCursor();
    m_view->RepaintAll();
    RefreshCommands();
}

void CSymbolEditFrame::UpdateTitle()
{
    const std::string title = m_doc->Title().empty() ? "Untitled" : m_doc->Title();
    setWindowTitle(Q(SymbolFrameTitle(title, m_doc->StreamName(), kFrameTitle, true)) +
                   (m_doc->IsModified() ? " *" : ""));
}

// Asks about unsaved changes and then loads; LoadPath itself does not ask, so other callers must
// have settled that.
bool CSymbolEditFrame::OpenSymbol(const std::string& path)
{
    if (!m_doc->SaveModifiedPrompt(false))
        return false;
    return LoadPath(path);
}

// Three outcomes: success takes over path, title, page and recent list; a failure that left no
// shapes or pins starts a new document; a failure that left the old symbol standing gives it back
// its modified mark.
bool CSymbolEditFrame::LoadPath(const std::string& path)
{
    const bool wasModified = m_doc->IsModified();
    // Cleared for the load; the saved value is put back below if the old symbol survives.
    m_doc->SetModifiedFlag(false);
    const bool opened = m_doc->OnOpenDocument(path);
    if (opened) {
        // An old symbol file has no library yet: its save asks for one.
        const std::string library = IsOldSymbolFile(path) ? std::string() : SplitSymbolPath(path).library;
        // The document's path is the library alone, the symbol within it being the stream name.
        // For an old file it is empty, and the title then comes from the file name. The recent
        // list gets the library, a backslash and the stream name when both are known, otherwise
        // the path as given.
        m_doc->SetPathName(library);
        if (library.empty())
            m_doc->SetTitle(FileTitleOf(path));
        SetPageExtent(m_doc->PageWidth(), m_doc->PageHeight());
        m_view->FitToPage();
        // The symbol chosen in the name question is part of what reopens.
        AddToRecentSymbols(library.empty() || m_doc->StreamName().empty() ? path
                                                                          : library + "\\" + m_doc->StreamName());
    } else if (m_doc->Symbol().m_shapes.empty() && m_doc->Symbol().m_pins.empty()) {
        // A read that failed half-way leaves nothing worth keeping.
        NewDocument();
    } else {
        m_doc->SetModifiedFlag(wasModified);
    }
    UpdateTitle();
    RefreshCommands();
    return opened;
}

bool CSymbolEditFrame::LoadLibrarySymbol(const std::string& library, const std::string& stream)
{
    const bool loaded = m_doc->LoadSymbol(library, stream);
    UpdateTitle();
    RefreshCommands();
    return loaded;
}

// Drops path and title before the document starts over, so the title shown at the end is that of
// the new symbol. There is no question about unsaved changes here; OnNewSymbol asks it first.
void CSymbolEditFrame::NewDocument()
{
    m_doc->SetPathName("");
    m_doc->SetTitle(kDefaultSymbolTitle);
    m_doc->OnNewDocument();
    m_view->OnInitialUpdate();
    UpdateTitle();
    RefreshCommands();
}

// Aligning can move the symbol, so fitting the view comes after it.
void CSymbolEditFrame::LoadDrawingSymbol(const symbols::CDravSymbol& symbol)
{
    m_doc->Symbol().LoadFrom(symbol);
    m_view->AlignFirstPinToGrid();
    m_view->FitToPage();
    UpdateTitle();
    RefreshCommands();
}

void CSymbolEditFrame::OnNewSymbol()
{
    if (!m_doc->SaveModifiedPrompt(false))
        return;
    NewDocument();
}

void CSymbolEditFrame::OnOpenSymbol()
{
    const QString path =
        QFileDialog::getOpenFileName(this, "Open Symbol Library", {}, "Symbol Libraries (*.sym *.SYM);;All Files (*)");
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        OpenSymbol(path.toStdString());
}

// The preview asks for a painting through paintRequested whenever it needs one, including for the
// final print, so PrintSymbol may run several times. The printer is declared first because it must
// outlive the preview that points to it.
void CSymbolEditFrame::OnPrint()
{
    // Printing goes through the preview; its Print button prints.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle("Print Preview");
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PrintSymbol(*target, m_fitToSheet); });
    preview.exec();
}

// Lays the drawing page over as many sheets as SheetsFor counts, or with fit scales the symbol
// itself to the printable area. Measurements are in hundredths of a millimetre, so paper size,
// printable area and page size compare directly.
void CSymbolEditFrame::PrintSymbol(QPrinter& printer, bool fit)
{
    const QRectF paperMm = printer.pageLayout().fullRect(QPageLayout::Millimeter);
    // HIMETRIC, rounded: a Letter sheet is 27,940 high, not 27,939.
    const Size32 paper{static_cast<std::int32_t>(std::lround(paperMm.width() * 100)),
                       static_cast<std::int32_t>(std::lround(paperMm.height() * 100))};
    const SheetGrid grid = SheetsFor({m_doc->PageWidth(), m_doc->PageHeight()}, paper, fit);
    QPainter painter;
    // A printer that cannot start leaves nothing to end, so the method returns after the message.
    if (!painter.begin(&printer)) {
        platform::messages().show("Could not start print job.", kSymbolEditorCaption, platform::mb::IconError);
        return;
    }
    const platform::DeviceCaps caps = platform::DeviceCaps::fromDpi(
        printer.width(), printer.height(), printer.logicalDpiX(), printer.logicalDpiY(), platform::DT_RASPRINTER);
    for (int sheet = 1; sheet <= grid.Count(); ++sheet) {
        // Only between sheets: painting starts on the first page already.
        if (sheet > 1)
            printer.newPage();
        platform::PainterDC dc(painter, caps, {true, false});
        dc.setMapMode(platform::MM_HIMETRIC);
        // Pixels divided by dots per inch, times 2540 units per inch: 4800 pixels at 600 dpi make
        // 20,320.
        const Size32 area{schematic::TruncToInt(printer.width() * 2540.0 / printer.logicalDpiX()),
                          schematic::TruncToInt(printer.height() * 2540.0 / printer.logicalDpiY())};
        if (fit) {
            symbols::CEditSymbol& symbol = m_doc->Symbol();
            Rect32 bounds = symbol.GetBoundingRect();
            // Takes the start and end points into the bounds, as they may lie outside what
            // GetBoundingRect covers. Top takes the maximum because y grows upwards.
            for (const Point32 p : {symbol.m_startPos, symbol.m_endPos}) {
                bounds.left = std::min(bounds.left, p.x);
                bounds.right = std::max(bounds.right, p.x);
                bounds.top = std::max(bounds.top, p.y);
                bounds.bottom = std::min(bounds.bottom, p.y);
            }
            // When no fit can be found, the sheet stays blank.
            if (const std::optional<FittedView> fitted = FitRectangle(bounds, area, 200))
                m_view->PaintSymbol(dc, fitted->zoom, fitted->origin);
            continue;
        }
        const SheetPlacement placement = PlaceSheet(sheet, grid, paper, {}, area.cx);
        m_view->PaintSymbol(dc, placement.scale, placement.origin);
    }
    painter.end();
}

// Keeps the address of the caller's rectangle, since closeEvent writes the final place back into
// it; that storage must outlive the window. On the first use, with nothing remembered, a place is
// worked out from the main window, the title bar height and the screen area.
void CSymbolEditFrame::PlaceWindow(std::optional<Rect32>& remembered, const QRect& mainWindow)
{
    m_rememberedPlace = &remembered;
    if (!remembered) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
        const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        remembered =
            FirstFrameRect({mainWindow.left(), mainWindow.top(), mainWindow.right() + 1, mainWindow.bottom() + 1},
                           caption, {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    }
    setGeometry(remembered->left, remembered->top, remembered->right - remembered->left,
                remembered->bottom - remembered->top);
}

// The sink is borrowed, not owned, and must last until the subdrawing is finished or given up. A
// null sink ends the mode and hides the bar.
void CSymbolEditFrame::SetSubdrawingMode(SubdrawingSymbolSink* sink, bool hadSymbol)
{
    m_subdrawingSink = sink;
    m_subdrawingHadSymbol = hadSymbol;
    m_subdrawingBar->setVisible(sink != nullptr);
}

// If CheckPinCount turns the symbol down, the window stays open for more work. Otherwise the
// modified mark, the sink and m_closing are all set before close(), because closeEvent runs inside
// that call and would still ask its questions.
void CSymbolEditFrame::OnFinishSubdrawing()
{
    if (!m_subdrawingSink || !m_doc->CheckPinCount(*m_subdrawingSink, true))
        return;
    m_doc->m_keepModified = false;
    m_doc->SetModifiedFlag(false);
    m_subdrawingSink = nullptr;
    m_closing = true;
    close();
}

// Needs a sink, which closeEvent checks first. After Yes the sink is informed with false, where
// finishing passes true, and is then dropped so that a later close does not ask again.
bool CSymbolEditFrame::ConfirmSubdrawingQuit()
{
    const char* text = m_subdrawingHadSymbol ? "Are you sure you want to quit without editing the symbol?"
                                             : "Are you sure you want to quit without defining a symbol?";
    if (platform::messages().show(text, "Subdrawing", platform::mb::YesNo | platform::mb::IconQuestion) !=
        platform::id::Yes)
        return false;
    m_doc->CheckPinCount(*m_subdrawingSink, false);
    m_subdrawingSink = nullptr;
    return true;
}

// The subdrawing question comes first, then the one about unsaved changes; refusing either ignores
// the event and keeps the window. m_closing, set by OnFinishSubdrawing, skips both.
void CSymbolEditFrame::closeEvent(QCloseEvent* event)
{
    if (!m_closing && m_subdrawingSink && !ConfirmSubdrawingQuit()) {
        event->ignore();
        return;
    }
    if (!m_closing && !m_doc->SaveModifiedPrompt(false)) {
        event->ignore();
        return;
    }
    // Lowered again because the window object is reused: the next close has to ask.
    m_closing = false;
    if (m_rememberedPlace) {
        const QRect g = geometry();
        *m_rememberedPlace = Rect32{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    }
    event->accept();
    // Called last, when the place is stored and the close is accepted.
    if (links.closed)
        links.closed();
}

void CSymbolEditFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !links.activated)
        return;
    // The floating palette belongs to this window: moving to it changes nothing.
    const QWidget* now = QApplication::activeWindow();
    // A docked palette has this frame as its window; only a floating one is a window of its own.
    // When another program is in front, activeWindow gives null, the test fails and the loss of
    // activation is reported.
    if (now && now != this && m_palette && now == m_palette->window() && m_palette->isFloating())
        return;
    links.activated(isActiveWindow());
}

// Without a callback the answer is yes, whereas the other unset links simply do nothing.
bool CSymbolEditFrame::HasActiveDrawingView() const
{
    return !links.hasActiveDrawingView || links.hasActiveDrawingView();
}

void CSymbolEditFrame::NewDrawing()
{
    if (links.newDrawing)
        links.newDrawing();
}

void CSymbolEditFrame::AddToRecentSymbols(const std::string& path)
{
    if (links.addToRecentSymbols)
        links.addToRecentSymbols(path);
}

// With an answer function set, the dialog is not opened at all, and the function's result stands
// for the user's.
bool CSymbolEditFrame::EditLibraryStreams(CQeOleStorage& library)
{
    if (libraryStreamsAnswer)
        return libraryStreamsAnswer(library);
    schematic::CLibraryStreamsDlg dialog(library, this);
    dialog.SetCaption("Rename or Delete Symbols");
    dialog.SetLibraryPath(library.GetPath());
    return dialog.DoModal() == 1;
}

symbols::CSymbolEditHost* CSymbolEditFrame::EditView()
{
    return m_view;
}

void CSymbolEditFrame::AlignFirstPinToGrid()
{
    m_view->AlignFirstPinToGrid();
}

void CSymbolEditFrame::FitToPage()
{
    m_view->FitToPage();
}

void CSymbolEditFrame::FitToPageIfOutside()
{
    m_view->FitToPageIfOutside();
}

// show is needed as well as raise, because a closed frame is only hidden.
void CSymbolEditFrame::ActivateFrame()
{
    show();
    raise();
    activateWindow();
}

// The destructor nulls m_view after deleting it, and a call that comes later is then ignored.
void CSymbolEditFrame::SetPageExtent(std::int32_t width, std::int32_t height)
{
    if (m_view)
        m_view->SetPageExtent(width, height);
}

bool CSymbolEditFrame::AcceptDefaultMarkers()
{
    return platform::messages().show("The symbol has no starting or ending point. Place them at the default points?",
                                     "Symbol Starting and Ending Points",
                                     platform::mb::YesNo | platform::mb::IconQuestion) == platform::id::Yes;
}

std::optional<LibraryChoice> CSymbolEditFrame::ChooseLibrary(const std::string& proposedName)
{
    if (libraryAnswer)
        return libraryAnswer(proposedName);
    return RunFileDialog(LibraryQuestion(), proposedName, FileDialogKind::NewOrExisting);
}

// Shared by ChooseLibrary, which accepts a new name, and ChooseFile, which wants an existing file.
// The recent-folder section starts in the program folder or the symbol library folder as the
// question asks. Cancelling gives nullopt; otherwise the filter index is returned with the path.
std::optional<LibraryChoice> CSymbolEditFrame::RunFileDialog(const FileQuestion& question,
                                                             const std::string& proposedName, FileDialogKind kind)
{
    // A library to save into may be new; one that exists takes the symbol
    // as one more stream, so there is no question about replacing the file.
    const bool existing = kind == FileDialogKind::Existing;
    common::CKorvalenFileDlg dialog(existing, question.defaultExtension, proposedName, question.filter, this,
                                    schematic::kEditorProfile);
    dialog.confirm_overwrite = false;
    dialog.SetTitle(question.title);
    const SymbolDocSettings& folders = m_doc->Settings();
    dialog.SetRecentFolderSection(question.recentSection,
                                  question.startsInProgramFolder ? folders.programFolder : folders.symbolLibraryFolder,
                                  false, kMostRecentFolders);
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK)
        return std::nullopt;
    return LibraryChoice{dialog.GetPathName(), dialog.GetFilterIndex()};
}

// The save or open mode picks the dialog's name rules. Cancelling and accepting an empty name both
// give nullopt, so a returned name is not empty when it comes from the dialog.
std::optional<std::string> CSymbolEditFrame::AskStreamName(const StreamNameQuestion& question)
{
    if (streamNameAnswer)
        return streamNameAnswer(question);
    // The "File Stream" dialog lists the library's symbols to pick from.
    CStreamNameDlg dialog(question.storage, question.saveMode ? StreamNameRules::ModeSave : StreamNameRules::ModeOpen,
                          this);
    dialog.m_strCaption = question.prompt.empty() ? "Symbol Name" : question.prompt;
    dialog.m_strLibrary = question.library;
    dialog.m_strName = question.defaultName;
    if (dialog.DoModal() != QDialog::Accepted || dialog.m_strName.empty())
        return std::nullopt;
    return dialog.m_strName;
}

std::optional<std::string> CSymbolEditFrame::ChooseFile(const FileQuestion& question)
{
    if (fileAnswer)
        return fileAnswer(question);
    // The filter index in the result is dropped; only the path matters to this caller.
    const std::optional<LibraryChoice> chosen = RunFileDialog(question, {}, FileDialogKind::Existing);
    if (!chosen)
        return std::nullopt;
    return chosen->path;
}

std::optional<symbols::BoxSymbolDescription> CSymbolEditFrame::RunSymbolWizard(const std::vector<std::string>& names)
{
    if (wizardAnswer)
        return wizardAnswer(names);
    return RunSymbolWizardDialog(names, this);
}

} // namespace symedit
