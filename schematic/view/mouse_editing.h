// Mouse editing of a page: the state of one gesture of the left or right
// button and what its release does to the page, per tool. Selecting by
// click, Shift-click and box, moving and resizing the selection, drawing
// wires and buses with their corner shape, the art shapes (polylines and
// polygons stay open over several clicks), the zoom box, panning after a
// press held still, and the double click. Points are view units (drawing
// units times the zoom, y up, absolute); every change goes through the
// page's undo-recording operations. The window side (MouseEditHost) says
// how points snap, where the extent ends and carries what other parts of
// the view do (probe, alter, menus, label typing).
#pragma once

#include "platform/device_context.h"
#include "schematic/model/editor_services.h"
#include "schematic/view/feedback.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace schematic {

class CDravDrwgItem;
class CDravDrwgShape;
class CDravPage;
class CDravWire;
class CDravLayer;
class CDravLabel;

// The tools, by the command id that chooses them.
enum EditTool : int {
    kEditNormal = 32893,
    kEditText = 32780,
    kEditWire = 32792,
    kEditBus = 32793, // kept as the Wire tool with bus mode on
    kEditProbe = 32891,
    kEditAlter = 32892,
    kEditZoom = 32969,
    kEditLine = 33134,
    kEditPolyline = 33135,
    kEditPolygon = 33136,
    kEditBezier = 33137,
    kEditEllipse = 33138,
    kEditRectangle = 33139,
    kEditRoundRect = 33140,
};
bool IsArtEditTool(int tool);

// What a Probe press did: nothing under the point to probe, a probe made,
// or the first point of a two-point probe held for the second click.
enum class ProbeOutcome { Nothing, Probed, FirstPointHeld };
// The tool after a Probe click: a probe made hands the mouse back to the
// Normal tool, so that the next click or double click edits; a held first
// point, or a click that probed nothing, keeps the Probe tool.
int ToolAfterProbe(ProbeOutcome outcome);

// Modifier keys of a mouse event.
struct MouseKeys {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The corner shape of a wire or bus being drawn.
enum WireMode : int {
    kWireUndecided = 0,
    kWireHorizontalFirst = 1,
    kWireVerticalFirst = 2,
    kWireStraight = 3,
};
// The shape a drag decides on: straight with free angle (Ctrl or the right
// button), else the longer axis of the first movement goes second.
int DecideWireMode(Point32 anchor, Point32 point, bool freeAngle);
// The corner points of the wire feedback from anchor to current.
std::vector<Point32> WirePath(int mode, Point32 anchor, Point32 current);

struct WireSegment {
    Point32 from;
    Point32 to;
};
// The segments a wire (or bus) drawn from a to e makes, drawing units. A
// wire segment must be longer than 200 units (2 mm) along its axis; a bus
// segment is made whenever its ends differ.
std::vector<WireSegment> WireSegments(int mode, Point32 a, Point32 e, bool bus);

// Shift held while drawing an art shape: lines go horizontal, vertical or
// at 45 degrees, boxes become squares. Other tools keep the point.
Point32 ConstrainPoint(int tool, Point32 anchor, Point32 point);

// The Normal tool's cursor over the handle of the single selected item: a
// label's handles 1 and 2 size diagonally down to the right, 3 and 4 up to
// the right; an embedded object's eight handles (0-7) size by their corner
// or edge. Anything else keeps the arrow.
enum class SizingCursor { Arrow, DiagonalDown, DiagonalUp, Vertical, Horizontal };
SizingCursor SizingCursorFor(bool label, int handle);
SizingCursor SizingCursorAt(const CDravPage& page, Point32 drawingPoint);

// What the window shows while a gesture runs.
struct GestureFeedback {
    enum class Kind {
        None,
        Shape,  // one of the base view's rubber-band shapes, anchor to current
        Path,   // a polyline (wires, the dragged corner), view units
        Move,   // the outline of the selection moved by `delta` (drawing units)
        Resize, // the outline of `item` reshaped at `handle` by `delta`
    };
    Kind kind = Kind::None;
    FeedbackKind shape = FeedbackKind::Rect;
    bool dashed = false;
    std::vector<Point32> path;
    Point32 delta;
    CDravDrwgItem* item = nullptr;
    int handle = 0;
};

// Where typing a label starts: a new point label (the click, snapped), a
// new box label (the dragged box) or an existing label that allows typing.
// Points and boxes are drawing units; the typing itself makes and owns a
// new label until it holds text.
struct TextLabelStart {
    enum class Kind { None, NewPoint, NewBox, Existing };
    Kind kind = Kind::None;
    Point32 at;
    Rect32 box{};
    CDravLabel* label = nullptr;
};

// What the editor needs of the window it serves.
class MouseEditHost {
public:
    virtual ~MouseEditHost() = default;
    virtual CDravPage* EditPage() const = 0;
    // The page's view: invalidation and undo go through it.
    virtual CDravView& EditView() = 0;
    virtual double EditZoom() const = 0;
    // The tool's snapping rule; art selects the art items' rule.
    virtual Point32 SnapForTool(Point32 viewPoint, bool art) const = 0;
    // The rectangle rule of the same snapping, used for the move limits.
    virtual Rect32 SnapRectForTool(const Rect32& viewRect, bool art) const = 0;
    virtual Rect32 EditExtent() const = 0;
    // The frame's tool command (a click with Wire or an art tool goes back
    // to Normal).
    virtual void ChooseTool(int tool) = 0;
    // The current point where the next item goes.
    virtual void SetPlacePoint(Point32 viewPoint) = 0;
    // Whether the window can scroll at all (panning needs it).
    virtual bool CanPan() const = 0;
    // How far (view units) the cursor may move between press and release
    // for the gesture still to count as a click.
    virtual std::int32_t ClickSlack() const { return 0; }

