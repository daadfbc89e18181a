// The graph windows of the running program (offscreen, private session bus)
// driven with the mouse and the keyboard as a user drives them: panning by
// whole divisions, dragging a y scale, dragging a cursor to the ends of a
// trace, linked x axes, copy and paste between two graphs with the keys,
// dragging a trace out of one graph into another, and the Scaling dialog's
// Link box.
#include "viewer/app/ui/child_frame.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/app/ui/main_frame_windows.h"
#include "viewer/app/ui/trova_app.h"

#include "common/eng_number.h"
#include "viewer/dialogs/cursor_bar.h"
#include "viewer/dialogs/ui/cursor_bar.h"
#include "viewer/dialogs/ui/graph_clipboard_qt.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/dialogs/ui/scaling_dlg.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/tests/doc_fixture.h"
#include "viewer/graph/graph_label.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include "testsupport/test_main.h"
#include "viewer/app/tests/running_viewer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace trova {
namespace {

// x from 0 to 100 in steps of 1; the line rises from 0 to 10 or falls from
// 10 to 0, so that its ID tag (at the last point) sits at the top or the
// bottom of the plot.
constexpr const char* kRising = "let t = vector(101)\r\nlet v = t / 10\r\nplot v";
constexpr const char* kFalling = "let t = vector(101)\r\nlet v = 10 - t / 10\r\nplot v";
// Two plots over x from 0 to 100.
constexpr const char* kTwoPlots = "let t = vector(101)\r\nlet v = t / 10\r\nplot v\r\n"
                                  "newplot second\r\nlet u = vector(101)\r\nlet w = u / 20\r\nplot w";

struct Limits {
    double lo, hi;
};

bool operator==(const Limits& a, const Limits& b)
{
    return a.lo == b.lo && a.hi == b.hi;
}

std::ostream& operator<<(std::ostream& out, const Limits& l)
{
    return out << l.lo << ".." << l.hi;
}

struct Gestures : RunningViewer {
    void SetUp() override
    {
        RunningViewer::SetUp();
        frame().resize(1200, 900);
        frame().show();
        QGuiApplication::clipboard()->clear();
    }

    // A graph with the script's plots, its window maximized and laid out.
    graphdoc::CTrovaDoc& graph(const char* script, bool fresh = false)
    {
        graphdoc::CTrovaDoc& doc = fresh ? *app->OnFileNew() : active();
        doc.Bridge()->ExecuteShown(script);
        lay_out(doc);
        return doc;
    }
    void lay_out(graphdoc::CTrovaDoc& doc)
    {
        frame().ChildFramesOf(doc).front()->showMaximized();
        QApplication::processEvents();
        viewerdlg::CGraphView& v = view(doc);
        v.RenderToImage(v.size());
    }
    viewerdlg::CGraphView& view(const graphdoc::CTrovaDoc& doc) { return *app->FirstView(doc); }

