// The page view as a widget (offscreen): its extent and first position, the
// zoom commands within their clamps and the extent, snapping by tool,
// scrolling an item into view, autoscroll, and painting only what shows.
#include "schematic/view/tests/view_window_fixture.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace schematic {
namespace {

// Three pixels of the screen in view units: where the window lands after a
// scroll is rounded to whole pixels.
constexpr int kPixelSlack = 80;

struct ViewFixture : test::RecordedViewWindow {
    explicit ViewFixture(bool snap = true)
    {
        UseGrid(snap);
        NewDrawing();
        Show();
    }
    CDravWire* AddWire(std::int32_t x, std::int32_t y, std::int32_t dx) { return ViewWindow::AddWire({x, y}, {dx, 0}); }
    bool WindowInsideExtent() const
    {
        const Rect32 v = view->VisibleArea();
        const Rect32& e = view->Extent();
        return v.left >= 0 && v.top <= 0 && (v.right <= e.right || v.left == 0) && (v.bottom >= e.bottom || v.top == 0);
    }
};

// A drawing opened from its autosaved copy says so once, after its first
// paint, whichever of its views paints first.
TEST(DravPageView, AnAutosavedCopySaysSoOnceAfterThePaint)
{
    ViewFixture f;
    f.messages.clear();
    f.drawing->m_overridePath = "/home/u/work/amp_AS_.DWG";
    f.view->repaint();
    EXPECT_TRUE(f.messages.shown.empty()) << "no message box inside a paint";
    QApplication::processEvents();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].caption, "Caution!");
    EXPECT_NE(f.messages.shown[0].text.find("\"/home/u/work/amp.dwg\" instead."), std::string::npos);
    CDravPageView second(*f.drawing);
    second.resize(200, 200);
    second.show();
    second.repaint();
    QApplication::processEvents();
    EXPECT_EQ(f.messages.shown.size(), 1u);
}

TEST(DravPageView, InitialExtentAndPosition)
{
    ViewFixture f;
    const Size32 total = f.view->Total();
    EXPECT_EQ(total.cx, f.drawing->m_pageWidth + 50800);
    EXPECT_EQ(total.cy, f.drawing->m_pageHeight + 50800);
    // The window starts at the page's top-left corner (as far as the
    // screen's pixels allow).
    const Point32 o = f.view->ScrollOrigin();
    EXPECT_NEAR(o.x, 25400, 30);
    EXPECT_NEAR(o.y, -25400, 30);
    // The current point is one inch inside the page, on the grid.
    EXPECT_EQ(f.view->PlacePoint().x, 27940);
    EXPECT_EQ(f.view->PlacePoint().y, -27940);
}

TEST(DravPageView, ZoomCommandsStayWithinClampsAndExtent)
{
    ViewFixture f;
    f.view->m_ptCurrent = {30000, -30000};
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(f.view->ZoomByCommand(kZoomIn));
        EXPECT_TRUE(f.WindowInsideExtent()) << f.view->Zoom();
    }
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 16);
    EXPECT_EQ(f.view->Total().cx, (f.drawing->m_pageWidth + 50800) * 16);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(f.view->ZoomByCommand(kZoomOut));
        EXPECT_TRUE(f.WindowInsideExtent()) << f.view->Zoom();
    }
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 0.25);
    EXPECT_FALSE(f.view->ZoomByCommand(1234));
    // "4x Default Size" with a default scale of 5.
    f.app.Preferences().scaleFactor = 5;
    ASSERT_TRUE(f.view->ZoomByCommand(kZoomFourTimes));
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 20);
    f.view->ResetZoom(f.view->ScrollOrigin());
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 5);
}

TEST(DravPageView, SmallerPageKeepsTheWindowInside)
{
    ViewFixture f;
    f.view->ScrollWindowTo({1000000, -1000000});
    const Rect32 before = f.view->VisibleArea();
    EXPECT_NEAR(before.right, f.view->Extent().right, kPixelSlack);
    f.view->SetPageSize(10160, 10160);
    EXPECT_EQ(f.view->Total().cx, 10160 + 50800);
    EXPECT_TRUE(f.WindowInsideExtent());
    EXPECT_LT(f.view->VisibleArea().right, before.right);
}

