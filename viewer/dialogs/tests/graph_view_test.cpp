// The graph view widget on the offscreen platform: it paints the document's
// trace, a cursor dragged with mouse events lands where it was dropped, the
// zoom cursor's band zooms the plot, and pictures and printed pages come out
// as the screen shows them.
#include "viewer/dialogs/ui/graph_view.h"

#include "platform/recording_dc.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"
#include "viewer/document/tests/doc_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace viewerdlg {
namespace {

// A shell whose view updates repaint the test's view.
class ViewShell : public graphdoc::RecordingViewerShell {
public:
    // Counts the update before looking for a view, so updates that arrive while none is attached,
    // as early in SetUp, are still recorded.
    void UpdateViews(graphdoc::CTrovaDoc&) override
    {
        ++view_updates;
        if (view)
            view->Refresh();
    }
    // Not owned. SetUp fills it once the view exists and TearDown clears it before the view is
    // destroyed.
    CGraphView* view = nullptr;
};

// Red is the low byte here, the reverse of Qt's QRgb. The same colour reads as qRed 255 in an
// image and as #ff0000 in SVG text.
constexpr std::uint32_t kRed = 0x0000FF; // 0x00BBGGRR

// Each test starts with a document holding one plot with one red step trace, shown in a 640 by 480
// view. The colour is the probe: tests turn trace values into pixels and look for red there.
class GraphViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        doc_ = std::make_unique<graphdoc::CTrovaDoc>(program_);
        ASSERT_TRUE(doc_->OnNewDocument());
        doc_->Bridge()->Activate(true);
        // The samples make a step: level at 0 up to x = 1, rising between 1 and 2, level at 1 from
        // there to x = 4. The tests pick their points from these three stretches.
        graph::CGraphTrace* trace = graphdoc_test::time_trace(*doc_, "v1", {0, 1, 2, 3, 4}, {0, 0, 1, 1, 1});
        graph::TraceStyle style = trace->Style();
        style.colour = kRed;
        trace->SetStyle(style);
        plot_ = graphdoc_test::show_in_new_plot(*doc_, trace);
        ASSERT_NE(plot_, nullptr);
        // Tests work on the trace the plot itself reports, and it is styled once more, so the red
        // does not depend on the plot keeping the object passed in.
        trace_ = plot_->GetCurrentTrace();
        trace_->SetStyle(style);
        view_ = std::make_unique<CGraphView>(*doc_, program_);
        shell_.view = view_.get();
        view_->resize(640, 480);
        view_->show();
        view_->RenderToImage(view_->size()); // lays the plot out
    }
    // The shell lets go of the view first, so an update raised during destruction cannot reach a
    // dead widget. The view goes before the document because it was built on a reference to it.
    void TearDown() override
    {
        shell_.view = nullptr;
        view_.reset();
        doc_.reset();
    }
    // Converts with the trace's present scaling, so it needs a render to have laid out the plot
    // first. Take the pixels before an action that changes the axes, as the zoom test does.
    QPoint pixel(double x, double y) const
    {
        int px = 0, py = 0;
        trace_->ValueToPoint(x, y, px, py);
        return {px, py};
    }
    // As Qt defines them, button is the one that changed and buttons is what is held after the
    // event. A press carries the left button in both, a move carries it only in buttons, a release
    // only in button. sendEvent delivers synchronously, so the effects can be checked on return.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), view_->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view_.get(), &event);
    }
    void drag(QPoint from, QPoint to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // The stop half way gives the view a real movement with the button held before the pointer
        // reaches its goal.
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // The margins let in antialiased edges that are still mostly red: (255, 100, 100) counts,
    // while an even mix with white, about (255, 128, 128), does not.
    static bool reddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 120 && qBlue(c) < 120; }
    // Whether a trace-coloured pixel lies within two pixels of the point.
    static bool red_near(const QImage& image, QPoint p)
    {
        // Searches a square of 5 by 5 pixels, which absorbs rounding and antialiasing. The bounds
        // test comes first because QImage::pixel must not be asked for a point outside the image.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.rect().contains(p + QPoint(dx, dy)) && reddish(image.pixel(p + QPoint(dx, dy))))
                    return true;
        return false;
    }
    static int red_count(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += reddish(image.pixel(x, y));
        return n;
    }

    testsupport::TemporaryHive hive_;
    ViewShell shell_;
    // Declared after the shell whose address it takes and before the document built on it, so that
    // destruction runs in the reverse, valid order.
    graphdoc::ViewerProgram program_{&shell_};
    std::unique_ptr<graphdoc::CTrovaDoc> doc_;
    std::unique_ptr<CGraphView> view_;
    // Borrowed from the document: the fixture never deletes these two, and they must not be used
    // once doc_ is reset.
    graph::CGraphPlot* plot_ = nullptr;
    graph::CGraphTrace* trace_ = nullptr;
};

