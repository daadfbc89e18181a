// The graph documents' commands in the viewer's menus, through the real
// application object and main frame under the offscreen platform: copy and
// paste between two graphs, the Edit menu's enabling, the Graph Type items,
// the cursor and label commands, and the dialogs the commands open.
#include "viewer/app/document_commands.h"
#include "viewer/app/ui/child_frame.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/app/ui/trova_app.h"

#include "common/dialogs/ui/custom_tool_bar.h"
#include "platform/message_service.h"
#include "testsupport/modal_answer.h"
#include "testsupport/temporary_hive.h"
#include "viewer/dialogs/page_dialogs.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/dialogs/ui/cursor_bar.h"
#include "viewer/dialogs/ui/graph_clipboard_qt.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/dialogs/ui/plot_dialogs.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/graph/graph_label.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSpinBox>

#include "testsupport/test_main.h"
#include "viewer/app/tests/running_viewer.h"

#include <gtest/gtest.h>

namespace trova {
namespace {

// A wave that stays above zero, against a scale that starts at zero.
constexpr const char* kWave = "let t = vector(100)\r\nlet v = sin(t / 8) + 2\r\nplot v";

// Adds menu helpers to the running viewer. QAction::trigger() opens no menu, and items take their
// enabling, check marks and texts when their menu is about to show, so the helpers emit
// aboutToShow themselves before they read or trigger an item.
struct Commands : RunningViewer {
    void SetUp() override
    {
        RunningViewer::SetUp();
        // The clipboard belongs to the application object, not to the viewer of one test. Without
        // this, traces copied in one test could enable Paste in the next, and
        // EditMenuFollowsTheGraphAndTheClipboard starts from a clipboard with nothing to paste.
        QGuiApplication::clipboard()->clear();
    }
    graphdoc::CTrovaDoc& graph_with_wave()
    {
        // The script runs in whichever graph is active now, so a test that wants the wave in a new
        // graph has to call OnFileNew first. The reference stays bound to that document when
        // another one becomes active.
        graphdoc::CTrovaDoc& doc = active();
        doc.Bridge()->ExecuteShown(kWave);
        return doc;
    }
    QAction& action(int id)
    {
        QAction* a = frame().Command(id);
        EXPECT_NE(a, nullptr) << id;
        return *a;
    }
    // Runs the menu item as a user would: the menu opens (its items take
    // their states) and the item is chosen when it is enabled.
    void open_menus()
    {
        // Every top menu is opened, since a caller may pass an id from any of them. Actions of the
        // menu bar that carry no menu are skipped.
        for (QAction* top : frame().menuBar()->actions())
            if (top->menu())
                emit top->menu()->aboutToShow();
    }
    bool choose(int id)
    {
        // The state has to be refreshed before isEnabled is read, or the answer would describe the
        // graph as it was when the menu last opened. False means the item was disabled and nothing
        // ran, so a test can assert on either outcome.
        open_menus();
        if (!action(id).isEnabled())
            return false;
        action(id).trigger();
        // Work that the command posted to the event loop is finished here, so that the checks
        // after choose() see its result.
        QApplication::processEvents();
        return true;
    }
    bool enabled(int id)
    {
        // Only the Edit menu is refreshed, which makes this fit for Edit items alone; an item of
        // another menu would show the state of an earlier opening. Nothing is triggered, unlike in
        // choose().
        emit frame().FindTopMenu(QStringLiteral("&Edit"))->aboutToShow();
        return action(id).isEnabled();
    }
    static int trace_count(const graphdoc::CTrovaDoc& doc)
    {
        // The counts of all plots are added up, so a graph without plots gives 0.
        int n = 0;
        for (const graph::CGraphPlot* plot : doc.Plots())
            n += plot->GetTraceCount(false);
        return n;
    }
};

// The trace counts tell the story: the source has 1 and the new graph 0; copy and paste make that
// 1 and 1; cut and paste make it 0 and 2. Each command acts on the active graph, so the test must
// switch graphs before each side's turn.
TEST_F(Commands, TracesCopiedInOneGraphPasteIntoAnother)
{
    graphdoc::CTrovaDoc& first = graph_with_wave();
    ASSERT_TRUE(choose(doccmd::SelectAll));
    ASSERT_TRUE(choose(graphdoc::CTrovaDoc::kCmdCopy));
    // The clipboard owns this object, and the pointer is good only until the contents change, so
    // it is used here before the next copy and never deleted.
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    // One copy offers two forms of the same selection: the traces as graph data, and a PNG picture
    // that programs without knowledge of graph data can take.
    EXPECT_TRUE(offered->hasFormat(viewerdlg::TransferMimeType(graphdoc::CTrovaDoc::kTracesFormat)));
    EXPECT_TRUE(offered->hasFormat(QStringLiteral("image/png")));

    app->OnFileNew();
    graphdoc::CTrovaDoc& second = active();
    // The new graph must be a second document, not the first one reused; otherwise the counts
    // below would compare a graph with itself.
    ASSERT_NE(&second, &first);
    EXPECT_EQ(trace_count(second), 0);
    ASSERT_TRUE(choose(graphdoc::CTrovaDoc::kCmdPaste));
    EXPECT_EQ(trace_count(second), 1);
    EXPECT_EQ(trace_count(first), 1) << "copy leaves the source as it was";

    // Cut takes the traces away from the graph it copies from.
    frame().ActivateDocument(first);
    // Select All comes again before the cut, so the test does not depend on the selection having
    // outlived the switch to the other graph and back.
    ASSERT_TRUE(choose(doccmd::SelectAll));
    ASSERT_TRUE(choose(graphdoc::CTrovaDoc::kCmdCut));
    EXPECT_EQ(trace_count(first), 0);
    frame().ActivateDocument(second);
    ASSERT_TRUE(choose(graphdoc::CTrovaDoc::kCmdPaste));
    // The second graph held one trace from the first paste. A count of 2 shows that pasting adds
    // to what is there and does not replace it.
    EXPECT_EQ(trace_count(second), 2);
}

TEST_F(Commands, AMeasurementLabelCopiedAloneReachesTheOtherGraph)
{
    graphdoc::CTrovaDoc& first = graph_with_wave();
    // This command puts one label on the plot, which is the label the rest of the test copies.
    ASSERT_TRUE(choose(35031)) << "Maximum needs a plot with a single-valued x";
    ASSERT_EQ(first.Labels().size(), 1u);
    // Copy takes what is selected. With the trace still selected it could travel along with the
    // label, and the target would then end with two traces instead of one.
    for (graph::CGraphTrace* trace : first.CurrentPlot()->Traces())
        trace->SetSelected(false);
    // The flag is set directly, without a click in the graph, so Copy has to find the selected
    // label by reading the flag when the menu opens.
    first.Labels().front()->selected = true;
    ASSERT_TRUE(choose(graphdoc::CTrovaDoc::kCmdCopy));
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(
        viewerdlg::TransferMimeType(graphdoc::CTrovaDoc::kLabelsFormat)));

