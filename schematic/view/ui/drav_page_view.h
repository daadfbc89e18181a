// CDravPageView: one pane of a drawing's window, showing the drawing's
// current page: background and grid, the page frame, the border with its
// zones, and the items that reach the window. It is the view the drawing
// model talks to (schematic::CDravView): zoom, scroll position, item
// invalidation, scrolling an item into view and snapping by tool.
#pragma once

#include "schematic/model/editor_services.h"
#include "schematic/view/mouse_editing.h"
#include "schematic/view/ui/drawing_view.h"

#include <QTimer>

#include <cstddef>
#include <functional>
#include <memory>

namespace schematic {

class CDravDrawing;

// Tool ids the snapping rule distinguishes.
enum ViewTool : int {
    kToolNormal = 32893,
    kToolText = 32780,
    kToolWire = 32792,
    kToolProbe = 32891,
    kToolAlter = 32892,
    kToolZoom = 32969,
    kToolLine = 33134,
    kToolRoundRect = 33140,
};

// The zoom commands of the editor's menu and the Fit to Page command.
enum ViewZoomMenu : int {
    kFitToPage = 32959,
    kZoomMenuIn = 33012,
    kZoomMenuOut = 33013,
    kZoomMenuFourTimes = 33018,
};

class CDravPageView : public CDrawingView, public CDravView {
  public:
    CDravPageView(CDravDrawing& drawing, QWidget* parent = nullptr);

    // Sizes the extent to the page with its margins, zooms to the default
    // scale and scrolls to the page's top-left corner.
    void OnInitialUpdate();
    // The drawing's page size changed (the drawing calls it for each of its
    // views): the extent follows, the window stays inside it.
    void SetPageSize(std::int32_t width, std::int32_t height);
    void SetPageNumber(std::int32_t number);
    std::int32_t PageNumber() const { return m_page; }

    int Tool() const { return m_nTool; }
    void SetTool(int tool) { m_nTool = tool; }
    // The snapping rule of the tool; art is set for art items.
    Point32 SnapPointForTool(Point32 p, bool art) const;
    // The current point: where the next item goes; view units.
    Point32 PlacePoint() const { return m_ptPlace; }

    // Zooms so that the items of the page's included layers fill the
    // window with 2.54 mm around them, centred; false when there are none.
    bool FitToPage();
    // The zoom commands of the menu (33012-33018) and of the context menu
    // (32952-32958), about the current point; Fit to Page (32959). False
    // for another id.
    bool OnZoomCommand(int id);
    // Whether a zoom command can run now (Zoom In below the largest zoom,
    // Zoom Out above the smallest, Fit to Page when the page has items).
    bool ZoomCommandEnabled(int id) const;
    static bool IsZoomCommand(int id);

    // How many items the last paint drew.
    std::size_t LastPaintedCount() const { return m_lastPainted; }

    // What the drawing model asks of its view.
    CDravPage* GetPage() const override;
    double GetZoom() const override { return Zoom(); }
    Point32 GetScrollPosition() const override { return ScrollOrigin(); }
    void InvalidateItemInAllPanes(CDravDrwgItem& item) override;
    void InvalidateAll() override;
    void ScrollItemIntoView(CDravDrwgItem& item) override;
    Point32 SnapPointForTool(Point32 p) override { return SnapPointForTool(p, false); }
    // Brings a rectangle of drawing units into view, its top-left corner
    // 254 view units inside.
    void ScrollRectIntoView(const Rect32& drawingRect);

    // Paints the page as the window shows it (also for pictures of it).
    void PaintPage(platform::DeviceContext& dc);

  protected:
    void OnDraw(QPainter& painter) override;

  private:
    // The page's items on included layers, drawing units; empty when none.
    Rect32 IncludedItemsExtent() const;
    void DrawBorderZones(platform::DeviceContext& dc);
    void ShiftWindow(Point32 shift);
    // The page with its margins, snapped, at the zoom.
    Size32 PageExtent(std::int32_t pageWidth, std::int32_t pageHeight) const;

    CDravDrawing& m_drawing;
    std::int32_t m_page = 1;
    int m_nTool = kToolNormal;
    Point32 m_ptPlace;
    std::size_t m_lastPainted = 0;

    // Mouse editing
  public:
    // The tool command (the Bus id keeps the Wire tool with bus mode on).
    // An open polyline or polygon is finished first.
    void ChooseEditTool(int id);
    // The state of the present mouse gesture.
    MouseEditor& Mouse();
    // The arrow keys (Qt::Key_Left, _Right, _Up, _Down): with scroll the
    // window scrolls a line, else the selection moves a step (a beep when
    // nothing is selected or a drag runs). False for another key.
    bool MoveSelectionByKey(int key, bool scroll);
    // What the mouse asks of the frame and of the other parts of the view;
    // unset hooks do nothing.
    std::function<void(int tool)> onChooseTool;                  // the frame's tool command
    std::function<void(Point32 viewPoint, bool place)> onProbeClick;
    std::function<void(QPoint client)> onItemContextMenu;        // right click, Normal tool
    std::function<void(QPoint client)> onProbeMenu;              // right click, Probe tool
    std::function<void(Point32 viewPoint)> onProbeHover;         // moves without a button, Probe tool
    std::function<bool()> onRefuseReservedLayer;                 // true: no wire on this layer
    std::function<void(const TextLabelStart& start)> onBeginLabelTyping; // Text tool release, label double click
    std::function<void()> onEndLabelTyping;
    // An item's double click asks for typing (an editable label); view units.
    void StartTextLabel(std::int32_t x, std::int32_t y) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    class MouseHost;
    // A window pixel in view units, kept inside the page.
    Point32 EventPoint(QPoint pixel) const;
    // Shows the gesture's feedback after a change of its state.
    void ShowGestureFeedback();
    void EndGestureFeedback();
    void DrawGestureOutline(platform::DeviceContext& dc);
    void PanTo(QPoint pixel);
    void OnClickTimer();
    void OnPanTimer();
    void UpdateToolCursor();

    std::shared_ptr<MouseHost> m_mouseHost; // shared: its type is complete only in the mouse source
    std::unique_ptr<MouseEditor> m_mouse;
    QTimer m_clickTimer;
    QTimer m_panTimer;
    QPoint m_lastMousePixel;
    // End of mouse editing
};

} // namespace schematic
