/*
 * Turns mouse presses, moves, releases and double clicks into edits of the document's symbol,
 * according to the current tool. Press sets the anchor and, for the Select tool, finds what was
 * grabbed; Move updates the current point, and Release carries the action out. Points arrive in
 * view units and are snapped there, then converted to drawing units before they reach the symbol.
 * m_tracking ties one press to its release, while m_polyInProgress keeps a polyline or polygon
 * alive over several clicks. m_currentShape points at a shape the symbol owns, so it must be
 * dropped before that shape goes away.
 */
#include "schematic/symedit/symbol_tools.h"

#include "platform/message_service.h"
#include "schematic/view/view_geometry.h"
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"

#include <algorithm>
#include <cstdlib>

namespace symedit {

namespace {

using schematic::FeedbackKind;
using symbols::CDravShape;

// A polygon point this close to the start (drawing units, both ways) closes it.
constexpr std::int32_t kCloseDistance = 100;

const char* const kSnapQuestionTail = "\r\nDo you want to turn on \"Snap to Grid\" and ";

// Together with IsLineTool this decides which tools obey Shift in Move and Release. A tool in
// neither group ignores the constraint.
bool IsBoxTool(SymbolTool tool)
{
    return tool == SymbolTool::Rectangle || tool == SymbolTool::RoundRectangle || tool == SymbolTool::QuarterEllipse ||
           tool == SymbolTool::HalfEllipse || tool == SymbolTool::Ellipse;
}

bool IsLineTool(SymbolTool tool)
{
    return tool == SymbolTool::Line || tool == SymbolTool::Polyline || tool == SymbolTool::Polygon ||
           tool == SymbolTool::Bezier;
}

// These tools collect points over several clicks, so Press and Release treat them apart from the
// tools that finish in one drag.
bool IsPolyTool(SymbolTool tool)
{
    return tool == SymbolTool::Polyline || tool == SymbolTool::Polygon;
}

// Both components of a move get the smaller magnitude, each keeping its sign.
Point32 Diagonal(Point32 d)
{
    // A move of (30, -12) becomes (12, -12), so the result always runs at 45 degrees, or is zero
    // when either component is zero.
    const std::int32_t m = std::min(std::abs(d.x), std::abs(d.y));
    return {d.x < 0 ? -m : m, d.y < 0 ? -m : m};
}

} // namespace

SymbolToolMachine::SymbolToolMachine(CSymbolDoc& doc, SymbolEditorSettings& settings, SymbolToolHost& host)
    : m_doc(doc), m_settings(settings), m_host(host)
{
}

SymbolToolMachine::~SymbolToolMachine() = default;

// Used for points and for move offsets alike, so the conversion must remain a pure scaling with no
// shift of origin.
Point32 SymbolToolMachine::ToDrawing(Point32 p) const
{
    return schematic::ViewToDrawing(p, Zoom());
}

Point32 SymbolToolMachine::SnapPoint(Point32 p) const
{
    // Handles 2 and 3 of a shape with free handles follow the mouse exactly, even with the grid
    // on.
    if (m_currentShape && m_currentShape->HasFreeHandles() && (m_handle == 2 || m_handle == 3))
        return p;
    // The zoom band and the selection band stay unsnapped. Under Select the outcome depends on
    // m_currentShape, so that must be set before a grabbed point is snapped.
    if (!m_settings.snapToGrid || m_tool == SymbolTool::Zoom || (m_tool == SymbolTool::Select && !m_currentShape))
        return p;
    return SnapSymbolPoint(p, SymbolGridPitch(m_settings.gridSpacing, Zoom()));
}

void SymbolToolMachine::SetTool(SymbolTool tool)
{
    if (m_editingText)
        EndTextEdit();
    // An unfinished polygon is closed while m_currentShape still points at it, since the lines
    // below forget it. This runs before the test for an unchanged tool, so picking the same tool
    // again also ends the drawing.
    if (m_tool == SymbolTool::Polygon && m_polyInProgress) {
        auto* polygon = dynamic_cast<symbols::CShapePolyGn*>(m_currentShape);
        if (polygon && polygon->ClosePolygon(false))
            polygon->m_selected = true;
        m_host.RepaintAll();
    }
    m_polyInProgress = false;
    if (tool == m_tool)
        return;
    m_tool = tool;
    // Renumbering starts again at 0 only when the tool really changes; choosing the same tool
    // again returned above and keeps the count.
    m_renumberCounter = 0;
    m_currentShape = nullptr;
    m_handle = 0;
}

std::optional<FeedbackKind> SymbolToolMachine::Feedback() const
{
    if (!m_tracking)
        return std::nullopt;
    switch (m_tool) {
    // A grabbed shape or a panning drag has no band, so the Select tool then gives no feedback
    // figure.
    case SymbolTool::Select: return m_selectBand ? std::optional(FeedbackKind::Rect) : std::nullopt;
    case SymbolTool::Zoom:
    case SymbolTool::Text:
    case SymbolTool::Rectangle: return FeedbackKind::Rect;
    case SymbolTool::RoundRectangle: return FeedbackKind::RoundRect;
    case SymbolTool::QuarterEllipse: return FeedbackKind::Arc;
    case SymbolTool::HalfEllipse: return FeedbackKind::HalfEllipse;
    case SymbolTool::Ellipse: return FeedbackKind::Ellipse;
    case SymbolTool::Line:
    case SymbolTool::Polyline:
    case SymbolTool::Polygon:
    case SymbolTool::Bezier: return FeedbackKind::Line;
    default: return std::nullopt;
    }
}

void SymbolToolMachine::Press(Point32 p, KeyModifiers keys)
{
    // A second press before the release is ignored, so it cannot move the anchor of the running
    // drag.
    if (m_tracking)
        return;
    m_tracking = true;
    m_selectBand = false;
    m_panMode = false;
    // The text edit is closed before the hit tests, because closing it may add a shape or change
    // m_currentShape.
    if (m_editingText)
        EndTextEdit();
    if (m_tool == SymbolTool::Select) {
        StartSelect(p, keys);
        // Only a grab is snapped. With nothing grabbed the exact point becomes the anchor, so the
        // selection band starts where the mouse went down.
        if (m_currentShape)
            p = SnapPoint(p);
    } else if (m_tool != SymbolTool::Zoom && !IsPolyTool(m_tool)) {
        p = SnapPoint(p);
        m_doc.Symbol().SelectAll(false, &m_host);
    }
    if (IsPolyTool(m_tool)) {
        p = SnapPoint(p);
        if (m_polyInProgress) {
            // The anchor is left alone here because it holds the last point placed, from which the
            // next segment starts.
            m_current = p; // a press between clicks moves the rubber band
            return;
        }
        m_handle = 1;
    }
    m_anchor = m_current = p;
}

void SymbolToolMachine::StartSelect(Point32 p, KeyModifiers keys)
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    const Point32 d = ToDrawing(p);
    int handle = 0;
    // Handles of selected shapes are tried first, so a handle wins over any item lying under the
    // same point.
    m_currentShape = symbol.HitTestSelectedHandle(d.x, d.y, Zoom(), handle);
    m_handle = m_currentShape ? handle : 0;
    if (!m_currentShape && !keys.shift) {
        CDravShape* hit = symbol.HitTestItem(d.x, d.y, Zoom());
        // An item that is already selected is grabbed without touching the selection, so a whole
        // group can be dragged by one of its members. With Shift this is skipped, so that the
        // click can toggle the item instead.
        if (hit && hit->m_selected)
            m_currentShape = hit;
    }
    if (!m_currentShape) {
        if (!keys.shift)
            symbol.SelectAll(false, &m_host);
        symbol.ToggleSelectAt(d.x, d.y, m_host);
        m_currentShape = symbol.HitTestItem(d.x, d.y, Zoom());
        // Nothing under the point means a selection band starts. StartPanMode may later turn that
        // band into panning.
        m_selectBand = m_currentShape == nullptr;
        m_host.RepaintAll();
    }
    if (m_currentShape) {
        const Point32 snapped = SnapPoint(p);
        const Point32 reference = m_currentShape->SnapPoint(p.x, p.y, Zoom());
        // The shape names the point that should land on the grid. A result of (0, 0) counts as no
        // such point, and the snapped press position takes its place.
        m_dragReference = reference == Point32{} ? snapped : reference;
    }
}