TEST(DravPageView, ZoomKeepsTheFocusInTheMiddle)
{
    ViewFixture f;
    f.view->m_ptCurrent = {40000, -40000};
    f.view->ZoomTo(2, true);
    const Rect32 v = f.view->VisibleArea();
    // The scroll position is whole pixels (26.5 view units each at 96 dpi).
    EXPECT_NEAR((v.left + v.right) / 2, 80000, kPixelSlack);
    EXPECT_NEAR((v.top + v.bottom) / 2, -80000, kPixelSlack);
    EXPECT_EQ(f.view->m_ptCurrent.x, 80000);
}

TEST(DravPageView, ZoomToolClick)
{
    ViewFixture f;
    f.view->m_ptAnchor = f.view->m_ptCurrent = {30100, -30100};
    Point32 centre = f.view->ZoomToRect(true);
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 0.25);
    // The centre at the new zoom, snapped to that zoom's grid (63.5).
    EXPECT_EQ(centre.x, 7556);
    EXPECT_EQ(centre.y, -7556);
    f.view->m_ptAnchor = f.view->m_ptCurrent = {7525, -7525};
    centre = f.view->ZoomToRect(false);
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 1);
    EXPECT_EQ(centre.x, 30226);
}

TEST(DravPageView, SnappingByTool)
{
    struct Case {
        int tool;
        bool snap, artSnap, art;
        bool snapped;
    };
    const Case cases[] = {
        {kToolNormal, true, false, false, true}, {kToolNormal, false, true, false, false},
        {kToolNormal, false, true, true, true},  {kToolNormal, true, false, true, false},
        {kToolLine, false, true, true, true},    {kToolRoundRect, true, false, false, true},
        {kToolWire, true, false, false, true},   {kToolWire, false, true, true, false},
        {kToolProbe, true, false, false, true},  {kToolText, true, true, false, false},
        {kToolZoom, true, true, true, false},
    };
    ViewFixture f;
    for (const Case& c : cases) {
        f.app.Preferences().snapToGrid = c.snap;
        f.app.Preferences().artSnapToGrid = c.artSnap ? 1 : 0;
        f.view->SetTool(c.tool);
        const Point32 p = f.view->SnapPointForTool({128, -128}, c.art);
        EXPECT_EQ(p.x, c.snapped ? 254 : 128) << c.tool << " " << c.snap << c.artSnap << c.art;
        EXPECT_EQ(p.y, c.snapped ? -254 : -128) << c.tool;
    }
}

TEST(DravPageView, ScrollItemIntoView)
{
    ViewFixture f;
    CDravWire* far = f.AddWire(40000, -45000, 2000);
    const Rect32 before = f.view->VisibleArea();
    ASSERT_LT(before.right, 42000);
    f.view->ScrollItemIntoView(*far);
    const Rect32 after = f.view->VisibleArea();
    // The wire's right end ends 254 units inside the right edge.
    EXPECT_NEAR(after.right, 42000 + 254, kPixelSlack);
    EXPECT_LE(after.bottom, -45000);
    EXPECT_GE(after.top, -45000);
}

TEST(DravPageView, AutoScrollStepsAndStopsAtTheEdge)
{
    ViewFixture f;
    const Rect32 v = f.view->VisibleArea();
    f.view->StartAutoScroll({v.right + 1300, (v.top + v.bottom) / 2});
    EXPECT_TRUE(f.view->AutoScrolling());
    EXPECT_EQ(f.view->AutoScrollStepSize().cx, 1249);
    EXPECT_EQ(f.view->AutoScrollStepSize().cy, 0);
    const Point32 o = f.view->ScrollOrigin();
    f.view->OnAutoScroll();
    EXPECT_NEAR(f.view->ScrollOrigin().x, o.x + 1249, kPixelSlack);
    // Back inside the window: the scrolling stops.
    const Rect32 w = f.view->VisibleArea();
    f.view->StartAutoScroll({(w.left + w.right) / 2, (w.top + w.bottom) / 2});
    EXPECT_FALSE(f.view->AutoScrolling());
    // Up against the extent's left edge the next step would pass it.
    f.view->ScrollWindowTo({0, -25400});
    const Rect32 atEdge = f.view->VisibleArea();
    f.view->StartAutoScroll({atEdge.left - 2000, (atEdge.top + atEdge.bottom) / 2});
    EXPECT_TRUE(f.view->AutoScrolling());
    f.view->OnAutoScroll();
    EXPECT_FALSE(f.view->AutoScrolling());
    EXPECT_EQ(f.view->ScrollOrigin().x, 0);
}

