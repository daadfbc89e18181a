#include "schematic/model/item_chars.h"

namespace schematic {

ItemChars ItemChars::Defaults()
{
    return ItemChars{};
}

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

std::uint32_t PageSchema(platform::Archive& ar, const char* what)
{
    std::uint32_t schema = ar.objectSchema();
    if (schema == platform::Archive::kNoObjectSchema)
        schema = 2;
    if (schema > 2)
        throw platform::ArchiveError(platform::ArchiveCause::BadSchema, std::string(what) + " of an unknown schema");
    return schema;
}

void WriteOwnChars(platform::Archive& ar, const ItemChars* chars, std::int32_t version)
{
    ar << static_cast<std::int32_t>(chars ? 1 : 0);
    if (chars)
        chars->Write(ar, version);
}

std::unique_ptr<ItemChars> ReadOwnChars(platform::Archive& ar, std::uint32_t schema, std::int32_t version)
{
    std::int32_t present = 0;
    ar >> present;
    if (!present)
        return nullptr;
    auto c = std::make_unique<ItemChars>();
    c->Read(ar, schema == 0 ? ItemChars::kOldWords : ItemChars::kWords, version);
    return c;
}

} // namespace schematic
