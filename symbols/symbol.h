// CDravSymbol: one schematic symbol, the shapes that draw it and the pins
// that connect it, in symbol coordinates (0.01 mm, y up). The order of the pin
// array is the part's node order: pin i (from 0) is node i + 1.
//
// Symbol stream (one stream of a symbol library), little-endian: bounds
// (left, top, right, bottom), end point (x, y), the flag word (left out in
// clipboard archives), the shapes as an object array, the pins as an object
// array.
#pragma once

#include "platform/archive.h"
#include "platform/device_context.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"
#include "symbols/drav_shape.h"
#include "symbols/shape_pin.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CQeOleStorage;

namespace symbols {

// What the symbol's pin drawing asks of the drawing that places it: the node
// names and, while printing, which nodes had their name printed already.
class CSymbolNodeTable {
public:
    virtual ~CSymbolNodeTable() = default;
    // The node's name; empty for a negative index.
    virtual std::string GetNodeName(int node) const = 0;
    // Whether the node's label flag is set (its pins show no name).
    virtual bool IsLabelled(int node) const = 0;
    // While printing: whether the node's name was printed already; marks it
    // printed when it was not. An index outside the table counts as printed.
    virtual bool TestAndMarkPrinted(int node) = 0;
};

class CDravSymbol : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CDravSymbol)
public:
    CDravSymbol();
    // Not in edit mode, loaded; end point, flag word and bounds copied; every
    // shape and pin duplicated (copies that fail are left out).
    CDravSymbol(const CDravSymbol& other);
    CDravSymbol& operator=(const CDravSymbol&) = delete;
    ~CDravSymbol() override;

    // Reads or writes the symbol stream; failures of the data show "Unable to
    // read symbol." and keep what was read.
    void serialize(platform::Archive& ar) override;
    virtual void InvalidateAll(CShapeView& view, DeviceContext* dc);

    // Loads the stream `name` of the library at `path`; a generic box the
    // library offers without storing it is built (OffersGenericBox). FALSE
    // when the library or the stream cannot be opened (with a message when
    // report is set).
    bool LoadFromLibrary(const std::string& path, const std::string& name, bool report);

    void DrawShapes(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                    bool selectedOnly);
    // nodes and connected hold one entry per pin up to connectionCount;
    // connected may be null (on screen). drawing may be null.
    void DrawPins(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                  int connectionCount, const std::int32_t* nodes, const std::int32_t* connected,
                  CSymbolNodeTable* drawing, bool selectedOnly);
    int PinAtPoint(std::int32_t x, std::int32_t y) const;
    int FindPinInRect(const Rect32& rect, int start) const;
    void DragOutline(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                     std::int32_t dx, std::int32_t dy, bool first);
    // A copy, or null after "Not enough memory to duplicate part.".
    std::unique_ptr<CDravSymbol> Duplicate() const;
    bool IsEqual(const CDravSymbol& other) const;
    void Mirror();
    void Rotate90();
    bool IsTextOnly() const;
    // A copy whose pins are old pins in the order the text lists them
    // ("%d\t" each); negative, unreadable or out-of-range entries are skipped.
    std::unique_ptr<CDravSymbol> CopyWithPinOrder(const std::string& text) const;
    void WriteEdif(int level, std::ostream& out) const;

    // Writes the symbol as the stream `name` of an open library (created or
    // replaced). FALSE when the stream cannot be made or written.
    bool SaveToLibrary(CQeOleStorage& library, const std::string& name);

    // Moves a pin to a point (an edit pin's name marker follows).
    static void MovePin(CShapePin& pin, std::int32_t x, std::int32_t y);

    bool m_editMode = false;
    Point32 m_endPoint;
    bool m_loaded = false;
    std::int32_t m_flagWord = 0;
    Rect32 m_bounds;
    platform::ObjectArray<CDravShape> m_shapes;
    platform::ObjectArray<CShapePin> m_pins;

protected:
    // Edit mode: the normalized copy that is stored in place of the symbol.
    virtual std::unique_ptr<CDravSymbol> MakeStoredCopy();
    // Edit mode: takes a symbol that was read in place of this one.
    virtual void TakeLoadedSymbol(const CDravSymbol& loaded);

private:
    void SerializeOwn(platform::Archive& ar);
    // Takes the contents of a symbol built in place of a stored one, as a
    // symbol read is taken.
    void TakeBuiltSymbol(CDravSymbol& built);
};

// Reads an object and checks that it is a CDravSymbol (throws ArchiveError).
std::unique_ptr<CDravSymbol> ReadSymbolObject(platform::Archive& ar);

} // namespace symbols
