// CDravDrwgItem: the base of everything that stands on a schematic page. It
// holds the location, orientation, selection, bounding rectangle, owning
// layer, shared symbol, browser part id and optional own characteristics,
// and declares the operations through which pages, views and the netlister
// treat all items alike. Coordinates are drawing units (0.01 mm, y up).
#pragma once

#include "platform/archive.h"
#include "platform/device_context.h"
#include "platform/records.h"
#include "platform/runtime_class.h"
#include "schematic/model/deferred_adoption.h"
#include "schematic/model/editor_services.h"
#include "schematic/model/item_chars.h"
#include "symbols/symbol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace schematic {

using platform::DeviceContext;
using symbols::CDravSymbol;

class CDravApp;
class CDravDrawing;
class CDravRelativeLabel;
class CDravBus;

// Node numbers: >= 0 a node of the drawing's table (0 ground), -1 none, -2
// released and waiting for renumbering, -n-3 inverted while renumbering.
inline constexpr std::int32_t kNoNode = -1;
inline constexpr std::int32_t kReleasedNode = -2;
inline std::int32_t InvertNode(std::int32_t n)
{
    return -n - 3;
}
// A node as stored, decoded when it is inverted.
inline std::int32_t DecodeNode(std::int32_t n)
{
    return n < -2 ? -n - 3 : n;
}
// A node number read from a record: numbers beyond what a node table can hold
// are damaged data and raise an archive error.
std::int32_t CheckStoredNode(std::int32_t n);

// The current file version of drawing files.
inline constexpr std::int32_t kCurrentFileVersion = 18;