TEST_F(GraphViewTest, PaintsTheTraceWhereItsSamplesAre)
{
    const QImage image = view_->RenderToImage(view_->size());
    // On the flat parts of the step, away from the corners.
    EXPECT_TRUE(red_near(image, pixel(0.5, 0)));
    // x = 3 is the middle of the upper level stretch, so an error of a pixel sideways still hits
    // the line.
    EXPECT_TRUE(red_near(image, pixel(3.0, 1)));
    // Half way up the rising edge the curve passes; above the low part it does not.
    EXPECT_TRUE(red_near(image, pixel(1.5, 0.5)));
    EXPECT_FALSE(red_near(image, pixel(0.5, 0.8)));
    // The widget paints the same picture.
    const QImage shown = view_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The positions from pixel() fit here too because the picture was rendered at the widget's own
    // size.
    EXPECT_TRUE(red_near(shown, pixel(3.0, 1)));
}

TEST_F(GraphViewTest, HiddenTraceIsNotPainted)
{
    // Shows that the red is there to begin with; without this the checks for its absence could
    // pass on a picture that never had a trace.
    ASSERT_TRUE(red_near(view_->RenderToImage(view_->size()), pixel(3.0, 1)));
    trace_->SetVisible(false);
    const QImage image = view_->RenderToImage(view_->size());
    EXPECT_FALSE(red_near(image, pixel(3.0, 1)));
    EXPECT_FALSE(red_near(image, pixel(0.5, 0)));
}

TEST_F(GraphViewTest, ACursorDraggedWithTheMouseLandsWhereItWasDropped)
{
    plot_->SetCursor(0, 1.0, false);
    view_->RenderToImage(view_->size());
    const int s = plot_->CursorBoxSize();
    // The box sits above the plot, and y grows downwards: the top edge is bottom - height, and
    // half a box further up is the box's middle. With bottom 400, height 300 and a box of 10, that
    // is y = 95.
    const QPoint box(plot_->ValueToPixel(0, 1.0, trace_, false), plot_->bottom - plot_->height - s / 2);
    drag(box, QPoint(pixel(3.0, 0).x(), box.y()));
    // The expected value is the sample at x = 3 itself, not merely one within a pixel's width of
    // it.
    EXPECT_DOUBLE_EQ(plot_->GetCursorX(0, false), 3.0);
    EXPECT_GE(shell_.cursor_bar_refills, 1);
}

TEST_F(GraphViewTest, ZoomCursorBandZoomsTheXAxis)
{
    view_->ToggleZoomCursor();
    ASSERT_TRUE(view_->ZoomCursorOn());
    // Opposite corners of the band: upper left at (1, 1) and lower right at (2, 0), so it spans x
    // from 1 to 2.
    const QPoint a = pixel(1.0, 1.0), b = pixel(2.0, 0.0);
    drag(a, b);
    // Half a unit of slack on each side allows for pixel rounding and rounded axis limits. An axis
    // still covering the samples from 0 to 4 would fail both checks.
    EXPECT_GE(trace_->AxisMinimum(0), 0.5);
    EXPECT_LE(trace_->AxisMaximum(0), 2.5);
    // A left edge of -1 means that there is no band, so the release has removed it.
    EXPECT_EQ(view_->Model().Band().left, -1);
    EXPECT_EQ(doc_->GetMouseState().pan, false) << "no pan while zooming";
}

TEST_F(GraphViewTest, EscapeLeavesZoomMode)
{
    view_->ToggleZoomCursor();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &esc);
    EXPECT_FALSE(view_->ZoomCursorOn());
}

TEST_F(GraphViewTest, KeysReachTheDocument)
{
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &home);
    // Compares the whole list, so a key that ran its command twice or set off another one as well
    // would fail.
    EXPECT_EQ(shell_.commands, std::vector<int>{graphdoc::kCommandResetCursors});
}

TEST_F(GraphViewTest, PicturesAndPrintedPagesShowTheTrace)
{
    const QByteArray png = view_->RenderToPng({320, 240}, true);
    // The bytes are decoded again, so the size and the colours are those of the encoded file
    // rather than of an image in memory.
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(320, 240));
    EXPECT_GT(red_count(decoded.convertToFormat(QImage::Format_RGB32)), 20);
    const QByteArray svg = view_->RenderToSvg({320, 240}, true);
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("#ff0000")) << "the trace's colour is in the picture";

    // A page twice the view's size, fitted keeping the aspect.
    QImage page(1280, 960, QImage::Format_RGB32);
    // A new QImage has undefined contents; without the fill, leftover memory could be counted as
    // red.
    page.fill(Qt::white);
    {
        // The inner scope ends the painter before the page's pixels are read.
        QPainter painter(&page);
        view_->PrintPage(painter, page.rect(), view_->DirectPrintLayout());
    }
    EXPECT_GT(red_count(page), 2 * red_count(view_->RenderToImage(view_->size())) / 2);
}

