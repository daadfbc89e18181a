// CDravPageView: one pane of a drawing's window, showing the drawing's
// current page: background and grid, the page frame, the border with its
// zones, and the items that reach the window. It is the view the drawing
// model talks to (schematic::CDravView): zoom, scroll position, item
// invalidation, scrolling an item into view and snapping by tool.
#pragma once

#include "schematic/dialogs/dsp_stream.h" // DSP streaming
#include "schematic/document/cross_probe.h"
#include "schematic/model/editor_services.h"
#include "schematic/view/command_state.h"
#include "schematic/view/key_autoscroll.h"
#include "schematic/view/key_commands.h"
#include "schematic/view/mouse_editing.h"
#include "schematic/view/placing.h"
#include "schematic/view/print_layout.h" // print dialogs
#include "schematic/view/simulation_commands.h"
#include "schematic/view/ui/drawing_view.h"
#include "schematic/view/view_timers.h"
#include "schematic/view/waveform_plots.h" // Embedded waveform plots

#include <QDialog>
#include <QRegion>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QMenu;
class QPlainTextEdit;
class QPrinter;

namespace symbols {
class CDravSymbol;
}

namespace schematic {
class CItemCharsDlg;         // characteristics dialogs
class CSubdrawingBrowserDlg; // subdrawing browser
class CDspLabelPrefsDlg;     // DSP streaming

class CDravDrawing;
class CDravLabel;
class CDravPrintPreview;
class COperatingPointDlg;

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
    // The zoom commands of the menu and tool bar (33012-33018), about the
    // window's middle, and of the context menu (32952-32958), about the
    // point clicked last; Fit to Page (32959). False for another id.
    bool OnZoomCommand(int id);
    // A zoom command from a key with the cursor over the window at a pixel:
    // the drawing point under the cursor stays where it is.
    bool OnZoomCommandAt(int id, QPoint pixel);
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

    // characteristics dialogs
    // "Drawing &Item Colors..." 32902, the global colours 32975, the
    // drawing-shape menu's "Text Font..." 33158 (the font command on the
    // selected labels), and the drawing's artwork commands and tools
    // (CDravDrawing::HandlesArtCommand), passed to the drawing.
    static bool HandlesCharsCommand(int id);
    CommandState UpdateCharsCommand(int id) const;
    void OnCharsCommand(int id);
    // How the sheet and the colours dialog run: their DoModal unless a test
    // drives them (1 OK, 2 Cancel).
    std::function<int(CItemCharsDlg&)> runItemCharsSheet;
    std::function<int(QDialog&)> runGlobalColors;
    // end of characteristics dialogs

private:
    void ToggleSettingSwitch(int id);
    // "Border and Title Block...": the dialog on the drawing's border record
    // and the "Units" preference.
    void EditBorderAndTitleBlock();
    void RunClipboardCommand(CDravPage& page, int id);
    void RunEditCommand(CDravPage& page, int id);
    void TurnSelection(CDravPage& page, bool mirror);

protected:
    void OnDraw(QPainter& painter) override;
    // The current point stays on its drawing point.
    void OnZoomChanged(double oldZoom, double newZoom) override;

private:
    void JoinOwnHandlers();
    void ShowFirstPaintNotes();
    // The page's items on included layers, drawing units; empty when none.
    Rect32 IncludedItemsExtent() const;
    void DrawBorderZones(platform::DeviceContext& dc, double zoom, Point32 origin);
    // The page as PaintPage paints it, at a zoom with the window's top-left
    // corner at origin over area (absolute view units); how many items were
    // painted.
    std::size_t PaintPageArea(platform::DeviceContext& dc, const CDravPage& page, double zoom, Point32 origin,
                              const Rect32& area);
    void ShiftWindow(Point32 shift);
    // The page with its margins, snapped, at the zoom.
    Size32 PageExtent(std::int32_t pageWidth, std::int32_t pageHeight) const;

    CDravDrawing& m_drawing;
    std::int32_t m_page = 1;
    int m_nTool = kToolNormal;
    Point32 m_ptPlace;
    std::size_t m_lastPainted = 0;
    bool m_firstPaintDone = false;