    // The parts of the view that other code provides; these defaults do
    // nothing.
    virtual ProbeOutcome ProbeClick(Point32 viewPoint, bool place)
    {
        (void)viewPoint;
        (void)place;
        return ProbeOutcome::Nothing;
    }
    virtual void AlterPart(std::int32_t partId) { (void)partId; }
    // Answers true (after telling the user) when the current layer is
    // reserved for operating-point or waveform labels.
    virtual bool RefuseReservedLayer() { return false; }
    virtual void BeginLabelTyping(const TextLabelStart& start) { (void)start; }
    virtual void EndLabelTyping() {}
    virtual void StopPlaceMarker() {}
    virtual void StartPlaceMarker() {}
};

class MouseEditor {
public:
    explicit MouseEditor(MouseEditHost& host) : m_host(host) {}

    int Tool() const { return m_tool; }
    bool BusMode() const { return m_busMode; }
    // Changing the tool finishes an open polyline or polygon (a polygon is
    // closed) and ends label typing. The Bus id keeps the Wire tool with
    // bus mode on.
    void SetTool(int id);

    // The events, with the point in view units already kept inside the
    // page. A right click (no drag) answers true from RightRelease: the
    // caller shows the tool's context menu.
    void Press(Point32 p, MouseKeys keys);
    void RightPress(Point32 p, MouseKeys keys);
    void Move(Point32 p, MouseKeys keys);
    void Release(Point32 p, MouseKeys keys);
    bool RightRelease(Point32 p, MouseKeys keys);
    // A double click at p: the Normal tool selects the item under the press
    // alone and runs its double-click action (a part's sheet), ending the
    // gesture (the window calls it once the button is up); Polyline ends
    // the open polyline.
    void DoubleClick(Point32 p);
    // The press held still for a while: the item under the cursor is
    // selected and grabbed, or on empty space panning starts. slack is how
    // far (view units) the cursor may have moved.
    void ClickTimerElapsed(Point32 cursor, std::int32_t slack);

