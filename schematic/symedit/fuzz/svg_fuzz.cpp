// libFuzzer target for SVG pictures converted into shapes: arbitrary bytes
// are converted into an empty symbol. A refused picture must leave the
// symbol empty and say why; a converted one must add exactly the shapes it
// reports, each within the coordinate limits of a stored shape. A crash, a
// sanitizer report or a broken rule is a finding.
#include "schematic/symedit/svg_reader.h"
#include "symbols/edit_symbol.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void requireSvgRule(bool holds)
{
    if (!holds)
        std::abort();
}

bool SvgShapeWithinLimits(const symbols::Rect32& r)
{
    const auto ok = [](std::int32_t v) {
        return v >= -2 * symbols::kMaxCoordinate && v <= 2 * symbols::kMaxCoordinate;
    };
    return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    symbols::CEditSymbol symbol;
    const symedit::SvgPasteResult result =
        symedit::AddSvgShapes(std::span<const std::uint8_t>(data, size), symbol, {{1000, -1000}, {0, 0}});
    if (!result.error.empty()) {
        requireSvgRule(result.added == 0 && symbol.m_shapes.empty());
        return 0;
    }
    requireSvgRule(static_cast<std::size_t>(result.added) == symbol.m_shapes.size());
    for (const auto& shape : symbol.m_shapes)
        requireSvgRule(SvgShapeWithinLimits(shape->GetBoundingRect()));
    return 0;
}