TEST(DravPageView, PaintsOnlyWhatShows)
{
    ViewFixture f;
    f.AddWire(26000, -26000, 1000); // near the window's top-left corner
    f.AddWire(40000, -50000, 1000); // on the page, outside the window
    f.AddWire(45000, -30000, 1000);
    (void)f.view->viewport()->grab();
    EXPECT_EQ(f.view->LastPaintedCount(), 1U);
    f.view->ZoomToPage(f.drawing->m_pageWidth, f.drawing->m_pageHeight);
    (void)f.view->viewport()->grab();
    EXPECT_EQ(f.view->LastPaintedCount(), 3U);
}

TEST(DravPageView, WheelScrollsOnlyWhereABarIs)
{
    ViewFixture f;
    const QPoint start = f.view->ScrollPosition();
    const QPointF at(100, 100);
    QWheelEvent down(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view->viewport(), &down);
    EXPECT_EQ(f.view->ScrollPosition().x(), start.x());
    EXPECT_GT(f.view->ScrollPosition().y(), start.y());
    QWheelEvent right(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    const QPoint before = f.view->ScrollPosition();
    QApplication::sendEvent(f.view->viewport(), &right);
    EXPECT_GT(f.view->ScrollPosition().x(), before.x());
    // (The bars' steps may move the other axis by a pixel or two.)
    EXPECT_NEAR(f.view->ScrollPosition().y(), before.y(), 3);
    // A quarter size page narrower than the window has no horizontal bar:
    // Shift and the wheel do nothing.
    f.view->resize(1000, 300);
    f.view->ZoomByCommand(kZoomQuarter);
    QApplication::processEvents();
    ASSERT_EQ(f.view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QPoint still = f.view->ScrollPosition();
    QApplication::sendEvent(f.view->viewport(), &right);
    EXPECT_EQ(f.view->ScrollPosition(), still);
}

TEST(DravPageView, RubberBandInvertsAndErases)
{
    ViewFixture f;
    f.app.Preferences().showGrid = 0;
    const QImage before = f.view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const Rect32 v = f.view->VisibleArea();
    const Point32 start{v.left + 1000, v.top - 1000};
    f.view->m_ptAnchor = f.view->m_ptCurrent = start;
    // The same point again: nothing at all.
    f.view->Track(FeedbackKind::Line, start);
    EXPECT_FALSE(f.view->m_bTracking);
    // An arc without an arc mode leaves the corner where it is.
    f.view->Track(FeedbackKind::Arc, {start.x + 3000, start.y - 2000});
    EXPECT_EQ(f.view->m_ptCurrent, start);
    EXPECT_FALSE(f.view->CurrentFeedback().has_value());

    const Point32 corner{start.x + 3000, start.y - 2000};
    f.view->Track(FeedbackKind::Rect, corner);
    ASSERT_TRUE(f.view->CurrentFeedback().has_value());
    EXPECT_FALSE(f.view->AutoScrolling());
    const QImage during = f.view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The rectangle's left edge is inverted on the white page; its middle
    // is not touched.
    const QPoint a = f.view->ViewToPixel(start);
    const QPoint b = f.view->ViewToPixel(corner);
    const int midY = (a.y() + b.y()) / 2;
    EXPECT_EQ(before.pixel(a.x(), midY), qRgb(255, 255, 255));
    EXPECT_EQ(during.pixel(a.x(), midY), qRgb(0, 0, 0));
    EXPECT_EQ(during.pixel((a.x() + b.x()) / 2, midY), qRgb(255, 255, 255));

    f.view->EndTracking();
    const QImage after = f.view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(after, before);
}

TEST(DravPageView, MenuZoomCommandsMapToTheirSteps)
{
    struct Case {
        int menu;
        double zoom; // after the command from zoom 1, default scale 1
    };
    const Case cases[] = {{33012, 2}, {33013, 0.5}, {33014, 0.25}, {33015, 0.5}, {33016, 1}, {33017, 2}, {33018, 4}};
    for (const Case& c : cases) {
        ViewFixture f;
        ASSERT_DOUBLE_EQ(f.view->Zoom(), 1);
        ASSERT_TRUE(f.view->OnZoomCommand(c.menu)) << c.menu;
        EXPECT_DOUBLE_EQ(f.view->Zoom(), c.zoom) << c.menu;
        EXPECT_TRUE(f.WindowInsideExtent()) << c.menu;
    }
    ViewFixture f;
    EXPECT_FALSE(f.view->OnZoomCommand(33019));
    EXPECT_FALSE(CDravPageView::IsZoomCommand(32960));
    EXPECT_TRUE(CDravPageView::IsZoomCommand(32959));
}

// The RC example fitted to a window, as a drawing opens.
struct FittedExample : test::RecordedViewWindow {
    FittedExample()
    {
        std::string problem;
        opened = OpenExample("rc/rc.DWG", problem);
        EXPECT_TRUE(opened) << problem;
        if (!opened)
            return;
        Show(600, 400);
        EXPECT_TRUE(view->FitToPage());
    }
    Point32 Middle() const
    {
        const Rect32 v = view->VisibleArea();
        return ViewToDrawing({(v.left + v.right) / 2, (v.top + v.bottom) / 2}, view->Zoom());
    }
    // Two pixels of the screen in drawing units at the view's zoom.
    double Slack() const { return 2 * 26.5 / view->Zoom() + 1; }
    bool ItemsShow() const { return RectsMeet(ViewToDrawingRect(view->VisibleArea(), view->Zoom()), items); }
    bool opened = false;
    Rect32 items;
};

// Zoom In and Out of the menu and the tool bar keep the drawing point in the
// window's middle there, and the current point on its drawing point, after
// the window was fitted to the drawing.
TEST(DravPageView, MenuZoomKeepsTheMiddleOfAFittedDrawing)
{
    FittedExample f;
    ASSERT_TRUE(f.opened);
    f.items = NormalizedRect(f.Page().GetItemsExtent(false));
    const Point32 place = ViewToDrawing(f.view->PlacePoint(), f.view->Zoom());
    const Point32 middle = f.Middle();
    for (const int command : {kZoomMenuIn, kZoomMenuOut, kZoomMenuOut, kZoomMenuIn}) {
        const double before = f.view->Zoom();
        ASSERT_TRUE(f.view->OnZoomCommand(command));
        ASSERT_NE(f.view->Zoom(), before) << command;
        EXPECT_NEAR(f.Middle().x, middle.x, f.Slack()) << command << " at zoom " << f.view->Zoom();
        EXPECT_NEAR(f.Middle().y, middle.y, f.Slack()) << command << " at zoom " << f.view->Zoom();
        EXPECT_TRUE(f.ItemsShow()) << "the drawing left the window at zoom " << f.view->Zoom();
        const Point32 placeNow = ViewToDrawing(f.view->PlacePoint(), f.view->Zoom());
        EXPECT_NEAR(placeNow.x, place.x, 2 / f.view->Zoom() + 1) << command;
        EXPECT_NEAR(placeNow.y, place.y, 2 / f.view->Zoom() + 1) << command;
    }
}

// F7 and F8 with the cursor over the window, and Ctrl with the wheel, keep
// the drawing point under the cursor where it is.
TEST(DravPageView, KeyAndWheelZoomKeepThePointUnderTheCursor)
{
    FittedExample f;
    ASSERT_TRUE(f.opened);
    const QPoint pixel(170, 130);
    QCursor::setPos(f.view->viewport()->mapToGlobal(pixel));
    ASSERT_EQ(f.view->viewport()->mapFromGlobal(QCursor::pos()), pixel) << "the platform does not move the cursor";
    const Point32 under = f.view->PixelToDrawing(pixel);
    const auto expectUnderCursor = [&](const char* what) {
        EXPECT_NEAR(f.view->PixelToDrawing(pixel).x, under.x, f.Slack()) << what << " at zoom " << f.view->Zoom();
        EXPECT_NEAR(f.view->PixelToDrawing(pixel).y, under.y, f.Slack()) << what << " at zoom " << f.view->Zoom();
    };
    for (const int key : {Qt::Key_F7, Qt::Key_F8, Qt::Key_F8}) {
        const double before = f.view->Zoom();
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
        override.ignore();
        QApplication::sendEvent(f.view.get(), &override);
        EXPECT_TRUE(override.isAccepted()) << "the view takes the key before the menu's shortcut";
        f.Press(key);
        EXPECT_DOUBLE_EQ(f.view->Zoom(), key == Qt::Key_F7 ? before * 2 : before / 2);
        expectUnderCursor(key == Qt::Key_F7 ? "F7" : "F8");
    }
    for (const int delta : {120, 120, -120, -240}) {
        const double before = f.view->Zoom();
        const QPointF at(pixel);
        QWheelEvent wheel(at, f.view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view->viewport(), &wheel);
        EXPECT_NEAR(f.view->Zoom(), before * (1 + delta / 120 * 0.1), 1e-9) << delta;
        expectUnderCursor("Ctrl and the wheel");
    }
    // Away from the window the keys are the menu's.
    QCursor::setPos(f.view->viewport()->mapToGlobal(QPoint(-50, -50)));
    QKeyEvent away(QEvent::ShortcutOverride, Qt::Key_F7, Qt::NoModifier);
    away.ignore();
    QApplication::sendEvent(f.view.get(), &away);
    EXPECT_FALSE(away.isAccepted());
}

TEST(DravPageView, ZoomMenuStatesAtTheLimits)
{
    ViewFixture f;
    EXPECT_FALSE(f.view->ZoomCommandEnabled(kFitToPage)) << "an empty page has nothing to fit";
    f.AddWire(30000, -30000, 2540);
    EXPECT_TRUE(f.view->ZoomCommandEnabled(kFitToPage));
    f.view->SetZoomAndScroll(16, f.view->ScrollOrigin());
    EXPECT_FALSE(f.view->ZoomCommandEnabled(kZoomMenuIn));
    EXPECT_TRUE(f.view->ZoomCommandEnabled(kZoomMenuOut));
    f.view->SetZoomAndScroll(0.25, f.view->ScrollOrigin());
    EXPECT_TRUE(f.view->ZoomCommandEnabled(kZoomMenuIn));
    EXPECT_FALSE(f.view->ZoomCommandEnabled(kZoomMenuOut));
}

TEST(DravPageView, FitToPageShowsTheItemsCentred)
{
    ViewFixture f;
    EXPECT_FALSE(f.view->FitToPage());
    f.AddWire(30000, -30000, 10000);
    f.AddWire(30000, -36000, 10000);
    ASSERT_TRUE(f.view->FitToPage());
    // The items' corners show inside the window, the wider axis decides.
    const Rect32 window = ViewToDrawingRect(f.view->VisibleArea(), f.view->Zoom());
    EXPECT_LE(window.left, 30000 - 100);
    EXPECT_GE(window.right, 40000 + 100);
    EXPECT_GE(window.top, -30000 + 100);
    EXPECT_LE(window.bottom, -36000 - 100);
    EXPECT_NEAR(window.left + window.right, 70000, 2 * kPixelSlack / f.view->Zoom()) << "centred across";
    EXPECT_NEAR(window.top + window.bottom, -66000, 2 * kPixelSlack / f.view->Zoom()) << "centred down";
    // The current point is the items' centre at the zoom, on the grid.
    const Point32 centre = ViewToDrawing(f.view->m_ptCurrent, f.view->Zoom());
    EXPECT_NEAR(centre.x, 35000, 260);
    EXPECT_NEAR(centre.y, -33000, 260);
}

TEST(DravPageView, StoredZoomIsClampedAndNonsenseIgnored)
{
    struct Case {
        double stored;
        double expected;
    };
    const Case cases[] = {{2, 2},
                          {100, 16},
                          {0.01, 0.25},
                          {0, 1},
                          {-3, 1},
                          {std::numeric_limits<double>::quiet_NaN(), 1},
                          {std::numeric_limits<double>::infinity(), 1}};
    for (const Case& c : cases) {
        ViewFixture f;
        int zoomed = 0;
        f.view->onZoomed = [&](double) { ++zoomed; };
        f.view->SetZoomAndScroll(c.stored, {10000000, -10000000});
        EXPECT_DOUBLE_EQ(f.view->Zoom(), c.expected) << c.stored;
        EXPECT_EQ(zoomed, 1) << c.stored;
        // The far corner asked for lies beyond the extent: the window
        // stops at the extent's corner (to a pixel).
        const Rect32 v = f.view->VisibleArea();
        EXPECT_TRUE(v.left >= 0 && v.top <= 0) << c.stored;
        EXPECT_NEAR(v.right, f.view->Extent().right, kPixelSlack) << c.stored;
        EXPECT_NEAR(v.bottom, f.view->Extent().bottom, kPixelSlack) << c.stored;
    }
}

TEST(DravPageView, ListenersHearScrollingAndZoom)
{
    ViewFixture f;
    std::vector<int> codes;
    std::vector<double> zooms;
    f.view->onScrolled = [&](int code) { codes.push_back(code); };
    f.view->onZoomed = [&](double z) { zooms.push_back(z); };
    f.view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    f.view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(codes, (std::vector<int>{1, 0}));
    f.view->ZoomByCommand(kZoomIn);
    EXPECT_EQ(zooms, std::vector<double>{2});
    EXPECT_EQ(codes.back(), 3);
    // A drawing point and its pixel agree both ways.
    const QPoint pixel(120, 80);
    EXPECT_LE((f.view->DrawingToPixel(f.view->PixelToDrawing(pixel)) - pixel).manhattanLength(), 1);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
