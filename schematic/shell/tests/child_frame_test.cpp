// The drawing window offscreen: the RC example drawn where its parts are,
// rulers in step with the pane, the splitter's bars, the commands of the
// cross-probing choice, and the docking frame's floating bars.
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/shell/child_frame_rules.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/dock_frame.h"
#include "schematic/shell/ui/ruler_bar.h"
#include "schematic/shell/ui/special_splitter.h"
#include "schematic/view/ui/drav_page_view.h"

#include "common/ipc_billboard.h"
#include "common/ipc_mailbox.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

namespace schematic {
namespace {

namespace fs = std::filesystem;

const fs::path kRcDrawing = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.DWG";
// The stored picture of the whole window with which the first test compares its own.
const fs::path kReference = fs::path(KORVALEN_TEST_DATA) / "rc_child_frame.png";

// The RC example opened without a browser object, in a frame of a fixed size.
struct RcWindow {
    RcWindow()
    {
        // An EXPECT, because an ASSERT returns from the function and cannot stand in a
        // constructor. A failed open is kept in opened, which a test has to check before it relies
        // on the drawing's contents.
        EXPECT_TRUE(fs::exists(kRcDrawing)) << kRcDrawing << " is missing: build example_drawing_files";
        opened = fs::exists(kRcDrawing) && drawing->OnOpenDocument(kRcDrawing.string());
        frame = std::make_unique<CChildFrame>(app, *drawing);
        // Rulers, scroll range and the reference picture all depend on the window's size, so it is
        // the same in each test.
        frame->resize(480, 360);
        frame->InitialUpdateFrame(true, true);
        // The layout must have given the pane its size before the fit can use it; the second round
        // delivers what the fit itself set off.
        QApplication::processEvents();
        View().FitToPage();
        QApplication::processEvents();
    }
    // Asks for the active pane at each call; a test that splits the window keeps a reference to
    // stay with the first one.
    CDravPageView& View() const { return *frame->ActiveView(); }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    bool opened = false;
    // Declared last and so destroyed first, while the drawing and the application it was made with
    // still exist.
    std::unique_ptr<CChildFrame> frame;
};

// Only pure white counts as blank. The box is cut to the image first, and a box wholly outside has
// no pixel left and passes as blank, so a caller that expects something drawn must check for an
// overlap beforehand.
bool IsBlank(const QImage& image, QRect box)
{
    box = box.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
        }
    }
    return true;
}

// The share of pixels whose colour differs by more than a small step.
double DifferentShare(const QImage& a, const QImage& b)
{
    // Pictures of different size cannot be compared pixel by pixel and count as wholly different.
    if (a.size() != b.size())
        return 1;
    long different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The steps of the three channels are added up: 32 in each makes 96 and is still taken
            // as equal, 33 in each makes 99 and counts as different.
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 96)
                ++different;
        }
    }
    return double(different) / (double(a.width()) * a.height());
}

