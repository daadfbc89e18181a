#include "schematic/document/drawing_builder.h"

#include "schematic/model/continuation.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_rect.h"

namespace schematic {

namespace {
constexpr std::int32_t kPinPitch = 1000;
constexpr std::int32_t kCell = 6000;
constexpr int kColumns = 25;
} // namespace

DrawingBuilder::DrawingBuilder(CDravDrawing& drawing) : m_drawing(drawing) {}

std::int32_t DrawingBuilder::NewPart(const std::string& kind, const std::string& value)
{
    const std::int32_t id = m_drawing.Browser().GetNewPartId(kind, 0);
    if (id >= 0 && !value.empty())
        SetProperty(id, 1, value);
    return id;
}

void DrawingBuilder::SetProperty(std::int32_t partId, std::int32_t row, const std::string& text)
{
    if (platform::Dispatch* browser = m_drawing.Browser().Object())
        browser->invoke(36, platform::CallKind::Method,
                        {platform::Variant::fromInt(partId), platform::Variant::fromInt(row),
                         platform::Variant::fromString(text)});
}

CDravSymbol* DrawingBuilder::SymbolWithPins(int pins)
{
    const std::string name = "*builder\\pins" + std::to_string(pins);
    if (CDravSymbol* held = m_drawing.GetSymbolByName(name))
        return held;
    auto symbol = std::make_unique<CDravSymbol>();
    const std::int32_t right = std::max(1, pins - 1) * kPinPitch;
    symbol->m_shapes.push_back(std::make_unique<symbols::CShapeRect>(0, 300, right, -300));
    for (int i = 0; i < pins; ++i)
        symbol->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{i * kPinPitch, 0}));
    symbol->m_bounds = {0, 300, right, -300};
    symbol->m_loaded = true;
    return m_drawing.AddLibrarySymbol(name, std::move(symbol));
}

std::int32_t DrawingBuilder::NetNode(const std::string& net)
{
    if (net == "0")
        return 0;
    if (auto it = m_nets.find(net); it != m_nets.end())
        return it->second;
    const std::int32_t node = m_drawing.NewNode();
    m_nets[net] = node;
    return node;
}

Point32 DrawingBuilder::NextPlace()
{
    const int k = m_placed++;
    return {25400 + 2000 + (k % kColumns) * kCell, -25400 - 2000 - (k / kColumns) * kCell};
}

CDravPart* DrawingBuilder::Place(std::int32_t partId, const std::vector<std::string>& nets, CDravLayer* layer)
{
    CDravPage* page = m_drawing.Pages().empty() ? nullptr : m_drawing.Pages().front().get();
    if (!page)
        return nullptr;
    if (!layer)
        layer = page->CurrentLayer();
    if (!layer)
        return nullptr;
    CDravSymbol* symbol = SymbolWithPins(static_cast<int>(nets.size()));
    auto part = std::make_unique<CDravPart>();
    CDravPart* raw = part.get();
    raw->ConstructOnLayer(layer, symbol, partId);
    const Point32 at = NextPlace();
    raw->m_x = at.x;
    raw->m_y = at.y;
    raw->m_rect = raw->CalcBoundingRect();
    page->AddItemWithUndo(std::move(part), 1, layer);
    m_drawing.AddSymbolUse(symbol, 1);
    page->UpdateItemPinConnections(raw);
    Connect(*raw, nets, *layer);
    return raw;
}

CDravPart* DrawingBuilder::PlaceSubdrawing(const std::string& path, const std::string& name,
                                           const std::vector<std::string>& nets, CDravLayer* layer)
{
    CDravPage* page = m_drawing.Pages().empty() ? nullptr : m_drawing.Pages().front().get();
    if (!page)
        return nullptr;
    if (!layer)
        layer = page->CurrentLayer();
    std::unique_ptr<CDravSubdrawing> item = m_drawing.CreateSubdrawingItem(layer, path, name);
    if (!item)
        return nullptr;
    CDravSubdrawing* raw = item.get();
    const Point32 at = NextPlace();
    raw->m_x = at.x;
    raw->m_y = at.y;
    raw->m_rect = raw->CalcBoundingRect();
    page->AddItemWithUndo(std::move(item), 1, layer);
    page->UpdateItemPinConnections(raw);
    Connect(*raw, nets, *layer);
    return raw;
}

void DrawingBuilder::Connect(CDravDrwgItem& item, const std::vector<std::string>& nets, CDravLayer& layer)
{
    CDravPage* page = layer.m_page;
    for (std::size_t pin = 0; pin < nets.size() && static_cast<int>(pin) < item.GetPinCount(); ++pin) {
        const Point32 p = item.GetPinPoint(static_cast<int>(pin), false);
        if (nets[pin] == "0") {
            auto ground = std::make_unique<CDravGround>();
            CDravGround* g = ground.get();
            ground->ConstructOnLayer(&layer, SymbolWithPins(1));
            ground->m_x = p.x;
            ground->m_y = p.y;
            ground->m_rect = ground->CalcBoundingRect();
            page->AddItemWithUndo(std::move(ground), 1, &layer);
            m_drawing.AddSymbolUse(g->m_symbol, 1);
            page->ConnectSinglePinItem(g);
            continue;
        }
        const std::int32_t node = NetNode(nets[pin]);
        auto cont = std::make_unique<CDravContinue>();
        CDravContinue* c = cont.get();
        c->CDravDrwgItem::ConstructOnLayer(&layer, SymbolWithPins(1), -1);
        c->m_x = p.x;
        c->m_y = p.y;
        c->m_rect = c->CalcBoundingRect();
        page->AddItemWithUndo(std::move(cont), 1, &layer);
        m_drawing.AddSymbolUse(c->m_symbol, 1);
        c->SetPinNode(page, 0, node, true);
        page->ConnectSinglePinItem(c);
        m_drawing.RenameNode(node, nets[pin]);
    }
}

} // namespace schematic