    app->OnFileNew();
    // The target gets a wave of its own before the paste. It therefore starts with one trace and
    // no label, and the counts of one label and one trace afterwards show that the label alone
    // arrived.
    graphdoc::CTrovaDoc& second = graph_with_wave();
    ASSERT_TRUE(choose(graphdoc::CTrovaDoc::kCmdPaste));
    EXPECT_EQ(second.Labels().size(), 1u);
    EXPECT_EQ(trace_count(second), 1) << "only the label was on the clipboard";
}

// One graph is led through its states in order: empty, with a wave, with foreign text on the
// clipboard, with a label made, undone and redone, and at last closed. Each step builds on the one
// before, so they cannot be reordered.
TEST_F(Commands, EditMenuFollowsTheGraphAndTheClipboard)
{
    // An empty graph: nothing to copy, clear or undo, nothing to paste.
    for (int id : {graphdoc::CTrovaDoc::kCmdCopy, graphdoc::CTrovaDoc::kCmdCut, graphdoc::CTrovaDoc::kCmdPaste,
                   doccmd::Clear, doccmd::SelectAll, doccmd::Undo, doccmd::Redo})
        EXPECT_FALSE(enabled(id)) << id;

    // The wave brings something to copy, cut, clear and select, but the clipboard is still as
    // SetUp left it, so Paste alone has to stay disabled.
    graph_with_wave();
    for (int id : {graphdoc::CTrovaDoc::kCmdCopy, graphdoc::CTrovaDoc::kCmdCut, doccmd::Clear, doccmd::SelectAll})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(graphdoc::CTrovaDoc::kCmdPaste)) << "the clipboard holds nothing of ours";
    QGuiApplication::clipboard()->setText(QStringLiteral("plain text"));
    EXPECT_FALSE(enabled(graphdoc::CTrovaDoc::kCmdPaste)) << "text is no graph data";