    // Keyboard, placing and timers
public:
    // The digit typed before a placement key (0-9), and whether the wire
    // tool draws buses (chosen by typing 2 W).
    int DigitPrefix() const { return m_nDigitPrefix; }
    bool BusMode() const { return m_mouse && m_mouse->BusMode(); }
    void SetPlacePoint(Point32 p) { m_ptPlace = p; }

    // Placing at the current point; null when nothing was placed. Parts
    // move the current point on.
    CDravDrwgItem* PlacePartById(std::int32_t partId);
    CDravDrwgItem* PlacePart(const std::string& letter, int variant);
    CDravDrwgItem* PlaceGround(int variant);
    CDravDrwgItem* PlaceContinuation(int variant);
    CDravDrwgItem* PlaceTestPoint(int kind);
    // parts bin dialogs
    // A part dropped from the parts bin at a global pixel: the current
    // point becomes the snapped point under which the symbol's centre
    // (drawing units) lies, the part is placed there and the view takes
    // the focus.
    CDravDrwgItem* PlaceDroppedPart(QPoint global, Point32 symbolCentre, std::int32_t partId);
    // The preferred-parts menu's commands 40000-40199: the part named by
    // the chosen entry is placed at the current point.
    static bool IsPreferredPartCommand(int id) { return id >= 40000 && id <= 40199; }
    CDravDrwgItem* OnPreferredPart(int id);
    // The frame's tool choice from the keyboard: 32893 normal, 32792 wire,
    // 32793 bus.
    void SetEditToolFromKey(int tool);

    // The placement marker: Start after a paint, Restart on a move without
    // a button, Stop on a press, focus loss or another tool; Allow turns
    // blinking on again.
    void StartMarkerBlink();
    void RestartMarkerBlink();
    void StopMarkerBlink();
    void AllowMarkerBlink() { m_marker.Allow(); }
    const MarkerBlink& Marker() const { return m_marker; }
    // The mouse handlers tell these: a move without a button (marker and
    // value tip) and a button going down (both go).
    void OnRestingMouseMove(QPoint client);
    void OnMouseButtonDown();
    // A two-point probe's first point is held while Ctrl is down.
    void StartCtrlReleaseWatch();
    void StopCtrlReleaseWatch();
    // The two-point probe ends (Ctrl came up, or its second point was
    // probed): the first point is forgotten and the cursor follows.
    void EndDifferentialProbe();

    // Hooks for the frame and the neighbouring handlers; unset ones fall
    // back to the page's own operations or do nothing.
    std::function<bool()> partDatabaseBuildRunning;
    // The renumbering window is open or a drag runs: keys are refused.
    std::function<bool()> keysRefused;
    std::function<void(int tool)> onSetEditTool;
    // Erase 57632, Rotate 32774, Flip 32970, Parts Browser 32800: true when
    // the command table ran it.
    std::function<bool(int command)> onViewCommand;
    std::function<void(int key, bool scroll)> onMoveSelectionByKey;
    // The tip text of an operating-point label under a drawing point of the
    // page's "OP:" layer; empty when none.
    std::function<std::string(CDravLayer& opLayer, Point32 drawingPoint)> findOpTipText;
    // Ctrl came up while a probe's first point was held.
    std::function<void()> onProbeFirstPointEnded;
    // The view changed its cross-probing analysis or probe quantity (the
    // probe menu, an operating-point refresh): the window's other panes and
    // its analysis buttons follow.
    std::function<void(const ProbeState& probe)> onProbeSettingsChanged;
    // A line for the window's status bar (why a command did less than asked).
    std::function<void(const std::string& text)> onStatusText;
    // Said when a probe command asks for another analysis while no simulator
    // session can be reached: the analysis is the session's current plot.
    static constexpr const char* kAnalysisNeedsSessionPrompt =
        "Simulate first: the probe's analysis can change only while the simulator runs.";
    // The gesture of the drag under way, for the autoscroll step; unset, it
    // follows from the tool alone.
    std::function<DragGesture()> autoScrollGesture;

