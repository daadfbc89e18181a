// CDravPageView: one pane of a drawing's window, showing the drawing's
// current page: background and grid, the page frame, the border with its
// zones, and the items that reach the window. It is the view the drawing
// model talks to (schematic::CDravView): zoom, scroll position, item
// invalidation, scrolling an item into view and snapping by tool.
#pragma once

#include "schematic/model/editor_services.h"
#include "schematic/view/ui/drawing_view.h"
// Simulation, probing and operating-point values
#include "schematic/document/cross_probe.h"
#include "schematic/shell/analysis_choice.h"
#include "schematic/view/simulation_commands.h"

#include <functional>
#include <string>
#include <vector>

#include <cstddef>

namespace schematic {

class CDravDrawing;
class CDravLabel;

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
    // Simulation, probing and operating-point values
  public:
    // One entry of a context menu: a command, a separator (id 0, empty
    // text) or a submenu's placeholder (submenu set).
    struct MenuEntry {
        std::string text;
        int id = 0;
        bool enabled = true;
        bool checked = false;
        bool submenu = false;
        friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    };
    // What the item context menu needs to know of the item under the click.
    struct ItemMenuFacts {
        bool item = false;
        bool part = false;
        bool subdrawing = false;
        bool testPoint = false;    // a test point or a pin test point
        bool breakoutOrBus = false;
        bool nodeItem = false;     // a wire, or a one-pin item, with a node (not a ground or pin test point)
        bool embedded = false;
        bool scriptLabel = false;
        bool parentKnown = false;  // this drawing was opened as a subdrawing of a known parent
    };
    // The probe menu: analyses enabled by the session's plot names (each
    // ended by a line feed; sessionUp false greys them all), the check mark
    // by the drawing's analysis and probe quantity.
    static std::vector<MenuEntry> ProbeMenuTable(bool sessionUp, const std::string& plotNames, int analysis,
                                                 int quantity);
    static std::vector<MenuEntry> ItemMenuTable(const ItemMenuFacts& facts);
    ItemMenuFacts FactsOfItem(CDravDrwgItem* item) const;

    static bool HandlesSimulationCommand(int id);
    CommandState UpdateSimulationCommand(int id);
    bool OnSimulationCommand(int id);
    // A probe click at a point (view units); place embeds the waveform
    // (Shift at the press), ctrl makes a two-node probe.
    bool OnProbeClick(Point32 point, bool place, bool ctrl);
    // The probe menu's commands 33123-33129.
    void OnProbeKind(int id);
    void ShowProbeMenu(QPoint client);
    void ShowItemContextMenu(QPoint client);
    // Reads the operating point and puts its values on the page's OP labels.
    void RefreshOpValues();

    ProbeState& ProbeSettings() { return m_probe; }
    SimulationState& SimulationSettings() { return m_simulation; }
    // What the last operating-point probe read (for the operating-point
    // window); the plot script a placing probe made.
    const OpReadout& LastOpReadout() const { return m_opReadout; }
    const std::string& LastPlacedScript() const { return m_placedScript; }
    // A context-menu command that this file does not handle goes here.
    std::function<void(int id)> onContextCommand;
    // The simulator session as the probe menu and the OP refresh reach it
    // (the drawing's partners unless a test sets others).
    void SetProbePartners(CrossProbePartners* partners) { m_partners = partners; }

  private:
    CrossProbePartners& Partners();
    CDravDrwgItem* ContextItem() const;
    CDravLabel* FirstSelectedScriptLabel() const;
    void SendLabelScript(const CDravLabel* label);
    void StartViewer();
    // Starts the viewer when it does not run and waits for it (5 s at most).
    void EnsureViewerRuns();

    ProbeState m_probe;
    SimulationState m_simulation;
    OpReadout m_opReadout;
    std::string m_placedScript;
    Point32 m_ptContext{};
    bool m_bSkipClick = false;
    CrossProbePartners* m_partners = nullptr;
    std::unique_ptr<DrawingProbePartners> m_drawingPartners;
    // (end of simulation, probing and operating-point values)
};

} // namespace schematic
