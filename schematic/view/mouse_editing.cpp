/*
 * Turns mouse events into selecting, moving, resizing, wiring and drawing on the page. Press fixes
 * m_anchor and sets m_tracking, Move updates m_current and settles the kind of gesture, Feedback
 * describes what to draw meanwhile, and Release carries the result out. Both points are in view
 * coordinates while items are in drawing coordinates, with ToDrawing and ToView between them.
 * Items can leave the page between events, so Press, Move and Release call ForgetGoneItems to drop
 * stale pointers. Zoom, snapping and tool changes go through m_host.
 */
#include "schematic/view/mouse_editing.h"

#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/bus.h"
#include "schematic/model/labels.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "schematic/view/view_geometry.h"
#include "symbols/shape_line.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"

#include "platform/message_service.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace schematic {

namespace {

// The smallest wire segment the Wire tool makes, drawing units (2 mm).
constexpr std::int64_t kMinWireSegment = 200;
// Beyond this ratio of |dx| to |dy| a constrained line is horizontal; below
// its inverse, vertical (tan 67.5 and tan 22.5 degrees).
constexpr double kSteep = 2.414;
constexpr double kFlat = 0.414;

// A wire drawn by the Wire tool, of the width the program gives new wires.
std::unique_ptr<CDravWire> NewWire(CDravLayer& layer, const WireSegment& s, std::int32_t width)
{
    auto wire = std::make_unique<CDravWire>(&layer, s.from.x, s.from.y, s.to.x - s.from.x, s.to.y - s.from.y);
    wire->m_lineWidth = width;
    return wire;
}

// Widened to 64 bits before subtracting, since two 32-bit coordinates can lie farther apart than
// an int32 holds.
std::int64_t Distance(std::int32_t a, std::int32_t b)
{
    return std::llabs(static_cast<std::int64_t>(a) - b);
}

bool IsOpenFigureTool(int tool)
{
    return tool == kEditPolyline || tool == kEditPolygon;
}

bool IsBoxTool(int tool)
{
    return tool == kEditEllipse || tool == kEditRectangle || tool == kEditRoundRect;
}

} // namespace

// Tests a range, so the ids of the art tools have to stay consecutive from kEditLine to
// kEditRoundRect.
bool IsArtEditTool(int tool)
{
    return tool >= kEditLine && tool <= kEditRoundRect;
}

int ToolAfterProbe(ProbeOutcome outcome)
{
    return outcome == ProbeOutcome::Probed ? kEditNormal : kEditProbe;
}

// The longer leg comes first, and equal distances give horizontal first. From (0,0) to (300,500)
// the wire starts vertically, as 300 is less than 500.
int DecideWireMode(Point32 anchor, Point32 point, bool freeAngle)
{
    if (freeAngle)
        return kWireStraight;
    return Distance(anchor.x, point.x) < Distance(anchor.y, point.y) ? kWireVerticalFirst : kWireHorizontalFirst;
}

// An undecided mode gives no points, which Feedback takes as nothing to draw. A bent path has
// three points even when one of its legs has no length.
std::vector<Point32> WirePath(int mode, Point32 a, Point32 c)
{
    switch (mode) {
    case kWireHorizontalFirst: return {a, {c.x, a.y}, c};
    case kWireVerticalFirst: return {a, {a.x, c.y}, c};
    case kWireStraight: return {a, c};
    default: return {};
    }
}

// Unlike WirePath, this leaves out legs that are too short, so the result holds two, one or no
// segments. A wire leg must be longer than 200: horizontal first from (0,0) to (1000,150) gives
// only (0,0) to (1000,0). A bus leg needs just a length above zero.
std::vector<WireSegment> WireSegments(int mode, Point32 a, Point32 e, bool bus)
{
    const std::int64_t least = bus ? 0 : kMinWireSegment;
    std::vector<WireSegment> made;
    auto leg = [&](Point32 from, Point32 to, std::int64_t length) {
        if (length > least)
            made.push_back({from, to});
    };
    switch (mode) {
    case kWireHorizontalFirst:
        leg(a, {e.x, a.y}, Distance(a.x, e.x));
        leg({e.x, a.y}, e, Distance(a.y, e.y));
        break;
    case kWireVerticalFirst:
        leg(a, {a.x, e.y}, Distance(a.y, e.y));
        leg({a.x, e.y}, e, Distance(a.x, e.x));
        break;
    case kWireStraight:
        // Either axis alone must exceed the limit. A slanted wire of 150 by 150 is dropped
        // although it is about 212 long.
        if (Distance(a.x, e.x) > least || Distance(a.y, e.y) > least)
            made.push_back({a, e});
        break;
    default: break;
    }
    return made;
}

Point32 ConstrainPoint(int tool, Point32 anchor, Point32 p)
{
    const bool lineTool = tool == kEditLine || tool == kEditPolyline || tool == kEditPolygon || tool == kEditBezier;
    if (!lineTool && !IsBoxTool(tool))
        return p;
    const std::int64_t dx = static_cast<std::int64_t>(p.x) - anchor.x;
    const std::int64_t dy = static_cast<std::int64_t>(p.y) - anchor.y;
    // Infinity stands in for the division by zero on a level drag, so that it passes as steeper
    // than every limit.
    const long double r = dy == 0 ? std::numeric_limits<long double>::infinity()
                                  : static_cast<long double>(std::llabs(dx)) / std::llabs(dy);
    // The sign of the diagonal: 1 when dx and dy point the same way, -1 when they differ. It keeps
    // the result in the quadrant the pointer is in.
    const std::int64_t s = ((dx >= 0 && dy >= 0) || (dx <= 0 && dy <= 0)) ? 1 : -1;
    // The copied distance added to the anchor can leave the int32 range, so it stops at the limit
    // and does not wrap round.
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const Point32 throughDx{p.x, clamp(anchor.y + s * dx)};
    const Point32 throughDy{clamp(anchor.x + s * dy), p.y};
    if (lineTool) {
        if (r > kSteep)
            return {p.x, anchor.y};
        if (r > 1)
            return throughDx;
        if (r > kFlat)
            return throughDy;
        return {anchor.x, p.y};
    }
    if (r > 1)
        return throughDx;
    if (r > kFlat)
        return throughDy;
    return p;
}

