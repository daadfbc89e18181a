/*
 * Each Xfer helper asks the archive whether it is storing or loading, so a statement lists its
 * fields once for both directions. Refusals leave as ArchiveError.
 */
#include "setup/control_statement.h"

#include "platform/archive.h"
#include "symbols/versioned_archive.h"

#include <algorithm>

namespace setup {

int ArchiveFormatVersion(const platform::Archive& ar) noexcept
{
    // The pointer form of dynamic_cast gives null for another archive type instead of throwing, as
    // a noexcept function needs.
    if (dynamic_cast<const symbols::CVersionedArchive*>(&ar))
        return symbols::archiveVersion(ar);
    return kDefaultStreamVersion;
}

void XferWord(platform::Archive& ar, std::int32_t& value)
{
    if (ar.isStoring()) {
        ar << static_cast<std::uint32_t>(value);
    } else {
        std::uint32_t v = 0;
        ar >> v;
        value = static_cast<std::int32_t>(v);
    }
}

void XferString(platform::Archive& ar, std::string& value)
{
    platform::serializeValue(ar, value);
}

void XferIndex(platform::Archive& ar, std::int32_t& value, std::int32_t limit, const char* what)
{
    // Storing does not check the range; only loading does.
    if (ar.isStoring()) {
        ar << static_cast<std::uint32_t>(value);
        return;
    }
    std::uint32_t v = 0;
    ar >> v;
    // The unsigned comparison catches negatives too: a stored -1 arrives as 4294967295 and fails
    // against a limit of 3.
    if (v >= static_cast<std::uint32_t>(limit))
        throw platform::ArchiveError(platform::ArchiveCause::BadIndex,
                                     std::string(what) + " " + std::to_string(v) + " out of range");
    value = static_cast<std::int32_t>(v);
}

void FailRecordVersion(const char* statement, std::uint32_t version)
{
    throw platform::ArchiveError(platform::ArchiveCause::BadSchema,
                                 std::string(statement) + " record of unknown version " + std::to_string(version));
}

} // namespace setup
