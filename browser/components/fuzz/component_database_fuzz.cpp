// libFuzzer target for the component database reader and the part-number
// rules: arbitrary bytes are read as a database, every item shown as the
// tree shows it, and the entry of part numbers looked up; then the bytes'
// first line is checked as a part number of every family. Any text must be
// read or refused with a message; a crash, a sanitizer report or a refusal
// without a message is a finding.
#include "browser/components/component_database.h"
#include "browser/components/entry_lookup.h"
#include "browser/components/part_number_validators.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr const char* kStyles[] = {"RLR", "RN_", "RM_Chip", "G311P742", "G311P813", "RBR", "RWR", "RER",
                                   "RZ",  "CCR", "CKS",     "PS",       "CKR",      "CS",  "DSCC"};

void ReadAsDatabase(std::string_view bytes)
{
    using namespace browser::components;
    ComponentDatabase db;
    std::string message;
    if (!ParseComponentDatabase(bytes, db, message)) {
        if (message.empty())
            std::abort();
        return;
    }
    for (ItemId id = 0; static_cast<std::size_t>(id) < db.itemCount(); ++id) {
        ShowFamily(db, id);
        EntryDetails(db, id);
        if (db.familyOf(id))
            SelectPartNumberEntry(db, TemplatePrefix(db, id) + "05-2280");
    }
    SelectPartNumberEntry(db, "M39014/22-1145");
}

void CheckAsPartNumber(std::string_view bytes)
{
    using namespace browser::components;
    const std::string_view line = bytes.substr(0, bytes.find('\n'));
    for (const char* style : kStyles) {
        PickerFields fields;
        fields.style = style;
        fields.partNumber = std::string(line);
        fields.spiceValue = std::string(line.substr(0, 12));
        fields.details = std::string(bytes);
        ValidateByFamily(fields, bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadAsDatabase(bytes);
    CheckAsPartNumber(bytes);
    return 0;
}
