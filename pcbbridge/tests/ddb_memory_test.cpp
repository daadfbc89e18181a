/*
 * Checks the growing array, the record size arithmetic and the upper-casing. The tests share no
 * state and touch no file.
 */
#include "pcbbridge/ddb_memory.h"

#include <gtest/gtest.h>

#include <string>

using namespace ddb;

TEST(DdbArrayTest, CapacityGrowsByTheArraysStep)
{
    struct Case {
        DdbArrayStep step;
        std::size_t adds;
        std::size_t capacity;
    };
    // Capacity is the element count rounded up to a multiple of the step: with a step of 2, the
    // third pin moves it from 2 to 4.
    const Case cases[] = {
        {DdbArrayStep::Pins, 1, 2},   {DdbArrayStep::Pins, 2, 2},    {DdbArrayStep::Pins, 3, 4},
        {DdbArrayStep::Parts, 1, 20}, {DdbArrayStep::Parts, 21, 40}, {DdbArrayStep::NameTable, 17, 32},
    };
    for (const Case& c : cases) {
        DdbArray<int> array(c.step);
        for (std::size_t i = 0; i < c.adds; ++i)
            ASSERT_EQ(array.Add(static_cast<int>(i)), static_cast<long>(i));
        EXPECT_EQ(array.Capacity(), c.capacity) << "step " << static_cast<int>(c.step) << ", " << c.adds << " adds";
        EXPECT_EQ(array.Count(), c.adds);
    }
}

TEST(DdbArrayTest, InsertKeepsTheOrderAroundThePosition)
{
    DdbArray<std::string> array(DdbArrayStep::Nets);
    array.Add("a");
    array.Add("c");
    EXPECT_EQ(array.Insert(1, "b"), 1);
    // Position 3 equals the count by now, so this insert appends.
    EXPECT_EQ(array.Insert(3, "d"), 3);
    std::string joined;
    for (const std::string& s : array)
        joined += s;
    EXPECT_EQ(joined, "abcd");
    array.Erase(0);
    EXPECT_EQ(array[0], "b");
}

TEST(DdbMemoryTest, RecordSizeCountsTheTrailingArrayBeyondItsFirstElement)
{
    // A record ending in a text: count is the text's length + 1, element size 1.
    EXPECT_EQ(DdbRecordSize(24, std::string().size() + 1, 1), 24u);
    // 24 + (4 - 1) * 1 = 27: the fixed size already holds the first element, so a count of 0 adds
    // nothing either.
    EXPECT_EQ(DdbRecordSize(24, std::string("abc").size() + 1, 1), 27u);
    EXPECT_EQ(DdbRecordSize(16, 5, 8), 48u);
    EXPECT_EQ(DdbRecordSize(16, 0, 8), 16u);
    EXPECT_EQ(DdbRecordSize(16, static_cast<std::size_t>(-1), 8), 0u) << "overflow is refused";
    void* block = DdbAllocRecord(24, 4, 1);
    ASSERT_NE(block, nullptr);
    DdbFree(block);
}

TEST(DdbMemoryTest, ToUpperTurnsOnlyAsciiLetters)
{
    // The hex escape ends before z, which is no hex digit, so \xe9 is one byte above ASCII and
    // must come through unchanged.
    std::string text = "baetmp_x9\xe9z";
    DdbToUpper(text);
    EXPECT_EQ(text, "BAETMP_X9\xe9Z");
}
