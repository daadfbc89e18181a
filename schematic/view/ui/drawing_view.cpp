/*
 * Shows a drawing in a scrolling, zoomable window and tracks the shape being dragged over it.
 * Points pass through three systems: window pixels, view units (HIMETRIC at the current zoom, y
 * growing upwards, so the page extends into negative y) and drawing units. The zoom methods work
 * out a zoom and a top left corner and hand both to ApplyZoom, which updates the extent before
 * scrolling. Track records the dragged shape and starts automatic scrolling outside the window,
 * paintEvent draws the shape over a cached picture, and EndTracking drops both.
 */
#include "schematic/view/ui/drawing_view.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace schematic {

namespace {

constexpr int kAutoScrollMs = 250;
const platform::ColorRef kOutsideGrey = platform::rgb(192, 192, 192);
const platform::ColorRef kWindowColour = platform::rgb(255, 255, 255);

} // namespace

// A scale factor of zero or less becomes 1.0, because ResetZoom later divides by the current zoom.
CDrawingView::CDrawingView(const EditorPreferences& prefs, QWidget* parent)
    : korvalen::CVirtualScrollView(parent), m_prefs(prefs), m_dZoom(prefs.scaleFactor > 0 ? prefs.scaleFactor : 1.0)
{
    m_scrollTimer.setInterval(kAutoScrollMs);
    QObject::connect(&m_scrollTimer, &QTimer::timeout, this, [this] { OnAutoScroll(); });
    // The base moves the window on the bars' actions; listeners hear after.
    QObject::connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this] { NotifyScrolled(0); });
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { NotifyScrolled(1); });
}

// The code tells listeners what moved: 0 for the horizontal direction, 1 for the vertical, 3 for a
// resize, a jump to a position or an automatic scroll step.
void CDrawingView::NotifyScrolled(int code)
{
    if (onScrolled)
        onScrolled(code);
}

void CDrawingView::resizeEvent(QResizeEvent* event)
{
    korvalen::CVirtualScrollView::resizeEvent(event);
    NotifyScrolled(3);
}

Point32 CDrawingView::ScrollOrigin() const
{
    Point32 p{ScrollPosition().x(), ScrollPosition().y()};
    korvalen::ScreenDPtoLP(platform::MM_HIMETRIC, &p, 1);
    return p;
}

// The converted height is negative because y grows upwards, so its sign is turned to give a
// positive size.
Size32 CDrawingView::VisibleSize() const
{
    Point32 p{viewport()->width(), viewport()->height()};
    korvalen::ScreenDPtoLP(platform::MM_HIMETRIC, &p, 1);
    return {p.x, -p.y};
}

// The bottom lies below the top and is therefore the smaller number: a top of -1000 and a height
// of 5000 give a bottom of -6000.
Rect32 CDrawingView::VisibleArea() const
{
    const Point32 o = ScrollOrigin();
    const Size32 v = VisibleSize();
    return {o.x, o.y, o.x + v.cx, o.y - v.cy};
}

// The scroll position is added while still in pixels, so only one conversion rounds. ViewToPixel
// goes the opposite way: it converts first, then subtracts the scroll position.
Point32 CDrawingView::PixelToView(QPoint pixel) const
{
    Point32 p{pixel.x() + ScrollPosition().x(), pixel.y() + ScrollPosition().y()};
    korvalen::ScreenDPtoLP(platform::MM_HIMETRIC, &p, 1);
    return p;
}

QPoint CDrawingView::ViewToPixel(Point32 view) const
{
    korvalen::ScreenLPtoDP(platform::MM_HIMETRIC, &view, 1);
    return {view.x - ScrollPosition().x(), view.y - ScrollPosition().y()};
}

Point32 CDrawingView::PixelToDrawing(QPoint pixel) const
{
    return ViewToDrawing(PixelToView(pixel), m_dZoom);
}

QPoint CDrawingView::DrawingToPixel(Point32 drawing) const
{
    return ViewToPixel(DrawingToView(drawing, m_dZoom));
}

// Negative sizes count as empty. The stored rectangle has a negative bottom, in keeping with the
// upward y axis, whereas SetScrollSizes is given positive sizes.
void CDrawingView::SetExtent(Size32 total)
{
    total.cx = std::max(total.cx, 0);
    total.cy = std::max(total.cy, 0);
    m_rectExtent = {0, 0, total.cx, -total.cy};
    SetScrollSizes(platform::MM_HIMETRIC, total.cx, total.cy);
}

void CDrawingView::ScrollWindowTo(Point32 topLeft)
{
    ScrollToPosition(ClampWindowOrigin(topLeft, Total(), VisibleSize()));
    viewport()->update();
    NotifyScrolled(3);
}

