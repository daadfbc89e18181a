// CEditSymbol: the symbol the symbol editor works on. A CDravSymbol in edit
// mode with a selection, start and end markers, an in-place text editor, and
// undo and redo lists of CUndoRecord.
//
// Undo records: one per changed item; the records of one user action are
// numbered 0, 1, 2, ... in the order they were pushed, and undo and redo take
// records until they have handled the one numbered 0.
#pragma once

#include "symbols/shape_pin.h"
#include "symbols/shape_text.h"
#include "symbols/symbol.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace symbols {

class CSymbolClipboard;

// The symbol editor's view as the edited symbol sees it: a shape view that
// also snaps points to the editor's grid.
class CSymbolEditHost : public CShapeView {
public:
    // The "Snap to Grid" command state.
    virtual bool SnapToGridSetting() const = 0;
    // A point in view logical units moved to the nearest grid point.
    virtual Point32 SnapToGrid(Point32 p) const = 0;
    // The grid setting of the preferences (the 7.x import snaps to multiples
    // of it x 1000).
    virtual double GridSetting() const = 0;
};

// What an undo record says happened.
enum UndoKind : std::int32_t {
    kUndoChange = 1,
    kUndoShapeAdded = 2,
    kUndoShapeDeleted = 3,
    kUndoShapeOrder = 4,
    kUndoPinAdded = 6,
    kUndoPinDeleted = 7,
    kUndoPinOrder = 8,
    kUndoStartMoved = 9,
    kUndoMarkerAdded = 10,
    kUndoMarkerDeleted = 11,
};

struct CUndoRecord {
    std::int32_t kind = 0;
    std::unique_ptr<CDravShape> saved; // a copy before the change, or the removed item
    CDravShape* target = nullptr;      // the live item (not owned)
    std::int32_t index = -1;
    std::int32_t group = 0;
};

class CEditSymbol : public CDravSymbol {
public:
    CEditSymbol();
    ~CEditSymbol() override;
    CEditSymbol(const CEditSymbol&) = delete;
    CEditSymbol& operator=(const CEditSymbol&) = delete;

    // Loading and storing.
    void LoadFrom(const CDravSymbol& symbol);
    std::unique_ptr<CDravSymbol> MakeSymbol();
    void RemoveDegenerateShapes();
    Rect32 GetBoundingRect() const;
    void UpdateSelectionRect(bool all);
    // Every pin's label offset from the side of the body it leaves: the
    // default offset mirrored to the left and below as the pin lies.
    void ArrangePinLabels();
    void OffsetAll(std::int32_t dx, std::int32_t dy);

    // Selection and queries.
    bool AnySelected() const;
    bool AnyShapeSelected() const;
    bool AnyPinSelected() const;
    int CountSelectedPins() const;
    bool IsSnapCandidate() const;
    CShapePin* FirstSelectedPin() const;
    CShapePin* GetFirstPin() const;
    bool ContainsShapeAfterFirst(const CDravShape* shape) const;
    void SelectAll(bool select, CShapeView* view);
    CDravShape* HitTestItem(std::int32_t x, std::int32_t y, double scale) const;
    void ToggleSelectAt(std::int32_t x, std::int32_t y, CShapeView& view);
    void SelectInRect(const Rect32& rect, CShapeView* view);
    CDravShape* HitTestSelectedHandle(std::int32_t x, std::int32_t y, double scale, int& handle) const;
    CShapePin* FindPinAt(std::int32_t x, std::int32_t y) const;
    CDravShape* FindSelectedOfClass(const platform::RuntimeClass& cls) const;
    CShapeLine* GetSelectedLine() const;
    void DrawMarkers(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, bool selectedOnly);

