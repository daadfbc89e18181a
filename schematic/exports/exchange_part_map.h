#pragma once
// The part map of the exchange file: the drawing's parts and test points
// under their reference designators, part ids and test-point names, written
// as the file's "PartMap" stream and read back with the same layout.
#include "platform/archive.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;
class CDravDrwgItem;

// One part or test point of the map.
class _part : public platform::Object {
    KORVALEN_DECLARE_SERIAL(_part)
public:
    void serialize(platform::Archive& ar) override;

    std::string m_strSpare;
    std::string m_strRefDes;    // an ordinary part's reference designator
    std::string m_strTestPoint; // a test point's name
    std::int32_t m_nFlag = 0;
    std::int32_t m_bTestPoint = 0;
    // 0: ordinary part, voltage test point or pin test point of kind 0;
    // 2: pin test point of kind 1; 1: pin test point of kind 2.
    std::int32_t m_nTestPointKind = -1;
    std::int32_t m_nLinkedPartId = -1; // the part a pin test point is attached to
    std::int32_t m_nPartId = -1;
    std::vector<std::string> m_arrSpare;
};

class CPartMap {
public:
    // Records by key; the map owns every record once, whichever maps hold it.
    using RecordMap = std::map<std::string, _part*>;

    CPartMap() = default;
    CPartMap(const CPartMap&) = delete;
    CPartMap& operator=(const CPartMap&) = delete;

    // Adds a placed part or test point (part id 0 or more); false when the
    // item is refused: its name or id is in the map already, or it is a pin
    // test point of an unknown kind.
    bool AddPart(CDravDrawing& drawing, const CDravDrwgItem& item);
    // The "PartMap" stream. Storing writes the by-name map empty (the
    // records travel in the by-id map); loading adds to the maps.
    void Serialize(platform::Archive& ar);

    RecordMap m_mapByName;
    RecordMap m_mapSpare1;
    RecordMap m_mapById;
    RecordMap m_mapTestPoints;  // voltage test points and pin test points of kind 0
    RecordMap m_mapTestPoints2; // pin test points of kind 2
    RecordMap m_mapTestPoints1; // pin test points of kind 1
    RecordMap m_mapSpare2;
    std::int32_t m_nVersion = 1;
    std::int32_t m_nCount = 0; // records added; not stored

private:
    bool AddTestPoint(std::unique_ptr<_part> record, const CDravDrwgItem& item);
    bool Insert(RecordMap& map, const std::string& key, std::unique_ptr<_part> record);
    void ReadMap(platform::Archive& ar, RecordMap& map);

    std::vector<std::unique_ptr<_part>> m_records;
};

} // namespace schematic
