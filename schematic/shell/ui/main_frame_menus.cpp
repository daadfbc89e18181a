// The main window's run-time menus: configurations, pages, simulation
// set-ups, preferred parts and instance names, each refilled from the
// active drawing window below the entries the menu table gives it; their
// commands; and F1, help on the item under the mouse.
#include "schematic/shell/ui/main_frame.h"

#include "platform/automation.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/configuration_dialogs.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/view/simulation_commands.h"
#include "schematic/view/ui/drav_page_view.h"
#include "schematic/view/ui/print_preview.h"

#include <QAction>
#include <QCursor>
#include <QMdiArea>
#include <QMenu>

#include <algorithm>

namespace drav5 {

namespace {

// Each entry gets an empty popup list, which makes AddRunTimeEntries add it as a command, or as a
// separator when its id is 0.
std::vector<schematic::RunTimeEntry> EntriesOf(const std::vector<schematic::MenuChoice>& choices)
{
    std::vector<schematic::RunTimeEntry> entries;
    for (const schematic::MenuChoice& choice : choices)
        entries.push_back({choice.text, choice.id, choice.checked, {}});
    return entries;
}

// The drawing's preferred-parts list without its first entry, which stands
// for the popup's own first item.
std::vector<schematic::RunTimeEntry> EntriesOf(const std::vector<schematic::CDravDrawing::MenuEntry>& list,
                                               bool skipFirst)
{
    std::vector<schematic::RunTimeEntry> entries;
    // The first entry is dropped at the outer level only: the recursion passes false, so a nested
    // popup keeps all its items. A list of three gives entries 1 and 2, and an empty list gives an
    // empty result because the loop starts past its end.
    for (std::size_t i = skipFirst ? 1 : 0; i < list.size(); ++i)
        entries.push_back({list[i].text, list[i].command, false, EntriesOf(list[i].popup, false)});
    return entries;
}

// Searches depth first and returns the first match, or null when no action has the id. An action
// that opens a submenu is never matched itself, only what lies below it. Separators are skipped
// because their missing data would read as id 0.
QAction* FindActionOf(const QMenu& menu, int id)
{
    for (QAction* action : menu.actions()) {
        if (action->menu()) {
            if (QAction* inner = FindActionOf(*action->menu(), id))
                return inner;
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

// Null is an ordinary answer here, for a kind missing from m_runTimeMenus, so callers test it
// before use.
QMenu* CMainFrame::FindRunTimeMenu(schematic::RunTimeMenu kind) const
{
    const auto it = m_runTimeMenus.find(kind);
    return it == m_runTimeMenus.end() ? nullptr : it->second;
}

// Each run-time popup is filled from the active drawing window as it opens.
void CMainFrame::ConnectRunTimeRefills()
{
    // The popups must be in m_runTimeMenus before this runs, since a kind not found there gets no
    // connection. A second call would connect each refill twice. Qt emits aboutToShow before the
    // popup appears, so the user sees the refilled entries.
    const std::pair<schematic::RunTimeMenu, void (CMainFrame::*)()> refills[] = {
        {schematic::RunTimeMenu::Configurations, &CMainFrame::RebuildConfigurationsMenu},
        {schematic::RunTimeMenu::Pages, &CMainFrame::RebuildPagesMenu},
        {schematic::RunTimeMenu::Setups, &CMainFrame::RebuildSetupsMenu},
        {schematic::RunTimeMenu::PreferredParts, &CMainFrame::RebuildPreferredPartsMenu},
        {schematic::RunTimeMenu::InstanceNames, &CMainFrame::RebuildInstanceNamesMenu}};
    for (const auto& [kind, refill] : refills)
        if (QMenu* popup = FindRunTimeMenu(kind))
            connect(popup, &QMenu::aboutToShow, this, refill);
}

// Appends the entries in order to the menu and recurses for nested popups. It removes nothing;
// FillRunTimeMenu clears the old entries first.
void CMainFrame::AddRunTimeEntries(QMenu& menu, const std::vector<schematic::RunTimeEntry>& entries)
{
    for (const schematic::RunTimeEntry& entry : entries) {
        // Sub-entries are tested before the id, so an entry that has them becomes a submenu
        // whatever its id is. Only an entry without them and with id 0 becomes a separator.
        if (!entry.popup.empty()) {
            AddRunTimeEntries(*menu.addMenu(platform::toQString(entry.text)), entry.popup);
        } else if (entry.id == 0) {
            menu.addSeparator();
        } else {
            QAction* action = menu.addAction(platform::toQString(entry.text));
            // The id kept as data is what FindActionOf later compares to find this action again.
            action->setData(entry.id);
            // Only an entry that is checked now is made checkable; the others stay plain items,
            // and the next refill decides anew.
            action->setCheckable(entry.checked);
            action->setChecked(entry.checked);
            // The id is copied for the lambda because the entry belongs to the caller's list,
            // which is gone by the time the user picks the item.
            const int id = entry.id;
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
    }
}

// Keeps the table's entries of the popup and puts the run-time ones after.
void CMainFrame::FillRunTimeMenu(schematic::RunTimeMenu kind, const std::vector<schematic::RunTimeEntry>& entries)
{
    QMenu* menu = FindRunTimeMenu(kind);
    if (!menu)
        return;
    // Works on a copy of the list, as removeAction changes the menu's own list while the loop
    // runs.
    const QList<QAction*> actions = menu->actions();
    // With 2 fixed entries and 5 actions, indexes 2, 3 and 4 go and 0 and 1 stay. A popup without
    // a stored count reads as 0 and is emptied completely.
    for (qsizetype i = m_fixedEntries[menu]; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        // Actions made by addAction(text) are children of the menu and are deleted here. The
        // action of a submenu is a child of that submenu, so it is only taken out of the list.
        if (actions[i]->parent() == menu)
            delete actions[i];
    }
    AddRunTimeEntries(*menu, entries);
}

// Gives the shown text of the entry with this id, which the set-up and instance name commands use
// as the name itself. It is empty when the popup or the entry is missing, and the callers take
// that as nothing chosen.
QString CMainFrame::RunTimeText(schematic::RunTimeMenu kind, int id) const
{
    const QMenu* menu = FindRunTimeMenu(kind);
    const QAction* action = menu ? FindActionOf(*menu, id) : nullptr;
    return action ? action->text() : QString();
}

void CMainFrame::RebuildConfigurationsMenu()
{
    // Without an active drawing the empty list still goes through FillRunTimeMenu, so the entries
    // of the previous drawing disappear.
    const schematic::CDravDrawing* drawing = ActiveDrawing();
    FillRunTimeMenu(schematic::RunTimeMenu::Configurations, drawing ? EntriesOf(schematic::ConfigurationMenu(*drawing))
                                                                    : std::vector<schematic::RunTimeEntry>{});
}

void CMainFrame::RebuildPagesMenu()
{
    // The numbers are kept after the fill because RunTimeMenuCommand turns a chosen id back into a
    // page through this same list. It is cleared even without a window, so that no page of an
    // earlier drawing can be chosen.
    m_menuPages.clear();
    schematic::CChildFrame* frame = ActiveChildFrame();
    if (frame)
        for (const auto& page : frame->Drawing().Pages())
            m_menuPages.push_back(page->m_number);
    FillRunTimeMenu(schematic::RunTimeMenu::Pages,
                    schematic::PagesMenuEntries(m_menuPages, frame ? frame->PageNumber() : 0));
}

void CMainFrame::RebuildSetupsMenu()
{
    std::vector<std::string> names;
    std::string current;
    if (schematic::CDravDrawing* drawing = ActiveDrawing(); drawing && drawing->Setup().IsAttached()) {
        try {
            names = schematic::ParseSetupNames(drawing->Setup().GetNames());
            // If this call fails, the names are already filled in, which is why the handler has to
            // clear them; current is then still empty.
            current = drawing->Setup().GetConfiguration();
        } catch (const platform::DispatchError&) {
            names.clear(); // the server failed: no set-ups are offered
        }
    }
    FillRunTimeMenu(schematic::RunTimeMenu::Setups, schematic::SetupMenuEntries(names, current));
}

void CMainFrame::RebuildPreferredPartsMenu()
{
    schematic::CDravDrawing* drawing = ActiveDrawing();
    // The list can hold popups within popups, and EntriesOf keeps that nesting for
    // AddRunTimeEntries to build as submenus.
    FillRunTimeMenu(schematic::RunTimeMenu::PreferredParts,
                    drawing ? EntriesOf(drawing->PPLMenu(), true) : std::vector<schematic::RunTimeEntry>{});
}

void CMainFrame::RebuildInstanceNamesMenu()
{
    std::vector<std::string> names;
    schematic::CDravDrawing* drawing = ActiveDrawing();
    if (drawing && drawing->Browser().IsAttached()) {
        try {
            names = drawing->OnUpdateInstanceNames();
        } catch (const platform::DispatchError&) {
            names.clear(); // the browser failed: "<none>" only
        }
    }
    std::vector<schematic::RunTimeEntry> entries = schematic::InstanceNameEntries(names);
    // The check goes to the entry whose text equals the drawing's current instance name. The test
    // for empty names keeps the placeholder entry unchecked when there is nothing to choose from.
    for (schematic::RunTimeEntry& entry : entries)
        entry.checked = drawing && !names.empty() && entry.text == drawing->Work().instanceName;
    FillRunTimeMenu(schematic::RunTimeMenu::InstanceNames, entries);
}

// Set-ups (the chosen one becomes the server's current set-up), pages (the
// active window shows the chosen page) and instance names.
bool CMainFrame::RunTimeMenuCommand(int id)
{
    using schematic::RunTimeMenu;
    // True means the id belongs to these menus, even when nothing could be done for lack of a
    // drawing, a name or a server. False is left for ids outside the three ranges and the edit
    // command.
    schematic::CDravDrawing* drawing = ActiveDrawing();
    if (id >= schematic::kFirstSetupCommand && id <= schematic::kLastSetupCommand) {
        // The name is read from the popup as last filled, and before RebuildSetupsMenu below
        // replaces the entries it comes from.
        const std::string name = platform::fromQString(RunTimeText(RunTimeMenu::Setups, id));
        if (!drawing || name.empty() || !drawing->Setup().IsAttached())
            return true;
        // The server is asked first. If it refuses, the message is shown and the method returns
        // with the shell's selection and the drawing's modified flag untouched.
        try {
            drawing->Setup().SetConfiguration(name);
        } catch (const platform::DispatchError& e) {
            platform::messages().show(e.what(), "Dravmont Error", platform::mb::IconError);
            return true;
        }
        m_app.Shell().SelectSimulationSetup(name);
        drawing->SetModifiedFlag();
        RebuildSetupsMenu();
        return true;
    }
    if (id == schematic::kCmdEditSetup) {
        if (drawing && drawing->Setup().IsAttached())
            EditSimulationSetup(*drawing);
        return true;
    }
    if (id >= schematic::kFirstPageCommand && id <= schematic::kLastPageCommand) {
        schematic::CChildFrame* frame = ActiveChildFrame();
        // The id is resolved against the pages stored at the last refill, so this must come before
        // the rebuild below. A result of 0 or less counts as no page.
        if (const std::int32_t page = schematic::PageOfMenuCommand(m_menuPages, id); frame && page > 0)
            frame->ShowPage(page);
        // Refilled even when no page was shown, so that the entries and the check mark match the
        // window's real state.
        RebuildPagesMenu();
        return true;
    }
    if (id >= schematic::kFirstInstanceNameCommand && id <= schematic::kLastInstanceNameCommand) {
        const std::string name = platform::fromQString(RunTimeText(RunTimeMenu::InstanceNames, id));
        // No refill follows here, unlike for set-ups and pages; the check mark moves when the
        // popup next opens.
        if (drawing && !name.empty()) {
            try {
                drawing->OnInstanceName(name);
            } catch (const platform::DispatchError& e) {
                platform::messages().show(e.what(), "Dravmont Error", platform::mb::IconError);
            }
        }
        return true;
    }
    return false;
}

// Sets the hooks through which a pane reaches the frame and the application. The lambdas hold the
// frame and the view by reference, so both must still exist whenever a hook is called.
void CMainFrame::BindPane(schematic::CChildFrame& frame, schematic::CDravPageView& view)
{
    view.programPrinter = [this]() -> QPrinter& { return m_app.Printer(); };
    // The drawing is looked up when the preview starts, not when the hook is set, so the view must
    // have a page at that moment.
    view.runPreview = [this, &view](schematic::CDravPrintPreview& preview) {
        m_app.RunPrintPreview(*view.GetPage()->GetDrawing(), [&preview] { preview.exec(); });
    };
    view.printSession = [this]() -> schematic::PrintSession& { return m_app.PrintSettings(); };
    view.copyPageToClipboard = [this](schematic::CDravPageView& pane, bool shift, bool color) {
        // The shift state becomes the argument that asks for the format, and the items argument is
        // always false here, so the page is copied and not a selection.
        CopyPagePicture(pane, shift, false, color);
    };
    view.showHelp = [this](int context) { m_app.ShowHelpTopic(context); };
    view.openSymbolInEditor = [this](symbols::CDravSymbol* symbol) {
        m_app.SymbolCommands().OpenSymbolInEditor(symbol, nullptr, 0);
    };
    view.rebuildPagesMenu = [this, &frame] {
        frame.RefreshTitle();
        RebuildPagesMenu();
    };
    view.closePageWindows = [this, &frame](schematic::CDravPage& page) { ClosePageWindows(frame.Drawing(), page); };
    view.showPageWindow = [this, &frame](std::int32_t page) { ShowPageWindow(frame.Drawing(), page); };
    // The X key's Parts Browser is the window's command.
    std::function<bool(int)> viewCommand = view.onViewCommand;
    // The handler already on the view was copied before this assignment and gets every id except
    // the Parts Browser's. Calling view.onViewCommand from inside would instead call this lambda
    // again without end.
    view.onViewCommand = [this, viewCommand](int id) {
        if (id == schematic::kPartsBrowser)
            return OnCommand(id);
        // An empty earlier handler gives false; calling an empty std::function would throw.
        return viewCommand && viewCommand(id);
    };
    std::function<void()> layersChanged = view.onLayersChanged;
    // The earlier handler runs first, so the configurations popup is refilled after it has dealt
    // with the change.
    view.onLayersChanged = [this, layersChanged] {
        if (layersChanged)
            layersChanged();
        RebuildConfigurationsMenu();
    };
}

// Sorts the drawing's windows into those on the page and the rest, then closes the first group or
// moves one of them to another page. With pages 1 and 2 and two windows both on page 1, deleting
// page 1 moves the first window to page 2 and closes the second. If a third window already showed
// page 2, both would close.
void CMainFrame::ClosePageWindows(schematic::CDravDrawing& drawing, const schematic::CDravPage& page)
{
    std::vector<schematic::CChildFrame*> showing;
    bool otherShown = false;
    for (schematic::CChildFrame* frame : ChildFramesOf(drawing)) {
        // A window already due to close counts for neither group; otherwise it could pass for the
        // remaining window and the drawing would end up with none.
        if (frame->ClosePosted())
            continue;
        if (frame->PageNumber() == page.m_number)
            showing.push_back(frame);
        else
            otherShown = true;
    }
    const auto& pages = drawing.Pages();
    // Compares addresses, not numbers, to find the first page that is not the one going away. When
    // there is none, all windows on the page close.
    const auto other = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.get() != &page; });
    for (schematic::CChildFrame* frame : showing) {
        if (otherShown || other == pages.end()) {
            // Later: the page's dialog may still run over this window.
            frame->PostCloseOnce();
        } else {
            frame->ShowPage((*other)->m_number);
            // From here on a window remains, so the others in the list close.
            otherShown = true;
        }
    }
}

void CMainFrame::ShowPageWindow(schematic::CDravDrawing& drawing, std::int32_t page)
{
    // An unknown page number leaves the windows as they are and opens nothing.
    if (!drawing.FindPage(page, false))
        return;
    // The first window on the page is used, but not one whose close is already posted, as it would
    // vanish after being brought up.
    for (schematic::CChildFrame* frame : ChildFramesOf(drawing))
        if (!frame->ClosePosted() && frame->PageNumber() == page) {
            m_mdi->setActiveSubWindow(frame);
            return;
        }
    // The child frame factory can be replaced and may make another kind of window. The cast is
    // then null, and the new window opens without a page being chosen.
    if (auto* frame = dynamic_cast<schematic::CChildFrame*>(OpenChild(drawing)))
        frame->ShowPage(page);
    RebuildPagesMenu();
}

// The set-up server's dialog on the checked set-up (the server's current
// one when none is checked); Done marks the drawing modified.
void CMainFrame::EditSimulationSetup(schematic::CDravDrawing& drawing)
{
    try {
        // The caller has checked that the server is attached. This name is the fallback for when
        // no entry of the popup is checked.
        std::string name = drawing.Setup().GetConfiguration();
        if (QMenu* setups = FindSetupsMenu()) {
            const QList<QAction*> actions = setups->actions();
            // Runs from the last entry back to the first run-time one, so a checked fixed entry is
            // never taken for a set-up. With 2 fixed entries and 5 actions it looks at 4, 3 and 2.
            for (qsizetype i = actions.size() - 1; i >= m_fixedEntries[setups]; --i)
                if (actions[i]->isChecked()) {
                    name = platform::fromQString(actions[i]->text());
                    break;
                }
        }
        // When the dialog returns false, neither the modified flag nor the popup is touched.
        if (drawing.Setup().InvokeEditControlsDialog(name)) {
            drawing.SetModifiedFlag();
            RebuildSetupsMenu();
        }
    } catch (const platform::DispatchError& e) {
        platform::messages().show(e.what(), "Dravmont Error", platform::mb::IconError);
    }
}

// Tries the item under the mouse first and falls through to the index in every other case: no
// window, no page, the mouse outside the pane, no help shown for the item, or an error from the
// browser.
void CMainFrame::OnHelp()
{
    schematic::CChildFrame* frame = ActiveChildFrame();
    schematic::CDravPageView* view = frame ? frame->ActiveView() : nullptr;
    if (view && view->GetPage()) {
        // The cursor is read in screen coordinates and needs two conversions: to the viewport's
        // pixels for the bounds test, then to drawing coordinates for the hit test.
        const QPoint pixel = view->viewport()->mapFromGlobal(QCursor::pos());
        if (view->viewport()->rect().contains(pixel)) {
            const platform::Point32 p = view->PixelToDrawing(pixel);
            try {
                if (frame->Drawing().ShowItemHelp(view->GetPage()->HitTestItem(p.x, p.y)))
                    return;
            } catch (const platform::DispatchError&) {
                // the browser could not show the part's help: the index instead
            }
        }
    }
    m_app.OnHelpIndex();
}

} // namespace drav5