TEST(ChildFrame, RcExampleIsDrawnWhereItsPartsAre)
{
    RcWindow w;
    ASSERT_TRUE(w.opened) << (w.messages.shown.empty() ? "" : w.messages.shown[0].text);
    const CDravPage* page = w.View().GetPage();
    ASSERT_NE(page, nullptr);
    // In this format each pixel is opaque, so it can be compared directly with qRgb(255, 255,
    // 255).
    const QImage image = w.View().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto parts = page->IncludedItems(&CDravPart::kClass);
    ASSERT_GE(parts.size(), 3u);
    for (const CDravDrwgItem* part : parts) {
        const platform::Rect32 r = part->CalcBoundingRect();
        // normalized puts the corners in order whichever way the two axes run on the screen;
        // without it the box could have a negative height.
        const QRect box =
            QRect(w.View().DrawingToPixel({r.left, r.top}), w.View().DrawingToPixel({r.right, r.bottom})).normalized();
        // Must come before the blank check, since a part outside the picture would otherwise be
        // reported as not drawn.
        ASSERT_TRUE(image.rect().intersects(box)) << part->GetDescription();
        EXPECT_FALSE(IsBlank(image, box)) << part->GetDescription() << " is not drawn";
    }
    // Between the page's corner and the first part nothing is drawn.
    const QPoint empty = w.View().DrawingToPixel({25600, -25600});
    // The page's corner lies at {25400, -25400}, so the point is 200 units inside it on both axes.
    // It is tested only if the fit has brought it into the picture.
    if (image.rect().contains(empty)) {
        EXPECT_TRUE(IsBlank(image, QRect(empty, QSize(10, 10))));
    }

    const QImage whole = w.frame->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // With this variable set the run stores its picture as the new reference and ends without
    // comparing, so such a run says nothing about the look of the window.
    if (std::getenv("KORVALEN_WRITE_REFERENCE")) {
        ASSERT_TRUE(whole.save(QString::fromStdString(kReference.string())));
        return;
    }
    QImage reference(QString::fromStdString(kReference.string()));
    ASSERT_FALSE(reference.isNull()) << kReference;
    // Up to three percent may differ, which leaves room for small differences in the drawing of
    // text: of 100000 pixels, fewer than 3000.
    EXPECT_LT(DifferentShare(whole, reference.convertToFormat(QImage::Format_RGB32)), 0.03);
}

TEST(ChildFrame, RulersFollowThePane)
{
    RcWindow w;
    ASSERT_TRUE(w.opened);
    CRulerBar* top = w.frame->TopRuler();
    CRulerBar* left = w.frame->LeftRuler();
    ASSERT_TRUE(top->isVisible() && left->isVisible());
    // Both positions are mapped to the frame's inner widget, so a ruler and the pane can be
    // compared although each has its own coordinates.
    auto check = [&](const char* when) {
        // Label 0 of each ruler stands at the page's corner, 10 inches into the drawing.
        const QPoint origin = w.View().viewport()->mapTo(w.frame->widget(), w.View().DrawingToPixel({25400, -25400}));
        const RulerScale scale = top->scale();
        // A tick is a tenth of an inch, 254 units times the zoom. At zoom 1 a hundred ticks make
        // 25400, which is the page's corner seen from the drawing's own; at zoom 2 they make
        // 50800.
        const int zeroAlong = static_cast<int>(100 * scale.spacing); // ten inches of ten ticks
        const int topX =
            top->mapTo(w.frame->widget(), QPoint(top->ScaleStart() + top->ToPixels(zeroAlong - top->origin()), 0)).x();
        const int leftY =
            left->mapTo(w.frame->widget(), QPoint(0, left->ScaleStart() + left->ToPixels(zeroAlong - left->origin())))
                .y();
        // Pane and ruler each round to whole pixels, so two pixels of difference are allowed.
        EXPECT_NEAR(topX, origin.x(), 2) << when;
        EXPECT_NEAR(leftY, origin.y(), 2) << when;
    };
    check("after fitting");
    w.View().horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    w.View().verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    check("after scrolling");
    // Taken before the zoom and converted again after it: the same pixel must still show nearly
    // the same point of the drawing.
    const QPoint centre = w.View().viewport()->rect().center();
    const platform::Point32 middle = w.View().PixelToDrawing(centre);
    const double zoom = w.View().Zoom();
    // The zoom keeps the current point where it is; here the window's centre.
    w.View().m_ptCurrent = w.View().PixelToView(centre);
    w.View().ZoomByCommand(kZoomIn);
    EXPECT_DOUBLE_EQ(w.View().Zoom(), 2 * zoom);
    EXPECT_DOUBLE_EQ(top->scale().spacing, 254 * w.View().Zoom());
    const platform::Point32 after = w.View().PixelToDrawing(centre);
    EXPECT_NEAR(after.x, middle.x, 100) << "zooming keeps the centre";
    EXPECT_NEAR(after.y, middle.y, 100);
    check("after zooming in");

    // A ruler switched off leaves no gap.
    w.frame->ShowRulers(false);
    // The splitter moves only when the layout has run, so its position is read after the events.
    QApplication::processEvents();
    EXPECT_EQ(w.frame->Splitter()->mapTo(w.frame->widget(), QPoint(0, 0)), QPoint(0, 0));
    w.frame->ShowRulers(true);
    QApplication::processEvents();
    EXPECT_EQ(w.frame->Splitter()->mapTo(w.frame->widget(), QPoint(0, 0)), QPoint(left->width(), top->height()));
    EXPECT_EQ(w.frame->GetViewArea().left(), left->sizeHint().width());
}