    // --- The mouse and the keys, as the view receives them.
    static void mouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                      Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, QPointF(at), target.mapToGlobal(QPointF(at)), button, held, modifiers);
        QApplication::sendEvent(&target, &event);
    }
    static void press(QWidget& target, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    static void move(QWidget& target, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    static void release(QWidget& target, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    static void drag(QWidget& target, QPoint from, const std::vector<QPoint>& through,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(target, from, modifiers);
        for (const QPoint& p : through)
            move(target, p, modifiers);
        release(target, through.empty() ? from : through.back(), modifiers);
    }
    static void key(QWidget& target, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(&target, &down);
        QKeyEvent up(QEvent::KeyRelease, k, modifiers);
        QApplication::sendEvent(&target, &up);
        QApplication::processEvents();
    }
    // A click on the box of a check box.
    static void click(QCheckBox& button)
    {
        QStyleOptionButton option;
        option.initFrom(&button);
        const QPoint middle = button.style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, &button).center();
        mouse(button, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        mouse(button, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::processEvents();
    }

    // --- What the plots show.
    static graph::CGraphTrace& trace_of(graph::CGraphPlot& plot) { return *plot.GetCurrentTrace(); }
    static Limits limits(graph::CGraphPlot& plot, int axis)
    {
        const graph::CGraphTrace& t = trace_of(plot);
        return {t.GetAxisMin(axis, true), t.GetAxisMax(axis, true)};
    }
    // A point inside the plot, at fractions of its width (from the left)
    // and height (from the top).
    static QPoint inside(const graph::CGraphPlot& plot, double fx, double fy)
    {
        return {plot.left + static_cast<int>(fx * plot.width),
                plot.bottom - plot.height + static_cast<int>(fy * plot.height)};
    }
    static QPoint tag_point(graph::CGraphPlot& plot)
    {
        const graph::CGraphTrace& t = trace_of(plot);
        int x = 0, y = 0;
        t.ValueToPoint(t.drawn_tag_x, t.drawn_tag_y, x, y);
        const int box = plot.CursorBoxSize();
        return {x + box / 2, y};
    }
    static int trace_count(const graphdoc::CTrovaDoc& doc)
    {
        int n = 0;
        for (const graph::CGraphPlot* plot : doc.Plots())
            n += plot->GetTraceCount(false);
        return n;
    }
    bool menu_checked(int id)
    {
        for (QAction* top : frame().menuBar()->actions())
            if (top->menu())
                emit top->menu()->aboutToShow();
        return frame().Command(id)->isChecked();
    }
};

// --- Panning -------------------------------------------------------------------

TEST_F(Gestures, APanMovesTheAxesByWholeDivisionsAndIsOneUndoStep)
{
    graphdoc::CTrovaDoc& doc = graph(kRising);
    graph::CGraphPlot& plot = *doc.CurrentPlot();
    viewerdlg::CGraphView& v = view(doc);
    ASSERT_EQ(limits(plot, 0), (Limits{0, 100}));
    ASSERT_EQ(limits(plot, 1), (Limits{0, 10}));
    const double xs = plot.x_major_step, ys = plot.y_major_step;
    ASSERT_GT(xs, 10);
    ASSERT_GT(ys, 10);

    // Offsets in divisions, in one move from an empty spot above the line;
    // the shift of the limits in divisions (a drag to the right or down
    // lowers x and raises y). A diagonal move goes as far across as down.
    struct Case {
        double dx, dy;
        double x_shift, y_shift;
        bool diagonal;
    };
    const Case cases[] = {
        {0.6, 0, -1, 0, false}, {-0.6, 0, 1, 0, false}, {1.7, 0, -1, 0, false}, // one division per move
        {0.3, 0, 0, 0, false},  {0, 0.6, 0, 1, false},  {0, -0.6, 0, -1, false},
        {0, 0.6, 0, 1, true}, // as far across as down: vertical
    };
    for (const Case& c : cases) {
        const QPoint from = inside(plot, 0.2, 0.2);
        const int dy = static_cast<int>(std::lround(c.dy * ys));
        const QPoint to = from + QPoint(c.diagonal ? dy : static_cast<int>(std::lround(c.dx * xs)), dy);
        drag(v, from, {to});
        EXPECT_EQ(limits(plot, 0), (Limits{c.x_shift * 10, 100 + c.x_shift * 10})) << c.dx << "," << c.dy;
        EXPECT_EQ(limits(plot, 1), (Limits{c.y_shift, 10 + c.y_shift})) << c.dx << "," << c.dy;
        EXPECT_FALSE(doc.GetMouseState().pan);
        if (!(limits(plot, 0) == Limits{0, 100}) || !(limits(plot, 1) == Limits{0, 10}))
            key(v, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(limits(plot, 0), (Limits{0, 100}));
        ASSERT_EQ(limits(plot, 1), (Limits{0, 10}));
    }

    // Three steps of 0.6 division pan three divisions, undone at once.
    const QPoint from = inside(plot, 0.5, 0.2);
    const int step = static_cast<int>(std::lround(0.6 * xs));
    drag(v, from, {from + QPoint(-step, 0), from + QPoint(-2 * step, 0), from + QPoint(-3 * step, 0)});
    EXPECT_EQ(limits(plot, 0), (Limits{30, 130}));
    key(v, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(limits(plot, 0), (Limits{0, 100}));
}

// --- Dragging the y scale -------------------------------------------------------

// Shift and a drag of the ID tag: upwards a coarser step, downwards a finer
// one, the grid line at the data maximum (10) staying where it is; too short
// a drag changes nothing.
TEST_F(Gestures, ShiftDraggingTheTagZoomsTheYScaleAroundTheLineAtTheMaximum)
{
    struct Case {
        const char* script;
        double divisions; // of the drag, downwards
        Limits after;
    };
    const Case cases[] = {
        {kFalling, -3, {-10, 10}}, // step 1 -> 2: 10 - 10 x 2
        {kRising, 6, {5, 10}},     // step 1 -> 0.5: 10 - 10 x 0.5
        {kFalling, -2, {0, 10}},   // under the 2.5 divisions the coarser step needs
        {kRising, 4, {0, 10}},     // under the 5 divisions the finer step needs
    };
    for (const Case& c : cases) {
        graphdoc::CTrovaDoc& doc = graph(c.script, true);
        graph::CGraphPlot& plot = *doc.CurrentPlot();
        ASSERT_EQ(limits(plot, 1), (Limits{0, 10})) << c.divisions;
        const QPoint tag = tag_point(plot);
        const QPoint to = tag + QPoint(0, static_cast<int>(std::lround(c.divisions * plot.y_major_step)));
        drag(view(doc), tag, {to}, Qt::ShiftModifier);
        EXPECT_EQ(limits(plot, 1), c.after) << c.script << " " << c.divisions;
        EXPECT_EQ(limits(plot, 0), (Limits{0, 100})) << "x stays";
        EXPECT_FALSE(doc.GetMouseState().trace_drag);
    }
}

// --- Closing ---------------------------------------------------------------

// A graph closed while the mouse rests on its view: the window goes at the
// next turn of the event loop, after the graph itself; the view's tip timer,
// started by the resting mouse, must not reach the closed graph meanwhile.
// The event loop turns until a timer started after the tip's, with twice its
// delay, has fired: Qt fires due timers in the order of their times, so the
// tip's time has come by then, however slowly the loop turns.
TEST_F(Gestures, AGraphClosedUnderTheRestingMouseShowsNoTipAfterwards)
{
    graphdoc::CTrovaDoc& doc = graph("let t = vector(101)\r\nlet v = t * t\r\nplot v vs t", true);
    viewerdlg::CGraphView& v = view(doc);
    const QPoint centre = v.rect().center();
    QCursor::setPos(v.mapToGlobal(centre));
    mouse(v, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    ASSERT_TRUE(v.Model().HoverTimerRunning()) << "the resting mouse starts the tip's timer";
    const QPointer<viewerdlg::CGraphView> closing(&v);
    ASSERT_TRUE(app->CloseDocument(doc, false));
    ASSERT_FALSE(closing.isNull()) << "the window goes only at the next turn of the event loop";
    EXPECT_FALSE(closing->isVisible()) << "the closed graph's window still shows";
    QEventLoop turn;
    QTimer::singleShot(2 * viewerdlg::GraphViewModel::kHoverDelayMs, Qt::PreciseTimer, &turn, &QEventLoop::quit);
    turn.exec();
    EXPECT_TRUE(closing.isNull()) << "the closed graph's window outlived the turn of the event loop";
    EXPECT_TRUE(messages.shown.empty());
}

// --- Cursors ------------------------------------------------------------------

// A cursor line dragged to the edge of a plot whose x axis ends a rounding
// error beyond the data stands on the data's end itself.
TEST_F(Gestures, ACursorDraggedToThePlotsEdgeStopsExactlyAtTheTracesEnd)
{
    graphdoc::CTrovaDoc& doc = graph("let t = vector(101) * 0.0123 + 0.0071\r\nlet v = sin(t * 7)\r\nplot v vs t");
    graph::CGraphPlot& plot = *doc.CurrentPlot();
    graph::CGraphTrace& trace = trace_of(plot);
    const double first = trace.GetDataMin(0, true), last = trace.GetDataMax(0, true);
    ASSERT_NEAR(first, 0.0071, 1e-12);
    ASSERT_NEAR(last, 1.2371, 1e-12);
    // Limits a hair beyond the data, as a conversion of units or a typed
    // value leaves them: the edge pixels stand for values just past the ends.
    const double hair = (last - first) * 1e-12;
    trace.SetLimits(0, first - hair, last + hair);
    viewerdlg::CGraphView& v = view(doc);
    key(v, Qt::Key_Home); // cursors to their starting places
    v.RenderToImage(v.size());

    struct Case {
        int end_x; // pixels beyond the plot's edge (right when positive)
        double expected;
    };
    const Case cases[] = {{0, last}, {40, last}, {-40, first}, {1, last}};
    for (const Case& c : cases) {
        const double at = plot.GetCursorX(1, true);
        const QPoint box(plot.ValueToPixel(0, at, &trace, false), plot.bottom - plot.height - plot.CursorBoxSize() / 2);
        const int edge = c.end_x < 0 ? plot.left : plot.left + plot.width;
        const QPoint end(edge + c.end_x, box.y());
        drag(v, box, {QPoint((box.x() + end.x()) / 2, box.y()), end});
        const double x = plot.GetCursorX(1, true);
        EXPECT_LE(std::fabs(x - c.expected), 1e-9 * (last - first)) << c.end_x;
        EXPECT_TRUE(first <= x && x <= last) << c.end_x << ": " << x;
        EXPECT_EQ(doc.GetMouseState().picked_cursor, -1);
        // The cursor bar shows where it stands.
        double shown = 0;
        const auto* field = qobject_cast<QLineEdit*>(frame().CursorBar()->Control(viewerdlg::kBarXHigh));
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(ParseEngNumber(field->text().toLatin1().constData(), shown), 1) << field->text().toStdString();
        EXPECT_NEAR(shown, c.expected, 5e-3 * c.expected) << c.end_x; // three digits
        // Back to the middle for the next drag.
        drag(v, QPoint(plot.ValueToPixel(0, x, &trace, false), box.y()), {inside(plot, 0.5, 0)});
    }
}

// --- Linked x axes -------------------------------------------------------------

TEST_F(Gestures, AHorizontalPanOfOnePlotMovesTheOthersWhileTheXAxesAreLinked)
{
    graphdoc::CTrovaDoc& doc = graph(kTwoPlots);
    ASSERT_EQ(doc.Plots().size(), 2u);
    graph::CGraphPlot& upper = *doc.Plots().front();
    graph::CGraphPlot& lower = *doc.Plots().back();
    viewerdlg::CGraphView& v = view(doc);
    ASSERT_EQ(limits(upper, 0), (Limits{0, 100}));
    ASSERT_EQ(limits(lower, 0), (Limits{0, 100}));

    ASSERT_TRUE(menu_checked(graphdoc::CTrovaDoc::kCmdLinkXAxes)) << "a new graph links its x axes";
    const QPoint from = inside(lower, 0.1, 0.2);
    drag(v, from, {from + QPoint(static_cast<int>(std::lround(-0.6 * lower.x_major_step)), 0)});
    EXPECT_EQ(limits(lower, 0), (Limits{10, 110}));
    EXPECT_EQ(limits(upper, 0), (Limits{10, 110}));
    const Limits y_before = limits(upper, 1);

    // Unlinked, a pan moves only its own plot.
    frame().Command(graphdoc::CTrovaDoc::kCmdLinkXAxes)->trigger();
    ASSERT_FALSE(menu_checked(graphdoc::CTrovaDoc::kCmdLinkXAxes));
    const QPoint again = inside(upper, 0.1, 0.2);
    drag(v, again, {again + QPoint(static_cast<int>(std::lround(0.6 * upper.x_major_step)), 0)});
    EXPECT_EQ(limits(upper, 0), (Limits{0, 100}));
    EXPECT_EQ(limits(lower, 0), (Limits{10, 110}));
    EXPECT_EQ(limits(upper, 1), y_before);
}

// --- Between two graphs -----------------------------------------------------------

// Copy takes the selected labels when there are any, else the selected
// traces; either pastes into another graph, one without a current trace
// too.
TEST_F(Gestures, TracesAndLabelsCopiedWithTheKeysPasteIntoAnotherGraph)
{
    graphdoc::CTrovaDoc& first = graph(kRising);
    frame().Command(35031)->trigger(); // a measurement label at the maximum
    ASSERT_EQ(first.Labels().size(), 1u);
    viewerdlg::CGraphView& from = view(first);
    from.RenderToImage(from.size());
    key(from, Qt::Key_A, Qt::ControlModifier);
    key(from, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(offered->hasFormat(viewerdlg::TransferMimeType(graphdoc::CTrovaDoc::kTracesFormat)));

    graphdoc::CTrovaDoc& second = graph("", true);
    ASSERT_EQ(second.CurrentPlot(), nullptr);
    key(view(second), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(trace_count(second), 1);
    EXPECT_EQ(trace_count(first), 1);
    ASSERT_NE(second.CurrentPlot(), nullptr);
    EXPECT_EQ(trace_of(*second.CurrentPlot()).GetVectorName(1), "v");

    // A click on the label selects it; copied, it reaches the other graph.
    frame().ActivateDocument(first);
    QApplication::processEvents();
    const platform::Rect32 box = first.Labels().front()->GetBoxRect();
    const QPoint middle((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    press(from, middle);
    release(from, middle);
    ASSERT_TRUE(first.Labels().front()->selected);
    key(from, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(
        viewerdlg::TransferMimeType(graphdoc::CTrovaDoc::kLabelsFormat)));
    frame().ActivateDocument(second);
    QApplication::processEvents();
    key(view(second), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(second.Labels().size(), 1u);
    EXPECT_EQ(trace_count(second), 1) << "only the label was on the clipboard";
    EXPECT_EQ(first.Labels().size(), 1u);
}

// Pressing on the curve and moving starts a drag that carries the trace;
// the other graph takes what it carried (this platform completes no drag
// itself, so the drop is delivered by hand) and the source keeps its trace.
TEST_F(Gestures, ATraceDraggedOutOfOneGraphDropsIntoAnother)
{
    graphdoc::CTrovaDoc& first = graph(kRising);
    graph::CGraphPlot& plot = *first.CurrentPlot();
    graph::CGraphTrace& trace = trace_of(plot);
    int cx = 0, cy = 0;
    trace.ValueToPoint(30, 3, cx, cy);
    viewerdlg::CGraphView& source = view(first);
    messages.clear();
    press(source, QPoint(cx, cy));
    EXPECT_TRUE(first.GetMouseState().curve_press);
    move(source, QPoint(cx + 30, cy + 30));
    auto* drag = source.findChild<QDrag*>();
    ASSERT_NE(drag, nullptr) << "the move started a drag";
    ASSERT_NE(drag->mimeData(), nullptr);
    QMimeData carried;
    for (const QString& format : drag->mimeData()->formats())
        carried.setData(format, drag->mimeData()->data(format));
    release(source, QPoint(cx + 30, cy + 30));
    EXPECT_FALSE(first.GetMouseState().curve_press);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(trace_count(first), 1);

    graphdoc::CTrovaDoc& second = graph("", true);
    viewerdlg::CGraphView& target = view(second);
    const QPoint at(target.width() / 2, target.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &carried, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, &carried, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &over);
    ASSERT_TRUE(over.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &carried, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    QApplication::processEvents();
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction) << "without Ctrl a drop moves";
    EXPECT_EQ(trace_count(second), 1);
    ASSERT_NE(second.CurrentPlot(), nullptr);
    EXPECT_EQ(trace_of(*second.CurrentPlot()).GetVectorName(1), "v");
}

// --- The Scaling dialog's Link box ------------------------------------------------

// Two plots of one graph over time and over frequency, as a listing's
// analyses come from a filter: the Link box makes the current trace the
// master and adds its three automatic labels; cleared, it undoes the link.
TEST_F(Gestures, TheScalingDialogsLinkBoxMakesTheCurrentTraceMasterAndClearsIt)
{
    graphdoc::CTrovaDoc& doc = active();
    // Two unit kinds of the filters, so that the x units differ.
    const auto trace = [](const char* x, int x_units, const char* y) {
        graph::ImportedPlot data;
        data.plot_name = "p";
        data.analysis_type = "tran";
        data.columns = {graph_test::column(x, {1, 2, 3, 4}), graph_test::column(y, {4, 3, 2, 1})};
        data.columns[0].unit_kind = x_units;
        return new graph::CGraphTrace(data, -1);
    };
    graph::CGraphPlot* plot = graphdoc_test::add_named_plot(doc, "p1", trace("time", 1, "v(a)"));
    graph::CGraphPlot* other = graphdoc_test::add_named_plot(doc, "p2", trace("frequency", 2, "v(b)"));
    ASSERT_NE(trace_of(*plot).GetUnitsText(0, false), trace_of(*other).GetUnitsText(0, false));
    std::vector<graph::CGraphTrace*> second{trace("time", 1, "v(c)")};
    ASSERT_TRUE(plot->PasteTraces(second));
    plot->SetCurrentTrace(plot->FindTraceByName("v(a)"));
    doc.SetCurrentPlot(plot);
    lay_out(doc);
    key(view(doc), Qt::Key_Home); // cursors, for the automatic labels

    viewerdlg::CScalingDlg& scaling = *frame().GetToolWindows().Scaling();
    QCheckBox* link = nullptr;
    for (QCheckBox* box : scaling.findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Link"))
            link = box;
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(scaling.Model().Plot(), plot);
    EXPECT_TRUE(link->isEnabled()) << "two plots over other x vectors can be linked";
    EXPECT_FALSE(link->isChecked());

    click(*link);
    EXPECT_EQ(doc.MasterTrace(), plot->GetCurrentTrace());
    EXPECT_EQ(doc.Labels().size(), 3u) << "automatic labels at cursor 1 for both traces and the other plot";
    EXPECT_TRUE(link->isChecked());
    EXPECT_EQ(doc.CurrentPlot(), plot);

    click(*link);
    EXPECT_EQ(doc.MasterTrace(), nullptr);
    EXPECT_TRUE(doc.Labels().empty()) << "the automatic labels go with the link";
    EXPECT_FALSE(link->isChecked());

    // A graph of one plot has nothing to link to.
    graphdoc::CTrovaDoc& single = graph(kRising, true);
    ASSERT_EQ(scaling.Model().Document(), &single);
    EXPECT_FALSE(link->isEnabled());
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QApplication);
