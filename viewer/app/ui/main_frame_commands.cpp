// The main frame's menus of the graph document's commands: the Edit menu, the
// Graph menu (autoscale, rescale modes, cursors, traces), the additions to
// the File, Options, Actions and Calculator menus, their enabling and check
// marks, and the routing of each command to the active document.
#include "viewer/app/ui/main_frame.h"

#include "common/dialogs/ui/custom_tool_bar.h"
#include "viewer/app/document_commands.h"
#include "viewer/app/ui/child_frame.h"
#include "viewer/app/ui/trova_app.h"
#include "viewer/dialogs/ui/graph_clipboard_qt.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/dialogs/ui/plot_dialogs.h"
#include "viewer/dialogs/ui/trace_colors_dlg.h"
#include "viewer/document/graph_doc.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <algorithm>
#include <span>

namespace trova {

namespace {

using graphdoc::CTrovaDoc;

// One item of a menu table; id 0 is a separator.
struct Item {
    // Zero stands for a separator, so no real command may have the id 0.
    int id;
    // Null on separators. On the others an ampersand marks the access key, a doubled one shows a
    // single ampersand, and the part after a tab is the key shown at the right.
    const char* text;
};

// A table fixes only the order and wording. An item gets its handler in BuildDocumentMenus, and
// only if IsDocumentMenuCommand or is_frame_command knows its id; a new row with another id would
// give an item that does nothing when chosen.
constexpr Item kEditItems[] = {
    {doccmd::Undo, "&Undo\tCtrl+Z"},
    {doccmd::Redo, "&Redo\tShift+Ctrl+Z"},
    {0, nullptr},
    {CTrovaDoc::kCmdCut, "Cu&t\tCtrl+X"},
    {CTrovaDoc::kCmdCopy, "&Copy\tCtrl+C"},
    {CTrovaDoc::kCmdPaste, "&Paste\tCtrl+V"},
    {doccmd::Clear, "Cl&ear\tDel"},
    {0, nullptr},
    {doccmd::SelectAll, "Select All\tCtrl+A"},
    {0, nullptr},
    {doccmd::TextLabel, "&Text Label"},
    {CTrovaDoc::kCmdRenamePlot, "Re&name Plot..."},
    {doccmd::RenameAxes, "Rename &Axes..."},
};

constexpr Item kUnlinkItems[] = {
    {32861, "&All Traces (x && y)"},
    {32862, "&Selected Traces (x && y)"},
    {32867, "All Traces (&y only)"},
    {32868, "Selected &Traces (y only)"},
};
constexpr Item kLinkItems[] = {
    {32863, "&All Traces (x && y)"},
    {32864, "&Selected Traces (x && y)"},
    {32869, "All Traces (&y only)"},
    {32870, "Selected &Traces (y only)"},
};
constexpr Item kTileItems[] = {
    {32865, "&All Traces (x && y)"},
    {32866, "&Selected Traces (x && y)"},
    {32871, "&All Traces (&y only)\tCtrl+T"},
    {32872, "&Selected &Traces (y only)"},
};

constexpr Item kRescaleItems[] = {
    {doccmd::RescaleNone, "&No Auto Re-Scale"}, {doccmd::RescaleLinked, "&Linked Re-Scale"},
    {doccmd::RescaleTiled, "&Tiled Re-Scale"},  {0, nullptr},
    {CTrovaDoc::kCmdLinkXAxes, "Link &X Axes"},
};

// These texts are starting values: for ids from FirstCursor to LastCursor, UpdateDocumentCommands
// puts the text from CursorMenuText in their place.
constexpr Item kCursorItems[] = {
    {32839, "Show &Default Cursors"},
    {32840, "Show &Non-Default Cursors"},
    {0, nullptr},
    {32842, "&Reset Cursors\tHome"},
    {0, nullptr},
    {32843, "Get X at Cursor 0\tF7"},
    {32844, "Get X at Cursor 1\tF8"},
    {32845, "Get Y at Cursor 0\tF5"},
    {32846, "Get Y at Cursor 1\tF6"},
    {32847, "Get X Delta\tF10"},
    {32848, "Get Y Delta\tF9"},
    {0, nullptr},
    {32850, "Move Cursor 0 to X\tF3"},
    {32851, "Move Cursor 1 to X\tF4"},
    {32852, "Move Cursor 0 <- to a(y)\tF11"},
    {32853, "Move Cursor 1 <- to a(y)\t<--"},
    {32854, "Move Cursor 0 -> to a(y)\tF12"},
    {32855, "Move Cursor 1 -> to a(y)\t-->"},
};

constexpr Item kTraceItems[] = {
    {doccmd::TraceProperties, "&Trace Properties"},
    {doccmd::HideSelected, "&Hide Selected Trace(s)"},
    {doccmd::ShowAll, "&Show All Traces"},
};

constexpr Item kLabelItems[] = {
    {35030, "&Average"},
    {35031, "Ma&ximum"},
    {35032, "Mi&nimum"},
    {35033, "&Peak to Peak"},
    {35034, "&RMS"},
    {35035, "&Std. Deviation"},
    {35040, "Cursor 0-1 Delta &X"},
    {35041, "Cursor 0-1 Delta &Y"},
    {35038, "Cursor &0 Comment"},
    {35039, "Cursor &1 Comment"},
    {35042, "Trace &Comment"},
    {0, nullptr},
    {CTrovaDoc::kCmdAutoLabelCursor0, "Auto Label, Cursor &0"},
    {CTrovaDoc::kCmdAutoLabelCursor1, "Auto Label, Cursor &1"},
};

// The leading separator parts these items from those already in the Options menu, since fill_menu
// appends at the end.
constexpr Item kOptionsItems[] = {
    {0, nullptr},
    {doccmd::Grid, "&Grid Characteristics..."},
    {doccmd::TraceColors, "Trace &Colors && Styles..."},
    {CTrovaDoc::kCmdLegendFont, "Le&gend Font..."},
    {CTrovaDoc::kCmdLabelFont, "&Label Font..."},
    {CTrovaDoc::kCmdUseRichTextLabels, "&Use Rich Text Labels"},
    {CTrovaDoc::kCmdMargins, "&Margins..."},
};

constexpr Item kActionsItems[] = {
    {0, nullptr},
    {CTrovaDoc::kCmdDoCommandScript, "&Do Command Script\tCtrl+R"},
    {CTrovaDoc::kCmdAbortCommandScript, "&Abort Command Script"},
};

// Items that carry a check mark when their state says so.
constexpr int kCheckable[] = {doccmd::ScaleLinear,
                              doccmd::ScaleLinearLog,
                              doccmd::ScaleLogLinear,
                              doccmd::ScaleLogLog,
                              doccmd::ScaleSmith,
                              doccmd::RescaleNone,
                              doccmd::RescaleLinked,
                              doccmd::RescaleTiled,
                              CTrovaDoc::kCmdLinkXAxes,
                              32839,
                              32840,
                              CTrovaDoc::kCmdUseRichTextLabels,
                              CTrovaDoc::kCmdLinkMasterTrace};

// The commands that need the window system: the clipboard's and the two
// preference dialogs that have no document handler.
constexpr int kFrameCommands[] = {CTrovaDoc::kCmdCopy,         CTrovaDoc::kCmdCut, CTrovaDoc::kCmdPaste,
                                  CTrovaDoc::kCmdSaveAsScript, doccmd::Grid,       doccmd::TraceColors};

// Adds the items of a table (separators included) through add.
template <class Add>
void fill_menu(QMenu* menu, std::span<const Item> items, const Add& add)
{
    for (const Item& item : items) {
        // The id is tested before the text is used, because a separator's text is null.
        if (item.id)
            add(menu, item);
        else
            menu->addSeparator();
    }
}

// Decides which of two routes a command takes, both for running it and for its state. An id in
// kFrameCommands needs a case in RunFrameDocumentCommand too: without one it ends there with false
// and is never offered to RunDocumentMenuCommand.
bool is_frame_command(int id)
{
    return std::ranges::find(kFrameCommands, id) != std::end(kFrameCommands);
}

// The state of a frame command as a pair, enabled first and checked second. None of them carries a
// check mark, so the second value stays false.
CommandState frame_command_state(const CTrovaDoc* document, int id)
{
    if (!document)
        return {};
    switch (id) {
    case CTrovaDoc::kCmdCopy:
    case CTrovaDoc::kCmdCut:
    case CTrovaDoc::kCmdSaveAsScript: return {document->OnUpdateNeedsPlots(), false};
    // Asks the clipboard at this moment, so the answer holds only until its content changes.
    case CTrovaDoc::kCmdPaste: return {viewerdlg::ClipboardOffersPaste(*document), false};
    // Grid and Trace Colors come here: an open document is all they need.
    default: return {true, false};
    }
}

} // namespace

QAction* CMainFrame::AddDocumentCommand(QMenu* menu, int id, const char* text)
{
    // The keys after the tab are shown only: the graph view's key handler
    // runs them, so that they never take keys from the Command window.
    const QString full = QString::fromLatin1(text);
    // Takes the part before the first tab, so "&Undo\tCtrl+Z" reaches AddCommand as "&Undo". No
    // handler is passed, as BuildDocumentMenus connects the action later.
    QAction* action = AddCommand(menu, id, full.section(QLatin1Char('\t'), 0, 0));
    // With the tab back in the text, the menu shows the key in its right-hand column, but Qt
    // registers no shortcut for it.
    action->setText(full);
    return action;
}

// The Edit, Options, Actions, File and Calculator menus and the Load Script and Save Script items
// must exist before this runs, because the builders look them up and use them straight away. The
// loop comes after the four builders since it can only connect actions that are already in
// commands_.
void CMainFrame::BuildDocumentMenus()
{
    BuildEditMenu();
    BuildOptionsAdditions();
    BuildGraphMenu();
    BuildCalculatorItems();
    // Every document command of the menus, the Graph Type items built with
    // the Options menu included, runs on the active document.
    for (const auto& [id, action] : commands_) {
        // The map also holds the frame's own commands, such as Exit; they are passed over and keep
        // the handlers they have.
        if (!IsDocumentMenuCommand(id) && !is_frame_command(id))
            continue;
        // UpdateDocumentCommand acts only on ids in this list, so it also bounds what the updates
        // may enable or check.
        document_command_ids_.push_back(id);
        // Qt flips the mark of a checkable action on a click, before triggered is sent. The mark
        // is therefore only provisional until UpdateDocumentCommand sets it from the document's
        // state.
        action->setCheckable(std::ranges::find(kCheckable, id) != std::end(kCheckable));
        // Only the id is captured. The document is looked up at the click, so the same action
        // serves whichever graph window is active then.
        connect(action, &QAction::triggered, this, [this, id = id] { RunActiveDocumentCommand(id); });
    }
}

void CMainFrame::BuildEditMenu()
{
    fill_menu(FindTopMenu(QStringLiteral("&Edit")), kEditItems,
              [this](QMenu* menu, const Item& item) { AddDocumentCommand(menu, item.id, item.text); });
}

void CMainFrame::BuildOptionsAdditions()
{
    const auto add = [this](QMenu* menu, const Item& item) { AddDocumentCommand(menu, item.id, item.text); };
    fill_menu(FindTopMenu(QStringLiteral("&Options")), kOptionsItems, add);
    fill_menu(FindActionsMenu(), kActionsItems, add);
    // File Properties and Export Waveforms stand with the file commands, Save
    // As Script (the graph as a script) with the Command window's scripts.
    QMenu* file = FindTopMenu(QStringLiteral("&File"));
    QAction* save_as_script = AddDocumentCommand(file, CTrovaDoc::kCmdSaveAsScript, "Save As Scr&ipt...");
    // AddDocumentCommand puts the item at the end of the File menu. removeAction takes it off the
    // menu without deleting it, so the same action can go in again just above Save Script.
    file->removeAction(save_as_script);
    file->insertAction(Command(cmd::SaveScript), save_as_script);
    // Both items and the separator are inserted directly above this fixed item, so they keep the
    // order in which they are added: Export Waveforms, File Properties, separator, Load Script.
    QAction* before = Command(cmd::LoadScript);
    for (const Item& item : {Item{CTrovaDoc::kCmdExportWaveforms, "Export &Waveforms..."},
                             Item{doccmd::FileProperties, "&File Properties"}}) {
        QAction* action = AddDocumentCommand(file, item.id, item.text);
        file->removeAction(action);
        file->insertAction(before, action);
    }
    file->insertSeparator(before);
}

void CMainFrame::BuildGraphMenu()
{
    auto* graph = new QMenu(QStringLiteral("&Graph"), this);
    // insertMenu places the new menu in front of the one given, so Graph stands to the left of
    // Actions.
    menuBar()->insertMenu(FindActionsMenu()->menuAction(), graph);
    const auto fill = [this](QMenu* menu, std::span<const Item> items) {
        fill_menu(menu, items, [this](QMenu* into, const Item& item) { AddDocumentCommand(into, item.id, item.text); });
    };
    fill(graph->addMenu(QStringLiteral("Auto Scale && &Unlink")), kUnlinkItems);
    fill(graph->addMenu(QStringLiteral("Auto Scale && &Link")), kLinkItems);
    fill(graph->addMenu(QStringLiteral("&Tile Traces")), kTileItems);
    graph->addSeparator();
    fill(graph, kRescaleItems);
    graph->addSeparator();
    fill(graph, kTraceItems);
}

void CMainFrame::BuildCalculatorItems()
{
    // Four items stay above the scripts: the label and cursor menus, the
    // master-trace link and a separator.
    const auto add = [this](QMenu* menu, const Item& item) { AddDocumentCommand(menu, item.id, item.text); };
    // Each submenu counts as one item here, however many entries it has. Another item added in
    // this method would change the count of four.
    QMenu* calculator = FindCalculatorMenu();
    fill_menu(calculator->addMenu(QStringLiteral("&Labels")), kLabelItems, add);
    fill_menu(calculator->addMenu(QStringLiteral("&Cursors")), kCursorItems, add);
    AddDocumentCommand(calculator, CTrovaDoc::kCmdLinkMasterTrace, "&Link Master Trace");
    calculator->addSeparator();
}

void CMainFrame::RunActiveDocumentCommand(int id)
{
    // With no graph window active the command is dropped silently.
    if (graphdoc::CTrovaDoc* document = GetActiveDocument())
        RunDocumentCommand(*document, id);
}

// The document need not be the active one: menu items pass the active document, while other
// callers name their own.
bool CMainFrame::RunDocumentCommand(graphdoc::CTrovaDoc& document, int id)
{
    const bool ran =
        is_frame_command(id) ? RunFrameDocumentCommand(document, id) : RunDocumentMenuCommand(document, id);
    // The tool bar's buttons show the states the command left.
    if (ran && tool_bar_)
        tool_bar_->UpdateCommandStates();
    // False means that neither route knew the id; the tool bar is then left as it was.
    return ran;
}

// True means that the id was recognised, not that something changed: a cancelled dialog also gives
// true.
bool CMainFrame::RunFrameDocumentCommand(graphdoc::CTrovaDoc& document, int id)
{
    switch (id) {
    case CTrovaDoc::kCmdCopy:
    case CTrovaDoc::kCmdCut: {
        const auto frames = ChildFramesOf(document);
        // The picture takes the size of the content of the document's first graph window, without
        // the window's title and border. A document with no window gets 640 by 400.
        const QSize size = frames.empty() ? QSize(640, 400) : frames.front()->widget()->size();
        // Copy and Cut differ only in the flag, which is true for Cut.
        viewerdlg::CopyToClipboard(document, id == CTrovaDoc::kCmdCut, size.width(), size.height());
        return true;
    }
    case CTrovaDoc::kCmdPaste: viewerdlg::PasteFromClipboard(document); return true;
    case CTrovaDoc::kCmdSaveAsScript: SaveDocumentAsScript(document); return true;
    case doccmd::Grid:
        // The views are redrawn only when the dialog reports true, so otherwise they stay
        // untouched.
        if (viewerdlg::RunGridDialog(this, document))
            document.RefreshViewsAndScaling();
        return true;
    case doccmd::TraceColors:
        if (viewerdlg::RunTraceColorsDialog(this, document))
            document.RefreshViewsAndScaling();
        return true;
    default: return false;
    }
}

// Sets one item from the active document. An id with no action, or one that BuildDocumentMenus did
// not take up, is ignored, so the frame's own commands are not disturbed.
void CMainFrame::UpdateDocumentCommand(int id)
{
    QAction* action = Command(id);
    if (!action || std::ranges::find(document_command_ids_, id) == document_command_ids_.end())
        return;
    const graphdoc::CTrovaDoc* document = GetActiveDocument();
    // The document may be null here, and both routes are asked all the same. An id for which
    // DocumentMenuState has no answer gets the default CommandState.
    const CommandState state = is_frame_command(id) ? frame_command_state(document, id)
                                                    : DocumentMenuState(document, id).value_or(CommandState{});
    action->setEnabled(state.enabled);
    if (action->isCheckable())
        action->setChecked(state.checked);
}

// States come first, then the cursor texts. The texts depend on the program's cursor pair and not
// on a document, so they are renewed even when no graph window is open.
void CMainFrame::UpdateDocumentCommands()
{
    for (int id : document_command_ids_)
        UpdateDocumentCommand(id);
    // The Cursors items name the pair of cursors the bar controls.
    const graphdoc::ViewerProgram& program = app_.Program();
    // The range includes LastCursor. Ids in it that have no menu item are skipped below.
    for (int id = doccmd::FirstCursor; id <= doccmd::LastCursor; ++id) {
        const std::string text = CursorMenuText(id, program.FirstCursor, program.SecondCursor);
        // An empty text leaves the item as it is. Any other replaces the whole text, including the
        // key after the tab, so that key must be part of the new text to stay visible.
        if (QAction* action = Command(id); action && !text.empty())
            action->setText(QString::fromStdString(text));
    }
}

// Call this once for each window, as a second connection would drop the same traces twice. The
// lambda keeps the window and its document by address, so both must live as long as the view can
// send the signal; the connection itself ends with the view or the frame.
void CMainFrame::ConnectGraphViewDrops(CChildFrame& child)
{
    viewerdlg::CGraphView* view = child.View();
    graphdoc::CTrovaDoc* document = &child.Document();
    connect(view, &viewerdlg::CGraphView::TracesDropped, this,
            [this, &child, document](const QMimeData* data, Qt::DropAction, const QPoint& point) {
                // A drop can land on a window that is not in front. It is activated first, so that
                // the document receiving the traces is also the active one.
                if (mdi_->activeSubWindow() != &child)
                    mdi_->setActiveSubWindow(&child);
                // The formats are read within the signal, because the mime data belongs to the
                // drag and may be gone once the drop is over.
                document->DropTraces(viewerdlg::ReadTransferFormats(*data), {point.x(), point.y()});
            });
}

} // namespace trova
