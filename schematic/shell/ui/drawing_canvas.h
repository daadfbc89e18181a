// CDrawingCanvas: a read-only view of one page of a drawing. It paints the
// page's items through the platform device context in 0.01 mm units (y up)
// at a zoom factor, scrolls over the page with the virtual scroll view's
// bars, and tells its frame when it scrolled or zoomed so that the rulers
// keep in step. Editing belongs to the full drawing view.
#pragma once

#include "common/dialogs/ui/virtual_scroll_view.h"

#include "platform/records.h"

#include <functional>

namespace schematic {

class CDravDrawing;
class CDravPage;

class CDrawingCanvas : public korvalen::CVirtualScrollView {
  public:
    CDrawingCanvas(CDravDrawing& drawing, QWidget* parent = nullptr);

    CDravDrawing& Drawing() const { return m_drawing; }
    // The page shown; null when the drawing has none.
    CDravPage* Page() const;
    void SetPageNumber(int number);

    double Zoom() const { return m_zoom; }
    // Zooms about the centre of the window.
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    // The zoom that shows the page's items (the page when it has none) in
    // the window, scrolled to them.
    void ZoomToFit();

    // The scroll position in the view's logical units (0.01 mm of the
    // screen, y up: negative below the top).
    platform::Point32 ScrollLogical() const;
    // The drawing point (0.01 mm, y up) at a pixel of the window.
    platform::Point32 DrawingPointAt(QPoint pixel) const;
    // The pixel of the window where a drawing point is shown.
    QPoint PixelOf(platform::Point32 drawingPoint) const;

    int Tool() const { return m_tool; }
    void SetTool(int tool) { m_tool = tool; }

    // Called after the view scrolled (0 horizontal, 1 vertical, 3 both) and
    // after the zoom changed.
    std::function<void(int code)> onScrolled;
    std::function<void(double zoom)> onZoomed;

  protected:
    void OnDraw(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // The drawing area scrolled over (drawing units, y up).
    platform::Rect32 Extent() const;
    platform::Rect32 PageRect() const;
    void ApplyZoom(double zoom, platform::Point32 drawingTopLeft);
    void NotifyScrolled(int code);

    CDravDrawing& m_drawing;
    int m_page = 1;
    double m_zoom = 1;
    int m_tool = 0;
    bool m_fitted = false;
};

} // namespace schematic
