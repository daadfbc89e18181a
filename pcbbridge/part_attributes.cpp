/*
 * Turns the record stream of a class-850 element into a PartAttributes value and back. Reading and
 * writing share one field order: code, number, sub-name, name, value, with number and sub-name
 * present only for the codes that carry them, so a change to one direction needs the same change
 * in the other. Writing puts out the whole element, so changing a single attribute means reading
 * everything, editing the records and writing them all back.
 */
#include "pcbbridge/part_attributes.h"

#include "pcbbridge/part_net_store.h"

namespace ddb {

namespace {

int readRecord(DdbAccess& access, int handle, AttributeCode code, AttributeRecord& record)
{
    record.code = code;
    if (code == AttributeCode::Numbered && access.GetInt(handle, record.number) < 0)
        return -1;
    if ((code == AttributeCode::Pin || code == AttributeCode::Numbered) && access.GetString(handle, record.sub) < 0)
        return -1;
    if (access.GetString(handle, record.name) < 0 || access.GetString(handle, record.value) < 0)
        return -1;
    return 0;
}

} // namespace

int ReadPartAttributes(DdbAccess& access, int handle, const std::string& name, PartAttributes& attributes)
{
    attributes = PartAttributes{};
    if (access.ElementOpenRead(handle, kPartClass, name) < 0)
        return -1;
    bool haveNetlist = false;
    while (true) {
        std::int32_t code = 0;
        if (access.GetInt(handle, code) < 0)
            return -1;
        if (code == static_cast<std::int32_t>(AttributeCode::End))
            break;
        if (code == static_cast<std::int32_t>(AttributeCode::Netlist)) {
            std::string text;
            if (access.GetString(handle, text) < 0)
                return -1;
            // The first text wins even when it is empty, which is why a flag and not the text
            // itself is tested. Later ones are still read, to move past them, and are then
            // dropped.
            if (!haveNetlist)
                attributes.netlist = text;
            haveNetlist = true;
            continue;
        }
        // End and Netlist were handled above, so only 2 to 4 pass. The fields behind any other
        // code are unknown, so the reader could not step over them to the next record.
        if (code < static_cast<std::int32_t>(AttributeCode::Part) ||
            code > static_cast<std::int32_t>(AttributeCode::Numbered))
            return access.Files().FailIn(handle, DdbError::Inconsistent, name);
        AttributeRecord record;
        if (readRecord(access, handle, static_cast<AttributeCode>(code), record) < 0)
            return -1;
        attributes.records.push_back(std::move(record));
    }
    return access.ElementFinish(handle);
}

int WritePartAttributes(DdbAccess& access, int handle, const std::string& name, const PartAttributes& attributes)
{
    auto putInt = [&access, handle](std::int32_t v) { return access.PutInt(handle, v) == 0; };
    auto put = [&access, handle](const std::string& text) { return access.PutString(handle, text) == 0; };
    if (access.ElementCreate(handle, kPartClass, name, true) < 0)
        return -1;
    // This record goes first wherever it stood when the element was read.
    if (!attributes.netlist.empty() && (!putInt(1) || !put(attributes.netlist)))
        return -1;
    for (const AttributeRecord& record : attributes.records) {
        bool ok = putInt(static_cast<std::int32_t>(record.code));
        if (ok && record.code == AttributeCode::Numbered)
            ok = putInt(record.number);
        if (ok && (record.code == AttributeCode::Pin || record.code == AttributeCode::Numbered))
            ok = put(record.sub);
        if (!ok || !put(record.name) || !put(record.value))
            return -1;
    }
    if (!putInt(0))
        return -1;
    return access.ElementFinish(handle);
}

} // namespace ddb