    // One autoscroll step: the tracking point follows the scroll.
    void OnAutoScroll() override;

protected:
    // F7 and F8 (the menu's Zoom In and Out) with the cursor over the window
    // are the view's own: they zoom about the cursor.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The zoom command of F7 or F8 when the cursor is over the window, with
    // the cursor's pixel; 0 otherwise.
    int ZoomKeyCommand(const QKeyEvent& event, QPoint& pixel) const;
    void RunKeyAction(const KeyAction& action);
    void RotateOrFlipFromKey(bool flip);
    DragGesture GestureOfTool() const;
    DragGesture GestureOfDrag() const;
    void ScrollByKey(int key, bool page);
    PlacementSite Site();
    CDravDrwgItem* Placed(PlacementSite& site, CDravDrwgItem* item);
    // Repaints the squares whose inversion changed since `before`.
    void RepaintMarkerChange(const std::vector<Point32>& before);
    void PaintPlaceMarker(platform::DeviceContext& dc);
    void OnBlinkTimer();
    void OnTipTimer();
    void OnCtrlTimer();
    void HideValueTip();

    int m_nDigitPrefix = 0;
    MarkerBlink m_marker;
    RestingTip m_tip;
    CtrlReleaseWatch m_ctrlWatch;
    QTimer m_blinkTimer;
    QTimer m_tipTimer;
    QTimer m_ctrlTimer;
    // Window areas asked to repaint only for the marker.
    QRegion m_markerDirty;
    // End of keyboard, placing and timers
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
    // A mouse gesture is under way (a drag, an open polyline ...).
    bool GestureRunning() const { return m_mouse && m_mouse->Tracking(); }
    // What the mouse asks of the frame and of the other parts of the view;
    // unset hooks do nothing.
    std::function<void(int tool)> onChooseTool; // the frame's tool command
    // A Probe press; what it did decides the tool after the release.
    std::function<ProbeOutcome(Point32 viewPoint, bool place)> onProbeClick;
    std::function<void(QPoint client)> onItemContextMenu;                // right click, Normal tool
    std::function<void(QPoint client)> onProbeMenu;                      // right click, Probe tool
    std::function<void(Point32 viewPoint)> onProbeHover;                 // moves without a button, Probe tool
    std::function<bool()> onRefuseReservedLayer;                         // true: no wire on this layer
    std::function<void(const TextLabelStart& start)> onBeginLabelTyping; // Text tool release, label double click
    std::function<void()> onEndLabelTyping;
    // An item's double click asks for typing (an editable label); view units.
    void StartTextLabel(std::int32_t x, std::int32_t y) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class MouseHost;
    // A window pixel in view units, kept inside the page.
    Point32 EventPoint(QPoint pixel) const;
    // Shows the gesture's feedback after a change of its state.
    void ShowGestureFeedback();
    void EndGestureFeedback();
    void DrawGestureOutline(platform::DeviceContext& dc);
    void PaintGestureOutline();
    // How far (view units) a click may tremble and stay a click.
    std::int32_t ClickSlack() const;
    void FinishMouseRelease(QMouseEvent* event);
    void PanTo(QPoint pixel);
    void OnClickTimer();
    void OnPanTimer();
    void UpdateToolCursor();

