/*
 * Shows one page of a drawing by mapping between drawing points (0.01 mm, y up), the view's
 * logical units (drawing units times the zoom, measured from the extent's top-left corner) and
 * window pixels. Zoom changes meet in ApplyZoom, which clamps the factor, sets the scroll range,
 * scrolls and then tells the frame through the callbacks. DrawingPointAt, PixelOf and OnDraw have
 * to use the same extent and zoom as ApplyZoom, or points and paint drift apart. The page is
 * looked up by number at each use, so a missing page has to be expected.
 */
#include "schematic/shell/ui/drawing_canvas.h"

#include "schematic/document/drawing.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/page.h"
#include "schematic/shell/child_frame_rules.h"

#include "platform/device_context.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace schematic {

namespace {


// A rectangle with top above bottom in y-up units.
platform::Rect32 Normalized(platform::Rect32 r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top < r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Either side being zero is enough. ZoomToFit then falls back to the page rectangle.
bool IsEmpty(const platform::Rect32& r)
{
    return r.left == r.right || r.top == r.bottom;
}

} // namespace

CDrawingCanvas::CDrawingCanvas(CDravDrawing& drawing, QWidget* parent)
    : korvalen::CVirtualScrollView(parent), m_drawing(drawing), m_page(drawing.m_topPage)
{
    // Qt fills such a viewport with the palette's Window colour, hence the white set for that role
    // below.
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    // The base moves the view on the bars' actions; the rulers follow after.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this] { NotifyScrolled(0); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { NotifyScrolled(1); });
    // Gives the view a valid scroll range before it has a size. No callback is set yet, so nobody
    // is told; the first real resize replaces this zoom with a fitted one.
    ApplyZoom(1, {0, 0});
}

CDravPage* CDrawingCanvas::Page() const
{
    return m_drawing.FindPage(m_page, true);
}

// In a window without a size the fit leaves m_fitted false, so the next real resize fits the new
// page again.
void CDrawingCanvas::SetPageNumber(int number)
{
    m_page = number;
    ZoomToFit();
}

platform::Rect32 CDrawingCanvas::PageRect() const
{
    const platform::Point32 o = m_drawing.m_pageOrigin;
    // The origin is the top-left corner, so the height is subtracted: origin (0, 0) and a page of
    // 21000 by 29700 give top 0 and bottom -29700.
    return Normalized({o.x, o.y, o.x + m_drawing.m_pageWidth, o.y - m_drawing.m_pageHeight});
}

platform::Rect32 CDrawingCanvas::Extent() const
{
    const CDravPage* page = Page();
    const platform::Rect32 items = page ? Normalized(page->GetItemsExtent(false)) : platform::Rect32{};
    return CanvasExtent(PageRect(), items, page && !IsEmpty(items));
}

void CDrawingCanvas::ApplyZoom(double zoom, platform::Point32 drawingTopLeft)
{
    m_zoom = ClampZoom(zoom);
    const platform::Rect32 extent = Extent();
    // Computed in double because the scaled size can pass the int range; the cap of 2.0e9 lies
    // below the largest 32-bit int, 2147483647.
    const double w = (static_cast<double>(extent.right) - extent.left) * m_zoom;
    const double h = (static_cast<double>(extent.top) - extent.bottom) * m_zoom;
    SetScrollSizes(platform::MM_HIMETRIC, static_cast<int>(std::min(w, 2.0e9)), static_cast<int>(std::min(h, 2.0e9)));
    // The view's logical point of the drawing point: measured from the
    // extent's top-left corner, y negative downwards.
    const double x = (static_cast<double>(drawingTopLeft.x) - extent.left) * m_zoom;
    // With extent.top 1000, a drawing y of -500 and zoom 2 this is -3000, which lies 3000 units
    // below the top.
    const double y = (static_cast<double>(drawingTopLeft.y) - extent.top) * m_zoom;
    // A corner left of or above the extent is pulled back to the extent's edge.
    ScrollToPosition({static_cast<int>(std::max(0.0, x)), static_cast<int>(std::min(0.0, y))});
    viewport()->update();
    // Called after the zoom and scroll position are set, so that a callback reading them finds the
    // new values.
    if (onZoomed)
        onZoomed(m_zoom);
    NotifyScrolled(3);
}

void CDrawingCanvas::SetZoom(double zoom)
{
    const QPoint centre = viewport()->rect().center();
    // Taken before ApplyZoom changes m_zoom, because the conversion divides by the current zoom.
    const platform::Point32 middle = DrawingPointAt(centre);
    const double z = ClampZoom(zoom);
    // Keep the drawing point at the centre where it was: the top-left corner
    // lies the centre's distance away, at the new zoom.
    platform::Point32 half{centre.x(), centre.y()};
    korvalen::ScreenDPtoLP(platform::MM_HIMETRIC, &half, 1);
    // With middle.x 10000, half.x 5000 and z 2 the left edge becomes 7500. half.y is negative, so
    // subtracting it moves up to the top edge.
    ApplyZoom(z, {static_cast<int>(middle.x - half.x / z), static_cast<int>(middle.y - half.y / z)});
}

void CDrawingCanvas::ZoomIn()
{
    // The qualifier picks the free function that computes the next factor; the bare name would
    // find this member.
    SetZoom(schematic::ZoomIn(m_zoom));
}

void CDrawingCanvas::ZoomOut()
{
    SetZoom(schematic::ZoomOut(m_zoom));
}

void CDrawingCanvas::ZoomToFit()
{
    const CDravPage* page = Page();
    platform::Rect32 shown = page ? Normalized(page->GetItemsExtent(false)) : platform::Rect32{};
    if (IsEmpty(shown))
        shown = PageRect();
    // A little room around the items.
    constexpr int kRoom = 500;
    shown = {shown.left - kRoom, shown.top + kRoom, shown.right + kRoom, shown.bottom - kRoom};
    const korvalen::PixelsPerInch ppi = korvalen::PixelsPerInchOf(platform::screenDeviceCaps());
    const double zoom = FitZoom(shown, viewport()->width(), viewport()->height(), ppi.x, ppi.y);
    // Set before ApplyZoom, so that a resize arriving while it runs does not start another fit.
    m_fitted = viewport()->width() > 0 && viewport()->height() > 0;
    ApplyZoom(zoom, {shown.left, shown.top});
}

platform::Point32 CDrawingCanvas::ScrollLogical() const
{
    platform::Point32 p{ScrollPosition().x(), ScrollPosition().y()};
    korvalen::ScreenDPtoLP(platform::MM_HIMETRIC, &p, 1);
    return p;
}

// Undoes ApplyZoom's mapping: scroll added, pixels to logical units, then divided by the zoom and
// moved by the extent's corner. PixelOf runs the same steps backwards, but both truncate to int,
// so a round trip can be slightly off.
platform::Point32 CDrawingCanvas::DrawingPointAt(QPoint pixel) const
{
    platform::Point32 p{pixel.x() + ScrollPosition().x(), pixel.y() + ScrollPosition().y()};
    korvalen::ScreenDPtoLP(platform::MM_HIMETRIC, &p, 1);
    const platform::Rect32 extent = Extent();
    return {static_cast<int>(extent.left + p.x / m_zoom), static_cast<int>(extent.top + p.y / m_zoom)};
}

QPoint CDrawingCanvas::PixelOf(platform::Point32 drawingPoint) const
{
    const platform::Rect32 extent = Extent();
    platform::Point32 p{static_cast<int>((static_cast<double>(drawingPoint.x) - extent.left) * m_zoom),
                        static_cast<int>((static_cast<double>(drawingPoint.y) - extent.top) * m_zoom)};
    korvalen::ScreenLPtoDP(platform::MM_HIMETRIC, &p, 1);
    return {p.x - ScrollPosition().x(), p.y - ScrollPosition().y()};
}

void CDrawingCanvas::OnDraw(QPainter& painter)
{
    CDravPage* page = Page();
    if (!page)
        return;
    const platform::Rect32 extent = Extent();
    platform::PainterDC dc(painter, platform::screenDeviceCaps(), {});
    dc.setMapMode(platform::MM_HIMETRIC);
    // The device context is not offset by the scroll position: the
    // viewport origin takes it off.
    dc.setViewportOrg(-ScrollPosition().x(), -ScrollPosition().y());
    // Shifts scaled drawing units so that the extent's corner falls on logical (0, 0): with
    // extent.left -1000 and zoom 2, dx is 2000.
    const auto dx = static_cast<std::int32_t>(-static_cast<double>(extent.left) * m_zoom);
    const auto dy = static_cast<std::int32_t>(-static_cast<double>(extent.top) * m_zoom);
    const platform::Rect32 paper = PageRect();
    dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, platform::rgb(0xC0, 0xC0, 0xC0)));
    dc.selectBrush(platform::Brush::hollow());
    dc.rectangle(dx + static_cast<int>(paper.left * m_zoom), dy + static_cast<int>(paper.top * m_zoom),
                 dx + static_cast<int>(paper.right * m_zoom), dy + static_cast<int>(paper.bottom * m_zoom));
    for (CDravDrwgItem* item : page->IncludedItems())
        item->Draw(dc, m_zoom, dx, dy, false);
}

void CDrawingCanvas::resizeEvent(QResizeEvent* event)
{
    korvalen::CVirtualScrollView::resizeEvent(event);
    // The first real size shows the whole drawing.
    if (!m_fitted && event->size().width() > 0 && event->size().height() > 0)
        ZoomToFit();
    else
        NotifyScrolled(3);
}

void CDrawingCanvas::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Just the sign of the turn counts, so each event is one zoom step whatever its size.
        if (event->angleDelta().y() > 0)
            ZoomIn();
        else if (event->angleDelta().y() < 0)
            ZoomOut();
        event->accept();
        return;
    }
    korvalen::CVirtualScrollView::wheelEvent(event);
    NotifyScrolled(1);
}

void CDrawingCanvas::NotifyScrolled(int code)
{
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (onScrolled)
        onScrolled(code);
}

} // namespace schematic
