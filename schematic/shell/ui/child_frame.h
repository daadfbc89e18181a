// CChildFrame: the window of one open drawing in the editor's MDI area. It
// holds the splitter of drawing panes with the tool palette and the layer
// bar beside them, the top ruler (with the unit square) and the left ruler,
// the editing tool, and the cross-probing choice of the window: which
// analyses of the running simulation have plots and which one the Probe and
// Alter tools look at.
#pragma once

#include "platform/records.h"
#include "schematic/model/editor_services.h"
#include "schematic/shell/analysis_choice.h"
#include "schematic/shell/ruler.h"
#include "schematic/shell/view_state.h"

#include <QMdiSubWindow>

#include <functional>

#include <string>

class QComboBox;
class QMdiArea;

namespace schematic {

class CDravApp;
class CDravDrawing;
class CDravPage;
class CDravPageView;
class CRulerBar;
class CSpecialSplitterWnd;

// A window's placement as the profile and the ".view" file store it.
platform::WindowPlacement PlacementOf(const QWidget& window);

// The room drawing windows have in the main frame's MDI area (of the main
// window while the area is not laid out yet), in pixels.
platform::Size32 ChildWindowArea(const QMdiArea& area);
// Gives a drawing window its stored rectangle made to fit the area; false,
// with the window left as it is, when the stored one is off the area or
// too small to use.
bool PlaceChildWindow(QMdiSubWindow& child, const QMdiArea& area, const platform::Rect32& stored);

class CChildFrame : public QMdiSubWindow {
public:
    CChildFrame(CDravApp& app, CDravDrawing& drawing, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CDravDrawing& Drawing() const { return m_drawing; }
    CSpecialSplitterWnd* Splitter() const { return m_splitter; }
    CRulerBar* TopRuler() const { return m_topRuler; }
    CRulerBar* LeftRuler() const { return m_leftRuler; }
    // The pane that has (or last had) the focus.
    CDravPageView* ActiveView() const;

    // The tool palette (the frame takes it over); null leaves none.
    void SetToolPalette(QWidget* palette);
    // The layer bar beside the horizontal scroll bar, and its active-layer
    // list (null: none), which the window fills and follows.
    void SetLayerBar(QWidget* layerBar, QComboBox* activeLayerList);
    QComboBox* ActiveLayerList() const { return m_layerList; }

    // The editing tool of every pane.
    void SetEditTool(int tool);
    int CurrentTool() const { return m_tool; }

    // Both rulers' tick spacing (logical units) and ticks per label.
    void SetRulerScale(double spacing, unsigned ticksPerLabel, bool repaint);
    // The rulers follow the active pane's scrolling: code 0 horizontal,
    // 1 vertical, 3 both; x and y the window's origin in view units.
    void SyncRulers(int code, int x, int y, const CDravPageView* view);
    void ShowRulers(bool show);
    bool RulersShown() const;
    // The unit text ("cm" or another) of both rulers.
    void SetRulerUnits(const std::string& text);
    // The client area less the scroll-bar room and the shown rulers.
    QRect GetViewArea() const;

    // The page the active pane shows, and the window's record of the
    // ".view" file (placement in the MDI area, zoom, scroll position).
    std::int32_t PageNumber() const;
    ViewStateRecord ViewState() const;
    // Shows a page in the active pane, and then the stored zoom, scroll
    // position and placement.
    void ShowPage(std::int32_t page);
    // The window's title: the drawing, its configuration and the page shown.
    void RefreshTitle();
    void RestoreViewState(const ViewStateRecord& record, const platform::WindowPlacement& placement);

    // Closes the window once, later, however often it is asked.
    void PostCloseOnce();
    bool ClosePosted() const { return m_closePosted; }

    // The first update after creation; visible: show the window, with the
    // rulers as the main frame's flag says.
    void InitialUpdateFrame(bool makeVisible, bool rulersShown);

    // Cross-probing through the launcher's simulator session.
    bool SimulationLinkUp() const;
    bool RefreshAnalyses(int number);
    bool GetAnalysisFlag(int number) const { return m_analyses.GetAnalysisFlag(number); }
    int GetSelectedAnalysis() const { return m_analyses.GetSelectedAnalysis(); }
    int SelectAnalysis(int number) { return m_analyses.SelectAnalysis(number); }
    void SetSimulatorPlot(const std::string& name);
    std::string GetSimulatorPlot();
    // The drawing's cross-probing analysis and probe quantity as this
    // window sets them.
    int DrawingAnalysis() const { return m_drawingAnalysis; }
    int ProbeQuantity() const { return m_probeQuantity; }
    // Sets both for the window and every pane's probe.
    void FollowProbeSettings(int analysis, int quantity);

    // The main frame's command routing: the state of a command of this
    // window (tools, analyses, probe quantities, the active pane's command
    // table; nothing for others) and
    // its execution (false when it is not this window's).
    static bool HandlesCommand(int id);
    CommandState UpdateCommand(int id);
    bool OnCommand(int id);

    // Replaces the link to the simulator session (tests); null restores the
    // drawing's own.
    void SetSessionLink(SimulatorSessionLink* link) { m_link = link; }

    // Binds every pane, those there now and those a split makes later (the
    // main frame's hooks: printing, help, the pages and configurations
    // menus, the page windows).
    void SetPaneBinder(std::function<void(CDravPageView& view)> bind);

    // Called after the user's mouse button or key was let go in a pane:
    // an edit may have changed what the commands can do (Undo, Copy ...).
    std::function<void()> onUserInput;
    // Shows what a command of the window did in the main window's status
    // bar (Re Net All's count of nets and pages).
    std::function<void(const std::string& text)> onStatusText;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The "&Parts" menu's placing commands, Push Into Subdrawing and Re Net
    // All on the active pane.
    static bool HandlesPaneCommand(int id);
    CommandState UpdatePaneCommand(int id);
    void OnPaneCommand(int id);
    void OnPartsBrowser(CDravPageView& view, CDravPage& page);
    void FitToWindow();
    void FitView(CDravPageView& view);
    QWidget* MakePane(QWidget* parent);
    void UseLayerList(QComboBox* list);
    void FillLayerList();
    void FollowZoom(double zoom);
    void FollowScroll(const CDravPageView* view, int code);
    SimulatorSessionLink& Link();

    CDravApp& m_app;
    CDravDrawing& m_drawing;
    QWidget* m_body = nullptr;
    CRulerBar* m_topRuler = nullptr;
    CRulerBar* m_leftRuler = nullptr;
    CSpecialSplitterWnd* m_splitter = nullptr;
    QComboBox* m_layerList = nullptr;
    mutable CDravPageView* m_active = nullptr;
    int m_tool;
    bool m_closePosted = false;
    // The first fit of the drawing to the window waits for the window to
    // have its size (and is dropped when the ".view" file sets the zoom).
    bool m_fitPending = false;
    AnalysisChoice m_analyses;
    int m_drawingAnalysis = kTran;
    int m_probeQuantity = kProbeVoltageCurrent;
    DrawingSessionLink m_ownLink;
    SimulatorSessionLink* m_link = nullptr;
    std::function<void(CDravPageView& view)> m_bindPane;
};

} // namespace schematic