class CDravDrwgItem : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CDravDrwgItem)
public:
    CDravDrwgItem();
    CDravDrwgItem(const CDravDrwgItem& other);
    CDravDrwgItem& operator=(const CDravDrwgItem&) = delete;
    ~CDravDrwgItem() override;

    void ConstructOnLayer(CDravLayer* layer, CDravSymbol* symbol, std::int32_t partId);
    void serialize(platform::Archive& ar) override;

    // The effective characteristics: own, layer's, page's, drawing's; null
    // without a layer.
    virtual const ItemChars* GetCharacteristics() const;
    const ItemChars* GetDrawingCharacteristics() const;
    const ItemChars* OwnCharacteristics() const { return m_chars.get(); }
    void SetCharacteristics(const ItemChars* chars);
    void SetOwnWireColor(platform::ColorRef colour);
    bool RecalcRectIsTall();

    CDravPage* GetPage() const;
    CDravDrawing* GetDrawing() const;
    // The program context of the item's drawing; null outside a drawing.
    CDravApp* App() const;
    // The editor's preferences: the app's, or the defaults outside a drawing.
    const EditorPreferences& Preferences() const;

    // ---- the item slots ----
    virtual void SetSymbol(CDravSymbol* symbol);
    virtual Point32 GetLocation() const;
    virtual void SetPartLabel(CDravRelativeLabel* label);
    virtual void SetCommentLabel(CDravRelativeLabel* label);
    virtual void SetNodeLabel(int slot, CDravRelativeLabel* label);
    virtual CDravRelativeLabel* GetPartLabel() const;
    virtual CDravRelativeLabel* GetCommentLabel() const;
    virtual CDravRelativeLabel* GetNodeLabel(int slot) const;
    virtual bool HitTest(std::int32_t x, std::int32_t y) const;
    virtual Rect32 GetRect(bool pathFlag) const;
    virtual int HitTestHandle(std::int32_t x, std::int32_t y, double scale) const;
    virtual Point32 GetHandlePoint(int handle) const;
    virtual symbols::CDravShape* GetShape();
    virtual int GetJustifyId() const;
    virtual void SetJustifyId(int id);
    virtual const platform::LogFont* GetFont() const;
    virtual void SetFont(const platform::LogFont* font);
    virtual void Rotate();
    virtual void Mirror();
    virtual void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y);
    virtual int EditProperties(CDravView& view, std::int32_t x, std::int32_t y);
    virtual void EditMechanicalProperties();
    virtual void RenameNode(CDravView& view);
    virtual bool AddToNetlist(std::int32_t configuration);
    virtual int PinAtPoint(std::int32_t x, std::int32_t y) const;
    virtual int PinInRect(const Rect32& rect, int first) const;
    virtual int BusEndAtPoint(std::int32_t x, std::int32_t y) const;
    virtual int BusEndInRect(const Rect32& rect) const;
    virtual int GetPinCount() const;
    virtual int GetNodeCount() const;
    virtual Point32 GetPinPoint(int pin, bool relative) const;
    virtual bool SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node);
    virtual bool SetPinNode(CDravPage* page, int pin, std::int32_t node, bool propagate);
    virtual std::int32_t GetPinNode(int pin, bool connectedOnly) const;
    virtual bool UsesNode(std::int32_t node) const;
    virtual bool ReachesGround(CDravPage& page, int pin, bool restart);
    virtual bool ReachesContinuation(CDravPage& page, int pin, bool restart);
    virtual std::int32_t FindContinuationNode(CDravPage& page, int pin, bool restart);
    virtual CDravDrwgItem* FindNodeSource(CDravPage& page, int pin, bool restart);
    virtual bool ReachesBreakout(CDravPage& page, int pin, bool restart);
    virtual bool ConnectsTo(CDravPage& page, int pin, CDravDrwgItem* target, int targetPin, bool restart);
    virtual void UpdateNodeLabels();
    // position: the undo position; it advances by one per record made.
    virtual void RefreshLabels(CDravView* view, int& position);
    virtual int InvertNodeNumbers();
    virtual int CountNodeUses(std::int32_t node) const;
    virtual CDravBus* FindBus(CDravPage& page, int pin, bool restart);
    virtual bool ToggleSelect();
    virtual bool SetSelect(bool select);
    virtual Rect32 CalcBoundingRect() const;
    virtual void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view);
    virtual void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed);
    virtual void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy);
    virtual void OnRemove(CDravLayer* layer);
    virtual void OnRestore(CDravLayer* layer);
    virtual void OnContentsSwapped(CDravLayer* layer, CDravDrwgItem& other);
    virtual void Invalidate(CDravView* view, DeviceContext* dc);
    virtual Point32 GetAnchorOffset() const;
    virtual Point32 GetAnchorPoint() const;
    virtual std::unique_ptr<CDravDrwgItem> Duplicate() const;
    virtual void SwapContents(CDravDrwgItem& other);
    virtual void Reshape(DeviceContext* dc, double scale, std::int32_t devDx, std::int32_t devDy, std::int32_t dx,
                         std::int32_t dy, int handle, bool first, CDravView* view);
    virtual void EditCharacteristics(CDravView& view);
    virtual bool NetlistWithoutPartId() const;
    virtual int HitTestResizeHandle(std::int32_t x, std::int32_t y) const;
    // Where a wire drawn from start toward end must stop because of this
    // item; block receives the obstruction when the answer differs from end.
    virtual Point32 RouteWireEnd(Point32 start, Point32 end, Point32 previous, std::int32_t node,
                                 std::int32_t tolerance, Rect32* block);
    virtual Rect32 GetObstructingPinsRect(Point32 start, Point32 end, std::int32_t node, std::int32_t tolerance) const;
    virtual std::string GetDescription() const;
    virtual bool StorableInVersion(std::int32_t version) const;

    // Data.
    CDravSymbol* m_symbol = nullptr;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_orientation = 0;
    std::int32_t m_selected = 0;
    std::int32_t m_highlighted = 0;
    Rect32 m_rect{};
    CDravLayer* m_layer = nullptr;
    std::unique_ptr<ItemChars> m_chars;
    std::int32_t m_changed = 0;
    std::int32_t m_partId = -1;

