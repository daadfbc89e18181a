#include "platform/pointer_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

using platform::PointerMap;

namespace {

// Addresses from one array: neighbours differ in their low bits only, the
// case a poor mix of the address would crowd into a few slots.
std::vector<const void*> Keys(std::size_t n)
{
    static std::vector<std::uint64_t> storage(1 << 16);
    std::vector<const void*> keys;
    for (std::size_t i = 0; i < n; ++i)
        keys.push_back(&storage[i]);
    return keys;
}

} // namespace

TEST(PointerMap, AgreesWithAnOrderedMapThroughAddsErasesAndGrowth)
{
    // Random adds, overwrites and erases over a small key set, so that runs
    // of neighbouring slots form, wrap around the table's end and are
    // broken up by erases; after every step the two maps must agree.
    const std::vector<const void*> keys = Keys(300);
    PointerMap<int> map;
    std::map<const void*, int> reference;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const void* key = keys[random() % keys.size()];
        const int value = static_cast<int>(random() % 1000);
        if (random() % 3 == 0) {
            EXPECT_EQ(map.erase(key), reference.erase(key) == 1);
        } else {
            auto [slot, added] = map.findOrAdd(key);
            EXPECT_EQ(added, reference.count(key) == 0);
            *slot = value;
            reference[key] = value;
        }
        ASSERT_EQ(map.size(), reference.size());
        if (step % 97 == 0)
            for (const void* k : keys) {
                const int* found = map.find(k);
                auto it = reference.find(k);
                ASSERT_EQ(found != nullptr, it != reference.end()) << "step " << step;
                if (found) {
                    ASSERT_EQ(*found, it->second);
                }
            }
    }
    std::size_t visited = 0;
    map.forEach([&](const void* k, int v) {
        ++visited;
        EXPECT_EQ(reference.at(k), v);
    });
    EXPECT_EQ(visited, reference.size());
}

TEST(PointerMap, ClearingKeepsOrDropsTheTableAndOwnedValuesGo)
{
    const std::vector<const void*> keys = Keys(1000);
    PointerMap<std::unique_ptr<int>> map;
    map.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        map[keys[i]] = std::make_unique<int>(static_cast<int>(i));
    EXPECT_EQ(map.size(), keys.size());
    EXPECT_EQ(**map.find(keys[500]), 500);
    EXPECT_EQ(map.find(nullptr), nullptr);
    EXPECT_FALSE(map.erase(nullptr));

    map.clearEntries();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(keys[500]), nullptr);
    map[keys[3]] = std::make_unique<int>(3);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_TRUE(map.contains(keys[3]));

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains(keys[3]));
    map[keys[4]] = std::make_unique<int>(4);
    EXPECT_EQ(**map.find(keys[4]), 4);
}