// Labels and other items number their handles differently. Handle 0 is no sizing handle for a
// label and gives Arrow, while for an OLE item it gives a diagonal cursor.
SizingCursor SizingCursorFor(bool label, int handle)
{
    if (label) {
        if (handle == 1 || handle == 2)
            return SizingCursor::DiagonalDown;
        if (handle == 3 || handle == 4)
            return SizingCursor::DiagonalUp;
        return SizingCursor::Arrow;
    }
    switch (handle) {
    case 0:
    case 2: return SizingCursor::DiagonalDown;
    case 1:
    case 3: return SizingCursor::DiagonalUp;
    case 4:
    case 6: return SizingCursor::Vertical;
    case 5:
    case 7: return SizingCursor::Horizontal;
    default: return SizingCursor::Arrow;
    }
}

SizingCursor SizingCursorAt(const CDravPage& page, Point32 d)
{
    CDravDrwgItem* item = page.GetSingleSelection();
    if (!item)
        return SizingCursor::Arrow;
    const bool label = platform::objectCast<CDravLabel>(item) != nullptr;
    if (!label && !platform::objectCast<CDravOLEItem>(item))
        return SizingCursor::Arrow;
    return SizingCursorFor(label, item->HitTestResizeHandle(d.x, d.y));
}

// ---- the editor ----

Point32 MouseEditor::ToDrawing(Point32 view) const
{
    return ViewToDrawing(view, m_host.EditZoom());
}

Point32 MouseEditor::ToView(Point32 drawing) const
{
    return DrawingToView(drawing, m_host.EditZoom());
}

void MouseEditor::DeselectAll()
{
    CDravPage* page = m_host.EditPage();
    if (!page)
        return;
    if (CDravDrawing* d = page->GetDrawing())
        d->UpdatePageViews(0);
    else
        page->SelectItems(false, &m_host.EditView(), 0);
}

// An open figure is finished first, because a following polyline or polygon tool would otherwise
// go on extending it. Bus is not a tool of its own here: kEditBus is stored as kEditWire with
// m_busMode set, so code that tests m_tool sees the wire tool for both.
void MouseEditor::SetTool(int id)
{
    FinishOpenShape();
    m_host.EndLabelTyping();
    m_busMode = id == kEditBus;
    m_tool = m_busMode ? kEditWire : id;
    if (m_tool == kEditNormal)
        m_host.StartPlaceMarker();
    else
        m_host.StopPlaceMarker();
}

// Drops the pointers to items that the page no longer contains, before a caller dereferences them.
// Without a page they are all dropped. Answers whether there is a page, which lets callers use one
// test for both.
bool MouseEditor::ForgetGoneItems()
{
    CDravPage* page = m_host.EditPage();
    if (m_openShape && (!page || !page->ContainsItem(m_openShape)))
        m_openShape = nullptr;
    if (m_trackItem && (!page || !page->ContainsItem(m_trackItem)))
        m_trackItem = nullptr;
    // The wire pointers themselves stay. Turning m_cornerDrag off is enough, because Feedback and
    // Release turn to the corner wires only while it is set.
    for (CDravWire** w : {&m_cornerWire, &m_cornerWire2})
        if (*w && (!page || !page->ContainsItem(*w)))
            m_cornerDrag = false;
    return page != nullptr;
}

// The shape is already on the page, so this only stops its being extended: a polygon is closed, a
// polyline keeps the vertices it has. Calling it with no open shape does nothing.
void MouseEditor::FinishOpenShape()
{
    ForgetGoneItems();
    if (!m_openShape)
        return;
    if (auto* polygon = dynamic_cast<symbols::CShapePolyGn*>(m_openShape->GetShape()))
        polygon->ClosePolygon(false);
    m_openShape->m_rect = m_openShape->CalcBoundingRect();
    m_host.EditView().InvalidateItemInAllPanes(*m_openShape);
    m_openShape = nullptr;
}

// Gives the layers in the order they are searched: the two reserved ones, the current one and,
// unless currentOnly is set, the other included layers of the page. A layer that is both reserved
// and current is listed once, so its items are not tested twice.
std::vector<CDravLayer*> MouseEditor::SearchLayers(bool currentOnly) const
{
    std::vector<CDravLayer*> layers;
    CDravPage* page = m_host.EditPage();
    if (!page)
        return layers;
    for (const char* prefix : {"WF:", "OP:"})
        if (CDravLayer* l = m_host.EditView().GetReservedLayer(prefix, false))
            layers.push_back(l);
    CDravLayer* current = page->CurrentLayer();
    if (current && std::find(layers.begin(), layers.end(), current) == layers.end())
        layers.push_back(current);
    if (!currentOnly)
        for (CDravLayer* l : page->IncludedLayers())
            if (std::find(layers.begin(), layers.end(), l) == layers.end())
                layers.push_back(l);
    return layers;
}

CDravDrwgItem* MouseEditor::HitTestItem(Point32 d) const
{
    CDravPage* page = m_host.EditPage();
    if (!page)
        return nullptr;
    for (const char* prefix : {"WF:", "OP:"})
        if (CDravLayer* l = m_host.EditView().GetReservedLayer(prefix, false))
            if (CDravDrwgItem* i = l->HitTestItem(d.x, d.y))
                return i;
    return page->HitTestItem(d.x, d.y);
}

CDravDrwgItem* MouseEditor::HitTestSelectedItem(Point32 d) const
{
    // The first item hit decides. If it is not selected the answer is null, even when a selected
    // item lies at the same point on a later layer.
    for (CDravLayer* l : SearchLayers(false))
        if (CDravDrwgItem* i = l->HitTestItem(d.x, d.y))
            return i->m_selected ? i : nullptr;
    return nullptr;
}

// Handles are looked for only on selected items of the reserved and current layers. handle is 0
// exactly when null is returned, which is why m_handle alone can later tell a resize from a move.
CDravDrwgItem* MouseEditor::HitTestHandle(Point32 d, int& handle) const
{
    handle = 0;
    for (CDravLayer* l : SearchLayers(true))
        for (const auto& owned : l->Items()) {
            CDravDrwgItem* i = owned.get();
            if (!i->m_selected)
                continue;
            if (const int h = i->HitTestHandle(d.x, d.y, m_host.EditZoom()); h != 0) {
                handle = h;
                return i;
            }
        }
    return nullptr;
}

