// CDravLayer: one layer of a page, holding the drawing items in drawing order
// (first drawn first, the last on top); the order is also the order of every
// search, hit test and netlist pass.
#pragma once

#include "schematic/model/drawing_item.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace schematic {

class CDravPage;

// The item list of a layer: one owning slot per item, in drawing order, side
// by side in one array, so that a walk over a layer is a walk over an array.
using ItemList = std::vector<std::unique_ptr<CDravDrwgItem>>;

class CDravLayer : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CDravLayer)
public:
    enum Kind : std::int32_t { Ordinary = 0, OperatingPoint = 1, Waveform = 2 };

    CDravLayer();
    ~CDravLayer() override;
    CDravLayer(const CDravLayer&) = delete;
    CDravLayer& operator=(const CDravLayer&) = delete;

    void ConstructOnPage(CDravPage* page, std::int32_t number);
    void serialize(platform::Archive& ar) override;

    void SetCharacteristics(const ItemChars* chars);
    const ItemChars* GetCharacteristics() const;
    bool HasItemCharacteristics() const;
    void ResetItemCharacteristics();
    std::int32_t GetCurrentConfigNumber() const;
    CDravDrawing* GetDrawing() const;

    // Membership and order.
    bool AddItem(std::unique_ptr<CDravDrwgItem> item);
    // Takes the item out of the list and hands it over; null when not listed.
    std::unique_ptr<CDravDrwgItem> RemoveItem(CDravDrwgItem* item);
    bool Contains(const CDravDrwgItem* item) const;
    int MoveItemToEnd(CDravDrwgItem* item, bool toTop);
    int MoveItemToPosition(CDravDrwgItem* item, int index);
    // Index over the entries, -1 when not listed.
    int IndexOf(const CDravDrwgItem* item) const;

    // Iteration.
    CDravDrwgItem* FirstItem(const platform::RuntimeClass* cls = nullptr) const;
    CDravDrwgItem* LastItem(const platform::RuntimeClass* cls = nullptr) const;
    CDravDrwgItem* NextItemOf(const CDravDrwgItem* item, const platform::RuntimeClass* cls = nullptr) const;
    CDravDrwgItem* PrevItemOf(const CDravDrwgItem* item, const platform::RuntimeClass* cls = nullptr) const;
    CDravDrwgItem* FindPartById(std::int32_t partId) const;
    const ItemList& Items() const { return m_items; }
    std::size_t Count() const { return m_items.size(); }
    // Whether the layer may hold an item of cls or a class derived from it:
    // false means none is listed, so a search by class can pass the layer by
    // without visiting its items.
    bool MayHoldKindOf(const platform::RuntimeClass& cls) const;

    // Hit tests and pin searches.
    CDravDrwgItem* HitTestItem(std::int32_t x, std::int32_t y, const platform::RuntimeClass* cls = nullptr) const;
    CDravDrwgItem* HitTestHandle(std::int32_t x, std::int32_t y, double scale, int& handle) const;
    bool HasPinAt(std::int32_t x, std::int32_t y) const;
    int CountNodeUses(std::int32_t node) const;
    int CountItemsWithPins() const;

    // Selection queries.
    CDravDrwgItem* FirstSelected(const platform::RuntimeClass* cls = nullptr) const;
    CDravDrwgItem* SingleSelected() const;
    CDravDrwgItem* SingleSelectedOwner() const;
    int CountSelected() const;
    bool CommonSelectedSymbol(CDravSymbol*& symbol) const;
    std::int32_t NextSelectedPartId(std::int32_t partId) const;

    // Drawing and extent.
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool selectedOnly, bool greyed);
    Rect32 GetItemsExtent(bool selectedOnly) const;

    // Operating-point labels (layers of kind 1 only).
    CDravDrwgItem* FindOpLabelByText(const std::string& text) const;
    CDravDrwgItem* HitTestOpLabel(std::int32_t x, std::int32_t y) const;

    std::string GetParameterText() const;
    void ApplyLabelFont(const platform::LogFont& font);

    std::int32_t m_number = 0;
    CDravPage* m_page = nullptr;
    std::unique_ptr<ItemChars> m_chars;
    std::int32_t m_kind = Ordinary;

private:
    ItemList::iterator find(const CDravDrwgItem* item);
    ItemList::const_iterator find(const CDravDrwgItem* item) const;
    void CountItem(const CDravDrwgItem* item, int delta);
    ItemList m_items;
    // The listed items, for membership questions in constant time (an edit of
    // every item of a page asks once per pin).
    std::unordered_set<const CDravDrwgItem*> m_members;
    // Listed items per class (a handful of classes per layer).
    std::vector<std::pair<const platform::RuntimeClass*, std::uint32_t>> m_classCounts;
};

// Whether an item is visible under its effective characteristics (the
// extent rule).
bool ItemIsShown(const CDravDrwgItem& item);

} // namespace schematic
