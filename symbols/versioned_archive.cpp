/*
 * Sets up the archive for symbol data and lets code that holds only a plain platform archive find
 * its version and transfer flag, by a dynamic_cast at run time.
 */
#include "symbols/versioned_archive.h"

namespace symbols {

CVersionedArchive::CVersionedArchive(platform::ByteStream& file, unsigned mode, std::size_t bufferSize, void* buffer)
    : platform::Archive(file, mode, bufferSize, buffer)
{
    setObjectMapGrowth(1024);
}

std::int32_t archiveVersion(const platform::Archive& ar) noexcept
{
    const auto* v = dynamic_cast<const CVersionedArchive*>(&ar);
    return v ? v->version : -1;
}

bool isTransferArchive(const platform::Archive& ar) noexcept
{
    const auto* v = dynamic_cast<const CVersionedArchive*>(&ar);
    return v && v->transfer != 0;
}

} // namespace symbols