void CDrawingView::OnZoomChanged(double, double) {}

// The order matters. The new total is worked out while m_dZoom still holds the old zoom;
// OnZoomChanged then runs with the new zoom but the old extent; the extent must be set before
// ScrollWindowTo, which clamps the corner against it.
void CDrawingView::ApplyZoom(double zoom, Point32 topLeft)
{
    const Size32 total = ScaledTotal(Total(), m_dZoom, zoom);
    const double oldZoom = m_dZoom;
    m_dZoom = zoom;
    OnZoomChanged(oldZoom, zoom);
    SetExtent(total);
    if (onZoomed)
        onZoomed(m_dZoom);
    ScrollWindowTo(topLeft);
}

// Zero, negative and infinite values also keep the present zoom, and the window still moves to
// topLeft.
void CDrawingView::SetZoomAndScroll(double zoom, Point32 topLeft)
{
    // A stored zoom may come from anywhere: out of range it is clamped,
    // and one that is no number at all keeps the present zoom.
    const bool usable = zoom > 0 && zoom < std::numeric_limits<double>::infinity();
    ApplyZoom(usable ? std::clamp(zoom, kMinZoom, kMaxZoom) : m_dZoom, topLeft);
}

void CDrawingView::ZoomTo(double zoom, bool centre)
{
    // Written as a negation so that NaN is turned away too, since any comparison with it is false.
    if (!(zoom > 0))
        return;
    // The focus stays on the same drawing point at the new zoom.
    const Point32 focus = DrawingToView(ViewToDrawing(m_ptCurrent, m_dZoom), zoom);
    // ZoomAbout needs the current point in units of the old zoom. The rescaled focus is therefore
    // held aside and stored only after ApplyZoom.
    const ZoomedWindow to = ZoomAbout({m_dZoom, Total(), ScrollOrigin()}, VisibleSize(), zoom, m_ptCurrent, centre);
    ApplyZoom(to.zoom, to.topLeft);
    m_ptCurrent = focus;
}

bool CDrawingView::ZoomByCommand(int command, bool centre)
{
    const auto z = ZoomForCommand(command, m_dZoom, m_prefs.scaleFactor);
    if (!z)
        return false;
    ZoomTo(*z, centre);
    return true;
}

// Returns to the preferred zoom with p, given in view units of the old zoom, in the middle of the
// window. Going from zoom 2 to 1 makes f 0.5; with p (8000, -6000) and a window of 4000 by 3000,
// the corner is (4000 - 2000, -3000 + 1500), or (2000, -1500). ScrollWindowTo may still clamp it.
void CDrawingView::ResetZoom(Point32 p)
{
    const double z = m_prefs.scaleFactor > 0 ? m_prefs.scaleFactor : 1.0;
    const double f = z / m_dZoom;
    const Size32 v = VisibleSize();
    ApplyZoom(z, {TruncToInt(p.x * f) - v.cx / 2, TruncToInt(p.y * f) + v.cy / 2});
}

// The dragged rectangle is converted to drawing units before the zoom changes, and may have been
// drawn in any direction. The returned centre is snapped afterwards, so it falls on the grid of
// the new zoom.
Point32 CDrawingView::ZoomToRect(bool ctrl)
{
    const Rect32 r = ViewToDrawingRect(NormalizedRect(m_ptAnchor, m_ptCurrent), m_dZoom);
    const RectZoom z = ZoomToRectRule(r, VisibleSize(), m_prefs.scaleFactor, ctrl);
    ApplyZoom(z.zoom, z.topLeft);
    return SnapToGrid(z.centre);
}

void CDrawingView::ZoomToPage(std::int32_t pageWidth, std::int32_t pageHeight)
{
    const Rect32 page{kPageOrigin.x, kPageOrigin.y, kPageOrigin.x + pageWidth, kPageOrigin.y - pageHeight};
    const RectZoom z = ZoomToRectRule(page, VisibleSize(), m_prefs.scaleFactor, false);
    ApplyZoom(z.zoom, z.topLeft);
}

double CDrawingView::GridPitch() const
{
    return schematic::GridPitch(m_prefs.gridDivSize, m_dZoom);
}

Point32 CDrawingView::SnapToGrid(Point32 p) const
{
    return schematic::SnapToGrid(p, GridPitch());
}

