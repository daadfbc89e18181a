/*
 * Builds items in memory and hands them to a page of the drawing, which owns them from then on;
 * the methods keep a raw pointer from before the move and return that. Symbol-based items are
 * given their position first, then a bounding rectangle, then a place on the page, and only then
 * are their pins joined. Place and PlaceSubdrawing take net names and go through m_nets, so pins
 * named alike in separate calls meet on one node without a wire. The methods that take points rely
 * on items sharing coordinates instead, and NameNet enters a drawn wire's node in the same map,
 * which links the two styles.
 */
#include "schematic/document/drawing_builder.h"

#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "symbols/drav_shape.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_rect.h"

namespace schematic {

namespace {
constexpr std::int32_t kPinPitch = 1000;
// The grid step in both directions. A box of six pins spans 5 * 1000 = 5000 units and ends inside
// its cell; seven pins span the full 6000.
constexpr std::int32_t kCell = 6000;
constexpr int kColumns = 25;
} // namespace

DrawingBuilder::DrawingBuilder(CDravDrawing& drawing) : m_drawing(drawing) {}

std::int32_t DrawingBuilder::NewPart(const std::string& kind, const std::string& value)
{
    const std::int32_t id = m_drawing.Browser().GetNewPartId(kind, 0);
    // A negative id is handed back without touching any property, and an empty value leaves row 1
    // as the browser made it.
    if (id >= 0 && !value.empty())
        SetProperty(id, 1, value);
    return id;
}

void DrawingBuilder::SetProperty(std::int32_t partId, std::int32_t row, const std::string& text)
{
    // Without a browser object the text is dropped, and the caller is not told.
    if (platform::Dispatch* browser = m_drawing.Browser().Object())
        browser->invoke(
            36, platform::CallKind::Method,
            {platform::Variant::fromInt(partId), platform::Variant::fromInt(row), platform::Variant::fromString(text)});
}

CDravSymbol* DrawingBuilder::SymbolWithPins(int pins)
{
    // The pin count is part of the name, so the drawing's own symbol library serves as the cache:
    // a second request for three pins finds "*builder\pins3" and builds nothing.
    const std::string name = "*builder\\pins" + std::to_string(pins);
    if (CDravSymbol* held = m_drawing.GetSymbolByName(name))
        return held;
    auto symbol = std::make_unique<CDravSymbol>();
    // At least one pitch wide, so that a symbol with one pin or none still has a box: 1 pin gives
    // max(1, 0) * 1000 = 1000, 4 pins give 3000.
    const std::int32_t right = std::max(1, pins - 1) * kPinPitch;
    symbol->m_shapes.push_back(std::make_unique<symbols::CShapeRect>(0, 300, right, -300));
    for (int i = 0; i < pins; ++i)
        symbol->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{i * kPinPitch, 0}));
    symbol->m_bounds = {0, 300, right, -300};
    // The shapes were made here and not read from a library, so the loaded flag has to be set by
    // hand.
    symbol->m_loaded = true;
    return m_drawing.AddLibrarySymbol(name, std::move(symbol));
}

std::int32_t DrawingBuilder::NetNode(const std::string& net)
{
    // Net "0" is node 0 and is answered before the map is looked at, so it never uses up a new
    // node.
    if (net == "0")
        return 0;
    if (auto it = m_nets.find(net); it != m_nets.end())
        return it->second;
    // This only reserves a number. The callers attach the name with RenameNode once their item is
    // connected.
    const std::int32_t node = m_drawing.NewNode();
    m_nets[net] = node;
    return node;
}

Point32 DrawingBuilder::NextPlace()
{
    // Cells fill row by row, with y falling. For k = 27 the column is 2 and the row 1, which gives
    // x = 27400 + 12000 = 39400 and y = -27400 - 6000 = -33400.
    const int k = m_placed++;
    return {25400 + 2000 + (k % kColumns) * kCell, -25400 - 2000 - (k / kColumns) * kCell};
}

