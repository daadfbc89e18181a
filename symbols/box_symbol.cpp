#include "symbols/box_symbol.h"

#include "symbols/shape_polygon.h"

#include <algorithm>

namespace symbols {

namespace {

constexpr std::int32_t kPitch = 508;         // 0.2 in between pins
constexpr std::int32_t kLead = 762;          // 0.3 in from the pin's end to the outline
constexpr std::int32_t kFirstPinInset = 254; // the first pin below the outline's corner
constexpr std::int32_t kMinSide = 508;       // an outline without pins
constexpr std::int32_t kMinSideWithPins = 1524;
constexpr std::int32_t kNameInset = 864;    // the name's edge from the pin's end
constexpr std::int32_t kPageMargin = 25400; // the editor's page corner
constexpr std::int32_t kBoxMargin = 3302;   // the box's corner inside the page

enum class Side { Left, Right };

platform::LogFont PinFont()
{
    platform::LogFont font;
    font.height = 200;
    font.weight = 700;
    font.setFace("Arial");
    return font;
}

// The lead, the pin and its name at the pin's outer end.
void PlacePin(CEditSymbol& symbol, Side side, Point32 end, const std::string& name, int& group)
{
    const std::int32_t inward = side == Side::Left ? kLead : -kLead;
    symbol.AddShape(std::make_unique<CShapeLine>(end, inward, 0), false, &group);
    // The label placement of a pin on the right is 1, on the left 3.
    symbol.AddShape(std::make_unique<CEditPin>(end, side == Side::Left ? 3 : 1), true, &group);
    if (name.empty())
        return;
    const platform::LogFont font = PinFont();
    auto text = std::make_unique<CShapeText>(0, 0, &font, side == Side::Left ? kJustifyLeft : kJustifyRight);
    text->UpdateExtent(name);
    const std::int32_t x = side == Side::Left ? end.x + kNameInset : end.x - text->m_width - kNameInset;
    text->m_origin = {x, end.y - text->m_height / 2};
    symbol.AddShape(std::move(text), false, &group);
}

} // namespace

void BuildAutomaticBoxSymbol(CEditSymbol& symbol, const std::vector<std::string>& pinNames)
{
    const auto n = static_cast<std::int32_t>(pinNames.size());
    const std::int32_t right = n / 2;
    const std::int32_t left = n - right;
    const std::int32_t width = n > 0 ? kMinSideWithPins : kMinSide;
    const std::int32_t height = std::max(kPitch * (std::max(left, right) - 1) + kMinSide, kMinSide);
    const Point32 corner{kPageMargin + kBoxMargin, -kPageMargin - kBoxMargin};
    int group = 0;
    symbol.AddShape(std::make_unique<CShapePolyGn>(
                        corner, std::vector<Point32>{{0, 0}, {width, 0}, {width, -height}, {0, -height}}, true),
                    false, &group);
    // Down the left side, then up the right side.
    std::vector<Point32> ends;
    for (std::int32_t k = 0; k < left; ++k)
        ends.push_back({corner.x - kLead, corner.y - kFirstPinInset - k * kPitch});
    for (std::int32_t k = 0; k < right; ++k)
        ends.push_back({corner.x + width + kLead, corner.y - kPitch * (right - 1) - kFirstPinInset + k * kPitch});
    for (std::int32_t k = 0; k < n; ++k)
        PlacePin(symbol, k < left ? Side::Left : Side::Right, ends[static_cast<std::size_t>(k)],
                 pinNames[static_cast<std::size_t>(k)], group);
    if (n > 0) {
        symbol.SetMarker(ends.front().x, ends.front().y, true, nullptr, &group);
        symbol.SetMarker(ends.back().x, ends.back().y, false, nullptr, &group);
    }
}

std::unique_ptr<CDravSymbol> MakeAutomaticBoxSymbol(const std::vector<std::string>& pinNames)
{
    CEditSymbol symbol;
    BuildAutomaticBoxSymbol(symbol, pinNames);
    return symbol.MakeSymbol();
}

} // namespace symbols