// Takes p in view coordinates and answers false when there is nothing to toggle, which
// ClickTimerElapsed takes as leave to pan.
bool MouseEditor::ToggleSelectAt(Point32 p)
{
    CDravPage* page = m_host.EditPage();
    if (!page)
        return false;
    const Point32 d = ToDrawing(p);
    CDravDrwgItem* item = HitTestItem(d);
    if (!item) {
        std::string layerName;
        item = page->HitTestOtherLayers(d.x, d.y, layerName);
        if (!item || !item->m_layer)
            return false;
        // The item's layer becomes the current one, so that HitTestHandle, which does not look at
        // other layers, can find the item's handles on the next press.
        if (CDravDrawing* drawing = page->GetDrawing())
            drawing->SetCurrentLayer(item->m_layer->m_number);
        else
            page->SetCurrentLayerByNumber(item->m_layer->m_number);
    }
    item->ToggleSelect();
    m_host.EditView().InvalidateItemInAllPanes(*item);
    CDravApp* app = page->App();
    if (item->m_selected) {
        if (app)
            app->CurrentItem() = item;
        if (platform::objectCast<CDravPart>(item))
            m_host.SetPlacePoint(ToView({item->m_x, item->m_y}));
    } else if (app && (!app->CurrentItem() || !app->CurrentItem()->m_selected)) {
        // The application's current item must not stay on something unselected, so the first item
        // still selected takes its place, or null when none is left.
        app->CurrentItem() = nullptr;
        for (CDravDrwgItem* i : page->IncludedItems())
            if (i->m_selected) {
                app->CurrentItem() = i;
                break;
            }
    }
    return true;
}

// Starts a gesture. Each tool sets its own anchor: the raw point for Normal, Text and Zoom, the
// circuit grid for wires and the art rule for figures. The second argument of SnapForTool is true
// for the art rule.
void MouseEditor::Press(Point32 p, MouseKeys keys)
{
    CDravPage* page = m_host.EditPage();
    if (!ForgetGoneItems())
        return;
    if (CDravDrawing* d = page->GetDrawing())
        d->SetHighlight(false);
    // A press that arrives while another button's gesture runs must not replace its anchor.
    if (m_tracking)
        return;
    m_host.StopPlaceMarker();
    m_host.EndLabelTyping();
    // Only ever turned on here, since RightPress may have set it already; ResetGesture clears it
    // when the gesture ends.
    m_freeAngle = m_freeAngle || keys.ctrl;
    m_shiftDown = keys.shift;
    m_tracking = true;
    m_rightButton = false;
    if (IsOpenFigureTool(m_tool)) {
        // The anchor is still the figure's last vertex, left there by Release. This press
        // therefore goes on from that vertex and sets no new anchor.
        if (m_openShape) {
            Move(p, keys);
            return;
        }
        m_anchor = m_host.SnapForTool(p, true);
        m_current = m_anchor;
        DeselectAll();
        return;
    }
    m_anchor = p;
    if (m_tool == kEditWire) {
        DeselectAll();
        m_anchor = m_host.SnapForTool(p, false);
    } else if (m_tool == kEditProbe) {
        // The click is carried out at the press, but its outcome is kept until Release, which
        // decides then whether to leave the Probe tool.
        m_probeOutcome = m_host.ProbeClick(p, m_shiftDown);
    } else if (m_tool == kEditAlter) {
        const Point32 d = ToDrawing(p);
        CDravDrwgItem* part = page->HitTestItem(d.x, d.y, &CDravPart::kClass);
        m_host.AlterPart(part ? part->m_partId : -1);
    } else if (m_tool == kEditNormal) {
        NormalPress();
    } else if (IsArtEditTool(m_tool)) {
        m_anchor = m_host.SnapForTool(p, true);
        DeselectAll();
    }
    // Taken last because the branches above may have snapped the anchor. The two points have to
    // start equal, since a difference between them is what later marks a drag.
    m_current = m_anchor;
}

// Settles what a Normal press takes hold of, in order: a handle, a toggle with Shift, a selected
// item, then any other item. A hit on a selected item leaves the selection alone, so that a drag
// moves all of it. Otherwise the selection is cleared and m_clickPending leaves selecting to
// ClickTimerElapsed or Release. Until then the tracked item is unselected, CanTrackMove answers
// false, and a quick drag draws a selection box.
void MouseEditor::NormalPress()
{
    const Point32 d = ToDrawing(m_anchor);
    m_trackItem = HitTestHandle(d, m_handle);
    if (m_trackItem)
        return;
    if (m_shiftDown) {
        ToggleSelectAt(m_anchor);
        return;
    }
    m_trackItem = HitTestSelectedItem(d);
    if (m_trackItem)
        return;
    m_trackItem = HitTestItem(d);
    // With free angle on, a wire is gripped for a corner drag without being selected. The anchor
    // is snapped because SetUpCornerDrag looks for wire ends at that point.
    if (m_freeAngle && platform::objectCast<CDravWire>(m_trackItem)) {
        m_anchor = m_host.SnapForTool(m_anchor, false);
        return;
    }
    DeselectAll();
    m_clickPending = true;
}

// Both the release point and the last point from Move must lie within the slack, measured on each
// axis by itself. A press with Shift does not count, as it has done its toggling in NormalPress.
bool MouseEditor::IsClick(Point32 release) const
{
    const std::int32_t slack = m_host.ClickSlack();
    return !m_shiftDown && Distance(release.x, m_anchor.x) <= slack && Distance(release.y, m_anchor.y) <= slack &&
           Distance(m_current.x, m_anchor.x) <= slack && Distance(m_current.y, m_anchor.y) <= slack;
}

void MouseEditor::SelectClickedItem(bool pressCleared)
{
    if (pressCleared) {
        // The press let the selection go and found no selected item there.
        ToggleSelectAt(m_anchor);
        return;
    }
    CDravPage* page = m_host.EditPage();
    CDravDrwgItem* item = m_trackItem;
    // A click on one item of a larger selection narrows the selection to that item. With a single
    // selected item nothing changes, so an item that ClickTimerElapsed has just selected is not
    // toggled off again by the release.
    if (!page || !item || m_handle != 0 || !item->m_selected || page->CountSelected() < 2)
        return;
    DeselectAll();
    item->SetSelect(true);
    m_host.EditView().InvalidateItemInAllPanes(*item);
    if (CDravApp* app = page->App())
        app->CurrentItem() = item;
}