    // A label made from the menu is one undo step; undo and redo follow it.
    ASSERT_TRUE(choose(35031));
    EXPECT_TRUE(enabled(doccmd::Undo));
    // One undo must remove the label completely, and one redo must bring back exactly one.
    ASSERT_TRUE(choose(doccmd::Undo));
    EXPECT_TRUE(active().Labels().empty());
    EXPECT_TRUE(enabled(doccmd::Redo));
    ASSERT_TRUE(choose(doccmd::Redo));
    EXPECT_EQ(active().Labels().size(), 1u);

    app->CloseAllDocuments(false);
    EXPECT_FALSE(enabled(graphdoc::CTrovaDoc::kCmdCopy)) << "no graph open";
}

// The wave runs between 1 and 3, so its y axis can be logarithmic, while x begins at 0, which has
// no logarithm. That is why Linear-Log can be chosen and the two types with a logarithmic x axis
// cannot.
TEST_F(Commands, GraphTypeItemsReachTheScaleTypeAndCarryTheCheckMark)
{
    graphdoc::CTrovaDoc& doc = graph_with_wave();
    // The pointer is kept across the command, so the checks below look at the same trace whose
    // scale type the menu changes.
    const graph::CGraphTrace* trace = doc.CurrentPlot()->GetCurrentTrace();
    ASSERT_NE(trace, nullptr);
    open_menus();
    EXPECT_TRUE(action(cmd::GraphLinear).isChecked());
    EXPECT_FALSE(action(cmd::GraphLogLinear).isEnabled()) << "the x scale starts at zero";
    EXPECT_FALSE(action(cmd::GraphLogLog).isEnabled());

    ASSERT_TRUE(choose(cmd::GraphLinearLog));
    // Axis 0 is x and axis 1 is y, and the type names give x first: Linear-Log leaves x linear and
    // makes y logarithmic.
    EXPECT_TRUE(trace->IsLog(1));
    EXPECT_FALSE(trace->IsLog(0));
    // choose() opened the menus before it triggered the item, so the check marks still date from
    // before the change. They have to be opened once more.
    open_menus();
    EXPECT_FALSE(action(cmd::GraphLinear).isChecked());
    EXPECT_TRUE(action(cmd::GraphLinearLog).isChecked());
}

TEST_F(Commands, CursorAndRescaleItemsActOnTheActiveGraph)
{
    graph_with_wave();
    ASSERT_TRUE(choose(32843)); // Get X at Cursor 0
    // The value read at the cursor goes to two places, the frame's accumulator text and the cursor
    // bar. In the bar the cursor's name has to stand last, after the value.
    EXPECT_NE(frame().AccumulatorText().find("Left Horz Cursor"), std::string::npos) << frame().AccumulatorText();
    const QString bar = frame().CursorBar()->Accumulator();
    EXPECT_TRUE(bar.endsWith(QStringLiteral("Left Horz Cursor"))) << bar.toStdString();

    ASSERT_TRUE(choose(doccmd::RescaleLinked));
    // One choice has to reach both the stored preference and the Add Waveform dialog's model; each
    // shows the linked mode as 1.
    EXPECT_EQ(app->Program().Preferences().Values().rescale_mode, 1);
    EXPECT_EQ(frame().AddTraceDialog()->Model().RescaleMode(), 1) << "Add Waveform shows the mode";
    ASSERT_TRUE(choose(doccmd::RescaleNone));
    // The rescale items exclude one another, so after choosing None the mark must also have left
    // Linked.
    open_menus();
    EXPECT_TRUE(action(doccmd::RescaleNone).isChecked());
    EXPECT_FALSE(action(doccmd::RescaleLinked).isChecked());
}

TEST_F(Commands, CursorItemsNameTheControlledPair)
{
    // The pair is changed behind the frame's back, with no notice to the menus, so the right texts
    // can only come from opening them. The numbers 2 and 5 differ from each other, so an item that
    // used the wrong cursor of the pair would show.
    app->Program().FirstCursor = 2;
    app->Program().SecondCursor = 5;
    open_menus();
    // Qt shows what follows the tab as the shortcut in the menu's right column, so changing the
    // cursor number has to leave that part in place.
    EXPECT_EQ(action(32843).text().toStdString(), "Get X at Cursor 2\tF7");
    EXPECT_EQ(action(32853).text().toStdString(), "Move Cursor 5 <- to a(y)\t<--");
    EXPECT_EQ(action(32842).text().toStdString(), "&Reset Cursors\tHome") << "names no cursor";
}

