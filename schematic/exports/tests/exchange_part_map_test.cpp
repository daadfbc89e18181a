// The exchange file's part map: which items it takes into which map, and the
// "PartMap" stream written and read back.
#include "schematic/exports/tests/exchange_fixture.h"

#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "schematic/exports/exchange_part_map.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

std::vector<std::uint8_t> Store(CPartMap& map)
{
    platform::MemoryStream ms;
    {
        // The archive is closed and gone before the bytes are taken, so nothing it still buffers
        // can be missing from the result.
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        map.Serialize(ar);
        ar.close();
    }
    return ms.data();
}

void Load(CPartMap& map, const std::vector<std::uint8_t>& bytes)
{
    platform::MemoryStream ms(bytes);
    symbols::CVersionedArchive ar(ms, platform::Archive::Load);
    map.Serialize(ar);
}

// A pin test point of a requested kind (3: kind 2, 4: kind 1, 6: kind 3,
// else kind 0) attached to part, or standing alone.
struct PinTestPoints : test::ExportDrawing {
    // Places the test point on the page and gives it a name and the key 'Y' in the browser. The
    // last constructor argument is 0 only for request 6 and -1 for the others; a null part makes
    // the point stand alone.
    CDravCPTestPt* Add(std::int32_t partId, const std::string& name, std::int32_t requested, CDravPart* part)
    {
        auto tp = std::make_unique<CDravCPTestPt>();
        CDravCPTestPt* raw = tp.get();
        raw->ConstructOnLayer(&Layer(), one, partId, requested, part, requested == 6 ? 0 : -1);
        Page().AddItemWithUndo(std::move(tp), 0);
        browser->refDes[partId] = name;
        browser->keys[partId] = 'Y';
        return raw;
    }
};

TEST(PartMap, PartsByIdAndNameOnceEach)
{
    test::ExportDrawing f;
    CPartMap map;
    CDravPart* r1Item = f.PlacePart(5, "R1", 0, 0);
    EXPECT_TRUE(map.AddPart(*f.drawing, *r1Item));
    EXPECT_TRUE(map.AddPart(*f.drawing, *f.PlacePart(6, "C1", 0, 2000)));
    // Either clash is enough to refuse a part: here the id is new but the name is taken, and below
    // the same item comes a second time. Neither raises the count.
    EXPECT_FALSE(map.AddPart(*f.drawing, *f.PlacePart(7, "R1", 0, 4000))) << "a second R1";
    EXPECT_FALSE(map.AddPart(*f.drawing, *r1Item)) << "part 5 again";
    EXPECT_EQ(map.m_nCount, 2);
    ASSERT_EQ(map.m_mapById.size(), 2u);
    ASSERT_EQ(map.m_mapByName.size(), 2u);
    const _part& r1 = *map.m_mapById.at("5");
    // Both maps point to one record, so a change made through one is seen through the other.
    EXPECT_EQ(map.m_mapByName.at("R1"), &r1);
    EXPECT_EQ(r1.m_strRefDes, "R1");
    EXPECT_EQ(r1.m_strTestPoint, "");
    EXPECT_EQ(r1.m_nFlag, 1);
    EXPECT_EQ(r1.m_bTestPoint, 0);
    EXPECT_EQ(r1.m_nTestPointKind, 0);
    // -1 stands for no linked part.
    EXPECT_EQ(r1.m_nLinkedPartId, -1);
    EXPECT_EQ(r1.m_nPartId, 5);
    EXPECT_TRUE(map.m_mapTestPoints.empty());
}

TEST(PartMap, TestPointsByKind)
{
    PinTestPoints f;
    CDravPart* part = f.PlacePart(5, "R1", 0, 0);
    CDravPart* voltmeter = f.PlacePart(9, "V9", 0, 3000);
    // The browser's key decides here: with 'y' an ordinary part is filed as a test point and not
    // as a part.
    f.browser->keys[9] = 'y';
    struct Case {
        std::int32_t id;
        const char* name;
        std::int32_t requested;
        bool attached;
        // A pointer to member names the map that must receive the record, so one loop can check
        // all three maps.
        CPartMap::RecordMap CPartMap::*map;
        // The recorded kind does not follow the number in the map's name: request 4 goes to
        // m_mapTestPoints1 with kind 2, and request 3 to m_mapTestPoints2 with kind 1.
        std::int32_t kind;
    } cases[] = {
        {20, "TP0", 0, true, &CPartMap::m_mapTestPoints, 0},
        {21, "TP1", 4, true, &CPartMap::m_mapTestPoints1, 2},
        {22, "TP2", 3, true, &CPartMap::m_mapTestPoints2, 1},
        {23, "TPF", 0, false, &CPartMap::m_mapTestPoints, 0},
    };
    CPartMap map;
    for (const Case& c : cases) {
        CDravCPTestPt* tp = f.Add(c.id, c.name, c.requested, c.attached ? part : nullptr);
        ASSERT_TRUE(map.AddPart(*f.drawing, *tp)) << c.name;
        const _part& record = *(map.*c.map).at(c.name);
        EXPECT_EQ(record.m_strTestPoint, c.name);
        EXPECT_EQ(record.m_strRefDes, "");
        EXPECT_EQ(record.m_bTestPoint, 1);
        EXPECT_EQ(record.m_nTestPointKind, c.kind) << c.name;
        EXPECT_EQ(record.m_nLinkedPartId, c.attached ? 5 : -1) << c.name;
        EXPECT_EQ(record.m_nPartId, c.id);
    }
    // A test point that is a part of its own (a voltage test point).
    ASSERT_TRUE(map.AddPart(*f.drawing, *voltmeter));
    EXPECT_EQ(map.m_mapTestPoints.at("V9")->m_nLinkedPartId, -1);
    EXPECT_EQ(map.m_mapTestPoints.at("V9")->m_nTestPointKind, 0);
    // Refused: a kind the map has no place for, and a name taken.
    EXPECT_FALSE(map.AddPart(*f.drawing, *f.Add(24, "TPX", 6, part)));
    // The name TP0 is taken, so neither the new id nor the missing part makes it acceptable.
    EXPECT_FALSE(map.AddPart(*f.drawing, *f.Add(25, "TP0", 0, nullptr)));
    // Four points from the table and the voltmeter; the two refused ones are not counted.
    EXPECT_EQ(map.m_nCount, 5);
    // Part 5 was only linked to and never added itself, and test points do not enter the maps for
    // parts.
    EXPECT_TRUE(map.m_mapById.empty());
    EXPECT_TRUE(map.m_mapByName.empty());
}