protected:
    // Reads the version and transfer flag of the archive.
    static std::int32_t FileVersion(const platform::Archive& ar);
    static bool IsTransfer(const platform::Archive& ar);
    // The symbol's rectangle turned by the orientation and moved to the location.
    Rect32 SymbolRect() const;
    // A point of the symbol turned by the orientation (relative).
    Point32 Orient(Point32 p) const;
    // Turned back by the inverse of the orientation, relative to the location.
    Point32 Unorient(Point32 p) const;
    // The part rule of invalidation: the rectangle widened by 300 left and
    // top, 600 right and bottom, through the view.
    void InvalidateRect(CDravView* view, const Rect32& r);
    // Fills the scaled rectangle with the highlight or selection colour when
    // the item is highlighted or selected.
    void FillHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, const Rect32& r);
    // Exchange of the item fields for undo.
    void SwapItemFields(CDravDrwgItem& other);
    // The drag of an item drawn from a symbol: the outline of a private copy
    // while the mouse moves, the move itself when the view is given.
    void DragSymbolItem(std::unique_ptr<CDravSymbol>& dragSymbol, DeviceContext* dc, double scale, std::int32_t dx,
                        std::int32_t dy, bool first, CDravView* view);
    // The characteristics dialog: the result becomes the own record unless
    // it equals the layer's (then the item inherits again).
    void EditOwnCharacteristics(CDravView& view, const char* dialog);
    // The part and comment labels after a turn: re-placed with undo, or
    // (mirror) moved to the other side.
    void RelocateLabelsAfterRotate();
    void MoveLabelsAfterMirror();
    // Repaints the item and its part and comment labels.
    void InvalidateWithLabels(CDravView* view);
    // The browser part's property sheet: the nodes are fed first, then the
    // sheet runs; the labels are refreshed after OK, Next or Previous
    // (unless the caller does that itself). Answers the sheet's result.
    int RunPropertySheet(CDravView& view, bool refresh);
    // A double-click on a browser part: its labels are selected (when asked)
    // and the page steps through the parts' property sheets from it.
    void StepProperties(CDravView& view, bool selectLabels);
    // Reads an object reference that must be a drawing item (or null).
    static CDravDrwgItem* ReadItemRef(platform::Archive& ar);
    template <class T>
    static T* ReadRefAs(platform::Archive& ar)
    {
        return ar.readObjectAs<T>();
    }
    // The drawing that reading resolves symbols in.
    CDravDrawing* ResolvingDrawing() const;
};

// The visited list of a recursive connectivity query (each page keeps the
// one of the queries over its items).
class VisitedItems {
public:
    // restart empties the list. Answers false when the item was in the list
    // already; otherwise adds it and answers true.
    bool Enter(const CDravDrwgItem* item, bool restart);

private:
    std::unordered_set<const CDravDrwgItem*> m_items;
};

// A load or paste under way, for the length of the scope: the drawing that
// archives being read resolve symbols and browser parts in (the drawing of
// the active view), and the objects whose adoption waits for the end of the
// load. Serialize functions see only the archive, so the load under way is
// the one of the innermost scope.
class ActiveDrawingScope {
public:
    explicit ActiveDrawingScope(CDravDrawing* drawing);
    ~ActiveDrawingScope();
    ActiveDrawingScope(const ActiveDrawingScope&) = delete;
    ActiveDrawingScope& operator=(const ActiveDrawingScope&) = delete;
    static CDravDrawing* Current();

    // The adoptions of the load under way (see DeferredAdoption). Outside a
    // load an object that cannot be adopted yet stays the archive's.
    static void AdoptOrDefer(platform::Archive& ar, platform::Object* obj, DeferredAdoption::Take take);
    static bool AdoptionsPending() noexcept;
    void CompleteAdoptions(platform::Archive& ar) { deferred_.Complete(ar); }

private:
    CDravDrawing* drawing_;
    ActiveDrawingScope* previous_;
    DeferredAdoption deferred_;
};

// Point helpers.
inline bool PointsTouch(Point32 a, Point32 b)
{
    const std::int64_t dx = std::int64_t(a.x) - b.x, dy = std::int64_t(a.y) - b.y;
    return dx >= -4 && dx <= 4 && dy >= -4 && dy <= 4;
}
// The point lies in the rectangle widened by tol on every side, bounds
// included, for both orientations of y.
bool PtInRectTolerance(const Rect32& r, std::int32_t x, std::int32_t y, std::int32_t tol);
// left <= right and top >= bottom.
Rect32 NormalRect(Rect32 r);
bool IsEmptyRect(const Rect32& r);

// A copy of an item by its copy constructor; when memory runs out the
// message ("Not enough memory to duplicate ...") is shown and null answered.
void ShowOutOfMemory(const char* message);
template <class T>
std::unique_ptr<CDravDrwgItem> DuplicateItem(const T& self, const char* message)
{
    try {
        return std::make_unique<T>(self);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory(message);
        return nullptr;
    }
}

} // namespace schematic