TEST_F(Commands, DoCommandScriptRunsTheCommandWindowOnTheActiveGraph)
{
    EXPECT_FALSE(choose(graphdoc::CTrovaDoc::kCmdDoCommandScript)) << "an empty Command window";
    // The semicolon after the last line is there on purpose: the script must still plot its one
    // trace, and the Output window must say that the semicolon was removed.
    frame().SetCommandText(std::string(kWave) + ";");
    ASSERT_TRUE(choose(graphdoc::CTrovaDoc::kCmdDoCommandScript));
    EXPECT_EQ(trace_count(active()), 1);
    EXPECT_NE(frame().OutputText().find("A trailing semicolon was removed."), std::string::npos);
    open_menus();
    EXPECT_FALSE(action(graphdoc::CTrovaDoc::kCmdAbortCommandScript).isEnabled()) << "the script has ended";
}

// What a script printed reaches the Output window once, run from the menu
// or from a script file of the Calculator menu.
TEST_F(Commands, AScriptsOutputShowsOnce)
{
    // The search goes on one character after each hit, so overlapping hits count as well: "aa" in
    // "aaa" gives 2.
    const auto count = [this](const std::string& text) {
        const std::string shown = frame().OutputText();
        int n = 0;
        for (std::size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1))
            ++n;
        return n;
    };
    // The marker also stands in the command itself, so a count of 1 means that the printed text
    // arrived once and that the command line was not copied to the Output window with it.
    frame().SetCommandText("echo menu-run-marker");
    ASSERT_TRUE(choose(graphdoc::CTrovaDoc::kCmdDoCommandScript));
    EXPECT_EQ(count("menu-run-marker"), 1) << frame().OutputText();
    active().Bridge()->ExecuteShown("echo file-run-marker");
    EXPECT_EQ(count("file-run-marker"), 1) << frame().OutputText();
}