    // Editing. toPins: the item goes to the pin array (it must be a pin).
    bool AddShape(std::unique_ptr<CDravShape> item, bool toPins, int* group);
    void AddSymbolItems(const CDravSymbol& symbol, bool select);
    // Appends copies of the symbol's shapes and pins without undo records.
    void AppendSymbolItems(const CDravSymbol& symbol);
    // Puts a shape in the place of the last one (the 7.x import joins lines
    // so); records that named the old shape name the new one.
    void ReplaceLastShape(std::unique_ptr<CDravShape> shape);
    bool DeleteSelection();
    void SetPinOrder(CShapePin* pin, int index);
    void MoveToFront();
    void MoveToBack();
    void FlipSelectionHorizontal(CShapeView* view);
    void FlipSelectionVertical(CShapeView* view);
    void RotateSelection(CShapeView* view);
    void SetLineWidth(std::uint32_t width);
    void SetFontOfSelection(const platform::LogFont& font);
    void SetJustifyOfSelection(int id);
    void SetArrowEnds(std::int32_t ends);
    void SetArrowStyle(std::int32_t style);
    void TrackSelection(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx,
                        std::int32_t dy, std::int32_t pageLeft, std::int32_t pageTop, std::int32_t pageRight,
                        std::int32_t pageBottom, bool first, bool commit, CShapeView* view, bool snap);
    void TrackShape(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx, std::int32_t dy,
                    CDravShape* shape, int handle, bool first, bool commit, CShapeView* view);
    void EditText(CShapeView& view, CShapeText* text, bool start, Point32 position);
    CShapeStartEnd* SetMarker(std::int32_t x, std::int32_t y, bool start, CShapeView* view, int* group);
    bool Undo();
    bool Redo();
    // Forgets every undo and redo record.
    void ClearUndoRedo();

    // Clipboard (symbol_clipboard.cpp).
    // The number of selected shapes; bytes: what their records reserve.
    int GetTransferSize(std::size_t& bytes) const;
    // Writes the selection in the four formats onto an open-able clipboard.
    void CopyToClipboard(CSymbolClipboard& clipboard);
    // The "DRAV5_SYMBOL" block of the selection.
    std::vector<std::uint8_t> MakeTransferBlock() const;

    // Data.
    Point32 m_anchor{-1, -1};
    Point32 m_startPos;
    Point32 m_endPos;
    std::unique_ptr<CShapeStartEnd> m_startMarker;
    std::unique_ptr<CShapeStartEnd> m_endMarker;
    const std::vector<std::unique_ptr<CUndoRecord>>& UndoList() const { return m_undo; }
    const std::vector<std::unique_ptr<CUndoRecord>>& RedoList() const { return m_redo; }
    bool IsEditingText() const { return m_textEditor != nullptr; }

protected:
    std::unique_ptr<CDravSymbol> MakeStoredCopy() override;
    void TakeLoadedSymbol(const CDravSymbol& loaded) override;

private:
    void Push(std::int32_t kind, std::unique_ptr<CDravShape> saved, CDravShape* target, std::int32_t index,
              std::int32_t group);
    void ClearRedo() { m_redo.clear(); }
    // Records a copy, applies the change, records kind 1 when a copy exists.
    template <class Change>
    bool ChangeWithRecord(CDravShape& item, int& group, Change change, std::int32_t kind = kUndoChange);
    // Positions, removal and insertion in the two arrays.
    int ShapeIndex(const CDravShape* shape) const;
    int PinIndex(const CDravShape* pin) const;
    std::unique_ptr<CDravShape> TakeShapeAt(std::size_t i);
    std::unique_ptr<CDravShape> TakePinAt(std::size_t i);
    void InsertShape(std::unique_ptr<CDravShape> item, int index);
    void InsertPin(std::unique_ptr<CDravShape> item, int index);
    // Markers in and out of their places (kinds 10 and 11).
    std::unique_ptr<CDravShape> TakeMarker(const CDravShape* marker);
    CDravShape* PutMarker(std::unique_ptr<CDravShape> marker);
    void Perform(CUndoRecord& r, bool undo);
    bool Replay(std::vector<std::unique_ptr<CUndoRecord>>& from, std::vector<std::unique_ptr<CUndoRecord>>& to,
                bool undo);
    Point32 SelectionPivot(CShapeView* view);
    // Moves the selected shapes, in their order, to the index (-1 the end,
    // the front of the drawing; 0 the back), one undo group.
    void MoveSelectionTo(int index);
    template <class Change>
    void TransformSelection(CShapeView* view, Change change);

    std::vector<std::unique_ptr<CUndoRecord>> m_undo; // newest last
    std::vector<std::unique_ptr<CUndoRecord>> m_redo; // newest last
    // Markers displaced while records are replayed stay alive here, so that
    // no record is left naming a deleted marker.
    std::vector<std::unique_ptr<CDravShape>> m_retired;
    std::unique_ptr<ShapeTextEditing> m_textEditor;
    CShapeText* m_editedText = nullptr;
};

} // namespace symbols