CDravPage* DrawingBuilder::FirstPage() const
{
    return m_drawing.Pages().empty() ? nullptr : m_drawing.Pages().front().get();
}

void DrawingBuilder::AddPlaced(std::unique_ptr<CDravPart> item, CDravPage& page, CDravLayer& layer)
{
    CDravPart* raw = item.get();
    // Callers must have set the position and any orientation by now, because the rectangle is not
    // computed again here.
    raw->m_rect = raw->CalcBoundingRect();
    page.AddItemWithUndo(std::move(item), 1, &layer);
    page.UpdateItemPinConnections(raw);
}

CDravPart* DrawingBuilder::Place(std::int32_t partId, const std::vector<std::string>& nets, CDravLayer* layer)
{
    CDravPage* page = FirstPage();
    if (!page)
        return nullptr;
    if (!layer)
        layer = page->CurrentLayer();
    if (!layer)
        return nullptr;
    // The net list decides the pin count, whatever the part is; an empty list gives a box without
    // pins and leaves Connect nothing to do.
    CDravSymbol* symbol = SymbolWithPins(static_cast<int>(nets.size()));
    auto part = std::make_unique<CDravPart>();
    CDravPart* raw = part.get();
    raw->ConstructOnLayer(layer, symbol, partId);
    const Point32 at = NextPlace();
    raw->m_x = at.x;
    raw->m_y = at.y;
    m_drawing.AddSymbolUse(symbol, 1);
    AddPlaced(std::move(part), *page, *layer);
    Connect(*raw, nets, *layer);
    return raw;
}

CDravPart* DrawingBuilder::PlaceSubdrawing(const std::string& path, const std::string& name,
                                           const std::vector<std::string>& nets, CDravLayer* layer)
{
    CDravPage* page = FirstPage();
    if (!page)
        return nullptr;
    if (!layer)
        layer = page->CurrentLayer();
    if (!layer)
        return nullptr;
    // Created before NextPlace is called, so a failed creation does not leave an empty cell in the
    // grid.
    std::unique_ptr<CDravSubdrawing> item = m_drawing.CreateSubdrawingItem(layer, path, name);
    if (!item)
        return nullptr;
    CDravSubdrawing* raw = item.get();
    const Point32 at = NextPlace();
    raw->m_x = at.x;
    raw->m_y = at.y;
    AddPlaced(std::move(item), *page, *layer);
    Connect(*raw, nets, *layer);
    return raw;
}

void DrawingBuilder::Connect(CDravDrwgItem& item, const std::vector<std::string>& nets, CDravLayer& layer)
{
    CDravPage* page = layer.m_page;
    // Stops at the shorter of the two lists: surplus names are ignored and surplus pins stay
    // without a net.
    for (std::size_t pin = 0; pin < nets.size() && static_cast<int>(pin) < item.GetPinCount(); ++pin) {
        const Point32 p = item.GetPinPoint(static_cast<int>(pin), false);
        if (nets[pin] == "0") {
            auto ground = std::make_unique<CDravGround>();
            CDravGround* g = ground.get();
            // The single pin of this symbol lies at its origin, so putting the item at p puts its
            // pin exactly on the pin being joined.
            ground->ConstructOnLayer(&layer, SymbolWithPins(1));
            ground->m_x = p.x;
            ground->m_y = p.y;
            ground->m_rect = ground->CalcBoundingRect();
            page->AddItemWithUndo(std::move(ground), 1, &layer);
            m_drawing.AddSymbolUse(g->m_symbol, 1);
            page->ConnectSinglePinItem(g);
            continue;
        }
        // Two pins that both name "out" get the same number here, and that shared node is what
        // connects them.
        const std::int32_t node = NetNode(nets[pin]);
        auto cont = std::make_unique<CDravContinue>();
        CDravContinue* c = cont.get();
        // The qualified call picks the base class version, with -1 in the place where Place passes
        // a browser part id.
        c->CDravDrwgItem::ConstructOnLayer(&layer, SymbolWithPins(1), -1);
        c->m_x = p.x;
        c->m_y = p.y;
        c->m_rect = c->CalcBoundingRect();
        page->AddItemWithUndo(std::move(cont), 1, &layer);
        m_drawing.AddSymbolUse(c->m_symbol, 1);
        // The continuation gets its node before it is joined to the pin beneath it, and the node
        // gets its name last.
        c->SetPinNode(page, 0, node, true);
        page->ConnectSinglePinItem(c);
        m_drawing.RenameNode(node, nets[pin]);
    }
}