    // The Normal tool's double click, run when its button is let go.
    std::optional<Point32> m_doubleClickAt;
    std::shared_ptr<MouseHost> m_mouseHost; // shared: its type is complete only in the mouse source
    std::unique_ptr<MouseEditor> m_mouse;
    QTimer m_clickTimer;
    QTimer m_panTimer;
    QPoint m_lastMousePixel;
    // End of mouse editing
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
        bool testPoint = false; // a test point or a pin test point
        bool breakoutOrBus = false;
        bool nodeItem = false; // a wire, or a one-pin item, with a node (not a ground or pin test point)
        bool embedded = false;
        bool scriptLabel = false;
        bool parentKnown = false; // this drawing was opened as a subdrawing of a known parent
    };
    // The probe menu: analyses enabled by the session's plot names (each
    // ended by a line feed; sessionUp false greys them all), the check mark
    // by the drawing's analysis and probe quantity.
    static std::vector<MenuEntry> ProbeMenuTable(bool sessionUp, const std::string& plotNames, int analysis,
                                                 int quantity);
    static std::vector<MenuEntry> ItemMenuTable(const ItemMenuFacts& facts);
    // The item an item command acts on: a relative label (not an
    // operating-point label) stands for its owner.
    static CDravDrwgItem* ItemCommandSubject(CDravDrwgItem* item);
    ItemMenuFacts FactsOfItem(CDravDrwgItem* item) const;

    static bool HandlesSimulationCommand(int id);
    CommandState UpdateSimulationCommand(int id);
    bool OnSimulationCommand(int id);
    // A probe click at a point (view units); place embeds the waveform
    // (Shift at the press), ctrl makes a two-node probe.
    bool OnProbeClick(Point32 point, bool place, bool ctrl);
    // The probe menu's commands 33123-33129. Chosen in the probe menu of a
    // right click they probe the point of that click at once; chosen in the
    // menu bar they take up the Probe tool (while the simulation link is
    // up), whose next click probes.
    enum class ProbeKindOrigin { MenuBar, ProbeMenu };
    void OnProbeKind(int id, ProbeKindOrigin origin);
    void ShowProbeMenu(QPoint client);
    void ShowItemContextMenu(QPoint client);
    // Reads the operating point and puts its values on the page's OP labels.
    void RefreshOpValues();

    ProbeState& ProbeSettings() { return m_probe; }
    SimulationState& SimulationSettings() { return m_simulation; }
    // The plot script a placing probe made.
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
    std::string m_placedScript;
    Point32 m_ptContext{};
    bool m_bSkipClick = false;
    CrossProbePartners* m_partners = nullptr;
    std::unique_ptr<DrawingProbePartners> m_drawingPartners;
    // (end of simulation, probing and operating-point values)
    // Typing a label in place
public:
    // A label's text is being typed in its in-place text box.
    bool IsEditingText() const override;
    // Ends typing (the next press, another tool, focus leaving the box,
    // saving or simulating): the text reaches the page; a new label left
    // empty goes. Nothing happens when no typing runs.
    void EndLabelEdit() override;
    // The in-place text box while typing runs, else null.
    QPlainTextEdit* LabelTextBox() const;
    // While typing: the clipboard commands, Select All and Erase act on the
    // text box (true when it took the command); false when no typing runs.
    bool OnTypingCommand(int id);
    std::optional<CommandState> UpdateTypingCommand(int id) const;
    // "&Font..." 32854 and "Text &Justification..." 32964, 33192.
    static bool HandlesLabelCommand(int id);
    CommandState UpdateLabelCommand(int id) const;
    void OnLabelCommand(int id);
    // The dialogs of those commands: the font (screen pixels) and the
    // justification id chosen, nothing on Cancel. Unset: the system's font
    // dialog and CJustifyDlg.
    std::function<std::optional<platform::LogFont>(const platform::LogFont& screenFont)> chooseLabelFont;
    std::function<std::optional<int>(int justification)> chooseJustification;

private:
    class LabelTypingBox;
    void BeginLabelTyping(const TextLabelStart& start);
    std::shared_ptr<LabelTypingBox> m_typing; // shared: its type is complete only in the typing source
    bool m_typingStarts = false;              // a label's BeginEdit calls back StartTextLabel
    unsigned m_typingSession = 0;             // counts the sessions: a late end asks for its own only
                                              // End of typing a label in place

    // Embedded waveform plots
public:
    // The current page's reserved layer ("OP:" or "WF:"), made when create
    // is set; null when none.
    CDravLayer* GetReservedLayer(const std::string& prefix, bool create) override;
    // Embeds a plot of the script at a point (view units) of the page area;
    // null when nothing was placed.
    CDravOLEItem* PlaceWaveformAt(const std::string& script, Point32 viewPoint);
    // Where plots come from (the running viewer unless a test sets another).
    void SetWaveformSource(WaveformSource* source) { m_waveformSource = source; }
    // A move without a button while the tool is Probe, or is Normal over a
    // plot: the tool follows the "WF:" items under the pointer.
    void TrackProbeHover(Point32 viewPoint);
    bool ProbeHoverActive() const { return m_probeHover.Active(); }

private:
    ProbeHover m_probeHover;
    WaveformSource* m_waveformSource = nullptr;
    std::unique_ptr<ViewerWaveformSource> m_viewerWaveforms;
    // (end of embedded waveform plots)

    // layers dialogs
