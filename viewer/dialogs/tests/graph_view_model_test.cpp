// The graph view's rules without its widget: the page mapping of printing
// and pictures, the zoom cursor's band and release, the hover tip and the
// right-button menu's states.
#include "viewer/dialogs/graph_view_model.h"

#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/tests/doc_fixture.h"

#include <gtest/gtest.h>

namespace viewerdlg {
namespace {

using platform::Point32;
using platform::Rect32;

// Checks the decisions behind the graph view by feeding plain points, rectangles and flags to
// functions and to GraphViewModel, with no widget involved. The layout tests work out where a
// graph lands on a page or in a picture. The hover and zoom tests play mouse events in order on
// one model, which remembers the timer, the shown tip and the drag between calls and tells the
// caller what to erase or draw. The drag tests map a situation to an effect and a message, and the
// menu tests read item states from a real document.
TEST(MulDivTest, RoundsToNearestAndRefusesZero)
{
    EXPECT_EQ(MulDiv(10, 1, 3), 3);
    EXPECT_EQ(MulDiv(10, 2, 3), 7);
    // Rounding is symmetric about zero: -20 / 3 = -6.67 goes to -7, as 6.67 goes to 7.
    EXPECT_EQ(MulDiv(-10, 2, 3), -7);
    // An exact half, 2.5, goes away from zero.
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    // The product is 10^12, beyond 32 bits, so the intermediate value has to be wider than the
    // arguments.
    EXPECT_EQ(MulDiv(1'000'000, 1'000'000, 1'000'000), 1'000'000) << "no overflow in the product";
    // A zero divisor is answered with -1, which a caller cannot tell from a true quotient of -1.
    EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

struct PageCase {
    const char* name;
    PrintLayout layout;
    Rect32 page;
    int client_w, client_h;
    Rect32 expected;
};

class PrintRectTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PrintRectTest, PlacesTheGraphOnThePage)
{
    const PageCase& c = GetParam();
    // The printer has 600 pixels per inch and the screen 100, so sizes on the monitor grow by a
    // factor of 6.
    PageMapping m{c.page, c.client_w, c.client_h, {600, 600}, {100, 100}};
    // The last argument is the previous rectangle; a mode the function does not know returns it
    // unchanged.
    EXPECT_EQ(PrintDrawRect(c.layout, m, {1, 2, 3, 4}), c.expected);
}

// In the wide case the height of 500 gives a width of 500 * 400 / 300 = 667, and the left edge is
// (2000 - 667) / 2 = 666 with the half dropped, so the right edge is 1333. In the tall case the
// width of 400 gives a height of 300, placed at (1000 - 300) / 2 = 350. On the monitor, 100 by 50
// becomes 600 by 300, leaving margins of 200 and 350; 400 by 300 becomes 2400 by 1800, which runs
// past the page from its corner at 10, 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRectTest,
    ::testing::Values(
        PageCase{"fit_to_page", {FitToPage, 1, 0, 0}, {100, 100, 1100, 900}, 400, 300, {100, 100, 1100, 900}},
        // A page wider than the view's proportion: full height, centred across.
        PageCase{
            "keep_aspect_wide_page", {FitToPageKeepAspect, 1, 0, 0}, {0, 0, 2000, 500}, 400, 300, {666, 0, 1333, 500}},
        // A narrower page: full width, centred down.
        PageCase{
            "keep_aspect_tall_page", {FitToPageKeepAspect, 1, 0, 0}, {0, 0, 400, 1000}, 400, 300, {0, 350, 400, 650}},
        // 100 screen pixels at 100 ppi are 600 printer pixels, centred on a larger page.
        PageCase{
            "size_on_monitor_smaller", {SizeOnMonitor, 1, 100, 50}, {0, 0, 1000, 1000}, 400, 300, {200, 350, 800, 650}},
        // Larger than the page: not scaled down, from the page's top left.
        PageCase{"size_on_monitor_larger",
                 {SizeOnMonitor, 1, 400, 300},
                 {10, 20, 1010, 1020},
                 400,
                 300,
                 {10, 20, 2410, 1820}},
        PageCase{"unknown_mode_keeps_previous", {7, 1, 0, 0}, {0, 0, 10, 10}, 4, 3, {1, 2, 3, 4}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FitPrintRectTest, ShapesThePictureRectangle)
{
    const Rect32 r{0, 0, 1000, 1000};
    EXPECT_EQ(FitPrintRect(FitToPage, 50, 60, r, 400, 200), r);
    // A 2:1 view fills the width of 1000 and takes half of it as height. The result stays at the
    // top left, where PrintDrawRect would centre it.
    EXPECT_EQ(FitPrintRect(FitToPageKeepAspect, 0, 0, r, 400, 200), (Rect32{0, 0, 1000, 500}));
    EXPECT_EQ(FitPrintRect(FitToPageKeepAspect, 0, 0, r, 200, 400), (Rect32{0, 0, 500, 1000}));
    // Only this mode uses the 50 by 60 size; fitting to the page above ignored it.
    EXPECT_EQ(FitPrintRect(SizeOnMonitor, 50, 60, r, 400, 200), (Rect32{0, 0, 50, 60}));
    // HIMETRIC units are hundredths of a millimetre, so a picture as large as the 320 by 240 mm
    // screen measures 32000 by 24000.
    EXPECT_EQ(PictureExtentHimetric(1024, 768, 1024, 768, 320, 240), (platform::Size32{32000, 24000}));
}

TEST(HoverTest, StatusTextAndTipPlace)
{
    EXPECT_EQ(HoverStatusText(3, "v(out)", "tran1", "rc.out"), "(3): v(out) tran1, rc.out");
    // The tip starts at the pointer's x and 19 below its y. The text size of 40 by 12 grows by 8
    // across and 2 down, giving 100 + 48 = 148 and 69 + 14 = 83.
    EXPECT_EQ(HoverTipRect({100, 50}, {40, 12}), (Rect32{100, 69, 148, 83}));
}

TEST(HoverTest, TimerRestartsOnlyForANewPointAndTheTipIsErasedOnce)
{
    GraphViewModel m;
    EXPECT_TRUE(m.MouseMoveHover({10, 10}).restart_timer);
    EXPECT_TRUE(m.HoverTimerRunning());
    EXPECT_FALSE(m.MouseMoveHover({10, 10}).restart_timer) << "the same point does not restart it";
    // The first flag stands for the wait cursor, the second for a pointer inside the view. The
    // timer is one-shot: firing also stops it.
    EXPECT_TRUE(m.HoverTimerFired(false, true));
    EXPECT_FALSE(m.HoverTimerRunning());
    // The model only learns of a drawn tip through this call, and it needs the rectangle to have
    // it erased later.
    m.TipShown({14, 30, 60, 44});
    const HoverMove move = m.MouseMoveHover({11, 10});
    ASSERT_TRUE(move.erase_tip.has_value());
    EXPECT_EQ(*move.erase_tip, (Rect32{14, 30, 60, 44}));
    // A left edge of -1 means no tip is up, so the next move has nothing to erase.
    EXPECT_EQ(m.TipRect().left, -1);
    EXPECT_FALSE(m.MouseMoveHover({12, 10}).erase_tip.has_value());
}

TEST(HoverTest, NoTipUnderTheWaitCursorOrOutsideTheView)
{
    GraphViewModel m;
    m.MouseMoveHover({10, 10});
    EXPECT_FALSE(m.HoverTimerFired(true, true));
    m.MouseMoveHover({11, 10});
    EXPECT_FALSE(m.HoverTimerFired(false, false));
    // A firing that shows no tip still ends the timer; only a move to a new point starts it again.
    EXPECT_FALSE(m.HoverTimerRunning());
}

TEST(ZoomTest, BandCornersAreOrderedAndTheOldBandIsErased)
{
    GraphViewModel m;
    EXPECT_FALSE(m.MouseMoveZoom({5, 5}).has_value()) << "no drag without a press";
    // Zoom mode has to be on before the press, or no drag begins.
    m.ToggleZoomCursor();
    m.LeftButtonDown({100, 100});
    const auto first = m.MouseMoveZoom({50, 150});
    ASSERT_TRUE(first.has_value());
    // Mouse capture is asked for on the first move of a drag only; the second move below does not
    // repeat it.
    EXPECT_TRUE(first->capture);
    EXPECT_FALSE(first->erase.has_value());
    // Dragging from 100, 100 to 50, 150 goes left and down, so the x values are swapped to keep
    // left below right.
    EXPECT_EQ(first->draw, (Rect32{50, 100, 100, 150}));
    const auto second = m.MouseMoveZoom({120, 80});
    EXPECT_FALSE(second->capture);
    // The caller gets the rectangle drawn last time, so it can remove that band before drawing the
    // new one.
    EXPECT_EQ(second->erase, (std::optional<Rect32>{Rect32{50, 100, 100, 150}}));
    const ZoomRelease r = m.LeftButtonUpZoom({120, 80}, true);
    EXPECT_EQ(r.kind, ZoomRelease::Band);
    EXPECT_EQ(r.band, (Rect32{100, 80, 120, 100}));
    // The release resets both the start point and the band to -1, so a later move does not
    // continue this drag.
    EXPECT_EQ(m.DragStart(), (Point32{-1, -1}));
    EXPECT_EQ(m.Band().left, -1);
}

struct ReleaseCase {
    const char* name;
    Point32 release;
    bool in_plot;
    ZoomRelease::Kind kind;
};

class ZoomReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ZoomReleaseTest, ClickOrBand)
{
    GraphViewModel m;
    m.ToggleZoomCursor();
    m.LeftButtonDown({30, 40});
    // No move is sent between press and release, so the kind rests on the two points and the plot
    // flag. One pixel of difference, 30 to 31, is already a band.
    EXPECT_EQ(m.LeftButtonUpZoom(GetParam().release, GetParam().in_plot).kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomReleaseTest,
                         ::testing::Values(ReleaseCase{"click_in_plot", {30, 40}, true, ZoomRelease::Click},
                                           ReleaseCase{"click_outside_plot", {30, 40}, false, ZoomRelease::None},
                                           ReleaseCase{"moved", {31, 40}, true, ZoomRelease::Band}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ZoomTest, EscapeAndToggleEndTheDrag)
{
    GraphViewModel m;
    EXPECT_FALSE(m.Escape()) << "outside zoom mode Esc belongs to the embedded item";
    EXPECT_TRUE(m.ToggleZoomCursor());
    m.LeftButtonDown({1, 1});
    // In zoom mode Esc is consumed: it leaves the mode and drops the drag begun by the press.
    EXPECT_TRUE(m.Escape());
    EXPECT_FALSE(m.ZoomCursor());
    EXPECT_EQ(m.DragStart().x, -1);
    m.MouseMoveHover({3, 3});
    EXPECT_TRUE(m.ToggleZoomCursor());
    EXPECT_FALSE(m.HoverTimerRunning()) << "zoom mode stops the hover timer";
}

// ---------------------------------------------------------------------------
// Dragging traces over the view

struct DragCase {
    const char* name;
    DragSituation situation;
    DragDecision::Effect effect;
    const char* message;
};

class DragOverTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragOverTest, DecidesTheEffectAndMessage)
{
    // Ctrl turns an accepted move into a copy but does not rescue a refused drop: plot_other_units
    // has it set and still gets None. The plot's own traces are refused even though their format
    // is on offer, and a document that has a Smith chart takes no second one in its empty area.
    const DragDecision d = DecideDragOver(GetParam().situation);
    EXPECT_EQ(d.effect, GetParam().effect);
    EXPECT_EQ(d.message, GetParam().message);
}

// Fields: plot_under, over_own_current_plot, plot_is_smith, offers_smith_traces,
// offers_plot_traces, document_has_smith, ctrl.
INSTANTIATE_TEST_SUITE_P(
    Cases, DragOverTest,
    ::testing::Values(
        DragCase{"same_plot", {true, true, false, false, true, false, false}, DragDecision::None, "Same Plot"},
        DragCase{
            "smith_with_format_ctrl", {true, false, true, true, false, true, true}, DragDecision::Copy, "OK to Copy"},
        DragCase{"smith_without_format",
                 {true, false, true, false, true, true, false},
                 DragDecision::None,
                 "Data Unavailable"},
        DragCase{"plot_same_units", {true, false, false, false, true, false, false}, DragDecision::Move, "OK to Move"},
        DragCase{
            "plot_other_units", {true, false, false, false, false, false, true}, DragDecision::None, "Wrong X Scale"},
        DragCase{"empty_area_second_smith",
                 {false, false, false, true, false, true, false},
                 DragDecision::None,
                 "Data Unavailable"},
        DragCase{"empty_area_ctrl", {false, false, false, false, true, false, true}, DragDecision::Copy, "OK to Copy"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------------------
// The right-button menu

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        doc_ = std::make_unique<graphdoc::CTrovaDoc>(program_);
        ASSERT_TRUE(doc_->OnNewDocument());
        doc_->Bridge()->Activate(true);
    }
    graph::CGraphTrace* add_plot()
    {
        graph::CGraphPlot* plot =
            graphdoc_test::show_in_new_plot(*doc_, graphdoc_test::time_trace(*doc_, "v1", {0, 1, 2}, {1, 2, 3}));
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded here and the null result lets the caller stop.
        EXPECT_NE(plot, nullptr);
        return plot ? plot->GetCurrentTrace() : nullptr;
    }
    testsupport::TemporaryHive hive_;
    graphdoc::RecordingViewerShell shell_;
    graphdoc::ViewerProgram program_{&shell_};
    // Declared last and so destroyed first, before the program, shell and hive it was built on.
    std::unique_ptr<graphdoc::CTrovaDoc> doc_;
};

TEST_F(MenuTest, WithoutPlotsTheTraceItemsAreGrayed)
{
    const auto states = GraphMenuStates(*doc_, nullptr, true);
    // at() throws for an id that is absent, so a grayed item must still be listed in the states.
    for (int id : {32877, 32917, 32918, 32837, 35030, 35035, 35042, 35040, 35041, 35038, 35039, 32920})
        EXPECT_FALSE(states.at(id).enabled) << id;
    EXPECT_TRUE(states.at(kMenuZoomCursor).checked);
}

TEST_F(MenuTest, WithAPlotTheItemsFollowTheTraceUnderThePointer)
{
    graph::CGraphTrace* trace = add_plot();
    ASSERT_TRUE(trace);
    auto states = GraphMenuStates(*doc_, nullptr, false);
    // The null trace means the pointer is over none; an open plot is enough to enable this item.
    EXPECT_TRUE(states.at(kMenuTraceProperties).enabled);
    EXPECT_TRUE(states.at(35030).enabled);
    EXPECT_TRUE(states.at(kMenuTraceComment).enabled);
    EXPECT_FALSE(states.at(kMenuHideSelectedTraces).enabled);
    EXPECT_FALSE(states.at(kMenuAutoLabelCursor0).enabled) << "no master trace";
    EXPECT_FALSE(states.at(kMenuLinkMasterTrace).enabled) << "one plot only";
    EXPECT_FALSE(states.at(kMenuZoomCursor).checked);
    trace->SetVisible(false);
    // The states are a snapshot, so they are fetched again after the trace is hidden, now with
    // that trace under the pointer.
    states = GraphMenuStates(*doc_, trace, false);
    EXPECT_TRUE(states.at(kMenuHideSelectedTraces).enabled);
    EXPECT_TRUE(states.at(kMenuHideSelectedTraces).checked);
    // Linking needs a second plot to link to.
    add_plot();
    EXPECT_TRUE(GraphMenuStates(*doc_, nullptr, false).at(kMenuLinkMasterTrace).enabled);
}

TEST_F(MenuTest, ViewCommandsFollowTheDocument)
{
    EXPECT_FALSE(ViewCommandState(*doc_, 57603, false)->enabled);
    EXPECT_FALSE(ViewCommandState(*doc_, 57604, false)->enabled) << "an empty document";
    EXPECT_FALSE(ViewCommandState(*doc_, 57609, false)->enabled);
    add_plot();
    // The plot and the modified flag are both in place before the next checks, so those do not
    // show which of the two enabled a command.
    doc_->SetModifiedFlag();
    EXPECT_TRUE(ViewCommandState(*doc_, 57603, false)->enabled);
    EXPECT_TRUE(ViewCommandState(*doc_, 57609, false)->enabled);
    EXPECT_TRUE(ViewCommandState(*doc_, kMenuZoomCursor, true)->checked);
    // This command is checked exactly when the zoom cursor is off, so the two act as a pair of
    // which one is marked.
    EXPECT_FALSE(ViewCommandState(*doc_, 32916, true)->checked);
    EXPECT_TRUE(ViewCommandState(*doc_, 32916, false)->checked);
    // An id the view does not handle yields no state at all, which a caller can tell from a
    // disabled command.
    EXPECT_FALSE(ViewCommandState(*doc_, 12345, false).has_value());
}

} // namespace
} // namespace viewerdlg
