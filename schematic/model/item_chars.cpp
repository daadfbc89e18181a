#include "schematic/model/item_chars.h"

namespace schematic {

ItemChars ItemChars::Defaults() { return ItemChars{}; }

ItemChars ItemChars::ForFileVersion(std::int32_t version) const
{
    ItemChars c = *this;
    if (version <= 16) {
        c.w[showOtherOpsOld] = (w[showCurrentOps] || w[showPowerOps]) ? 1u : 0u;
        c.w[showCurrentOps] = 0;
        c.w[showPowerOps] = 0;
    }
    return c;
}

void ItemChars::FixAfterRead(std::int32_t version)
{
    if (w[currentOpColor] == 1)
        w[currentOpColor] = 0x0000FF;
    if (w[powerOpColor] == 1)
        w[powerOpColor] = 0x008000;
    if (version <= 16) {
        const std::uint32_t both = w[showOtherOpsOld] ? 1u : 0u;
        w[showCurrentOps] = both;
        w[showPowerOps] = both;
        w[showOtherOpsOld] = 0;
    }
}

void ItemChars::Write(platform::Archive& ar, std::int32_t version) const
{
    const ItemChars c = ForFileVersion(version);
    for (std::uint32_t v : c.w)
        ar << v;
}

void ItemChars::Read(platform::Archive& ar, std::size_t words, std::int32_t version)
{
    for (std::size_t i = 0; i < kWords; ++i) {
        if (i < words)
            ar >> w[i];
        else
            w[i] = 0;
    }
    FixAfterRead(version);
}

} // namespace schematic