public:
    // "&Layers..." 32900, the configurations' "&Edit..." 32901, "Move to
    // &Layer..." 33027, "&Node Names..." 32781, the configurations menu
    // 40300-40399 and the item menu's layers 40600-40699.
    static bool HandlesLayerCommand(int id);
    CommandState UpdateLayerCommand(int id) const;
    void OnLayerCommand(int id);
    // Runs one of those dialogs modally, true on OK (unset: exec).
    std::function<bool(QDialog& dialog)> runLayerDialog;
    // The drawing's layers or configurations changed: the frame refills
    // its layer list and its configurations menu.
    std::function<void()> onLayersChanged;

private:
    bool RunLayerDialog(QDialog& dialog);
    void EditLayers();
    void EditConfigurations();
    void MoveSelectionToChosenLayer();
    void MoveContextItemToLayer(std::int32_t layer);
    void AfterLayersChanged();
    // Fills the item menu's "Move Item to Layer" submenu (item: under the
    // click, or null).
    void FillContextLayerMenu(QMenu& menu, CDravDrwgItem* item);
    // (end of layers dialogs)

    // print dialogs
public:
    // "&Print...\tCtrl+P" (57609): the print preview of this view's page,
    // whose "&Print" runs the job. Enabled when the page has items.
    static bool HandlesPrintCommand(int id);
    CommandState UpdatePrintCommand(int id) const;
    void OnFilePrintPreview();
    // One sheet of a page for the printer or the preview: the border and
    // items (no grid or background) at the placement's zoom, its origin at
    // the drawing area's top-left; the print colour, the minimum printing
    // line and the connection-dot size in force while it paints. The dc
    // must already map the drawing area's top-left to its logical origin.
    void PaintPrintedSheet(platform::DeviceContext& dc, const CDravPage& page, const SheetPlacement& placement,
                           Size32 area, bool color);
    // What outlives one preview (fit or tile, margins) and the program's
    // printer; unset, the view keeps its own.
    std::function<PrintSession&()> printSession;
    std::function<QPrinter&()> programPrinter;
    // The preview's "&Copy to Clipboard" (shift: the Shift key was held,
    // color: the preview's colour box) and "&Help"; unset, greyed.
    std::function<void(CDravPageView& view, bool shift, bool color)> copyPageToClipboard;
    std::function<void(int helpContext)> showHelp;
    // Opens the preview window; unset: the preview of print_preview.h, run
    // modal (tests replace it to look at the window without a loop).
    std::function<void(CDravPrintPreview& preview)> runPreview;
    // Told true before the preview opens and false after it closed (DSP
    // streaming pauses meanwhile).
    std::function<void(bool open)> onPrintPreviewOpen;
    PrintSession& PrintSettings();
    QPrinter& Printer();

private:
    PrintSession m_ownPrintSession;
    std::shared_ptr<QPrinter> m_ownPrinter; // shared: complete only in the print source
                                            // (end of print dialogs)

    // bus dialogs, operating-point window, reference designators
public:
    // The drawing's "Manual..." (33152) and "Automatic" (33159) renumbering.
    static bool HandlesRefDesCommand(int id);
    CommandState UpdateRefDesCommand(int id) const;
    bool OnRefDesCommand(int id);
    // A left press while the renumbering window is open: the item under it
    // goes to the window (true: the press is taken).
    bool HandRefDesClick(Point32 viewPoint);
    // The "Operating Point" window, made on first use (a child of the view).
    void ShowOpWindow(const OpReadout& readout);
    COperatingPointDlg* OpWindow() const { return m_opWindow; }

private:
    COperatingPointDlg* m_opWindow = nullptr;
    // (end of bus dialogs, operating-point window, reference designators)

    // settings dialogs
public:
    // Pages 32850, page size 32963, grid size 32965, default scale factor
    // 32987, wire line width 33151, significant digits 33162, passed
    // parameters 33189, find 57636.
    static bool HandlesSettingsDialog(int id);
    void OnSettingsDialog(int id);
    void OnPages();
    void OnPageSize();
    void OnGridSize();
    void OnDefaultScaleFactor();
    void OnWireLineWidth();
    void OnSignificantDigits();
    void OnFindPassedParams();
    void OnFind();
    // Shows and selects the part of a reference designator (a subcircuit
    // instance's leading 'X' may be left off); false when none has it.
    bool SelectPartByRefDes(const std::string& refDes);
    // The width new wires take ("PenWidth" of the program's preferences,
    // set by the wire line width dialog when no wire was selected).
    std::int32_t DefaultWireWidth() const;
    // The drawing's window closes the windows that show a page about to be
    // deleted, and brings up a window on a page (or opens one); unset, the
    // drawing's panes move to another page or to that page.
    std::function<void(CDravPage& page)> closePageWindows;
    std::function<void(std::int32_t page)> showPageWindow;
    // The page list changed: the pages menu (40400 and up) is rebuilt.
    std::function<void()> rebuildPagesMenu;