void SymbolToolMachine::Move(Point32 p, KeyModifiers keys)
{
    if (!m_tracking)
        return;
    // The constraint is applied before the ellipse orientation is worked out, so both follow the
    // same point. Release repeats it on its own raw point; otherwise the finished shape would
    // differ from the one shown.
    if (keys.shift && (IsLineTool(m_tool) || IsBoxTool(m_tool)))
        p = ShiftConstrained(m_tool, m_anchor, p, m_ellipseKind);
    if (m_tool == SymbolTool::QuarterEllipse || m_tool == SymbolTool::HalfEllipse)
        m_ellipseKind = EllipseOrientation(m_ellipseKind, m_anchor, p);
    switch (m_tool) {
    case SymbolTool::Select: MoveSelect(p, keys); return;
    case SymbolTool::Zoom:
    case SymbolTool::Text: m_current = p; return;
    case SymbolTool::Pin:
    case SymbolTool::RenumberPins:
    case SymbolTool::StartPoint:
    case SymbolTool::EndPoint:
    case SymbolTool::Reserved: return;
    default: m_current = SnapPoint(p);
    }
}

Point32 SymbolToolMachine::DragMove(bool ctrl) const
{
    Point32 move{m_current.x - m_anchor.x, m_current.y - m_anchor.y};
    // With snapping on, the move runs from the shape's reference point to the snapped cursor. For
    // example, with a pitch of 10, a reference at 103, a press snapped to 110 and a cursor at 130,
    // the move is 27, so the reference lands on 130; cursor minus anchor would give 20 and leave
    // it at 123. A cursor still at the anchor gives no move.
    if (m_settings.snapToGrid && m_current != m_anchor)
        move = {m_current.x - m_dragReference.x, m_current.y - m_dragReference.y};
    return ctrl && m_handle != 0 ? Diagonal(move) : move;
}