// Red pixels of a that have a red pixel of b within two pixels, as a share.
double red_overlap(const QImage& a, const QImage& b)
{
    int red = 0, matched = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // The same limits as reddish(), which this free function cannot call because it is a
            // protected member of the fixture.
            if (!(qRed(a.pixel(x, y)) > 180 && qGreen(a.pixel(x, y)) < 120 && qBlue(a.pixel(x, y)) < 120))
                continue;
            ++red;
            bool near = false;
            // Both loops stop at the first match, so a red pixel of a adds at most one to matched
            // and the share stays within 0 and 1.
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const QPoint p(x + dx, y + dy);
                    near = b.rect().contains(p) && qRed(b.pixel(p)) > 180 && qGreen(b.pixel(p)) < 120 &&
                           qBlue(b.pixel(p)) < 120;
                }
            matched += near;
        }
    // Without any red in a the share is 0, not 1, so an empty picture cannot pass for a perfect
    // match. It also avoids dividing by zero.
    return red == 0 ? 0.0 : static_cast<double>(matched) / red;
}

TEST_F(GraphViewTest, APdfPageShowsThePrintedPicture)
{
    // A second plot, so that the page holds two.
    graph::ImportedPlot data;
    data.columns = {graph_test::column("time", {0, 1, 2, 3, 4}), graph_test::column("v2", {1, 0, 1, 0, 1})};
    auto* trace = new graph::CGraphTrace(data, doc_->NextWaveNumber());
    graph::TraceStyle style = trace->Style();
    style.colour = kRed;
    trace->SetStyle(style);
    script::ScriptPlot* sp = nullptr;
    script::ScriptVector* x = nullptr;
    graph::CGraphPlot* second = doc_->CreatePlot(trace, sp, x);
    doc_->AppendPlot(second);
    std::vector<graph::CGraphTrace*> one{trace};
    ASSERT_TRUE(second->PasteTraces(one));
    second->GetCurrentTrace()->SetStyle(style);

    // Deletes the folder when it goes out of scope, so it has to outlive both the rasteriser and
    // the loading of its picture.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::string folder = scratch.path().toStdString();
    const QString pdf = QString::fromStdString(folder + "/page.pdf");
    QSize page_size;
    {
        // The writer is declared before the painter and so destroyed after it. The file is
        // complete only when this scope closes, which must happen before pdftoppm opens it.
        QPdfWriter writer(pdf);
        // The same 96 dots per inch are passed to pdftoppm below, so one writer unit becomes one
        // raster pixel. A5 on its side, 210 by 148 mm, comes to about 794 by 560.
        writer.setResolution(96);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageOrientation(QPageLayout::Landscape);
        // Without margins the writer's width and height cover the whole sheet, and its origin is
        // the sheet's corner, as in the rasterised image.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        page_size = QSize(writer.width(), writer.height());
        view_->PrintPage(painter, QRect(QPoint(0, 0), page_size), {FitToPage, 1, 0, 0});
    }
    QProcess raster;
    // With -singlefile the tool adds no page number to the name, and it appends the extension
    // itself: the root "page" gives page.png.
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                  pdf, QString::fromStdString(folder + "/page")});
    // This is also false when the program could not be started, so a machine without pdftoppm
    // fails here.
    ASSERT_TRUE(raster.waitForFinished(korvalen::test::kEventCeilingMs))
        << "pdftoppm (poppler-utils) rasterises the page";
    ASSERT_EQ(raster.exitCode(), 0);
    QImage printed(QString::fromStdString(folder + "/page.png"));
    ASSERT_FALSE(printed.isNull());
    printed = printed.convertToFormat(QImage::Format_RGB32);
    // The same page printed into an image: the PDF shows that picture.
    QImage image(printed.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Uses the writer's page size rather than the image's, so a raster rounded to a pixel more
        // or less does not change the scaling.
        view_->PrintPage(painter, QRect(QPoint(0, 0), page_size), {FitToPage, 1, 0, 0});
    }
    EXPECT_GT(red_count(printed), 200);
    // Both directions are needed. If the PDF lacked one of the traces, all its red could still be
    // found in the image; only the reverse comparison would drop.
    EXPECT_GT(red_overlap(printed, image), 0.9);
    EXPECT_GT(red_overlap(image, printed), 0.9);
    // Both plots are on the page: traces in its upper and its lower half.
    const int half = printed.height() / 2;
    EXPECT_GT(red_count(printed.copy(0, 0, printed.width(), half)), 100);
    EXPECT_GT(red_count(printed.copy(0, half, printed.width(), half)), 100);
}

