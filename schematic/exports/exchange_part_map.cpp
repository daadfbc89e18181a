/*
 * Turns placed drawing items into records filed under string keys, and moves those maps through an
 * archive. AddPart fills a record and files an ordinary part by id and by name, while a test point
 * goes through AddTestPoint and Insert into one of three maps. The vector m_records owns the
 * records and the maps hold plain pointers into it, so a record must enter the vector whenever it
 * enters a map. Serialize writes and reads the maps in one fixed order.
 */
#include "schematic/exports/exchange_part_map.h"

#include "platform/object_containers.h"
#include "schematic/document/drawing.h"
#include "schematic/model/continuation.h"
#include "schematic/model/part.h"

#include <unordered_set>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL_NAMED(_part, platform::Object, 0 | platform::kVersionableSchema, "_part")

void _part::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << m_strSpare << m_strRefDes << m_strTestPoint;
        ar << m_nFlag << m_bTestPoint << m_nTestPointKind << m_nLinkedPartId << m_nPartId;
    } else {
        (void)ar.objectSchema();
        ar >> m_strSpare >> m_strRefDes >> m_strTestPoint;
        ar >> m_nFlag >> m_bTestPoint >> m_nTestPointKind >> m_nLinkedPartId >> m_nPartId;
    }
    platform::serializeStringArray(ar, m_arrSpare);
}

namespace {

bool IsTestPointLetter(std::int32_t key)
{
    // The low byte alone decides: key 0x0159 masks to 0x59, which is 'Y'.
    const char letter = static_cast<char>(key & 0xFF);
    return letter == 'Y' || letter == 'y';
}

void WriteMap(platform::Archive& ar, const CPartMap::RecordMap& map)
{
    ar.writeCount(map.size());
    for (const auto& [key, record] : map) {
        ar << key;
        ar.writeObject(record);
    }
}

} // namespace

bool CPartMap::AddPart(CDravDrawing& drawing, const CDravDrwgItem& item)
{
    if (item.m_partId < 0)
        return false;
    const std::string name = drawing.GetPartString(item.m_partId);
    const std::int32_t key = drawing.Browser().GetPartKey(item.m_partId);
    auto record = std::make_unique<_part>();
    record->m_nPartId = item.m_partId;
    record->m_nFlag = 1;
    record->m_bTestPoint = 0;
    record->m_nLinkedPartId = -1;
    record->m_nTestPointKind = 0;
    // A test point leaves here, so it gets no entry in the by-id or by-name map.
    if (IsTestPointLetter(key)) {
        record->m_strTestPoint = name;
        record->m_bTestPoint = 1;
        return AddTestPoint(std::move(record), item);
    }
    record->m_strRefDes = name;
    const std::string id = std::to_string(item.m_partId);
    // Both keys are tested before anything is stored, so a refused part changes no map and its
    // record is freed on return.
    if (m_mapById.count(id) || m_mapByName.count(name))
        return false;
    _part* held = record.get();
    m_records.push_back(std::move(record));
    m_mapById[id] = held;
    m_mapByName[name] = held;
    ++m_nCount;
    return true;
}

bool CPartMap::AddTestPoint(std::unique_ptr<_part> record, const CDravDrwgItem& item)
{
    const std::string name = record->m_strTestPoint;
    const auto* pinPoint = platform::objectCast<CDravCPTestPt>(&item);
    if (!pinPoint)
        return Insert(m_mapTestPoints, name, std::move(record));
    record->m_nLinkedPartId = pinPoint->m_part ? pinPoint->m_part->m_partId : -1;
    // The stored number and the map's suffix cross over: kind 1 is stored as 2 in
    // m_mapTestPoints1, kind 2 as 1 in m_mapTestPoints2.
    switch (pinPoint->m_kind) {
    case 0: record->m_nTestPointKind = 0; return Insert(m_mapTestPoints, name, std::move(record));
    case 1: record->m_nTestPointKind = 2; return Insert(m_mapTestPoints1, name, std::move(record));
    case 2: record->m_nTestPointKind = 1; return Insert(m_mapTestPoints2, name, std::move(record));
    default: return false;
    }
}

bool CPartMap::Insert(RecordMap& map, const std::string& key, std::unique_ptr<_part> record)
{
    // Names are unique within one map; the same name may stand in another.
    if (map.count(key))
        return false;
    map[key] = record.get();
    m_records.push_back(std::move(record));
    ++m_nCount;
    return true;
}

void CPartMap::ReadMap(platform::Archive& ar, RecordMap& map)
{
    // A key string takes at least one byte and an object tag two.
    const std::uint32_t count = ar.readCheckedCount(3);
    // A record can be reached from several maps. The set starts with the records already owned, so
    // each is adopted once; a second unique_ptr to it would delete it twice.
    std::unordered_set<const _part*> held;
    for (const auto& record : m_records)
        held.insert(record.get());
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key = ar.readString();
        _part* record = ar.readObjectAs<_part>();
        if (!record)
            continue;
        if (held.insert(record).second)
            m_records.emplace_back(static_cast<_part*>(ar.adopt(record).release()));
        // A repeated key redirects the entry, and the earlier record stays owned by m_records.
        map[std::move(key)] = record;
    }
}

void CPartMap::Serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << static_cast<std::uint16_t>(m_nVersion);
        WriteMap(ar, m_mapSpare2);
        WriteMap(ar, m_mapById);
        // The zero count keeps the place that loading reads into m_mapByName.
        WriteMap(ar, RecordMap{});
        WriteMap(ar, m_mapSpare1);
        WriteMap(ar, m_mapTestPoints);
        WriteMap(ar, m_mapTestPoints2);
        WriteMap(ar, m_mapTestPoints1);
        return;
    }
    std::uint16_t version = 0;
    ar >> version;
    m_nVersion = version;
    if (version == 1)
        ReadMap(ar, m_mapSpare2);
    ReadMap(ar, m_mapById);
    ReadMap(ar, m_mapByName);
    ReadMap(ar, m_mapSpare1);
    ReadMap(ar, m_mapTestPoints);
    ReadMap(ar, m_mapTestPoints2);
    ReadMap(ar, m_mapTestPoints1);
}

} // namespace schematic