bool SymbolToolMachine::StartPanMode(Point32 cursor, std::int32_t stillDistance)
{
    // Only a running selection band can become a pan, and only while the cursor is still within
    // stillDistance of the press in both directions. MoveSelect then scrolls the view, and
    // FinishSelect ends the pan without selecting anything.
    if (!m_tracking || m_tool != SymbolTool::Select || !m_selectBand)
        return false;
    if (std::abs(cursor.x - m_anchor.x) > stillDistance || std::abs(cursor.y - m_anchor.y) > stillDistance)
        return false;
    m_panMode = true;
    m_selectBand = false;
    return true;
}

void SymbolToolMachine::MoveSelect(Point32 p, KeyModifiers)
{
    if (m_panMode) {
        // The drawing point under the press stays under the cursor.
        m_host.ScrollViewBy({m_anchor.x - p.x, m_anchor.y - p.y});
        return;
    }
    if (!m_currentShape) {
        m_current = p;
        return;
    }
    p = SnapPoint(p);
    const symbols::CEditSymbol& symbol = m_doc.Symbol();
    const bool markerSelected = (symbol.m_startMarker && symbol.m_startMarker->m_selected) ||
                                (symbol.m_endMarker && symbol.m_endMarker->m_selected);
    // Pins and markers must meet the pin grid to connect on the drawing, so the first real
    // movement of one asks the question. It is skipped once the user has answered No or when the
    // settings are already on the pin grid.
    if ((symbol.AnyPinSelected() || markerSelected) && p != m_anchor && !m_noPinGridQuestion &&
        !m_settings.OnPinGrid()) {
        AskPinGridForDrag();
        m_tracking = false; // the drag ends without moving anything
        m_currentShape = nullptr;
        m_handle = 0;
        return;
    }
    m_current = p;
}

// Yes switches to the pin grid spacing with snapping, No stops the question for later drags and
// placements too, and Cancel changes nothing, so it comes up again. MoveSelect ends the drag
// whatever the answer.
bool SymbolToolMachine::AskPinGridForDrag()
{
    const bool pins = m_doc.Symbol().AnyPinSelected();
    const std::string text = std::string(pins ? "If pin spaceing is not an exact multiple of 0.1 inch, "
                                              : "If the starting and ending points are not on grid points, ") +
                             "\r\nthe symbol will not connect properly on the drawing." + kSnapQuestionTail +
                             "\r\nset the grid spacing before placing this pin?";
    const int answer =
        platform::messages().show(text, "Dravmont Warning", platform::mb::YesNoCancel | platform::mb::IconQuestion);
    if (answer == platform::id::Yes) {
        const bool changed = m_settings.gridSpacing != kPinGridSpacing;
        m_settings.gridSpacing = kPinGridSpacing;
        m_settings.snapToGrid = true;
        if (changed)
            m_host.RepaintAll();
    } else if (answer == platform::id::No) {
        m_noPinGridQuestion = true;
    }
    return answer == platform::id::Yes;
}