// Takes the pointer in view units. Starting a running QTimer restarts its interval, so every call
// with the pointer outside puts the next step a full 250 ms off.
void CDrawingView::StartAutoScroll(Point32 p)
{
    const auto step = AutoScrollStep(p, VisibleArea());
    if (!step) {
        // Back inside the window: no more scrolling until it leaves again.
        StopAutoScroll();
        return;
    }
    m_sizeScrollStep = *step;
    m_scrollTimer.start();
}

void CDrawingView::StopAutoScroll()
{
    m_scrollTimer.stop();
}

// The end of the extent is checked before each step. repaint() draws at once instead of waiting
// for the event loop, so each step is visible before listeners hear of it.
void CDrawingView::OnAutoScroll()
{
    const Point32 o = ScrollOrigin();
    if (AutoScrollEnds(o, m_sizeScrollStep, Total())) {
        StopAutoScroll();
        return;
    }
    ScrollToPosition({o.x + m_sizeScrollStep.cx, o.y + m_sizeScrollStep.cy});
    viewport()->repaint();
    NotifyScrolled(3);
}

void CDrawingView::DrawBackground(platform::DeviceContext& dc, std::int32_t pageWidth, std::int32_t pageHeight)
{
    const Point32 o = ScrollOrigin();
    const Size32 v = VisibleSize();
    const Rect32 client{0, 0, v.cx, -v.cy};
    dc.fillSolidRect(client, kWindowColour);
    if (m_prefs.showGrid) {
        GridSpec grid;
        grid.pitch = GridPitch();
        grid.pageWidth = pageWidth;
        grid.pageHeight = pageHeight;
        grid.zoom = m_dZoom;
        grid.displayAll = m_prefs.displayAll != 0;
        // Dots come in view units; subtracting the scroll origin makes them relative to the
        // window's corner.
        for (const Point32& d : VisibleGridDots(grid, VisibleArea()))
            dc.setPixel(d.x - o.x, d.y - o.y, m_prefs.thirdColor);
    }
    // Grey where the window shows more than the extent, and nothing drawn
    // there afterwards.
    const Rect32 e{m_rectExtent.left - o.x, m_rectExtent.top - o.y, m_rectExtent.right - o.x,
                   m_rectExtent.bottom - o.y};
    if (e.right < client.right)
        dc.fillSolidRect({std::max(e.right, 0), client.top, client.right, client.bottom}, kOutsideGrey);
    // With y growing upwards, a larger bottom means the extent ends above the window's lower edge.
    // From origin 0, an extent 10000 high in a window 12000 high leaves grey from -10000 to
    // -12000.
    if (e.bottom > client.bottom)
        dc.fillSolidRect({client.left, std::min(e.bottom, 0), client.right, client.bottom}, kOutsideGrey);
    // The clip stays on the device context after the return, so what the caller draws next is
    // confined to the extent.
    dc.intersectClipRect(std::max(e.left, client.left), std::min(e.top, client.top), std::min(e.right, client.right),
                         std::max(e.bottom, client.bottom));
}

void CDrawingView::DrawPageFrame(platform::DeviceContext& dc, std::int32_t pageWidth, std::int32_t pageHeight)
{
    const Point32 o = ScrollOrigin();
    const Rect32 page = DrawingToViewRect(
        {kPageOrigin.x, kPageOrigin.y, kPageOrigin.x + pageWidth, kPageOrigin.y - pageHeight}, m_dZoom);
    // A pen of width 0 draws one pixel wide whatever the mapping mode, and the hollow brush keeps
    // the frame from covering the page.
    const platform::Pen oldPen = dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, m_prefs.thirdColor));
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    const int oldRop = dc.setROP2(platform::R2_COPYPEN);
    dc.rectangle(page.left - o.x, page.top - o.y, page.right - o.x, page.bottom - o.y);
    dc.setROP2(oldRop);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

// Arc kinds are tracked only in arc modes 1 and 2. In other modes the call just handles scrolling
// and leaves the current point and the feedback as they were.
void CDrawingView::Track(FeedbackKind kind, Point32 p)
{
    if (kind == FeedbackKind::Line && p == m_ptCurrent)
        return;
    const bool arc = kind == FeedbackKind::Arc || kind == FeedbackKind::HalfEllipse;
    if (arc && m_nArcMode != 1 && m_nArcMode != 2) {
        StartAutoScroll(p);
        return;
    }
    m_feedbackKind = kind;
    m_bTracking = true;
    m_ptCurrent = p;
    StartAutoScroll(p);
    viewport()->update();
}

void CDrawingView::EndTracking()
{
    m_bTracking = false;
    // With the current point back on the anchor, CurrentFeedback has no shape to give.
    m_ptCurrent = m_ptAnchor;
    StopAutoScroll();
    // paintEvent renews the cache only for a new size or scroll position, so it is dropped here;
    // otherwise the next drag could show the drawing as it was during this one.
    m_trackCache = QImage();
    viewport()->update();
}