// During a left-button gesture this only turns free angle on. Otherwise it starts a gesture that
// tracks no item, so in the Normal tool a plain right click leaves the selection as it is.
void MouseEditor::RightPress(Point32 p, MouseKeys keys)
{
    if (!m_host.EditPage())
        return;
    m_freeAngle = true;
    if (m_tracking)
        return;
    m_host.EndLabelTyping();
    m_shiftDown = keys.shift;
    m_tracking = true;
    m_rightButton = true;
    m_anchor = m_current = p;
}

// Ends the wait that NormalPress began. If the cursor has stayed near the anchor, the item there
// is selected and tracked, so that moving on drags it; on empty ground the gesture becomes a pan
// when the host allows it. If the cursor has gone farther than slack, the gesture goes on as a box
// selection.
void MouseEditor::ClickTimerElapsed(Point32 cursor, std::int32_t slack)
{
    if (!m_clickPending)
        return;
    m_clickPending = false;
    if (!m_tracking || Distance(cursor.x, m_anchor.x) > slack || Distance(cursor.y, m_anchor.y) > slack)
        return;
    if (ToggleSelectAt(cursor)) {
        const Point32 d = ToDrawing(cursor);
        // Searched again now that the item is selected, because unselected items are skipped in
        // the search for handles.
        m_trackItem = HitTestHandle(d, m_handle);
        if (!m_trackItem)
            m_trackItem = HitTestItem(d);
        if (m_freeAngle)
            if (CDravPage* page = m_host.EditPage())
                m_anchor = m_host.SnapForTool(m_anchor, page->SelectionIsDecorationOnly(true));
        m_current = m_anchor;
        return;
    }
    if (m_host.CanPan())
        m_panning = true;
}

bool MouseEditor::IsCornerGrab() const
{
    return m_freeAngle && platform::objectCast<CDravWire>(m_trackItem) != nullptr;
}

// MoveSelectedItems works on the selection, so tracking an unselected item is not enough to drag
// it.
bool MouseEditor::CanTrackMove() const
{
    return m_trackItem && m_trackItem->m_selected;
}

void MouseEditor::Move(Point32 p, MouseKeys keys)
{
    if (!m_tracking || m_panning || !ForgetGoneItems())
        return;
    if (keys.shift)
        p = ConstrainPoint(m_tool, m_anchor, p);
    switch (m_tool) {
    case kEditWire:
        p = m_host.SnapForTool(p, false);
        // The bend is chosen once, at the first snapped point that differs from the anchor, and
        // kept until Release. Choosing it on each move would make the corner jump from one side to
        // the other.
        if (m_wireMode == kWireUndecided && p != m_anchor)
            m_wireMode = DecideWireMode(m_anchor, p, m_freeAngle);
        m_current = p;
        return;
    case kEditNormal:
        if (IsCornerGrab()) {
            p = m_host.SnapForTool(p, false);
            // Tried once for each grab: success sets m_cornerDrag and a refusal sets
            // m_cornerRefused, and either one stops the search from running again on later moves.
            if (!m_cornerDrag && !m_cornerRefused)
                SetUpCornerDrag();
        } else if (CanTrackMove()) {
            // Nothing starts while the pointer has not left the anchor. Once the drag has begun it
            // goes on, even when the pointer comes back to where it started.
            if (p == m_anchor && !m_dragStarted)
                return;
            m_dragStarted = true;
        }
        m_current = p;
        return;
    case kEditText:
        // A drag that reaches a label types into it at once.
        if (const TextLabelStart start = DecideTextLabel(p); start.kind == TextLabelStart::Kind::Existing) {
            ResetGesture();
            m_host.BeginLabelTyping(start);
            return;
        }
        m_current = p;
        return;
    case kEditZoom: m_current = p; return;
    case kEditProbe:
    case kEditAlter: return;
    default:
        if (IsArtEditTool(m_tool))
            m_current = m_host.SnapForTool(p, true);
        return;
    }
}

void MouseEditor::Release(Point32 p, MouseKeys keys)
{
    if (!m_tracking)
        return;
    // Cleared before the work below, so that a Move arriving during one of the host calls is
    // ignored.
    m_tracking = false;
    // Still set when the button comes up before ClickTimerElapsed has run. The press has then
    // cleared the selection, and SelectClickedItem has to make the new one.
    const bool pressCleared = m_clickPending;
    m_clickPending = false;
    ForgetGoneItems();
    switch (m_tool) {
    case kEditText:
        if (!m_host.RefuseReservedLayer())
            if (const TextLabelStart start = DecideTextLabel(m_current == m_anchor ? p : m_current);
                start.kind != TextLabelStart::Kind::None)
                m_host.BeginLabelTyping(start);
        break;
    case kEditWire:
        if (m_host.RefuseReservedLayer())
            m_host.EditView().InvalidateAll();
        else
            FinishWire(m_shiftDown || m_busMode);
        // Reset after a refusal too, so that the next wire chooses its own bend; ResetGesture does
        // not touch the mode.
        m_wireMode = kWireUndecided;
        break;
    case kEditNormal:
        // A move or corner drag that has begun is tested before the click, because it may end
        // within the click slack and would then be taken for one.
        if (m_dragStarted) {
            // Alt at the release turns the rubber-banding switch round.
            if (CDravPage* page = m_host.EditPage(); page && page->App())
                page->App()->Keys().alt = keys.alt;
            ApplyMove(nullptr, m_current, true);
        } else if (m_cornerDrag)
            FinishCornerDrag(m_host.SnapForTool(p, false));
        else if (m_panning || IsCornerGrab())
            break;
        else if (IsClick(p))
            SelectClickedItem(pressCleared);
        else
            FinishBoxSelect();
        break;
    case kEditProbe:
        // Back to Normal only once the button is up, so that this gesture
        // ends as the Probe tool's.
        if (const int next = ToolAfterProbe(std::exchange(m_probeOutcome, ProbeOutcome::Nothing)); next != m_tool)
            m_host.ChooseTool(next);
        break;
    default:
        if (IsArtEditTool(m_tool))
            FinishArtShape(m_current);
        break;
    }
    // m_tool is read again here, since a finished gesture may have chosen another tool. With a
    // figure left open its last vertex becomes the anchor of the next segment, and ResetGesture is
    // passed over.
    if (IsOpenFigureTool(m_tool)) {
        m_anchor = m_openShape ? m_current : p;
        m_current = m_anchor;
        return;
    }
    const bool normal = m_tool == kEditNormal;
    ResetGesture();
    if (normal)
        m_host.SetPlacePoint(m_host.SnapForTool(p, false));
}