TEST(PartMap, StreamLayoutAndReadBack)
{
    PinTestPoints f;
    CPartMap map;
    CDravPart* part = f.PlacePart(5, "R1", 0, 0);
    ASSERT_TRUE(map.AddPart(*f.drawing, *part));
    ASSERT_TRUE(map.AddPart(*f.drawing, *f.Add(21, "TP1", 4, part)));
    const std::vector<std::uint8_t> bytes = Store(map);
    ASSERT_GT(bytes.size(), 10u);
    // Version 1, then the empty spare map, then the by-id map with one entry
    // keyed "5" and the record's class tag.
    const std::vector<std::uint8_t> head = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, '5', 0xFF, 0xFF,
                                            0x00, 0x00, 0x05, 0x00, '_',  'p',  'a',  'r', 't'};
    // Stops the test if the stream is too short, as the iterator arithmetic below would otherwise
    // run past its end.
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    EXPECT_EQ(map.m_mapByName.size(), 1u) << "storing leaves the map in memory as it was";

    CPartMap back;
    Load(back, bytes);
    EXPECT_EQ(back.m_nVersion, 1);
    // By-name entries exist only in the map that was filled from a drawing; code that loads a
    // stream must look parts up by id.
    EXPECT_TRUE(back.m_mapByName.empty()) << "the stream carries an empty by-name map";
    EXPECT_TRUE(back.m_mapSpare1.empty());
    EXPECT_TRUE(back.m_mapSpare2.empty());
    ASSERT_EQ(back.m_mapById.size(), 1u);
    EXPECT_EQ(back.m_mapById.at("5")->m_strRefDes, "R1");
    EXPECT_EQ(back.m_mapById.at("5")->m_nFlag, 1);
    ASSERT_EQ(back.m_mapTestPoints1.size(), 1u);
    const _part& tp = *back.m_mapTestPoints1.at("TP1");
    EXPECT_EQ(tp.m_nTestPointKind, 2);
    // The link is stored as a part id, so it survives the round trip without the drawing.
    EXPECT_EQ(tp.m_nLinkedPartId, 5);
    EXPECT_EQ(tp.m_nPartId, 21);
    // Storing what was loaded must give the same bytes, which also covers fields not compared one
    // by one.
    EXPECT_EQ(Store(back), bytes);
}

TEST(PartMap, OtherVersionsSkipTheSpareMapAndBadDataFailCleanly)
{
    test::ExportDrawing f;
    CPartMap map;
    ASSERT_TRUE(map.AddPart(*f.drawing, *f.PlacePart(5, "R1", 0, 0)));
    std::vector<std::uint8_t> bytes = Store(map);
    ASSERT_GT(bytes.size(), 20u);
    // Version 2 without the spare map in front.
    std::vector<std::uint8_t> other = bytes;
    // The version fills bytes 0 and 1 with the low byte first, and the spare map's zero count
    // fills bytes 2 and 3. Erasing those two gives the layout expected for a version other than 1,
    // where the by-id map follows the version at once.
    other.at(0) = 0x02;
    other.erase(other.begin() + 2, other.begin() + 4);
    CPartMap back;
    Load(back, other);
    EXPECT_EQ(back.m_nVersion, 2);
    ASSERT_EQ(back.m_mapById.size(), 1u);
    EXPECT_EQ(back.m_mapById.at("5")->m_strRefDes, "R1");

    // The cuts fall inside the version, inside the class tag that starts at byte 8, and three
    // bytes before the end. The size check above keeps the subtraction from wrapping round.
    for (std::size_t cut : {std::size_t{1}, std::size_t{9}, bytes.size() - 3}) {
        CPartMap truncated;
        const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_ANY_THROW(Load(truncated, part)) << "cut at " << cut;
    }
    // A record of another class where a part record belongs.
    std::vector<std::uint8_t> wrongClass = bytes;
    // Offset of the class name: two bytes each for version, spare count and by-id count, two for
    // the key "5" with its length, then six for the tag, schema and name length, 14 in all.
    const std::size_t at = 14;
    ASSERT_EQ(wrongClass.at(at), std::uint8_t{'_'});
    // Turns _part into _qart with the length unchanged, so only the class name is wrong and the
    // load must fail on that.
    wrongClass.at(at + 1) = 'q';
    CPartMap wrong;
    EXPECT_THROW(Load(wrong, wrongClass), platform::ArchiveError);
}

} // namespace
} // namespace schematic