std::optional<FeedbackShape> CDrawingView::CurrentFeedback() const
{
    if (!m_bTracking || m_ptCurrent == m_ptAnchor)
        return std::nullopt;
    return TrackShape(m_feedbackKind, m_ptAnchor, m_ptCurrent, m_nArcMode);
}

void CDrawingView::DrawFeedback(platform::DeviceContext& dc)
{
    const auto shape = CurrentFeedback();
    if (!shape)
        return;
    const Point32 o = ScrollOrigin();
    // R2_NOT inverts the pixels beneath, which shows the outline on light and dark alike and makes
    // the pen's colour irrelevant.
    const int oldRop = dc.setROP2(platform::R2_NOT);
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    const Rect32 b{shape->box.left - o.x, shape->box.top - o.y, shape->box.right - o.x, shape->box.bottom - o.y};
    const Point32 f{shape->from.x - o.x, shape->from.y - o.y};
    const Point32 t{shape->to.x - o.x, shape->to.y - o.y};
    switch (shape->kind) {
    case FeedbackKind::Line:
        dc.moveTo(f.x, f.y);
        dc.lineTo(t.x, t.y);
        break;
    case FeedbackKind::Rect: dc.rectangle(b.left, b.top, b.right, b.bottom); break;
    case FeedbackKind::Ellipse: dc.ellipse(b.left, b.top, b.right, b.bottom); break;
    case FeedbackKind::RoundRect: dc.roundRect(b.left, b.top, b.right, b.bottom, shape->corner, shape->corner); break;
    case FeedbackKind::Arc:
    case FeedbackKind::HalfEllipse: dc.arc(b.left, b.top, b.right, b.bottom, f.x, f.y, t.x, t.y); break;
    }
    dc.selectBrush(oldBrush);
    dc.setROP2(oldRop);
}

void CDrawingView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (event->modifiers() & Qt::ControlModifier) {
        const QPoint angle = event->angleDelta();
        // The pointer becomes the current point, which ZoomTo keeps on the same drawing point.
        m_ptCurrent = PixelToView(event->position().toPoint());
        ZoomTo(WheelZoom(angle.y() != 0 ? angle.y() : angle.x(), m_dZoom), false);
        return;
    }
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) != 0;
    const QScrollBar* bar = sideways ? horizontalScrollBar() : verticalScrollBar();
    const Qt::ScrollBarPolicy policy = sideways ? horizontalScrollBarPolicy() : verticalScrollBarPolicy();
    if (policy == Qt::ScrollBarAlwaysOff || !bar->isEnabled() || bar->maximum() <= bar->minimum())
        return;
    // The pane's page is half the window, a line a fifth of the page.
    const int page = std::max(1, (sideways ? viewport()->width() : viewport()->height()) / 2);
    // A viewport 800 pixels high gives a page of 400 and a line of 80. The lower limit of 1 keeps
    // both above zero in a tiny window.
    const int line = std::max(1, page / 5);
    // Shift turns some wheels' notches into horizontal ones.
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const int distance = WheelDistance(delta, QApplication::wheelScrollLines(), line, page);
    if (distance == 0)
        return;
    const QPoint pos = ScrollPosition();
    if (sideways)
        ScrollToDevicePosition(pos.x() + distance, pos.y());
    else
        ScrollToDevicePosition(pos.x(), pos.y() + distance);
    viewport()->update();
    NotifyScrolled(sideways ? 0 : 1);
}

void CDrawingView::paintEvent(QPaintEvent* event)
{
    if (!m_bTracking) {
        korvalen::CVirtualScrollView::paintEvent(event);
        return;
    }
    const QSize size = viewport()->size();
    // While a shape is dragged, the drawing is rendered once and then copied, so pointer moves
    // cost only the outline. Each paint starts from a clean copy, so the previous outline never
    // has to be erased.
    if (m_trackCache.size() != size || m_trackCacheScroll != ScrollPosition()) {
        m_trackCache = QImage(size, QImage::Format_RGB32);
        m_trackCache.fill(Qt::white);
        QPainter cachePainter(&m_trackCache);
        OnDraw(cachePainter);
        m_trackCacheScroll = ScrollPosition();
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, m_trackCache);
    platform::PainterDC dc(painter, platform::screenDeviceCaps(), {});
    // DrawFeedback works in view units, so the mapping mode must be set before it is called.
    dc.setMapMode(platform::MM_HIMETRIC);
    dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, 0));
    DrawFeedback(dc);
}

} // namespace schematic