void SymbolToolMachine::Release(Point32 p, KeyModifiers keys)
{
    if (!m_tracking)
        return;
    if (keys.shift && (IsLineTool(m_tool) || IsBoxTool(m_tool)))
        p = ShiftConstrained(m_tool, m_anchor, p, m_ellipseKind);
    // Cleared before the tool acts, so Feedback and Move already see the drag as over while
    // dialogs or repaints run.
    m_tracking = false;
    switch (m_tool) {
    case SymbolTool::Select: FinishSelect(p, keys); return;
    case SymbolTool::Zoom:
        m_current = p;
        m_host.ZoomToBand(m_anchor, m_current, keys.ctrl);
        return;
    case SymbolTool::Text:
        m_current = p;
        if (!m_editingText)
            StartTextEdit(m_current);
        return;
    case SymbolTool::Pin:
    case SymbolTool::RenumberPins: {
        // A local copy, because PinGridAllowsPlacing takes it by reference and may move it onto
        // the new grid.
        Point32 at = SnapPoint(p);
        if (PinGridAllowsPlacing(at, false))
            PlacePin(at);
        return;
    }
    case SymbolTool::StartPoint:
    case SymbolTool::EndPoint: {
        Point32 at = SnapPoint(p);
        if (PinGridAllowsPlacing(at, true))
            PlaceMarker(at);
        return;
    }
    case SymbolTool::Reserved: return;
    default:
        m_current = SnapPoint(p);
        FinishDrawingTool(m_current);
        FinishNewShape(keys);
    }
}

// The anchor and p are view points, and equality is tested on them before conversion. The first
// drag of a polyline or polygon creates it with two points, and each later release adds one, even
// on the same spot.
void SymbolToolMachine::FinishDrawingTool(Point32 p)
{
    const Point32 a = ToDrawing(m_anchor);
    const Point32 b = ToDrawing(p);
    if (IsPolyTool(m_tool)) {
        if (m_polyInProgress) {
            AddPolyPoint(p);
            return;
        }
        if (m_anchor == p)
            return;
        // If the shape cannot be added, m_polyInProgress stays false and the next press starts a
        // new one.
        if (m_tool == SymbolTool::Polyline)
            m_polyInProgress =
                AddNewShape(std::make_unique<symbols::CShapePolyLn>(symbols::CShapePolyLn::FromPoints(a, b)));
        else
            m_polyInProgress =
                AddNewShape(std::make_unique<symbols::CShapePolyGn>(symbols::CShapePolyGn::FromPoints(a, b)));
        return;
    }
    if (m_anchor == p)
        return; // a click without movement draws nothing
    std::unique_ptr<CDravShape> shape;
    switch (m_tool) {
    case SymbolTool::Line: shape = std::make_unique<symbols::CShapeLine>(a, b); break;
    case SymbolTool::Bezier: shape = std::make_unique<symbols::CShapeBezier>(a, b); break;
    case SymbolTool::Rectangle: shape = std::make_unique<symbols::CShapeRect>(a.x, a.y, b.x, b.y); break;
    case SymbolTool::RoundRectangle: shape = std::make_unique<symbols::CShapeRoundRect>(a.x, a.y, b.x, b.y); break;
    case SymbolTool::QuarterEllipse: shape = std::make_unique<symbols::CShapeArc>(a, b); break;
    case SymbolTool::HalfEllipse: shape = std::make_unique<symbols::CShapeHalfEllipse>(a, b); break;
    case SymbolTool::Ellipse: shape = std::make_unique<symbols::CShapeOval>(a, b); break;
    default: return;
    }
    if (m_tool == SymbolTool::QuarterEllipse || m_tool == SymbolTool::HalfEllipse) {
        // The orientation was followed by Move during the drag. It is handed to the shape and
        // reset, so that the next ellipse part does not inherit it.
        shape->SetKind(m_ellipseKind);
        m_ellipseKind = 0;
    }
    AddNewShape(std::move(shape));
}

