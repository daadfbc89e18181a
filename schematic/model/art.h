// Items without electrical meaning drawn from a symbol (art items) and
// embedded objects (an object's stored bytes and preview picture placed on a
// page; there is no object server here).
#pragma once

#include "schematic/model/drawing_item.h"

#include <QImage>

#include <optional>
#include <vector>

namespace schematic {

// Art takes its extent from its symbol: the bounding box is the symbol's rectangle, so no separate
// size is kept here that could fall out of step with it.
class CDravArt : public CDravDrwgItem {
    KORVALEN_DECLARE_SERIAL(CDravArt)
public:
    CDravArt() = default;
    // Written out because the unique_ptr member rules out a default copy. Only the base part is
    // copied, so a copy starts with no drag symbol of its own, even if the source holds one at
    // that moment.
    CDravArt(const CDravArt& other) : CDravDrwgItem(other) {}

    void serialize(platform::Archive& ar) override;
    bool ToggleSelect() override;
    bool SetSelect(bool select) override;
    Rect32 CalcBoundingRect() const override { return SymbolRect(); }
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void EditCharacteristics(CDravView& view) override;
    std::string GetDescription() const override { return "Art"; }
    // Hands the proposed wire end back unchanged and leaves the Rect32 pointer untouched, so art
    // never bends or shortens a wire.
    Point32 RouteWireEnd(Point32, Point32 end, Point32, std::int32_t, std::int32_t, Rect32*) override { return end; }

    // Owned by this item alone and null in a new or copied one.
    std::unique_ptr<CDravSymbol> m_dragSymbol;
};

class CDravOLEItem;

// The container side of an embedded object: position, extents and the
// object's own stored data (its bytes and a preview picture).
class CDravCntrItem : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CDravCntrItem)
public:
    CDravCntrItem() = default;
    // A member-wise copy, so m_owner still points at the source's owner afterwards. Whoever places
    // the copy in another item must set the pointer anew. The stored bytes and a picture that is
    // already decoded are copied too.
    CDravCntrItem(const CDravCntrItem& other) = default;

    void serialize(platform::Archive& ar) override;
    // Icon and content sizes are held side by side and m_showIcon picks one. Flipping the flag
    // therefore changes the reported size at once, and flipping it back brings the earlier size
    // back.
    Size32 GetExtent() const { return m_showIcon ? m_iconExtent : m_contentExtent; }
    void SetExtent(std::int32_t cx, std::int32_t cy);
    Size32 GetServerExtent() const { return m_showIcon ? m_iconServerExtent : m_contentServerExtent; }
    void SetServerExtent(std::int32_t cx, std::int32_t cy);
    void SetItemRect(const Rect32& r);
    void MoveItemRect(const Rect32& r) { SetItemRect(r); }

    // A plain back pointer that does not keep the owner alive. Ownership runs the other way,
    // through CDravOLEItem::m_container.
    CDravOLEItem* m_owner = nullptr;
    Point32 m_position{};
    Size32 m_iconExtent{};
    Size32 m_contentExtent{};
    Size32 m_contentServerExtent{};
    Size32 m_iconServerExtent{};
    std::int32_t m_wordA = 0;
    std::int32_t m_wordB = 0;
    bool m_showIcon = false;
    // The object's data as stored (kept byte for byte).
    std::vector<std::uint8_t> m_objectData;

    // The preview picture's stored bytes (PNG), and the picture decoded from
    // them once, at the first paint after they change.
    const std::vector<std::uint8_t>& Preview() const { return m_preview; }
    // The bytes are private so that outside code can replace them only through this call, which is
    // what lets the decoded picture be kept in step with them.
    void SetPreview(std::vector<std::uint8_t> bytes);
    const QImage& PreviewImage() const;

private:
    std::vector<std::uint8_t> m_preview;
    // Mutable so that the const accessor can fill it. An empty optional is a different state from
    // a null QImage, so "not decoded yet" can be told from "decoded to nothing".
    mutable std::optional<QImage> m_previewImage;
};

class CDravOLEItem : public CDravDrwgItem {
    KORVALEN_DECLARE_SERIAL(CDravOLEItem)
public:
    static constexpr std::int32_t kViewerPlot = -100;
    CDravOLEItem() = default;
    // Needed because m_container is a unique_ptr, which a default copy constructor could not copy.
    CDravOLEItem(const CDravOLEItem& other);
    // Hides the three-argument base version and fixes its last two arguments, the same values that
    // art shapes pass.
    void ConstructOnLayer(CDravLayer* layer) { CDravDrwgItem::ConstructOnLayer(layer, nullptr, -1); }

    // Ownership passes to this item with the argument.
    void AttachClientItem(std::unique_ptr<CDravCntrItem> item);
    // Lends the pointer without giving up ownership. It is null while nothing is attached, so
    // callers must test it.
    CDravCntrItem* ClientItem() const { return m_container.get(); }

    void serialize(platform::Archive& ar) override;
    Point32 GetLocation() const override;
    bool HitTest(std::int32_t x, std::int32_t y) const override;
    // The flag is ignored: both values give the full bounding box.
    Rect32 GetRect(bool) const override { return CalcBoundingRect(); }
    int HitTestHandle(std::int32_t x, std::int32_t y, double scale) const override;
    Point32 GetHandlePoint(int handle) const override;
    void Rotate() override;
    void Mirror() override;
    bool AddToNetlist(std::int32_t) override;
    bool ToggleSelect() override;
    bool SetSelect(bool select) override;
    Rect32 CalcBoundingRect() const override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    Point32 GetAnchorOffset() const override;
    Point32 GetAnchorPoint() const override { return GetLocation(); }
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    void Reshape(DeviceContext* dc, double scale, std::int32_t devDx, std::int32_t devDy, std::int32_t dx,
                 std::int32_t dy, int handle, bool first, CDravView* view) override;
    bool NetlistWithoutPartId() const override { return true; }
    int HitTestResizeHandle(std::int32_t x, std::int32_t y) const override;
    Point32 RouteWireEnd(Point32, Point32 end, Point32, std::int32_t, std::int32_t, Rect32*) override { return end; }

    // The rectangle a handle drag leaves (false: refused, nothing changes).
    bool ReshapedRect(int handle, std::int32_t dx, std::int32_t dy, Rect32& out) const;

    // Sole owner of the container side. It is null in a default-constructed item, so code that
    // reads position or extents must allow for that.
    std::unique_ptr<CDravCntrItem> m_container;
    std::int32_t m_objectKind = -1;
    std::int32_t m_reserved = 0;
    std::int32_t m_refreshPending = 1;
    Rect32 m_tracking{};
};

} // namespace schematic