private:
    void MovePanesOffPage(const CDravPage& page);
    void SetAllPanesToPage(std::int32_t number);
    // (end of settings dialogs)

    // subdrawing browser
public:
    // "&Place Subdrawing..." 33079: a drawing without a file is saved first
    // (asked again until a save succeeds or the user cancels), then the
    // "Subdrawings" browser chooses a subdrawing of a drawing, placed at the
    // current point.
    static bool HandlesSubdrawingCommand(int id);
    void OnPlaceSubdrawing();
    // Runs the browser modally and answers its result
    // (CSubdrawingBrowserDlg::kPlace when a subdrawing was chosen); unset:
    // exec.
    std::function<int(CSubdrawingBrowserDlg& browser)> runSubdrawingBrowser;

private:
    // False when the user would not save an untitled drawing.
    bool SavedBeforePlacingSubdrawing();
    // The folder the browser starts in: the drawing's own.
    std::string SubdrawingBrowserFolder() const;
    // (end of subdrawing browser)

    // DSP streaming
public:
    // "Stream DSP Testpoint Values" 33186 toggles streaming (checked while
    // it runs; enabled once a drawing was read or written) and "DSP Test
    // Point Label Prefs" 33187 edits the labels' preferences.
    static bool HandlesDspCommand(int id);
    CommandState UpdateDspCommand(int id) const;
    void OnDspCommand(int id);
    bool DspStreaming() const { return m_dspStream.Running(); }
    // The period of the streaming timer in milliseconds; 0 while it does
    // not run (also while a print preview is open).
    int DspTimerPeriod() const { return m_dspTimer.isActive() ? m_dspTimer.interval() : 0; }
    const DspStream& DspValues() const { return m_dspStream; }
    // One streaming step, as the timer runs it.
    void UpdateDspLabels();
    // Where the values come from (the running viewer unless a test sets
    // another).
    void SetDspSource(DspValueSource* source) { m_dspSource = source; }
    // Runs the preferences dialog: 1 on OK (unset: its DoModal).
    std::function<int(CDspLabelPrefsDlg&)> runDspLabelPrefs;
    // The drawing stops streaming before it takes the labels away (saving)
    // and starts it again afterwards.
    bool StopDspStreaming() override;
    void StartDspStreaming() override;

private:
    void JoinDspStreaming();
    void PauseDspStreaming(bool preview);
    void OnDspLabelPrefs();
    void StartDspTimer();
    DspValueSource& DspSource();

    DspValueSource* m_dspSource = nullptr;
    std::unique_ptr<ViewerDspSource> m_viewerDsp;
    QTimer m_dspTimer;
    bool m_dspSuspended = false; // the timer waits for a print preview to close
    // Last: it takes its labels off the page while the view still stands.
    DspStream m_dspStream{m_drawing, *this};
    // (end of DSP streaming)

    // Item commands
public:
    // Part Properties 32775, Mechanical Properties 33002 and Footprint 33150
    // act on the page's single selected item (enabled by what it is); their
    // context-menu forms and Node Names, Item Characteristics, Edit Symbol,
    // Push Into Subdrawing and Return to Parent Drawing act on the item
    // under the point where the menu opened.
    static bool HandlesItemCommand(int id);
    CommandState UpdateItemCommand(int id) const;
    void OnItemCommand(int id);
    // Opens a symbol (null: none) in the symbol editor.
    std::function<void(symbols::CDravSymbol* symbol)> openSymbolInEditor;

private:
    void RunItemCommand(CDravPage& page, CDravDrwgItem& item, int id, Point32 at);
    // Mechanical Properties (footprint false) or Footprint on an item.
    void EditFootprintOf(CDravDrwgItem& item, bool footprint);
    // (end of item commands)
};

} // namespace schematic