TEST(ChildFrame, ZoomCommandsGoToTheActivePane)
{
    RcWindow w;
    ASSERT_TRUE(w.opened);
    CDravPageView& view = w.View();
    CRulerBar* top = w.frame->TopRuler();
    ASSERT_TRUE(w.frame->HandlesCommand(kZoomMenuIn));
    ASSERT_TRUE(w.frame->HandlesCommand(kFitToPage));
    EXPECT_TRUE(w.frame->UpdateCommand(kFitToPage).enabled);
    ASSERT_TRUE(w.frame->OnCommand(33016)); // "&Default Size"
    EXPECT_DOUBLE_EQ(view.Zoom(), w.app.Preferences().scaleFactor);
    EXPECT_DOUBLE_EQ(top->scale().spacing, 254 * view.Zoom()) << "the rulers follow";
    // From 0.25 to 16 is a factor of 64, which is six doublings, so eight steps are meant to run
    // into the limit and the surplus ones must leave the zoom at 16.
    for (int i = 0; i < 8; ++i)
        w.frame->OnCommand(kZoomMenuIn);
    EXPECT_DOUBLE_EQ(view.Zoom(), 16);
    EXPECT_EQ(w.frame->UpdateCommand(kZoomMenuIn), CommandState{}) << "greyed at the largest zoom";
    EXPECT_TRUE(w.frame->UpdateCommand(kZoomMenuOut).enabled);
    // The same way back: the surplus steps must stop at 0.25.
    for (int i = 0; i < 8; ++i)
        w.frame->OnCommand(kZoomMenuOut);
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.25);
    EXPECT_FALSE(w.frame->UpdateCommand(kZoomMenuOut).enabled) << "greyed at the smallest zoom";
    ASSERT_TRUE(w.frame->OnCommand(kFitToPage));
    EXPECT_GT(view.Zoom(), 0.25);
    // A second pane zooms on its own once it has the focus.
    ASSERT_TRUE(w.frame->Splitter()->SplitColumn());
    QApplication::processEvents();
    const auto panes = w.frame->Splitter()->Panes();
    ASSERT_EQ(panes.size(), 2u);
    // The new pane is found by comparing with the first one, so the test does not depend on the
    // order in which the splitter lists them.
    auto* other = static_cast<CDravPageView*>(panes[0] == &view ? panes[1] : panes[0]);
    other->setFocus();
    QApplication::processEvents();
    // The command below goes to the pane with the focus; if the focus had not moved, the test
    // would be zooming the first pane.
    ASSERT_TRUE(other->hasFocus());
    const double before = view.Zoom();
    w.frame->OnCommand(33014); // "1/4 Default Size"
    EXPECT_DOUBLE_EQ(other->Zoom(), 0.25 * w.app.Preferences().scaleFactor);
    EXPECT_DOUBLE_EQ(view.Zoom(), before);
}