// The tool bar's Zoom and Normal buttons switch the active graph's tool and
// show which one is on; with the Zoom tool a dragged box zooms both axes.
TEST_F(Commands, TheZoomAndNormalButtonsSwitchTheGraphsToolAndShowIt)
{
    graphdoc::CTrovaDoc& doc = graph_with_wave();
    korvalen::CCustomToolBar* bar = frame().ToolBar();
    viewerdlg::CGraphView* view = frame().ActiveGraphView();
    ASSERT_TRUE(bar && view);
    // The buttons are items of the bar's model and not widgets of their own, so a click is aimed
    // at the middle of the item's rectangle. An item from 20 to 44 is hit at 32.
    const auto button = [bar](std::uint32_t id) {
        const int index = bar->model().CommandToIndex(id);
        EXPECT_GE(index, 0) << id;
        const korvalen::BarRect& r = bar->model().itemRects()[static_cast<std::size_t>(index)];
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    // Reads the style bits in the model without refreshing them, so after a click the bar itself
    // must have brought them up to date.
    const auto checked = [bar](std::uint32_t id) {
        const int index = bar->model().CommandToIndex(id);
        return (bar->model().records()[static_cast<std::size_t>(index)].style & korvalen::tbs::Checked) != 0;
    };
    // Qt gives a move event no button of its own and reports the held ones separately; press and
    // release name the left button. sendEvent delivers at once and straight to the widget, so the
    // checks need no wait.
    const auto mouse = [](QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), b, held, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    };
    const auto click = [&](std::uint32_t id) {
        mouse(*bar, QEvent::MouseButtonPress, button(id), Qt::LeftButton);
        mouse(*bar, QEvent::MouseButtonRelease, button(id), Qt::NoButton);
    };
    bar->UpdateCommandStates();
    EXPECT_TRUE(checked(viewerdlg::kMenuNormalCursor));
    EXPECT_FALSE(checked(viewerdlg::kMenuZoomCursor));

    click(viewerdlg::kMenuZoomCursor);
    EXPECT_TRUE(view->ZoomCursorOn());
    // A second click on the tool in use keeps it: the box still zooms.
    click(viewerdlg::kMenuZoomCursor);
    EXPECT_TRUE(view->ZoomCursorOn());
    EXPECT_TRUE(checked(viewerdlg::kMenuZoomCursor));
    EXPECT_FALSE(checked(viewerdlg::kMenuNormalCursor));
    const graph::CGraphTrace* trace = doc.CurrentPlot()->GetCurrentTrace();
    // The spans are taken before the drag, because the zoom changes the axes of this same trace.
    const double x_span = trace->AxisMaximum(0) - trace->AxisMinimum(0);
    const double y_span = trace->AxisMaximum(1) - trace->AxisMinimum(1);
    const graph::CGraphPlot& plot = *doc.CurrentPlot();
    // The box goes from a third to half of the plot's width, and from two thirds to half of its
    // height, counted up from the bottom as widget y grows downwards. Each side is 1/6 of the
    // plot, so the new spans fall well below the half that is checked.
    const QPoint from(plot.left + plot.width / 3, plot.bottom - plot.height * 2 / 3);
    const QPoint to(plot.left + plot.width / 2, plot.bottom - plot.height / 2);
    mouse(*view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The drag passes through the midpoint, so the view sees movement under way before it reaches
    // the final corner.
    mouse(*view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(*view, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(*view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_LT(trace->AxisMaximum(0) - trace->AxisMinimum(0), x_span / 2) << "the box zooms the x axis";
    EXPECT_LT(trace->AxisMaximum(1) - trace->AxisMinimum(1), y_span / 2) << "and the y axis";
    EXPECT_EQ(frame().StatusText(), graphdoc::kHintZoom);

    click(viewerdlg::kMenuNormalCursor);
    EXPECT_FALSE(view->ZoomCursorOn()) << "the arrow is the select tool again";
    click(viewerdlg::kMenuNormalCursor);
    EXPECT_FALSE(view->ZoomCursorOn()) << "and stays so when clicked again";
    EXPECT_TRUE(checked(viewerdlg::kMenuNormalCursor));
    EXPECT_FALSE(checked(viewerdlg::kMenuZoomCursor));

    // Esc in the graph ends the zoom tool too; the buttons follow.
    click(viewerdlg::kMenuZoomCursor);
    ASSERT_TRUE(checked(viewerdlg::kMenuZoomCursor));
    // The key goes straight to the view, so the test does not depend on which window has the
    // keyboard focus. The zoom tool was confirmed to be on just before; otherwise Esc would have
    // nothing to end.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &esc);
    EXPECT_FALSE(view->ZoomCursorOn());
    EXPECT_TRUE(checked(viewerdlg::kMenuNormalCursor));

    // Without a graph window the buttons have nothing to act on.
    app->CloseAllDocuments(false);
    // No click brings the bar up to date here, so its states are refreshed by hand before the
    // greyed bit is read.
    bar->UpdateCommandStates();
    const int zoom = bar->model().CommandToIndex(viewerdlg::kMenuZoomCursor);
    EXPECT_NE(bar->model().records()[static_cast<std::size_t>(zoom)].style & korvalen::tbs::Greyed, 0u);
}

// Each command opens its dialog over the graph; the dialog is cancelled.
TEST_F(Commands, CommandsOpenTheirDialogs)
{
    struct Case {
        int id;
        const char* title;
    };
    const Case cases[] = {
        {doccmd::FileProperties, "Trova File Properties"},
        {graphdoc::CTrovaDoc::kCmdMargins, "Set Margins"},
        {graphdoc::CTrovaDoc::kCmdRenamePlot, "Rename Plot"},
        {doccmd::TraceProperties, "Trace Properties"},
        {doccmd::RenameAxes, "Edit Axis Legends"},
        {doccmd::Grid, "Grid Characteristics"},
        {graphdoc::CTrovaDoc::kCmdLegendFont, "Legend Font"},
    };
    graph_with_wave();
    for (const Case& c : cases) {
        QString seen;
        {
            // The wait for the dialog ends with the command, so that a
            // command that opened none leaves nothing to close later.
            QObject command;
            // The answer is arranged before the command runs, because the command does not return
            // until its modal dialog has closed.
            korvalen::test::AnswerNextModal(
                [&seen](QDialog& dialog) {
                    seen = dialog.windowTitle();
                    dialog.reject();
                },
                &command);
            EXPECT_TRUE(choose(c.id)) << c.id;
        }
        // If no dialog opened, the text is still empty and the comparison fails with the command's
        // id. The loop then goes on to the remaining commands.
        EXPECT_EQ(seen.toStdString(), c.title) << c.id;
    }
}

// The margins chosen come back side by side, as one undo step.
TEST_F(Commands, MarginsChosenInTheDialogReachTheGraph)
{
    graph_with_wave();
    korvalen::test::AnswerNextModal(
        [](QDialog& modal) {
            // Another dialog under the same command would give null here, and the spin boxes
            // belong to this type alone.
            auto* dialog = dynamic_cast<viewerdlg::CMarginsDlg*>(&modal);
            ASSERT_NE(dialog, nullptr);
            for (int side :
                 {viewerdlg::kMarginLeft, viewerdlg::kMarginTop, viewerdlg::kMarginRight, viewerdlg::kMarginBottom})
                dialog->Spin(side)->setValue(side + 1);
            dialog->accept();
        },
        &frame());
    ASSERT_TRUE(choose(graphdoc::CTrovaDoc::kCmdMargins));
    // A new model is built from the graph for each check, so the values come from the document and
    // not from the closed dialog. The four sides have different values, which would reveal two
    // sides swapped.
    EXPECT_EQ(viewerdlg::MarginsModel(active()).Margins(), (std::array<int, 4>{1, 2, 3, 4}));
    ASSERT_TRUE(choose(doccmd::Undo));
    EXPECT_EQ(viewerdlg::MarginsModel(active()).Margins(), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(Commands, TracesDroppedOnAnotherGraphAreAddedThere)
{
    graphdoc::CTrovaDoc& first = graph_with_wave();
    ASSERT_TRUE(choose(doccmd::SelectAll));
    // The payload is what a drag out of the first graph would carry. Taking it directly leaves the
    // clipboard out of the test.
    const auto payload = first.TraceDragPayload();
    ASSERT_TRUE(payload.has_value());

    app->OnFileNew();
    graphdoc::CTrovaDoc& second = active();
    viewerdlg::CGraphView* view = frame().ChildFramesOf(second).front()->View();
    // The drag events keep only a pointer to this object and do not own it, so it has to outlive
    // all three of them.
    QMimeData data;
    data.setData(viewerdlg::TransferMimeType(payload->name),
                 QByteArray(reinterpret_cast<const char*>(payload->bytes.data()),
                            static_cast<qsizetype>(payload->bytes.size())));
    const QPointF middle(view->width() / 2.0, view->height() / 2.0);
    const QPoint at = middle.toPoint();
    // Enter, move and drop follow in the order Qt delivers them, all with Ctrl held, the usual key
    // for a copy.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(view, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(trace_count(second), 1);
}

// The table of the menu commands, headless: every id the menus route is
// answered, and without a document nothing is enabled.
TEST(DocumentMenuCommands, WithoutADocumentNothingIsEnabled)
{
    for (int id : {doccmd::Undo, doccmd::ScaleLinear, 32861, 32872, doccmd::RescaleTiled, 32839, 32855, 35030,
                   graphdoc::CTrovaDoc::kCmdLinkXAxes, graphdoc::CTrovaDoc::kCmdExportWaveforms,
                   graphdoc::CTrovaDoc::kCmdAutoLabelCursor1, doccmd::TextLabel}) {
        // Two kinds of answer are kept apart. A routed id without a document gives a state with
        // nothing set, while an id the table does not know gives no state at all.
        ASSERT_TRUE(IsDocumentMenuCommand(id)) << id;
        EXPECT_EQ(DocumentMenuState(nullptr, id), CommandState{}) << id;
    }
    // These ids are not in the table, so even the disabled state would be a wrong answer for them.
    for (int id : {0, 32774, 32856, 57634, 40100})
        EXPECT_FALSE(DocumentMenuState(nullptr, id).has_value()) << id;
}

TEST(DocumentMenuCommands, CursorTextsFollowThePair)
{
    struct Case {
        int id, low, high;
        const char* text;
    };
    // The id decides which cursor of the pair is named: 32845 with 3 and 4 takes the first, 3, and
    // 32851 with 0 and 12 takes the second, 12. An empty text means that the item names no cursor.
    const Case cases[] = {
        {32844, 0, 1, "Get X at Cursor 1\tF8"},
        {32845, 3, 4, "Get Y at Cursor 3\tF5"},
        {32851, 0, 12, "Move Cursor 12 to X\tF4"},
        {32852, 7, 8, "Move Cursor 7 <- to a(y)\tF11"},
        {32855, 0, 1, "Move Cursor 1 -> to a(y)\t-->"},
        {32847, 0, 1, ""},
        {32839, 0, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CursorMenuText(c.id, c.low, c.high), c.text) << c.id;
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QApplication);
