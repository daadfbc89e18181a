// libFuzzer target for the design database reader: arbitrary bytes are
// written to a scratch file, checked as the checker checks a file, then
// opened for reading through the access layer, and every element of the
// layout's classes (as many as a bound allows) is read item by item as the
// bridge reads it. Damage must end in an error code; a crash, a sanitizer
// report, a hang or an exception is a finding.
#include "pcbbridge/ddb_check.h"
#include "pcbbridge/ddb_element.h"
#include "pcbbridge/layout_backanno.h"
#include "pcbbridge/part_net_store.h"
#include "tools/fuzz_input_file.h"

#include <cstdint>
#include <string>

namespace {

constexpr int kElementsPerClass = 64;
constexpr int kItemsPerElement = 4096;

// Reads the element open on the handle item by item, groups skipped.
void ReadItems(ddb::DdbAccess& access, int handle)
{
    for (int item = 0; item < kItemsPerElement; ++item) {
        const int kind = access.PeekType(handle);
        if (kind < 0)
            return;
        std::int32_t number = 0;
        std::string text;
        const int result = kind == static_cast<int>(ddb::DdbItemKind::Text)      ? access.GetString(handle, text)
                           : kind == static_cast<int>(ddb::DdbItemKind::Integer) ? access.GetInt(handle, number)
                                                                                 : access.SkipGroup(handle);
        if (result < 0)
            return;
    }
}

void ReadClass(ddb::DdbAccess& access, int handle, std::int32_t classCode)
{
    ddb::DdbIndex& index = access.Index();
    if (index.SelectClass(handle, classCode) < 0)
        return;
    ddb::IndexEntry entry;
    std::string after;
    for (int n = 0; n < kElementsPerClass && index.Next(handle, n == 0 ? nullptr : &after, entry) == 0; ++n) {
        after = entry.name;
        if (access.ElementOpenRead(handle, classCode, entry.name) >= 0)
            ReadItems(access, handle);
        access.ElementFinish(handle);
        if (index.SelectClass(handle, classCode) < 0)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzing::FuzzInputPath("layout_database_fuzz", ".ddb");
    if (!fuzzing::WriteFuzzInput(path, data, size))
        return 0;
    ddb::DdbCheckReport report;
    ddb::DdbCheckFile(path, report);
    ddb::DdbAccess access;
    const int handle = access.OpenDatabase(path, ddb::DdbOpenMode::Read);
    if (handle < 0)
        return 0;
    for (std::int32_t classCode :
         {ddb::kLayoutClass, ddb::kPartListClass, ddb::kBackannoMarkerClass, ddb::kNetlistClass, ddb::kPartClass})
        ReadClass(access, handle, classCode);
    access.CloseDatabase(handle);
    return 0;
}