    bool Tracking() const { return m_tracking; }
    bool ClickPending() const { return m_clickPending; }
    bool Panning() const { return m_panning; }
    Point32 Anchor() const { return m_anchor; }
    Point32 Current() const { return m_current; }
    int WireModeNow() const { return m_wireMode; }
    GestureFeedback Feedback() const;
    // The open polyline or polygon, if any.
    CDravDrwgShape* OpenShape() const { return m_openShape; }
    // The outline of the present gesture's move or resize, or the page
    // change at its release (with the view).
    void ApplyMove(platform::DeviceContext* dc, Point32 point, bool atRelease);

    // Items under a point (drawing units), searching the waveform and
    // operating-point layers first.
    CDravDrwgItem* HitTestItem(Point32 d) const;
    CDravDrwgItem* HitTestSelectedItem(Point32 d) const;
    CDravDrwgItem* HitTestHandle(Point32 d, int& handle) const;
    // Shift-click: toggles the selection of the item under the point.
    bool ToggleSelectAt(Point32 p);
    // The arrow keys: the selection moves one step (dx, dy each -1, 0 or 1,
    // y up) with undo. The step is one grid pitch where the snapping rule of
    // the selection applies (parts and wires: "SnapToGrid"; art only:
    // "ArtSnapToGrid"), else one screen pixel (pixel: its size in drawing
    // units). Nothing selected, or a gesture running: a beep and false.
    bool MoveSelectionByKey(int dx, int dy, Size32 pixel);
    // Typing a label from the Text tool's release at p (view units): over
    // an editable label that label, elsewhere a new one; nothing over a
    // label that allows no typing, or when a new label would start on the
    // extent's right or bottom edge.
    TextLabelStart DecideTextLabel(Point32 p) const;

private:
    Point32 ToDrawing(Point32 view) const;
    Point32 ToView(Point32 drawing) const;
    void DeselectAll();
    void NormalPress();
    // The Normal tool's release without a drag: the item under the press
    // becomes the only one selected.
    void SelectClickedItem(bool pressCleared);
    bool IsClick(Point32 release) const;
    void FinishWire(bool bus);
    void FinishBoxSelect();
    void FinishArtShape(Point32 end);
    bool ExtendOpenShape(Point32 a, Point32 e);
    void AddArtItem(std::unique_ptr<CDravDrwgItem> item, bool keepOpen);
    void FinishOpenShape();
    void SetUpCornerDrag();
    void FinishCornerDrag(Point32 end);
    void ResetGesture();
    // Drops the items the gesture holds that are no longer on the page (an
    // undo while a polyline is open); false without a page.
    bool ForgetGoneItems();
    Point32 SnappedMoveDelta(Point32 point) const;
    std::vector<CDravLayer*> SearchLayers(bool currentOnly) const;
    bool CanTrackMove() const;
    // A wire grabbed with Ctrl or the right button: its corner follows.
    bool IsCornerGrab() const;

    MouseEditHost& m_host;
    int m_tool = kEditNormal;
    bool m_busMode = false;

    bool m_tracking = false;
    bool m_rightButton = false;
    Point32 m_anchor;
    Point32 m_current;
    CDravDrwgItem* m_trackItem = nullptr;
    int m_handle = 0;
    bool m_dragStarted = false;
    bool m_panning = false;
    bool m_shiftDown = false;
    bool m_freeAngle = false;
    bool m_clickPending = false;
    ProbeOutcome m_probeOutcome = ProbeOutcome::Nothing;
    int m_wireMode = kWireUndecided;

    // The wire corner drag: one wire bent in two, or the shared corner of
    // two wires; the far ends stay (drawing units).
    bool m_cornerDrag = false;
    bool m_cornerRefused = false;
    CDravWire* m_cornerWire = nullptr;
    CDravWire* m_cornerWire2 = nullptr;
    int m_cornerEnd = 0;
    int m_cornerEnd2 = 0;
    Point32 m_cornerFixed1;
    Point32 m_cornerFixed2;

    CDravDrwgShape* m_openShape = nullptr;
};

} // namespace schematic