bool MouseEditor::RightRelease(Point32 p, MouseKeys keys)
{
    if (!m_host.EditPage())
        return false;
    // Snaps by the rule of the tracked item, art or circuit, so that p is comparable with an
    // anchor that the press or the click timer has snapped.
    if (m_trackItem && (m_trackItem->m_selected || platform::objectCast<CDravWire>(m_trackItem)))
        p = m_host.SnapForTool(p, platform::objectCast<CDravDrwgShape>(m_trackItem) != nullptr);
    // Compared before Release runs, because Release moves the anchor for polylines and polygons.
    const bool click = p == m_anchor;
    m_host.StopPlaceMarker();
    Release(p, keys);
    if (click)
        m_current = p;
    return click;
}

// Leaves m_tracking, m_clickPending, m_wireMode, m_openShape and both points alone; callers clear
// those themselves where needed. DoubleClick relies on m_anchor outliving the gesture.
void MouseEditor::ResetGesture()
{
    m_trackItem = nullptr;
    m_handle = 0;
    m_dragStarted = false;
    m_cornerDrag = false;
    m_cornerRefused = false;
    m_cornerWire = m_cornerWire2 = nullptr;
    m_panning = false;
    m_shiftDown = false;
    m_freeAngle = false;
    m_rightButton = false;
}

// Ends an open polyline, and otherwise acts only in the Normal tool. The item is looked for at the
// press point first, then at p on the other layers, where a hit makes the item's layer current.
void MouseEditor::DoubleClick(Point32 p)
{
    CDravPage* page = m_host.EditPage();
    if (!ForgetGoneItems())
        return;
    if (m_tool == kEditPolyline) {
        FinishOpenShape();
        return;
    }
    if (m_tool != kEditNormal)
        return;
    const Point32 d = ToDrawing(m_anchor);
    CDravDrwgItem* item = HitTestItem(d);
    if (!item) {
        const Point32 c = ToDrawing(p);
        std::string layerName;
        item = page->HitTestOtherLayers(c.x, c.y, layerName);
        if (item && item->m_layer) {
            if (CDravDrawing* drawing = page->GetDrawing())
                drawing->SetCurrentLayer(item->m_layer->m_number);
            else
                page->SetCurrentLayerByNumber(item->m_layer->m_number);
        }
    }
    if (!item) {
        m_host.StartPlaceMarker();
        return;
    }
    // The double click ends whatever gesture is left of its press before
    // the item answers, perhaps with a modal window.
    m_tracking = false;
    m_clickPending = false;
    ResetGesture();
    DeselectAll();
    item->SetSelect(true);
    item->OnDoubleClick(m_host.EditView(), m_anchor.x, m_anchor.y);
    // The item's answer to the double click may have taken it off the page, so it is touched again
    // only after this test.
    if (page->ContainsItem(item))
        m_host.EditView().InvalidateItemInAllPanes(*item);
}

// ---- the arrow keys ----

bool MouseEditor::MoveSelectionByKey(int dx, int dy, Size32 pixel)
{
    CDravPage* page = m_host.EditPage();
    // The keys must not shift the selection under a running mouse gesture, whose anchor and
    // tracked item refer to the old positions.
    if (!page || m_tracking || page->CountSelected() == 0) {
        platform::messages().beep(platform::mb::IconError);
        return false;
    }
    // The reference is the first selected circuit item; art only moves by
    // the art rule.
    const std::vector<CDravDrwgItem*> items = page->IncludedItems();
    CDravDrwgItem* reference = nullptr;
    // The order of classes outranks the order on the page: a selected part wins over a selected
    // path that is listed before it.
    for (const platform::RuntimeClass* cls :
         {&CDravPart::kClass, &CDravCktPath::kClass, &CDravUniPin::kClass, &CDravBreakout::kClass}) {
        for (CDravDrwgItem* i : items)
            if (i->m_selected && i->runtimeClass().isDerivedFrom(*cls)) {
                reference = i;
                break;
            }
        if (reference)
            break;
    }
    const bool art = reference == nullptr;
    // With no circuit item selected, the first selected item of whatever class becomes the
    // reference.
    for (CDravDrwgItem* i : items)
        if (!reference && i->m_selected)
            reference = i;
    if (!reference)
        return false;
    const EditorPreferences& prefs = page->Preferences();
    const bool snap = art ? prefs.artSnapToGrid != 0 : prefs.snapToGrid;
    // dx and dy count steps. A step is one grid pitch while snapping is on for this kind of item,
    // else the pixel size that the caller passes in.
    const Size32 step = snap ? Size32{prefs.GridPitch(), prefs.GridPitch()} : pixel;
    const Point32 from{reference->m_x, reference->m_y};
    // Only the reference is snapped, and its shift is then applied to the whole selection, so the
    // items keep their distances. With a pitch of 254 and the reference at x 300, one step right
    // aims at 554; if that snaps to 508, everything moves by 208.
    const Point32 to = ToDrawing(m_host.SnapForTool(ToView({from.x + dx * step.cx, from.y + dy * step.cy}), art));
    const Point32 d{to.x - from.x, to.y - from.y};
    // A step that snaps back to the starting point counts as handled, and the page is not asked to
    // move anything.
    if (d == Point32{0, 0})
        return true;
    const Rect32 limit = ViewToDrawingRect(m_host.SnapRectForTool(m_host.EditExtent(), art), m_host.EditZoom());
    page->MoveSelectedItems(nullptr, m_host.EditZoom(), d.x, d.y, limit.left, limit.top, limit.right, limit.bottom,
                            false, &m_host.EditView());
    return true;
}

// ---- labels ----

TextLabelStart MouseEditor::DecideTextLabel(Point32 p) const
{
    TextLabelStart start;
    // A label under the point goes before making a new one. If it is not editable, typing does not
    // start, and no new label is laid over it.
    if (auto* label = platform::objectCast<CDravLabel>(HitTestItem(ToDrawing(p)))) {
        if (label->m_editable) {
            start.kind = TextLabelStart::Kind::Existing;
            start.label = label;
            start.at = ToDrawing(p);
        }
        return start;
    }
    const Rect32 e = m_host.EditExtent();
    if (p == m_anchor) {
        if (p.x >= e.right || p.y <= e.bottom)
            return start;
        start.kind = TextLabelStart::Kind::NewPoint;
        start.at = ToDrawing(m_host.SnapForTool(p, false));
        return start;
    }
    // A box without width or height is refused when it lies on or past the edge. A box with an
    // area is accepted even where it reaches beyond the extent.
    if ((p.x == m_anchor.x && p.x >= e.right) || (p.y == m_anchor.y && p.y <= e.bottom))
        return start;
    start.kind = TextLabelStart::Kind::NewBox;
    start.at = ToDrawing(m_anchor);
    start.box = ViewToDrawingRect(NormalizedRect(m_anchor, p), m_host.EditZoom());
    return start;
}

