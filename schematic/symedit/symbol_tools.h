// The symbol editor's tools and the left-button gesture: a press, moves and
// a release in view units (already clamped to the page extent) draw shapes,
// place pins and the start and end markers, select, drag and reshape items,
// zoom to a dragged rectangle and start texts. The machine works on the
// document's edit symbol; the window around it (SymbolToolHost) repaints,
// zooms and opens the in-place text editor. Questions and beeps go to
// platform::messages().
#pragma once

#include "schematic/symedit/symbol_doc.h"
#include "schematic/symedit/symbol_view_rules.h"
#include "schematic/view/feedback.h"

#include <memory>
#include <optional>

namespace symedit {

// The window the tools work in: the edited symbol's view (zoom, repaints,
// the text editor) with the page extent and zooming.
class SymbolToolHost : public symbols::CSymbolEditHost {
public:
    // Repaints the whole window.
    virtual void RepaintAll() = 0;
    // The page extent in view units: (0, 0) to (W, -H).
    virtual Rect32 PageExtent() const = 0;
    // The Zoom tool's release: a drag fills the window with the rectangle,
    // a click zooms to the default scale (a quarter of it with Ctrl).
    virtual void ZoomToBand(Point32 anchor, Point32 current, bool ctrl) = 0;
    // Pan mode: the window moves by the distance (view units), kept inside
    // the scroll range.
    virtual void ScrollViewBy(Point32 /*distance*/) {}
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
};

class SymbolToolMachine {
public:
    SymbolToolMachine(CSymbolDoc& doc, SymbolEditorSettings& settings, SymbolToolHost& host);
    ~SymbolToolMachine();
    SymbolToolMachine(const SymbolToolMachine&) = delete;
    SymbolToolMachine& operator=(const SymbolToolMachine&) = delete;

    SymbolTool Tool() const { return m_tool; }
    // A tool command: ends text editing, closes a polygon being drawn, and
    // (for another tool) forgets the current item and the renumber counter.
    void SetTool(SymbolTool tool);

    void Press(Point32 p, KeyModifiers keys);
    void Move(Point32 p, KeyModifiers keys);
    void Release(Point32 p, KeyModifiers keys);
    void DoubleClick(Point32 p);

    bool Tracking() const { return m_tracking; }
    Point32 Anchor() const { return m_anchor; }
    Point32 Current() const { return m_current; }
    int EllipseKind() const { return m_ellipseKind; }
    // The rubber band a running gesture shows, if any.
    std::optional<schematic::FeedbackKind> Feedback() const;
    // The shape being drawn (a polyline or polygon between clicks) or the
    // item being dragged.
    symbols::CDravShape* CurrentShape() const { return m_currentShape; }
    // A Select drag of an item or one of its handles: the handle (0 the
    // whole selection) and the move so far in view units.
    bool DraggingItem() const { return m_tracking && m_tool == SymbolTool::Select && m_currentShape; }
    int Handle() const { return m_handle; }
    Point32 DragMove(bool ctrl) const;

    // Press and hold with the Select tool on an empty place: when the
    // cursor is still within the distance of the press (view units, both
    // ways), pan mode starts and moves pan the window instead of dragging a
    // rectangle. Whether it started.
    bool StartPanMode(Point32 cursor, std::int32_t stillDistance);
    bool InPanMode() const { return m_panMode; }

    // Snapping as the tools apply it (only while snapping is on, never for
    // the Zoom tool nor for Select without an item, never while a free
    // handle 2 or 3 is dragged).
    Point32 SnapPoint(Point32 p) const;

    // In-place text editing: a new text shape waits for its text; an
    // existing one is edited by the edit symbol.
    bool IsEditingText() const { return m_editingText; }
    symbols::CShapeText* PendingText() const { return m_pendingText.get(); }
    void EndTextEdit();

    // The warning that a part's symbol with another pin count cannot
    // replace it on the drawing: once per editor.
    void WarnPinCountChange();
    // Forgets the shape being drawn or dragged.
    void ForgetCurrentShape() { ReleaseCurrent(); }

    // The user answered No to a pin-grid question: no more such questions
    // until Snap to Grid is toggled or a grid size is chosen.
    bool m_noPinGridQuestion = false;

private:
    double Zoom() const { return m_host.GetZoom(); }
    Point32 ToDrawing(Point32 p) const;
    void StartSelect(Point32 p, KeyModifiers keys);
    void MoveSelect(Point32 p, KeyModifiers keys);
    void FinishSelect(Point32 p, KeyModifiers keys);
    bool AskPinGridForDrag();
    void FinishDrawingTool(Point32 p);
    // Adds a new shape with the default line width; false when nothing was added.
    bool AddNewShape(std::unique_ptr<symbols::CDravShape> shape);
    void FinishNewShape(KeyModifiers keys);
    void AddPolyPoint(Point32 p);
    // The pin-grid (and marker) question; false for Cancel.
    bool PinGridAllowsPlacing(Point32& p, bool marker);
    void PlacePin(Point32 p);
    void PlaceMarker(Point32 p);
    void StartTextEdit(Point32 p);
    void ReleaseCurrent();

    CSymbolDoc& m_doc;
    SymbolEditorSettings& m_settings;
    SymbolToolHost& m_host;
    SymbolTool m_tool = SymbolTool::Select;
    bool m_tracking = false;
    Point32 m_anchor;
    Point32 m_current;
    symbols::CDravShape* m_currentShape = nullptr;
    int m_handle = 0;
    int m_ellipseKind = 0;
    int m_renumberCounter = 0;
    bool m_polyInProgress = false;
    Point32 m_dragReference;
    bool m_selectBand = false; // a Select gesture that drags a rectangle
    bool m_panMode = false;
    bool m_editingText = false;
    std::unique_ptr<symbols::CShapeText> m_pendingText;
    std::unique_ptr<symbols::ShapeTextEditing> m_pendingEditor;
    bool m_pinCountWarned = false;
};

} // namespace symedit