bool SymbolToolMachine::AddNewShape(std::unique_ptr<CDravShape> shape)
{
    // A negative width is raised to 0 first, since the conversion to unsigned would turn it into a
    // huge one.
    shape->m_penWidth = static_cast<std::uint32_t>(std::max(0, m_settings.lineWidth));
    // Taken before ownership moves to the symbol. It becomes m_currentShape only after AddShape
    // has succeeded, so a refused shape is never referred to.
    CDravShape* raw = shape.get();
    if (!m_doc.Symbol().AddShape(std::move(shape), false, nullptr))
        return false;
    m_currentShape = raw;
    m_doc.SetModifiedFlag(true);
    return true;
}

void SymbolToolMachine::AddPolyPoint(Point32 p)
{
    const Point32 d = ToDrawing(p);
    if (auto* polyline = dynamic_cast<symbols::CShapePolyLn*>(m_currentShape))
        polyline->AddPoint(d.x, d.y);
    else if (auto* polygon = dynamic_cast<symbols::CShapePolyGn*>(m_currentShape))
        polygon->AddPoint(d.x, d.y);
    m_host.RepaintAll();
}

// Runs after every release of a drawing tool, so a polyline gets its fill and selection again with
// each point. It returns at once when nothing was drawn.
void SymbolToolMachine::FinishNewShape(KeyModifiers)
{
    if (!m_currentShape)
        return;
    m_currentShape->m_fill = symbols::FillOf(m_settings.fillType);
    m_currentShape->m_selected = true;
    if (auto* line = dynamic_cast<symbols::CShapeLine*>(m_currentShape); line && m_settings.arrowStart != 0) {
        line->m_arrowEnds = 1 | (m_settings.arrowEnd != 0 ? 2 : 0);
        line->m_arrowStyle = m_settings.arrowStyle;
    }
    m_host.RepaintAll();
    if (m_tool == SymbolTool::Polyline) {
        // The point just placed becomes the anchor of the next segment, and the shape stays
        // current until a double click or a change of tool ends it.
        m_anchor = m_current;
        return;
    }
    if (m_tool == SymbolTool::Polygon) {
        auto* polygon = dynamic_cast<symbols::CShapePolyGn*>(m_currentShape);
        // An open polygon carries on like a polyline. One that has become closed falls through and
        // is released as finished.
        if (polygon && !polygon->m_closed) {
            m_anchor = m_current;
            return;
        }
    }
    m_polyInProgress = false;
    ReleaseCurrent();
}

void SymbolToolMachine::WarnPinCountChange()
{
    if (m_pinCountWarned)
        return;
    // Set before the message is shown, so the warning appears once in the life of this object.
    m_pinCountWarned = true;
    platform::messages().show("If you change the total number of pins in a symbol, \r\nyou will not be able to "
                              "replace it on the drawing.",
                              "Warning!", platform::mb::IconWarning);
}

void SymbolToolMachine::ReleaseCurrent()
{
    m_currentShape = nullptr;
    m_handle = 0;
}

// Returns whether placing may go on. Yes switches to the pin grid and snaps p again, since it was
// snapped to the old spacing; No goes on with p unchanged and silences the question; Cancel places
// nothing. The marker flag only selects the wording.
bool SymbolToolMachine::PinGridAllowsPlacing(Point32& p, bool marker)
{
    if (m_settings.OnPinGrid() || m_noPinGridQuestion)
        return true;
    const std::string text = marker ? std::string("If the start and end points are not on 0.10 inch grid points") +
                                          " the symbol will not connect properly when placed on the drawing." +
                                          kSnapQuestionTail + "set the grid spacing before placing this pin?"
                                    : std::string("If pin spacing is not an exact multiple of 0.1 inch,") +
                                          " the symbol will not connect properly when placed on the drawing." +
                                          kSnapQuestionTail + "set the grid spacing before placing this pin?";
    const int answer = platform::messages().show(text, marker ? "SetStart or End" : "Place Pin",
                                                 platform::mb::YesNoCancel | platform::mb::IconQuestion);
    if (answer == platform::id::Yes) {
        const bool changed = m_settings.gridSpacing != kPinGridSpacing;
        m_settings.gridSpacing = kPinGridSpacing;
        m_settings.snapToGrid = true;
        if (changed)
            m_host.RepaintAll();
        p = SnapSymbolPoint(p, SymbolGridPitch(m_settings.gridSpacing, Zoom()));
        return true;
    }
    if (answer == platform::id::No) {
        m_noPinGridQuestion = true;
        return true;
    }
    return false;
}