// ---- drawing as a user draws: library symbols joined by wires ----

// The symbol under the name the browser gives (the stored form of the
// library's path and the stream).
CDravSymbol* DrawingBuilder::LibrarySymbol(const std::string& name)
{
    return m_drawing.GetSymbolByName(name);
}

CDravPart* DrawingBuilder::PlaceAt(std::int32_t partId, Point32 at, int orientation)
{
    CDravPage* page = FirstPage();
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    // A failed NewPart can be passed straight in: its negative id skips the browser, leaves the
    // symbol null and ends in a null result.
    CDravSymbol* symbol = partId < 0 ? nullptr : LibrarySymbol(m_drawing.Browser().GetPartSymbol(partId));
    if (!layer || !symbol)
        return nullptr;
    auto part = std::make_unique<CDravPart>();
    CDravPart* raw = part.get();
    raw->ConstructOnLayer(layer, symbol, partId);
    raw->m_x = at.x;
    raw->m_y = at.y;
    raw->m_orientation = orientation;
    m_drawing.AddSymbolUse(symbol, 1);
    AddPlaced(std::move(part), *page, *layer);
    int position = 1;
    raw->RefreshLabels(nullptr, position);
    return raw;
}

CDravPart* DrawingBuilder::PlaceSubdrawingAt(const std::string& path, const std::string& name, Point32 at)
{
    CDravPage* page = FirstPage();
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    if (!layer)
        return nullptr;
    std::unique_ptr<CDravSubdrawing> item = m_drawing.CreateSubdrawingItem(layer, path, name);
    if (!item)
        return nullptr;
    CDravSubdrawing* raw = item.get();
    raw->m_x = at.x;
    raw->m_y = at.y;
    AddPlaced(std::move(item), *page, *layer);
    // Named by the browser as a placed part is.
    m_drawing.Browser().SetLabel(raw->m_partId, "");
    int position = 1;
    raw->RefreshLabels(nullptr, position);
    return raw;
}

Point32 DrawingBuilder::Pin(const CDravDrwgItem& item, int pin)
{
    return item.GetPinPoint(pin, false);
}

CDravWire* DrawingBuilder::StraightWire(Point32 from, Point32 to)
{
    CDravPage* page = FirstPage();
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    // A wire of no length is refused before anything is added to the page.
    if (!layer || (from.x == to.x && from.y == to.y))
        return nullptr;
    // The wire takes a start and an extent, not two end points: (1000, 0) to (1000, -500) is
    // passed as 1000, 0, 0, -500.
    auto wire = std::make_unique<CDravWire>(layer, from.x, from.y, to.x - from.x, to.y - from.y);
    CDravWire* raw = wire.get();
    if (!page->AddItemWithUndo(std::move(wire), 1, layer))
        return nullptr;
    return page->FinishWire(raw, false) ? raw : nullptr;
}

CDravWire* DrawingBuilder::Wire(Point32 from, Point32 to)
{
    if (from.x == to.x || from.y == to.y)
        return StraightWire(from, to);
    // The horizontal leg comes first: (0, 0) to (3000, -2000) bends at (3000, 0). Both coordinates
    // differ here, so neither leg has zero length.
    const Point32 corner{to.x, from.y};
    CDravWire* first = StraightWire(from, corner);
    CDravWire* second = StraightWire(corner, to);
    return first ? first : second;
}