// ---- wires and buses ----

void MouseEditor::FinishWire(bool bus)
{
    if (m_anchor == m_current) {
        // A click: back to selecting; a bus click also ends bus mode.
        if (bus)
            m_busMode = false;
        m_host.ChooseTool(kEditNormal);
        return;
    }
    CDravPage* page = m_host.EditPage();
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    if (!layer)
        return;
    const Point32 a = ToDrawing(m_anchor), e = ToDrawing(m_current);
    CDravView& view = m_host.EditView();
    std::vector<CDravDrwgItem*> made;
    // Legs that WireSegments leaves out never reach the page. If no leg is kept, made stays empty
    // and the selection, the current item and the place point do not change.
    for (const WireSegment& s : WireSegments(m_wireMode, a, e, bus)) {
        std::unique_ptr<CDravDrwgItem> item;
        try {
            if (bus)
                item = std::make_unique<CDravBus>(layer, s.from.x, s.from.y, s.to.x - s.from.x, s.to.y - s.from.y);
            else
                item = NewWire(*layer, s, page->Preferences().penWidth);
        } catch (const std::bad_alloc&) {
            platform::messages().show("Not enough memory to modify wire.", "", platform::mb::Ok);
            break;
        }
        CDravDrwgItem* raw = item.get();
        // The flag is 0 until a piece has been made and 1 after that, which puts the second leg of
        // a bend into the undo group of the first.
        if (!page->AddItemWithUndo(std::move(item), made.empty() ? 0 : 1, layer))
            continue;
        // A wire that joins a collinear neighbour may go into it.
        if (!bus && !page->FinishWire(static_cast<CDravWire*>(raw), false))
            continue;
        view.InvalidateItemInAllPanes(*raw);
        made.push_back(raw);
    }
    if (made.empty())
        return;
    // Runs after the loop, so that all legs are on the page before the first of them is connected.
    if (bus)
        for (CDravDrwgItem* b : made)
            page->ConnectBus(static_cast<CDravBus*>(b), false, nullptr);
    CDravDrwgItem* last = made.back();
    last->SetSelect(true);
    if (CDravApp* app = page->App())
        app->CurrentItem() = last;
    // The next part or wire can start where this one ended, so the place point goes to the end of
    // the drag.
    m_host.SetPlacePoint(ToView(e));
    page->RecalcAllItems(bus ? static_cast<int>(made.size()) : 1);
}

// ---- moving, resizing and box selection ----

Point32 MouseEditor::SnappedMoveDelta(Point32 point) const
{
    // Snaps the point that is to land on the grid, a handle or the item's origin, and not the
    // pointer. With that point at view x 103 and a drag of 40, the target is 143; if it snaps to
    // 150, the delta becomes 47.
    Point32 delta{point.x - m_anchor.x, point.y - m_anchor.y};
    CDravPage* page = m_host.EditPage();
    if (!m_trackItem || !page)
        return delta;
    const Point32 r = m_handle ? m_trackItem->GetHandlePoint(m_handle) : Point32{m_trackItem->m_x, m_trackItem->m_y};
    // A reference of (0,0) is taken as having no point to snap, and the pointer's own delta is
    // used.
    if (r == Point32{0, 0})
        return delta;
    const Point32 rv = ToView(r);
    const Point32 moved = m_host.SnapForTool({rv.x + delta.x, rv.y + delta.y}, page->SelectionIsDecorationOnly(true));
    return {moved.x - rv.x, moved.y - rv.y};
}

void MouseEditor::ApplyMove(platform::DeviceContext* dc, Point32 point, bool atRelease)
{
    CDravPage* page = m_host.EditPage();
    if (!ForgetGoneItems() || !m_trackItem)
        return;
    const double zoom = m_host.EditZoom();
    const Point32 d = ToDrawing(SnappedMoveDelta(point));
    // The page gets a view only for the final step. Before the release the same calls run with a
    // null view and their flag set to true.
    CDravView* view = atRelease ? &m_host.EditView() : nullptr;
    if (m_handle) {
        // A resize that comes to nothing stops here, before the page is asked for an undoable
        // change.
        if (atRelease && d == Point32{0, 0})
            return;
        page->ResizeItemWithUndo(dc, zoom, 0, 0, d.x, d.y, m_trackItem, m_handle, !atRelease, view);
        return;
    }
    // The limit is snapped by the same rule as the move itself, so that the bounds and the moved
    // items share one grid.
    const Rect32 limit =
        ViewToDrawingRect(m_host.SnapRectForTool(m_host.EditExtent(), page->SelectionIsDecorationOnly(true)), zoom);
    page->MoveSelectedItems(dc, zoom, d.x, d.y, limit.left, limit.top, limit.right, limit.bottom, !atRelease, view);
}

void MouseEditor::FinishBoxSelect()
{
    CDravPage* page = m_host.EditPage();
    if (!page || m_anchor == m_current)
        return;
    const Rect32 box = ViewToDrawingRect(NormalizedRect(m_anchor, m_current), m_host.EditZoom());
    page->SelectItemsInRect(box, &m_host.EditView());
}

// ---- the wire corner drag ----