// Serves both the Pin and the RenumberPins tool. An existing pin at the point is reused, so no
// second pin is stacked on it: the Pin tool then only beeps, while renumbering gives it the next
// order. Renumbering on an empty spot creates the pin first.
void SymbolToolMachine::PlacePin(Point32 p)
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    p = SnapPoint(p);
    const Point32 d = ToDrawing(p);
    symbols::CShapePin* pin = symbol.FindPinAt(d.x, d.y);
    const bool existed = pin != nullptr;
    if (!pin) {
        auto editPin = std::make_unique<symbols::CEditPin>(d, 3);
        symbols::CShapePin* raw = editPin.get();
        if (!symbol.AddShape(std::move(editPin), true, nullptr)) {
            platform::messages().show("Not enough memory to create pin.", "", platform::mb::Ok);
            return;
        }
        pin = raw;
        m_doc.SetModifiedFlag(true);
        // Only a symbol meant to go back to the drawing depends on its pin count, so others get no
        // warning.
        if (m_doc.m_replaceAllowed)
            WarnPinCountChange();
    }
    if (m_tool == SymbolTool::RenumberPins) {
        // The counter starts at 0, so the first pin clicked gets order 0, the second 1, and so on.
        symbol.SetPinOrder(pin, m_renumberCounter++);
        m_doc.SetModifiedFlag(true);
    } else if (existed) {
        platform::messages().beep(platform::mb::IconInformation);
    }
    m_host.RepaintAll();
}

void SymbolToolMachine::PlaceMarker(Point32 p)
{
    p = SnapPoint(p);
    m_doc.SetModifiedFlag(true);
    const Point32 d = ToDrawing(p);
    // Read before m_tool is advanced below, because the tool tells which marker is being set.
    const bool start = m_tool == SymbolTool::StartPoint;
    if (symbols::CShapeStartEnd* marker = m_doc.Symbol().SetMarker(d.x, d.y, start, &m_host, nullptr))
        marker->m_selected = true;
    // Placing the start leads on to the end point, and placing the end returns to Select, so both
    // markers can be set with two clicks.
    m_tool = start ? SymbolTool::EndPoint : SymbolTool::Select;
    m_host.RepaintAll();
}

void SymbolToolMachine::FinishSelect(Point32 p, KeyModifiers keys)
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    if (m_panMode) {
        m_panMode = false;
        m_host.RepaintAll();
        return;
    }
    if (!m_currentShape) {
        m_current = p;
        // Normalized so that a band drawn in any direction selects the same items.
        const Rect32 band = schematic::NormalizedRect(ToDrawing(m_anchor), ToDrawing(m_current));
        symbol.SelectInRect(band, &m_host);
        m_selectBand = false;
        m_host.RepaintAll();
        return;
    }
    p = SnapPoint(p);
    m_current = p;
    // Taken without Ctrl, because the diagonal constraint is applied below and only when a handle
    // is dragged.
    const Point32 move = DragMove(false);
    const bool moved = move != Point32{};
    int selectedShapes = 0;
    for (const auto& shape : symbol.m_shapes)
        selectedShapes += shape->m_selected ? 1 : 0;
    const std::unique_ptr<platform::DeviceContext> dc = m_host.GetClientDC();
    const double zoom = Zoom();
    // A single selected item without pins goes through tracking even when it was not moved,
    // provided snapping is on. Without a device context no branch runs.
    if (dc && (moved || (selectedShapes <= 1 && !symbol.AnyPinSelected() && m_settings.snapToGrid))) {
        // A handle reshapes the grabbed shape alone. Without one the whole selection moves, and
        // the page rectangle is passed along in drawing units to match the move.
        if (m_handle != 0) {
            const Point32 d = ToDrawing(keys.ctrl ? Diagonal(move) : move);
            symbol.TrackShape(*dc, zoom, 0, 0, d.x, d.y, m_currentShape, m_handle, false, true, &m_host);
        } else {
            const Point32 d = ToDrawing(move);
            const Rect32 page = schematic::ViewToDrawingRect(m_host.PageExtent(), zoom);
            symbol.TrackSelection(*dc, zoom, 0, 0, d.x, d.y, page.left, page.top, page.right, page.bottom, false, true,
                                  &m_host, m_settings.snapToGrid);
        }
    } else if (dc && m_settings.snapToGrid) {
        // Several items or a pin grabbed and let go in place: the grabbed
        // item comes onto the grid.
        const Point32 snapped = SnapPoint(m_dragReference);
        // If the reference is at 103 and snaps to 100, the item is shifted by -3. Handle 0 is
        // passed because no handle takes part.
        const Point32 d = ToDrawing({snapped.x - m_dragReference.x, snapped.y - m_dragReference.y});
        if (d != Point32{})
            symbol.TrackShape(*dc, zoom, 0, 0, d.x, d.y, m_currentShape, 0, false, true, &m_host);
    }
    m_currentShape = nullptr;
    m_handle = 0;
    if (moved)
        m_doc.SetModifiedFlag(true);
    m_host.RepaintAll();
}

