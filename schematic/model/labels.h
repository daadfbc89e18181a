// Text labels: CDravLabel, the free text the user types on a page, and
// CDravRelativeLabel, a label attached to an owner item whose location is an
// offset from the owner's location (part labels and comments, node names at
// pins, along wires and buses, and continuation names).
#pragma once

#include "schematic/model/drawing_item.h"
#include "symbols/shape_text.h"

namespace schematic {

// The numeric order matters as well as the names: CDravLayer::ApplyLabelFont compares m_kind with
// kLabelComment and passes over the smaller values, so default and free labels keep their font. A
// new value also needs a case in ItemIsShown if a display switch is to hide it, since kinds not
// listed there count as visible.
enum LabelKind : std::int32_t {
    kLabelDefault = 0,
    kLabelFree = 1,
    kLabelComment = 2,
    kLabelPart = 3,
    kLabelPinNode = 4,
    kLabelPathNode = 5,
    kLabelContinuation = 6,
    kLabelOperatingPoint = 7,
    kLabelDsp = 8,
};

class CDravLabel : public CDravDrwgItem {
    KORVALEN_DECLARE_SERIAL(CDravLabel)
public:
    CDravLabel();
    CDravLabel(CDravLayer* layer, std::int32_t kind);
    CDravLabel(CDravLayer* layer, std::int32_t x, std::int32_t y, std::int32_t kind);
    CDravLabel(CDravLayer* layer, Point32 a, Point32 b, std::int32_t kind);
    CDravLabel(const CDravLabel& other);

    void serialize(platform::Archive& ar) override;
    // CDravLayer::HitTestHandle takes 0 from this call as a miss and any other value as the handle
    // hit. HitTestResizeHandle follows another convention, in which a miss can be -1, so the two
    // results must not be mixed.
    int HitTestHandle(std::int32_t x, std::int32_t y, double scale) const override;
    Point32 GetHandlePoint(int handle) const override;
    // The pointer leads into the label itself, so it is good only as long as the label lives and
    // must not be deleted.
    symbols::CDravShape* GetShape() override { return &m_text; }
    int GetJustifyId() const override { return m_text.GetJustifyId(); }
    void SetJustifyId(int id) override { m_text.SetJustifyId(id); }
    const platform::LogFont* GetFont() const override { return m_text.GetFont(); }
    void SetFont(const platform::LogFont* font) override;
    void Rotate() override;
    // Mirroring leaves the label and its text as they are.
    void Mirror() override {}
    void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y) override;
    bool ToggleSelect() override;
    bool SetSelect(bool select) override;
    Rect32 CalcBoundingRect() const override;
    Point32 GetAnchorOffset() const override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Reshape(DeviceContext* dc, double scale, std::int32_t devDx, std::int32_t devDy, std::int32_t dx,
                 std::int32_t dy, int handle, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    void EditCharacteristics(CDravView& view) override;
    int HitTestResizeHandle(std::int32_t x, std::int32_t y) const override;
    std::string GetDescription() const override { return "label"; }

    // The base class has no text of its own to report and answers with an empty string, even when
    // m_text shows something. Code that wants the words on the page calls GetShownText;
    // CDravLayer::FindOpLabelByText compares this one instead.
    virtual std::string GetText() const { return {}; }
    virtual bool SetText(const std::string& text, int flag);
    virtual bool BeginEdit(CDravView& view, std::int32_t x, std::int32_t y);
    virtual bool EndEdit();

    std::string GetShownText() const { return m_text.GetText(); }
    Point32 GetTextCentre() const;
    void MoveTextCentreTo(std::int32_t x, std::int32_t y);
    // Whether the drawing shows labels of this kind.
    bool KindShown() const;
    // The location the text is drawn at (a relative label adds its owner's).
    virtual Point32 TextOrigin() const { return {m_x, m_y}; }
    // Folds a pending shape offset into the location.
    void FoldOffset();

    // Holds the text together with its font and justification. The accessors above forward to it,
    // so the label keeps no second copy of these that could fall out of step.
    symbols::CShapeText m_text;
    std::int32_t m_editable = 0;
    bool m_editing = false;
    std::int32_t m_kind = kLabelDefault;
    std::int32_t m_userPlaced = 0;
    Point32 m_savedOrigin{};

protected:
    void InitFont();
    // Starts or ends the edit in place, telling the drawing (which holds
    // autosave back meanwhile).
    void MarkEditing(bool on);

private:
    CDravDrawing* m_editedIn = nullptr; // the drawing told of the edit
};

// Here m_x and m_y hold the offset from the owner, not a page position. Code that needs the place
// of the text on the page has to go through TextOrigin, or the result is wrong by the owner's
// location.
class CDravRelativeLabel : public CDravLabel {
    KORVALEN_DECLARE_SERIAL(CDravRelativeLabel)
public:
    CDravRelativeLabel();
    CDravRelativeLabel(CDravLayer* layer, std::int32_t kind, CDravDrwgItem* owner);
    CDravRelativeLabel(const CDravRelativeLabel& other);

    void serialize(platform::Archive& ar) override;
    const ItemChars* GetCharacteristics() const override;
    int HitTestHandle(std::int32_t x, std::int32_t y, double scale) const override;
    void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y) override;
    bool ToggleSelect() override;
    bool SetSelect(bool select) override;
    Rect32 CalcBoundingRect() const override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void OnRemove(CDravLayer* layer) override;
    void OnRestore(CDravLayer* layer) override;
    void OnContentsSwapped(CDravLayer* layer, CDravDrwgItem& other) override;
    Point32 GetAnchorPoint() const override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    // Every point gives -1, so a label of this class offers no resize handle.
    int HitTestResizeHandle(std::int32_t, std::int32_t) const override { return -1; }
    // CDravLayer::serialize asks this before it writes the item count. A label that answers false
    // is left out of both the count and the objects that follow.
    bool StorableInVersion(std::int32_t version) const override;
    bool SetText(const std::string& text, int flag) override;
    bool BeginEdit(CDravView& view, std::int32_t x, std::int32_t y) override;
    bool EndEdit() override;
    // With the owner at (1000, 2000) and an offset of (300, -250), the text belongs at (1300,
    // 1750).
    Point32 TextOrigin() const override;

    bool SetNode(std::int32_t node, std::int32_t slot);
    bool PlaceNextToOwner(bool stacked);
    void SetDirectionFromCode(int code, bool withUndo);
    Point32 OwnerLocation() const;
    void AttachToOwner(CDravRelativeLabel* label);

    // A plain pointer that does not own the item. It can be null, and the layer's hit test,
    // selection and font code check it before following it.
    CDravDrwgItem* m_owner = nullptr;
    std::int32_t m_node = -1;
    std::int32_t m_slot = -1;
};

} // namespace schematic