void MouseEditor::SetUpCornerDrag()
{
    CDravPage* page = m_host.EditPage();
    auto* grabbed = platform::objectCast<CDravWire>(m_trackItem);
    if (!page || !grabbed)
        return;
    // Collects the wire ends that meet at the anchor, as each of them has to follow the corner. A
    // pin of anything but a wire refuses the drag, because moving the corner would pull the wire
    // off that item.
    const Point32 at = ToDrawing(m_anchor);
    std::vector<std::pair<CDravWire*, int>> ends;
    for (const PinHit& h : page->PinsAtPoint(at.x, at.y, nullptr)) {
        auto* wire = platform::objectCast<CDravWire>(h.item);
        if (!wire) {
            m_cornerRefused = true;
            return;
        }
        if (h.pin == 0 || h.pin == 1)
            ends.emplace_back(wire, h.pin);
    }
    // With three or more ends at the point there is no single corner to move, so the drag is
    // refused.
    if (ends.size() > 2) {
        m_cornerRefused = true;
        return;
    }
    // Two ends make a corner: both move together, and the opposite end of each wire, pin 1 - end,
    // stays where it is.
    if (ends.size() == 2) {
        m_cornerWire = ends[0].first;
        m_cornerEnd = ends[0].second;
        m_cornerWire2 = ends[1].first;
        m_cornerEnd2 = ends[1].second;
        m_cornerFixed1 = m_cornerWire->GetPinPoint(1 - m_cornerEnd, false);
        m_cornerFixed2 = m_cornerWire2->GetPinPoint(1 - m_cornerEnd2, false);
    } else {
        // No corner here, so the grabbed wire will be split at the drag point. Both pointers hold
        // the same wire, which is how FinishCornerDrag recognises this case, and the fixed points
        // are the wire's own two ends.
        m_cornerWire = m_cornerWire2 = grabbed;
        m_cornerEnd = 1;
        m_cornerEnd2 = 0;
        m_cornerFixed1 = grabbed->GetPinPoint(0, false);
        m_cornerFixed2 = grabbed->GetPinPoint(1, false);
    }
    m_cornerDrag = true;
}

namespace {

// Moves one end of a wire, the other staying, with an undo record of the
// page's present group.
bool MoveWireEnd(CDravPage& page, CDravWire& wire, int end, Point32 to)
{
    // The copy is taken before anything changes, as it is the state that undo returns to. If it
    // cannot be made, the wire is left as it was and false is returned.
    std::unique_ptr<CDravDrwgItem> before = wire.Duplicate();
    if (!before)
        return false;
    // Read before the coordinates below are overwritten. A wire is stored as its start plus an
    // offset, so moving end 0 also means working the offset out again to keep the far end in
    // place.
    const Point32 far = wire.GetPinPoint(1 - end, false);
    // Disconnected while the wire still has its old coordinates; FinishWire comes at the end, once
    // the new ones are set.
    page.DisconnectItems(&wire);
    const Point32 start = end == 0 ? to : far;
    const Point32 stop = end == 0 ? far : to;
    wire.m_x = start.x;
    wire.m_y = start.y;
    wire.m_dx = stop.x - start.x;
    wire.m_dy = stop.y - start.y;
    wire.m_rect = wire.CalcBoundingRect();
    page.RecordAttributeUndo(&wire, std::move(before), 1);
    page.FinishWire(&wire, true);
    return true;
}

} // namespace

void MouseEditor::FinishCornerDrag(Point32 endView)
{
    CDravPage* page = m_host.EditPage();
    if (!page || !m_cornerWire)
        return;
    CDravView& view = m_host.EditView();
    const Point32 e = ToDrawing(endView);
    if (m_cornerWire == m_cornerWire2) {
        CDravWire* wire = m_cornerWire;
        view.InvalidateItemInAllPanes(*wire);
        const Point32 p = wire->GetPinPoint(0, false), q = wire->GetPinPoint(1, false);
        // Dropping the corner on one of the wire's own ends would leave a piece without length, so
        // the wire is not split.
        if (PointsTouch(e, p) || PointsTouch(e, q)) {
            page->RecalcAllItems(1);
            return;
        }
        // Read before MoveWireEnd disconnects the wire, so that the second half can take over the
        // node the wire had.
        const std::int32_t node = wire->GetPinNode(0, false);
        // Opens one undo group for the whole drag. The records that follow pass 1 to join it, so a
        // single undo restores the wire and removes the new half.
        page->StartGroup();
        if (!MoveWireEnd(*page, *wire, 1, e)) {
            platform::messages().show("Not enough memory to modify wire.", "", platform::mb::Ok);
            return;
        }
        view.InvalidateItemInAllPanes(*wire);
        try {
            // The second half runs from the drop point to the old end q. A wire from (0,0) to
            // (1000,0) dropped at (500,300) becomes (0,0) to (500,300) and (500,300) to (1000,0).
            auto second = std::make_unique<CDravWire>(wire->m_layer, e.x, e.y, q.x - e.x, q.y - e.y);
            second->m_lineWidth = wire->m_lineWidth;
            CDravWire* raw = second.get();
            raw->SetPinNode(page, 0, node, true);
            if (page->AddItemWithUndo(std::move(second), 1, wire->m_layer) && page->FinishWire(raw, true))
                view.InvalidateItemInAllPanes(*raw);
        } catch (const std::bad_alloc&) {
            platform::messages().show("Not enough memory to modify wire.", "", platform::mb::Ok);
        }
        page->RecalcAllItems(1);
        return;
    }
    view.InvalidateItemInAllPanes(*m_cornerWire);
    view.InvalidateItemInAllPanes(*m_cornerWire2);
    // The corner was let go where it was taken, so neither wire changes and no undo group is
    // opened.
    if (e == ToDrawing(m_anchor)) {
        page->RecalcAllItems(1);
        return;
    }
    page->StartGroup();
    CDravWire* second = m_cornerWire2;
    // Finishing the first wire may take the second off the page, so the second is moved only while
    // the page still contains it. The redraw below makes the same test for both.
    if (!MoveWireEnd(*page, *m_cornerWire, m_cornerEnd, e) ||
        (page->ContainsItem(second) && !MoveWireEnd(*page, *second, m_cornerEnd2, e)))
        platform::messages().show("Not enough memory to modify wire.", "", platform::mb::Ok);
    for (CDravWire* w : {m_cornerWire, second})
        if (page->ContainsItem(w))
            view.InvalidateItemInAllPanes(*w);
    page->RecalcAllItems(1);
}

// ---- art shapes ----

void MouseEditor::AddArtItem(std::unique_ptr<CDravDrwgItem> item, bool keepOpen)
{
    CDravPage* page = m_host.EditPage();
    CDravDrwgItem* raw = item.get();
    // The page takes the item over here. raw goes on pointing to it and is used only when the page
    // has accepted it.
    if (!page->AddItemWithUndo(std::move(item), 0))
        return;
    raw->SetSelect(true);
    m_host.EditView().InvalidateItemInAllPanes(*raw);
    if (keepOpen)
        m_openShape = static_cast<CDravDrwgShape*>(raw);
}