TEST(ChildFrame, TheDrawingReachesEveryPane)
{
    RcWindow w;
    ASSERT_TRUE(w.opened);
    ASSERT_TRUE(w.frame->Splitter()->SplitRow());
    auto panes = w.frame->Splitter()->Panes();
    ASSERT_EQ(panes.size(), 2u);
    std::vector<CDravView*> expected;
    // The cast goes by way of CDravPageView, because the QWidget and the CDravView in one pane may
    // have different addresses.
    for (QWidget* pane : panes)
        expected.push_back(static_cast<CDravPageView*>(pane));
    std::vector<CDravView*> views = w.drawing->Views();
    // Which view registered first does not matter here, so both lists are put in the order of
    // their addresses.
    std::sort(views.begin(), views.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(views, expected);
    for (CDravView* v : views)
        EXPECT_EQ(v->GetPage(), w.drawing->FindPage(w.drawing->m_topPage, true));
    // Only the window goes; the drawing lives on and must not keep pointers to its panes.
    w.frame.reset();
    EXPECT_TRUE(w.drawing->Views().empty()) << "a closed window leaves no view behind";
}

TEST(ChildFrame, TitleNamesThePageShown)
{
    RcWindow w;
    ASSERT_TRUE(w.opened);
    w.frame->RefreshTitle();
    const std::string title = w.drawing->GetTitle();
    EXPECT_EQ(w.frame->windowTitle().toStdString(), title + ", Page 1 of 1");
    // The drawing takes over the new page. The title counts it, so both numbers change when page 2
    // is shown.
    ASSERT_TRUE(w.drawing->InsertPage(std::make_unique<CDravPage>(w.drawing.get(), 2)));
    w.frame->ShowPage(2);
    EXPECT_EQ(w.frame->windowTitle().toStdString(), title + ", Page 2 of 2");
}

// A layers dialog renames a layer: the window's layer list shows the new
// name once the pane reports the change.
TEST(ChildFrame, TheLayerListFollowsALayersChange)
{
    RcWindow w;
    ASSERT_TRUE(w.opened);
    auto* bar = new QWidget;
    auto* list = new QComboBox(bar);
    w.frame->SetLayerBar(bar, list);
    ASSERT_GT(list->count(), 0);
    // The item's data is the layer's number, which is also its index in the list of names; the
    // position in the combo box need not be the same.
    const std::int32_t number = list->itemData(list->currentIndex()).toInt();
    std::vector<std::string> names = w.drawing->LayerNames();
    ASSERT_LT(static_cast<std::size_t>(number), names.size());
    names[static_cast<std::size_t>(number)] = "Renamed";
    w.drawing->SetLayerNames(names);
    // Checked before the call: the window must have hooked itself to the pane for the report to
    // arrive anywhere.
    ASSERT_TRUE(w.frame->ActiveView()->onLayersChanged);
    w.frame->ActiveView()->onLayersChanged();
    EXPECT_EQ(list->itemText(list->currentIndex()).toStdString(), "Renamed");
}

// An edit in a pane may change what the commands can do (Undo, Copy): the
// window reports each button let go, so that the menus can follow.
TEST(ChildFrame, AnEditInAPaneIsReported)
{
    RcWindow w;
    ASSERT_TRUE(w.opened);
    int reports = 0;
    w.frame->onUserInput = [&reports] { ++reports; };
    QWidget* surface = w.frame->ActiveView()->viewport();
    const QPointF at(5, 5), to(40, 40);
    // sendEvent delivers at once, so the counter can be read on the next line without running the
    // event loop.
    QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(surface, &press);
    EXPECT_EQ(reports, 0);
    // A release names the button let go, while the set of buttons still held is empty. The point
    // differs from the press, so the pair is a drag of 35 pixels on each axis.
    QMouseEvent release(QEvent::MouseButtonRelease, to, surface->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(surface, &release);
    EXPECT_EQ(reports, 1);
}

TEST(ChildFrame, ViewRecordRestoresZoomAndScroll)
{
    RcWindow w;
    ASSERT_TRUE(w.opened);
    w.View().SetZoomAndScroll(2, {60000, -62000});
    const ViewStateRecord record = w.frame->ViewState();
    EXPECT_DOUBLE_EQ(record.scaleFactor, 2);
    // The scroll position may be rounded on its way through the pane, so 80 units either way are
    // accepted here and after restoring.
    EXPECT_NEAR(record.scroll.x, 60000, 80);
    EXPECT_NEAR(record.scroll.y, -62000, 80);

    RcWindow again;
    again.frame->RestoreViewState(record, {});
    EXPECT_DOUBLE_EQ(again.View().Zoom(), 2);
    EXPECT_NEAR(again.View().ScrollOrigin().x, record.scroll.x, 80);
    EXPECT_NEAR(again.View().ScrollOrigin().y, record.scroll.y, 80);

    // A record from elsewhere with a zoom of no use keeps the pane usable.
    ViewStateRecord broken = record;
    // Far beyond the range of the zoom; the window must come out at the largest one, 16, and not
    // take the number over.
    broken.scaleFactor = 1e300;
    again.frame->RestoreViewState(broken, {});
    EXPECT_DOUBLE_EQ(again.View().Zoom(), 16);
}

QWidget* FixedBar(int width, int height)
{
    auto* bar = new QLabel;
    bar->setFixedSize(width, height);
    return bar;
}

TEST(SpecialSplitter, BarsFitBesideTheFirstRowAndColumn)
{
    CSpecialSplitterWnd splitter([](QWidget* parent) { return new QWidget(parent); });
    // At 400 by 300 there is room for a palette 221 high and a layer bar 150 wide. At 170 by 200
    // only 20 pixels remain beside the layer bar, and the palette is taller than the window.
    splitter.SetPalette(FixedBar(18, 221));
    splitter.SetLayerBar(FixedBar(150, 18));
    splitter.resize(400, 300);
    splitter.show();
    QApplication::processEvents();
    EXPECT_TRUE(splitter.LayerBar()->isVisible());
    EXPECT_TRUE(splitter.Palette()->isVisible());
    EXPECT_EQ(splitter.LayerBar()->geometry().left(), 0);

    // Too narrow for the layer bar and the column's minimum, too low for the palette.
    splitter.resize(170, 200);
    QApplication::processEvents();
    EXPECT_FALSE(splitter.LayerBar()->isVisible());
    EXPECT_FALSE(splitter.Palette()->isVisible());
    splitter.resize(400, 300);
    QApplication::processEvents();
    EXPECT_TRUE(splitter.LayerBar()->isVisible());

    ASSERT_TRUE(splitter.SplitColumn());
    EXPECT_FALSE(splitter.SplitColumn()) << "two columns at most";
    QApplication::processEvents();
    EXPECT_EQ(splitter.ColumnCount(), 2);
    EXPECT_LE(splitter.LayerBar()->geometry().right(), splitter.Pane(0, 0)->geometry().right())
        << "the layer bar stays under the first column";
    // Two rows in a height of 300 leave about 150 each, less than the 221 of the palette; at 600 a
    // row has about 300, and the palette comes back.
    ASSERT_TRUE(splitter.SplitRow());
    QApplication::processEvents();
    EXPECT_EQ(splitter.Panes().size(), 4u);
    EXPECT_FALSE(splitter.Palette()->isVisible()) << "half the height leaves the palette no room";
    splitter.resize(400, 600);
    QApplication::processEvents();
    EXPECT_TRUE(splitter.Palette()->isVisible());
    // The pane's lower edge is mapped to the splitter, because the palette's geometry is given in
    // the splitter's coordinates.
    EXPECT_LE(splitter.Palette()->geometry().bottom(),
              splitter.Pane(0, 0)->mapTo(&splitter, QPoint(0, splitter.Pane(0, 0)->height())).y());
    splitter.UnsplitRow();
    splitter.UnsplitColumn();
    EXPECT_EQ(splitter.Panes().size(), 1u);
}

// A session that answers from members.
struct ChildFrameLink : SimulatorSessionLink {
    bool Open() override { return true; }
    std::string CurrentPlot() override { return current; }
    std::string PlotNames() override { return names; }
    // Overwrites the current plot, so a test can read from current what the window last wrote.
    void SetCurrentPlot(const std::string& name) override { current = name; }
    void Close() override {}
    std::string current = "tran1";
    std::string names = "tran1\nac1\nop1\n";
};

// Serves as the launcher, of which the test needs no more than that the object exists; each call
// gets an empty answer.
struct NullDispatch : platform::Dispatch {
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table;
        return table;
    }
    platform::Variant invoke(platform::DispId, platform::CallKind, platform::DispatchArgs) override { return {}; }
};

TEST(ChildFrame, CrossProbingCommandsFollowTheSimulation)
{
    RcWindow w;
    CChildFrame& f = *w.frame;
    // No launcher: the simulation commands are greyed and the plot is empty.
    EXPECT_FALSE(f.SimulationLinkUp());
    EXPECT_EQ(f.UpdateCommand(ID_TOOL_PROBE), (CommandState{false, false}));
    EXPECT_EQ(f.UpdateCommand(ID_ANALYSIS_TRAN), CommandState{});
    EXPECT_EQ(f.GetSimulatorPlot(), "");
    EXPECT_EQ(f.UpdateCommand(ID_TOOL_NORMAL), (CommandState{true, true}));

    // Starts out all zero, so the launcher and the simulator count as absent until their bytes are
    // set below.
    std::array<std::uint8_t, IpcBillboard::kSize> block{};
    IpcBillboard billboard(block);
    billboard.setByte(IpcBillboard::kLauncherPresent, 1);
    billboard.setByte(IpcBillboard::kSimulatorRunning, 1);
    IpcMailbox mailbox{&billboard};
    // The application gets the address of a local variable that is destroyed before it, which is
    // why the test ends by setting this back to null.
    w.app.Mailbox() = &mailbox;
    auto launcher = std::make_shared<NullDispatch>();
    w.drawing->SetMarriksDispatch(launcher);
    ChildFrameLink link;
    f.SetSessionLink(&link);
    ASSERT_TRUE(f.SimulationLinkUp());

    EXPECT_EQ(f.UpdateCommand(ID_ANALYSIS_TRAN), (CommandState{true, true}));
    EXPECT_EQ(f.UpdateCommand(ID_ANALYSIS_AC), (CommandState{true, false}));
    EXPECT_EQ(f.UpdateCommand(ID_ANALYSIS_DC), CommandState{}) << "no DC plot";
    ASSERT_TRUE(f.OnCommand(ID_ANALYSIS_OP));
    // The window writes the bare name "op", not the "op1" of the list, and the drawing, the
    // window's selection and the pane all turn to kOp.
    EXPECT_EQ(link.current, "op");
    EXPECT_EQ(f.DrawingAnalysis(), kOp);
    EXPECT_EQ(f.GetSelectedAnalysis(), kOp);
    EXPECT_EQ(w.View().ProbeSettings().analysis, kOp) << "the pane probes what the window chose";
    EXPECT_FALSE(f.UpdateCommand(ID_PROBE_VOLTAGE_CURRENT).enabled);
    // The list has no DC plot and the command was greyed above, yet it is carried out when sent:
    // OnCommand does not look at the state.
    ASSERT_TRUE(f.OnCommand(ID_ANALYSIS_DC));
    EXPECT_TRUE(f.UpdateCommand(ID_PROBE_POWER).enabled);
    ASSERT_TRUE(f.OnCommand(ID_PROBE_POWER));
    EXPECT_EQ(f.UpdateCommand(ID_PROBE_POWER), (CommandState{true, true}));
    // The pane probes what the window's buttons show, and a refresh of the
    // operating-point values in the pane turns the buttons to OP.
    EXPECT_EQ(w.View().ProbeSettings().analysis, kDc);
    EXPECT_EQ(w.View().ProbeSettings().quantity, kProbePower);
    ASSERT_TRUE(w.View().OnSimulationCommand(32962)); // "Refres&h OP Values"
    EXPECT_EQ(f.DrawingAnalysis(), kOp);
    EXPECT_EQ(f.GetSelectedAnalysis(), kOp);
    ASSERT_TRUE(f.OnCommand(ID_ANALYSIS_DC));
    // A pane that went over to the operating point on its own follows the
    // window's next choice.
    w.View().ProbeSettings().analysis = kOp;
    ASSERT_TRUE(f.OnCommand(ID_ANALYSIS_TRAN));
    EXPECT_EQ(w.View().ProbeSettings().analysis, kTran);

    ASSERT_TRUE(f.OnCommand(ID_TOOL_BUS));
    EXPECT_TRUE(f.UpdateCommand(ID_TOOL_WIRE).checked);
    // The Bus tool is the Wire tool drawing buses.
    EXPECT_EQ(w.View().Tool(), ID_TOOL_WIRE);
    EXPECT_TRUE(w.View().BusMode());
    EXPECT_FALSE(f.OnCommand(32905)) << "not a command of the window";

    // The simulator stops: greyed again, and the selection moves on.
    billboard.setByte(IpcBillboard::kSimulatorRunning, 0);
    // Selects an analysis that is now greyed. The next query then answers greyed and also moves
    // the selection to kAc, so the order of the two checks below matters.
    f.SelectAnalysis(kTran);
    EXPECT_EQ(f.UpdateCommand(ID_ANALYSIS_TRAN), CommandState{});
    EXPECT_EQ(f.GetSelectedAnalysis(), kAc);
    w.app.Mailbox() = nullptr;
}

TEST(ChildFrame, CloseIsPostedOnce)
{
    QMdiArea area;
    CDravApp app;
    CDravDrawing drawing(app, nullptr);
    drawing.OnNewDocument();
    auto* created = new CChildFrame(app, drawing);
    // Turns null by itself when the window is deleted, so the test can watch for the end without
    // touching a dead object.
    QPointer<CChildFrame> frame = created;
    area.addSubWindow(created);
    created->show();
    created->PostCloseOnce();
    // The second request must add nothing, since a second close would reach a window that is
    // already going.
    created->PostCloseOnce();
    EXPECT_TRUE(created->ClosePosted());
    EXPECT_FALSE(frame.isNull()) << "closed later, not at once";
    // Bounded, so a window that never closes fails the check below instead of hanging the test.
    for (int i = 0; i < 5 && frame; ++i)
        QApplication::processEvents();
    // processEvents leaves deferred deletions alone, so they are asked for by name; without this
    // the closed window could still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

TEST(DockFrame, FloatingBarStaysOnTheDesktop)
{
    CMultiDockFrame main;
    auto* dock = new QDockWidget(QStringLiteral("Preferred Parts Bin"), &main);
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    main.show();
    dock->setFloating(true);
    FloatingBarKeeper* keeper = FloatingBarKeeper::Install(dock);
    // Given by hand, so the test does not depend on the real screen: 3840 is twice 1920, x = 2000
    // lies on the second half, and x = 5000 is past the right edge.
    keeper->SetDesktop(QRect(0, 0, 3840, 1080)); // two monitors side by side
    // A place on the desktop, and so the one the keeper goes back to after the move below.
    dock->setGeometry(2000, 100, 200, 150);
    QApplication::processEvents();
    EXPECT_EQ(dock->geometry(), QRect(2000, 100, 200, 150)) << "the second monitor is desktop too";
    dock->move(5000, 100);
    QApplication::processEvents();
    EXPECT_EQ(dock->geometry().topLeft(), QPoint(2000, 100)) << "wholly off the desktop: put back";
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