CDravGround* DrawingBuilder::GroundAt(Point32 at)
{
    CDravPage* page = FirstPage();
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    CDravSymbol* symbol = LibrarySymbol(BuiltinSymbolPath(kGroundSymbolName));
    if (!layer || !symbol)
        return nullptr;
    auto ground = std::make_unique<CDravGround>();
    CDravGround* raw = ground.get();
    raw->ConstructOnLayer(layer, symbol);
    raw->m_x = at.x;
    raw->m_y = at.y;
    raw->m_rect = raw->CalcBoundingRect();
    if (!page->AddItemWithUndo(std::move(ground), 1, layer))
        return nullptr;
    // The use is counted only once the page has accepted the item, so a refused ground leaves the
    // count unchanged.
    m_drawing.AddSymbolUse(symbol, 1);
    page->ConnectSinglePinItem(raw);
    return raw;
}

// An off-page flag: a pointed tag whose tip is the pin.
CDravSymbol* DrawingBuilder::ConnectorSymbol()
{
    const std::string name = "*builder\\connector";
    if (CDravSymbol* held = m_drawing.GetSymbolByName(name))
        return held;
    auto symbol = std::make_unique<CDravSymbol>();
    // The points start at the tip on the origin, slope back to x = -254 and run on to x = -762, so
    // the whole flag lies to the left of its pin.
    const std::vector<Point32> outline{{0, 0}, {-254, 127}, {-762, 127}, {-762, -127}, {-254, -127}};
    symbol->m_shapes.push_back(std::make_unique<symbols::CShapePolyGn>(Point32{0, 0}, outline, true));
    symbol->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
    symbol->m_bounds = {-762, 127, 0, -127};
    symbol->m_loaded = true;
    return m_drawing.AddLibrarySymbol(name, std::move(symbol));
}

CDravContinue* DrawingBuilder::ConnectorAt(Point32 at, const std::string& net, int orientation)
{
    CDravPage* page = FirstPage();
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    if (!layer)
        return nullptr;
    CDravSymbol* symbol = ConnectorSymbol();
    auto cont = std::make_unique<CDravContinue>();
    CDravContinue* raw = cont.get();
    raw->CDravDrwgItem::ConstructOnLayer(layer, symbol, -1);
    raw->m_x = at.x;
    raw->m_y = at.y;
    raw->m_orientation = orientation;
    raw->m_rect = raw->CalcBoundingRect();
    if (!page->AddItemWithUndo(std::move(cont), 1, layer))
        return nullptr;
    m_drawing.AddSymbolUse(symbol, 1);
    const std::int32_t node = NetNode(net);
    raw->SetPinNode(page, 0, node, true);
    page->ConnectSinglePinItem(raw);
    m_drawing.RenameNode(node, net);
    // The name stands above the flag's body.
    auto label = std::make_unique<CDravRelativeLabel>(layer, kLabelContinuation, raw);
    // If the label does not take the node it is freed at the end of this block, and the connector
    // stands without a name.
    if (label->SetNode(node, 0)) {
        const Point32 body = symbols::OrientPoint(orientation, -762, 0);
        // The label starts at the left end of the flag: x = -762 as drawn, but 0 after a half
        // turn, when the body lies to the right of the pin.
        label->m_x = std::min(body.x, 0);
        label->m_y = 500;
        label->m_rect = label->CalcBoundingRect();
        // The flag must get its pointer before the move on the next line empties the unique_ptr.
        raw->SetNodeLabel(0, label.get());
        page->AddItemWithUndo(std::move(label), 1, layer);
    }
    return raw;
}

void DrawingBuilder::NameNet(CDravWire& wire, const std::string& net)
{
    const std::int32_t node = wire.GetPinNode(0, false);
    // Node 0 is the ground net and keeps its name; negative numbers are turned away as well.
    if (node <= 0)
        return;
    m_drawing.RenameNode(node, net);
    // Later calls to Place or ConnectorAt with this name now join the wire's node. An earlier
    // entry under the same name is replaced.
    m_nets[net] = node;
    wire.m_labelHidden = 0;
    wire.UpdateNodeLabels();
}

} // namespace schematic
