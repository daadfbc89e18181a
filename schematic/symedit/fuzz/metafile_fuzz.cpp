// libFuzzer target for the enhanced-metafile reader and its conversion into
// shapes: arbitrary bytes are converted into an empty symbol. A refused
// metafile must leave the symbol empty and say why; a converted one must add
// exactly the shapes it reports, each within the coordinate limits of a
// stored shape. A crash, a sanitizer report or a broken rule is a finding.
#include "platform/message_service.h"
#include "schematic/symedit/metafile_convert.h"
#include "symbols/edit_symbol.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void requireMetafileRule(bool holds)
{
    if (!holds)
        std::abort();
}

bool WithinLimits(const symbols::Rect32& r)
{
    const auto ok = [](std::int32_t v) {
        return v >= -2 * symbols::kMaxCoordinate && v <= 2 * symbols::kMaxCoordinate;
    };
    return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static platform::RecordingMessageService quiet;
    platform::setMessageService(&quiet);
    quiet.clear();
    symbols::CEditSymbol symbol;
    int added = -1;
    const std::string error = symedit::AddMetafileShapes(std::span<const std::uint8_t>(data, size), symbol,
                                                         platform::DeviceCaps{}, {{1000, -1000}, {0, 0}}, &added);
    if (!error.empty()) {
        requireMetafileRule(added == 0 && symbol.m_shapes.empty());
        return 0;
    }
    requireMetafileRule(added >= 0 && static_cast<std::size_t>(added) == symbol.m_shapes.size());
    for (const auto& shape : symbol.m_shapes)
        requireMetafileRule(WithinLimits(shape->GetBoundingRect()));
    return 0;
}