// Answers false only when no shape is open, which tells FinishArtShape to start a new one.
bool MouseEditor::ExtendOpenShape(Point32 a, Point32 e)
{
    ForgetGoneItems();
    if (!m_openShape)
        return false;
    // Vertices are stored relative to the shape's origin: with the shape at (100,100), a drag
    // ending at (250,180) gives (150,80).
    const Point32 rel{e.x - m_openShape->m_x, e.y - m_openShape->m_y};
    CDravView& view = m_host.EditView();
    if (auto* polygon = dynamic_cast<symbols::CShapePolyGn*>(m_openShape->GetShape())) {
        // A drag that ends near the first vertex closes the polygon and adds no vertex. If closing
        // fails, the shape stays open and can be extended further.
        if (polygon->IsNearStart(rel.x, rel.y)) {
            const bool closed = polygon->ClosePolygon(false);
            m_openShape->m_rect = m_openShape->CalcBoundingRect();
            view.InvalidateItemInAllPanes(*m_openShape);
            if (closed)
                m_openShape = nullptr;
            return true;
        }
        // Two different view points can fall on the same drawing point, so this test keeps a
        // doubled vertex out.
        if (e != a)
            polygon->AppendPoint(rel.x, rel.y);
    } else if (auto* polyline = dynamic_cast<symbols::CShapePolyLn*>(m_openShape->GetShape())) {
        if (e != a)
            polyline->AppendVertex(rel.x, rel.y);
    }
    m_openShape->m_rect = m_openShape->CalcBoundingRect();
    view.InvalidateItemInAllPanes(*m_openShape);
    return true;
}

void MouseEditor::FinishArtShape(Point32 end)
{
    // A click without a drag goes back to the Normal tool, but with a figure open it is ignored,
    // so that the figure is not abandoned between two segments.
    if (end == m_anchor) {
        if (m_openShape)
            return;
        m_busMode = false;
        m_host.ChooseTool(kEditNormal);
        DeselectAll();
        return;
    }
    CDravPage* page = m_host.EditPage();
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    if (!layer)
        return;
    const Point32 a = ToDrawing(m_anchor), e = ToDrawing(end);
    // With a figure open the drag becomes its next segment and no new item is made.
    if (IsOpenFigureTool(m_tool) && ExtendOpenShape(a, e))
        return;
    const EditorPreferences& prefs = page->Preferences();
    std::unique_ptr<CDravDrwgShape> item;
    try {
        switch (m_tool) {
        case kEditLine: item = std::make_unique<CDravLine>(layer, a.x, a.y, e.x, e.y); break;
        case kEditPolyline: item = std::make_unique<CDravPolyLn>(layer, a.x, a.y, e.x, e.y); break;
        case kEditPolygon: item = std::make_unique<CDravPolyGn>(layer, a.x, a.y, e.x, e.y); break;
        case kEditBezier: item = std::make_unique<CDravBezier>(layer, a.x, a.y, e.x, e.y); break;
        case kEditEllipse: item = std::make_unique<CDravOval>(layer, a.x, a.y, e.x, e.y); break;
        case kEditRectangle: item = std::make_unique<CDravRect>(layer, a.x, a.y, e.x, e.y); break;
        case kEditRoundRect: item = std::make_unique<CDravRoundRect>(layer, a.x, a.y, e.x, e.y); break;
        default: return;
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    if (symbols::CDravShape* shape = item->GetShape()) {
        // Held at zero or more, because a negative preference would become a huge width in the
        // unsigned field.
        shape->m_penWidth = static_cast<std::uint32_t>(std::max(prefs.penWidth, 0));
        // The polygon is named by its tool, so that it gets its fill already with its first edge,
        // whatever ClosedFigure answers for it then.
        if (item->ClosedFigure() || m_tool == kEditPolygon)
            shape->m_fill = prefs.fillType;
        if (auto* line = dynamic_cast<symbols::CShapeLine*>(shape)) {
            line->m_arrowEnds = prefs.arrowType;
            line->m_arrowStyle = prefs.arrowStyle;
        }
    }
    // Worked out after the pen width and arrows are set and before the page receives the item, so
    // that the item arrives with its rectangle in place.
    item->m_rect = item->CalcBoundingRect();
    AddArtItem(std::move(item), IsOpenFigureTool(m_tool));
}

// ---- feedback ----

GestureFeedback MouseEditor::Feedback() const
{
    GestureFeedback f;
    if (!m_tracking || m_panning)
        return f;
    // Gives no shape until the pointer has left the anchor, so a plain click draws nothing.
    auto shape = [&](FeedbackKind kind, bool dashed) {
        if (m_current == m_anchor)
            return;
        f.kind = GestureFeedback::Kind::Shape;
        f.shape = kind;
        f.dashed = dashed;
    };
    switch (m_tool) {
    case kEditWire:
        f.path = WirePath(m_wireMode, m_anchor, m_current);
        if (!f.path.empty() && m_current != m_anchor)
            f.kind = GestureFeedback::Kind::Path;
        return f;
    case kEditNormal:
        if (m_cornerDrag) {
            f.kind = GestureFeedback::Kind::Path;
            f.dashed = true;
            // The two ends that stay are kept in drawing coordinates and converted here, while
            // m_current is in view coordinates already.
            f.path = {ToView(m_cornerFixed1), m_current, ToView(m_cornerFixed2)};
        } else if (m_dragStarted) {
            f.kind = m_handle ? GestureFeedback::Kind::Resize : GestureFeedback::Kind::Move;
            f.dashed = true;
            f.item = m_trackItem;
            f.handle = m_handle;
        } else if (!IsCornerGrab() && !CanTrackMove()) {
            // Neither a corner nor a selected item is held, so the drag is a box selection. Before
            // a corner or move drag has begun, nothing is drawn.
            shape(FeedbackKind::Rect, true);
        }
        return f;
    case kEditZoom: shape(FeedbackKind::Rect, true); return f;
    case kEditText: shape(FeedbackKind::Rect, true); return f;
    case kEditEllipse: shape(FeedbackKind::Ellipse, false); return f;
    case kEditRectangle: shape(FeedbackKind::Rect, false); return f;
    case kEditRoundRect: shape(FeedbackKind::RoundRect, false); return f;
    case kEditLine:
    case kEditPolyline:
    case kEditPolygon:
    case kEditBezier: shape(FeedbackKind::Line, false); return f;
    default: return f;
    }
}

} // namespace schematic
