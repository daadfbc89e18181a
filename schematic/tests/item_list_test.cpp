// A layer's item list in a file of an older version leaves out the items
// that version did not know.
#include "test_support.h"

#include "schematic/model/art_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace schematic::test {
namespace {

TEST(ItemList, ItemsAnOlderVersionLacksAreLeftOut)
{
    DrawingFixture f;
    // Two parts and one line make three items. The line is the one that version 13 cannot store,
    // so two come back from 13 and all three from 14 on.
    f.PlacePart(0, 0, 0, 1);
    f.PlacePart(0, -3000, 0, 2);
    f.Layer().AddItem(std::make_unique<CDravLine>(&f.Layer(), 0, 0, 1000, 1000));
    struct Case {
        std::int32_t version;
        std::size_t items;
    } cases[] = {{13, 2}, {14, 3}, {18, 3}};
    for (const Case& c : cases) {
        auto back = LoadObject<CDravLayer>(*f.drawing, StoreObject(*f.drawing, &f.Layer(), c.version), c.version);
        ASSERT_TRUE(back) << c.version;
        EXPECT_EQ(back->Count(), c.items) << c.version;
        for (const auto& item : back->Items())
            item->m_layer = nullptr;
    }
}

TEST(ItemList, ALongListWritesItsCountInTheLongForm)
{
    DrawingFixture f;
    // 70000 is above 65535, the largest count that two bytes can hold.
    for (int i = 0; i < 70000; ++i)
        f.Layer().AddItem(std::make_unique<CDravLine>(&f.Layer(), i, 0, i + 10, 10));
    const auto bytes = StoreObject(*f.drawing, &f.Layer(), 18);
    // Two 0xFF bytes announce the long form, then the count follows in four bytes, lowest first:
    // 70000 is 0x00011170, written 70 11 01 00.
    const std::uint8_t longCount[] = {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(longCount), std::end(longCount)), bytes.end());
    // The search shows merely that the bytes occur somewhere; loading them back shows that the
    // count is read the same way.
    auto back = LoadObject<CDravLayer>(*f.drawing, bytes, 18);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 70000u);
}

} // namespace
} // namespace schematic::test
