// CDrawingView: the scrolling base of the editor's graphic views. It keeps
// the zoom (view units per drawing unit), the extent scrolled over (view
// units, y up, top-left at (0, 0)), the zoom commands with their clamps,
// snapping to the grid, the window's place in view units, autoscrolling
// while a drag leaves the window, and paints the grid, the grey outside the
// extent and the page frame. The arithmetic lives in view_geometry.h.
#pragma once

#include "common/dialogs/ui/virtual_scroll_view.h"
#include "platform/device_context.h"
#include "schematic/model/editor_services.h"
#include "schematic/view/feedback.h"
#include "schematic/view/view_geometry.h"

#include <QImage>
#include <QTimer>

#include <functional>
#include <optional>

namespace schematic {

class CDrawingView : public korvalen::CVirtualScrollView {
public:
    CDrawingView(const EditorPreferences& prefs, QWidget* parent = nullptr);

    double Zoom() const { return m_dZoom; }
    const EditorPreferences& Prefs() const { return m_prefs; }
    // The extent (0, 0, W, -H) and its size, view units.
    const Rect32& Extent() const { return m_rectExtent; }
    Size32 Total() const { return {m_rectExtent.right, -m_rectExtent.bottom}; }
    // The scroll origin: the window's top-left corner in view units.
    Point32 ScrollOrigin() const;
    // The window's size in view units, both positive.
    Size32 VisibleSize() const;
    // The window in absolute view units (y up).
    Rect32 VisibleArea() const;
    // A window pixel in absolute view units, and back.
    Point32 PixelToView(QPoint pixel) const;
    QPoint ViewToPixel(Point32 view) const;

    // A window pixel in drawing units (0.01 mm, y up), and back.
    Point32 PixelToDrawing(QPoint pixel) const;
    QPoint DrawingToPixel(Point32 drawing) const;

    // A new extent of W by H view units (the zoom already applied).
    void SetExtent(Size32 total);
    // Moves the window's top-left corner there, kept inside the extent.
    void ScrollWindowTo(Point32 topLeft);

    // A zoom and window origin restored as they were stored: a zoom out of
    // the commands' range is clamped into it, one that is not a positive
    // number leaves the zoom as it is.
    void SetZoomAndScroll(double zoom, Point32 topLeft);

    // The zoom operations. The focus of ZoomTo is m_ptCurrent: it comes to
    // the window's middle (centre) or stays where it is on the screen.
    void ZoomTo(double zoom, bool centre);
    bool ZoomByCommand(int command, bool centre = true);
    void ResetZoom(Point32 viewPoint);
    // The zoom tool's release over m_ptAnchor..m_ptCurrent; the result is the
    // snapped centre of the rectangle at the new zoom.
    Point32 ZoomToRect(bool ctrl);
    // The zoom that shows the whole page, centred.
    void ZoomToPage(std::int32_t pageWidth, std::int32_t pageHeight);

    double GridPitch() const;
    Point32 SnapToGrid(Point32 p) const;

    // Autoscroll while a drag is outside the window (every 250 ms).
    void StartAutoScroll(Point32 viewPoint);
    void StopAutoScroll();
    bool AutoScrolling() const { return m_scrollTimer.isActive(); }
    Size32 AutoScrollStepSize() const { return m_sizeScrollStep; }
    virtual void OnAutoScroll();

    // Rubber-band feedback of a drag: the caller sets m_ptAnchor and
    // m_ptCurrent to the press point, calls Track for every move and
    // EndTracking at the release. A line to the same point does nothing; an
    // arc without an arc mode only checks autoscrolling.
    void Track(FeedbackKind kind, Point32 viewPoint);
    void EndTracking();
    std::optional<FeedbackShape> CurrentFeedback() const;

    // Told after the window moved over the extent (0 horizontally, 1
    // vertically, 3 either way) and after the zoom changed; the frame's
    // rulers follow them.
    std::function<void(int code)> onScrolled;
    std::function<void(double zoom)> onZoomed;

    Point32 m_ptAnchor;
    Point32 m_ptCurrent;
    bool m_bTracking = false;
    int m_nArcMode = 0;

protected:
    // Grid dots (when shown) over the page, grey outside the extent, and
    // the clip narrowed to the extent. Page size in drawing units.
    void DrawBackground(platform::DeviceContext& dc, std::int32_t pageWidth, std::int32_t pageHeight);
    void DrawPageFrame(platform::DeviceContext& dc, std::int32_t pageWidth, std::int32_t pageHeight);
    // The zoom's common tail: the extent rescaled, the window clamped.
    void ApplyZoom(double zoom, Point32 topLeft);
    // Told by every zoom before the window moves; derived views carry their
    // points of view units to the new zoom.
    virtual void OnZoomChanged(double oldZoom, double newZoom);
    // The feedback shape, inverting what lies under it.
    void DrawFeedback(platform::DeviceContext& dc);
    // While a drag is tracked the page is painted once into an image and
    // each move repaints only the image and the feedback.
    void paintEvent(QPaintEvent* event) override;
    // The wheel scrolls up and down, with Shift left and right; a pane
    // without the bar for that direction does not scroll. With Ctrl it
    // zooms, keeping the point under the cursor in place.
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void NotifyScrolled(int code);

private:
    const EditorPreferences& m_prefs;
    double m_dZoom = 1;
    Rect32 m_rectExtent{0, 0, 0, 0};
    QTimer m_scrollTimer;
    Size32 m_sizeScrollStep{};
    FeedbackKind m_feedbackKind = FeedbackKind::Line;
    QImage m_trackCache;
    QPoint m_trackCacheScroll;
};

} // namespace schematic