void SymbolToolMachine::StartTextEdit(Point32 p)
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    const Point32 d = ToDrawing(p);
    // Text under the point is edited in place rather than covered by a new one. m_pendingText
    // stays empty in this case, which is how EndTextEdit tells the two kinds of edit apart.
    if (auto* text = dynamic_cast<symbols::CShapeText*>(symbol.HitTestItem(d.x, d.y, Zoom()))) {
        m_currentShape = text;
        symbol.EditText(m_host, text, true, d);
        m_editingText = true;
        return;
    }
    p = SnapPoint(p);
    const Rect32 page = m_host.PageExtent();
    const bool click = p == m_anchor;
    // A click on or past the right or bottom edge of the page opens nothing. The bottom test uses
    // <=, as smaller y values lie lower on the page.
    if (click && (p.x >= page.right || p.y <= page.bottom))
        return;
    if (!click && ((p.x == m_anchor.x && p.x >= page.right) || (p.y == m_anchor.y && p.y <= page.bottom)))
        return;
    const Point32 a = ToDrawing(m_anchor);
    const Point32 b = ToDrawing(p);
    // A click gives text at a point, a drag gives text laid out between two corners. The shape
    // stays outside the symbol until EndTextEdit adds it, so an abandoned edit leaves no trace
    // there.
    m_pendingText = click ? std::make_unique<symbols::CShapeText>(b.x, b.y, &m_settings.textFont, m_settings.justifyId)
                          : std::make_unique<symbols::CShapeText>(a, b, &m_settings.textFont, m_settings.justifyId);
    m_pendingEditor = m_host.OpenTextEditor(*m_pendingText, {});
    m_editingText = true;
}

void SymbolToolMachine::EndTextEdit()
{
    if (!m_editingText)
        return;
    // Cleared first, so that a nested call while the editor closes returns at once.
    m_editingText = false;
    if (m_pendingText) {
        m_pendingEditor.reset(); // the editor writes its text into the shape as it closes
        std::unique_ptr<symbols::CShapeText> text = std::move(m_pendingText);
        // The text is tested after the editor has closed, because only then is it filled in. Empty
        // text is dropped and does not mark the document as changed.
        if (!text->GetText().empty() && m_doc.Symbol().AddShape(std::move(text), false, nullptr))
            m_doc.SetModifiedFlag(true);
    } else {
        // An existing text belongs to the symbol, so the symbol ends its edit and only the pointer
        // is forgotten here.
        m_doc.Symbol().EditText(m_host, nullptr, false, {});
        m_currentShape = nullptr;
    }
    m_host.RepaintAll();
}

void SymbolToolMachine::DoubleClick(Point32 p)
{
    if (m_tool == SymbolTool::Select) {
        const Point32 d = ToDrawing(p);
        if (dynamic_cast<symbols::CShapeText*>(m_doc.Symbol().HitTestItem(d.x, d.y, Zoom())) && !m_editingText) {
            // StartTextEdit compares its point with the anchor to tell a click from a drag, so the
            // anchor is set to the same point.
            m_anchor = p;
            StartTextEdit(p);
        }
        return;
    }
    if (!IsPolyTool(m_tool) || !m_polyInProgress)
        return;
    if (auto* polygon = dynamic_cast<symbols::CShapePolyGn*>(m_currentShape)) {
        // When the polygon cannot be closed, drawing goes on and further points may be added. A
        // polyline skips this test and simply ends.
        if (!polygon->ClosePolygon(false))
            return;
        polygon->m_selected = true;
    }
    m_polyInProgress = false;
    ReleaseCurrent();
    m_host.RepaintAll();
}

} // namespace symedit
