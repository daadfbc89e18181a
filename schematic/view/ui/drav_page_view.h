// CDravPageView: one pane of a drawing's window, showing the drawing's
// current page: background and grid, the page frame, the border with its
// zones, and the items that reach the window. It is the view the drawing
// model talks to (schematic::CDravView): zoom, scroll position, item
// invalidation, scrolling an item into view and snapping by tool.
#pragma once

#include "schematic/model/editor_services.h"
#include "schematic/shell/analysis_choice.h"
#include "schematic/view/ui/drawing_view.h"

#include <cstddef>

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

    // Commands and clipboard
    // The view's command table: editing (undo, redo, the clipboard, erase,
    // select all, rotate, flip, drawing order), the display switches the
    // drawing keeps, the grid switches and zoom; the commands whose dialogs
    // are still to come are greyed.
    static bool HandlesViewCommand(int id);
    CommandState UpdateViewCommand(int id);
    bool OnViewCommand(int id);
    // Paste puts the items at the current point and moves it past them.
    Point32 GetPastePoint() const override { return m_ptPlace; }
    void SetPastePoint(Point32 p) override { m_ptPlace = p; }

  private:
    void ToggleGridSwitch(int id);
    void RunClipboardCommand(CDravPage& page, int id);
    void RunEditCommand(CDravPage& page, int id);
    void TurnSelection(CDravPage& page, bool mirror);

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
};

} // namespace schematic
