// The archive through which symbols, symbol libraries and drawings are
// serialized: the platform archive plus the clipboard transfer flag and the
// file-format version. Serialize functions that write or read differently by
// version or for the clipboard look at these two members.
#pragma once

#include "platform/archive.h"

#include <cstdint>

namespace symbols {

class CVersionedArchive : public platform::Archive {
public:
    // The archive over file with the same mode, buffer size and buffer; the
    // transfer flag starts at 0, the version at -1, and the object map grows
    // by 1024 entries.
    CVersionedArchive(platform::ByteStream& file, unsigned mode, std::size_t bufferSize = kDefaultBufferSize,
                      void* buffer = nullptr);

    // BOOL: 1 when the archive carries objects to or from the clipboard.
    std::int32_t transfer = 0;
    // The file-format version written or read; -1 when none is set.
    std::int32_t version = -1;
};

// The members of the archive as seen by a serialize function that receives a
// plain archive: -1 and 0 when it is not a versioned archive.
std::int32_t archiveVersion(const platform::Archive& ar) noexcept;
bool isTransferArchive(const platform::Archive& ar) noexcept;

} // namespace symbols