TEST_F(GraphViewTest, ContextMenuOffersTheZoomCursorChecked)
{
    view_->ToggleZoomCursor();
    std::unique_ptr<QMenu> menu = view_->BuildContextMenu(QPoint(10, 10));
    // Without this flag the loop would pass unnoticed on a menu that lacks the item.
    bool found = false;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == kMenuZoomCursor) {
            found = true;
            EXPECT_TRUE(action->isChecked());
        }
    EXPECT_TRUE(found);
}

TEST_F(GraphViewTest, ContextMenuItemsStateAndGoToTheDocumentCommands)
{
    // Over the trace: Hide Selected Trace(s) is offered; without a master
    // trace the auto labels are not.
    mouse(QEvent::MouseMove, pixel(3.0, 1.0), Qt::NoButton, Qt::NoButton);
    std::unique_ptr<QMenu> menu = view_->BuildContextMenu(pixel(3.0, 1.0));
    std::map<int, QAction*> items;
    for (QAction* action : menu->actions())
        if (action->data().isValid())
            items[action->data().toInt()] = action;
    // Must be an assertion: items[...] below would insert a null pointer for a missing id, and the
    // call through it would crash.
    for (int id : {32875, 32917, 32918, 32920, 32877, 32878, 32837, 32835})
        ASSERT_TRUE(items.count(id)) << id;
    EXPECT_TRUE(items[32877]->isEnabled());
    EXPECT_FALSE(items[32917]->isEnabled());
    EXPECT_EQ(doc_->auto_label_point.x, pixel(3.0, 1.0).x());
    items[32878]->trigger();
    ASSERT_FALSE(shell_.commands.empty());
    EXPECT_EQ(shell_.commands.back(), 32878);
}

TEST_F(GraphViewTest, HoverTipNamesTheTraceAfterHalfASecond)
{
    const QPoint on_curve = pixel(3.0, 1.0);
    // A sent event does not move the real pointer, so it is put on the same spot to make both
    // agree while the tip's timer runs.
    QCursor::setPos(view_->mapToGlobal(on_curve));
    mouse(QEvent::MouseMove, on_curve, Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(view_->Model().HoverTimerRunning());
    EXPECT_EQ(view_->Model().TipRect().left, -1) << "the tip waits for its timer";
    ASSERT_TRUE(korvalen::test::WaitForEvent([&] { return view_->Model().TipRect().left != -1; }))
        << "the resting mouse brought no tip";
    ASSERT_FALSE(shell_.status_texts.empty());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(shell_.status_texts.back().rfind("(1): v1 ", 0), 0u) << shell_.status_texts.back();
    EXPECT_NE(view_->Model().TipRect().left, -1);
    // The next move takes the tip away.
    mouse(QEvent::MouseMove, on_curve + QPoint(0, 30), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view_->Model().TipRect().left, -1);
}

TEST_F(GraphViewTest, TracesDropOnlyOntoPlotsWithTheirXUnits)
{
    const QPoint inside = pixel(2.0, 0.5);
    QMimeData same, other;
    // The X units are part of the MIME type's name, and the payload is the same "x" in both, so
    // the type alone tells the two drags apart.
    same.setData(CGraphView::MimeTypeOf(TracesFormatName(trace_->GetUnitsText(0, false))), "x");
    // Appending to the trace's own units gives a different text whatever those units are, even
    // none.
    other.setData(CGraphView::MimeTypeOf(TracesFormatName(trace_->GetUnitsText(0, false) + "Hz")), "x");
    EXPECT_EQ(view_->DragOverDecision(same, inside, false, false).message, "OK to Move");
    EXPECT_EQ(view_->DragOverDecision(same, inside, true, false).effect, DragDecision::Copy);
    EXPECT_EQ(view_->DragOverDecision(other, inside, false, false).message, "Wrong X Scale");
    EXPECT_EQ(view_->DragOverDecision(same, inside, false, true).message, "Same Plot");
    EXPECT_EQ(view_->DragOverDecision(other, QPoint(2, 2), false, false).message, "OK to Move")
        << "outside every plot a new plot takes them";
}

TEST(VirtualKeyTest, MapsTheKeysTheDocumentKnows)
{
    // Letters map to their upper-case ASCII codes.
    EXPECT_EQ(VirtualKeyOf(Qt::Key_A), 'A');
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Z), 'Z');
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Delete), graphdoc::kKeyDelete);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Left), graphdoc::kKeyLeft);
    // 0x70 is the Windows virtual key code of F1.
    EXPECT_EQ(VirtualKeyOf(Qt::Key_F1), 0x70);
    // A key without a counterpart gives 0. Qt's value for this one is its Latin-1 code 0xC9, which
    // must not be passed through.
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Eacute), 0);
}

} // namespace
} // namespace viewerdlg

// The view is a widget, so these tests need a QApplication and not just a QGuiApplication.
KORVALEN_TEST_APPLICATION(QApplication);
