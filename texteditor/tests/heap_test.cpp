/*
 * Checks the qemem allocation functions: fresh and grown memory reads as zero, and a failed
 * request prints a report, returns null and leaves an existing block usable.
 */
#include "texteditor/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace texteditor {
namespace {

bool AllZero(const void* block, std::size_t from, std::size_t to)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = from; i < to; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

TEST(HeapTest, BlocksAreZeroFilledAndGrowthIsZeroFilled)
{
    EXPECT_EQ(qemem_malloc(0), nullptr);
    void* block = qemem_realloc(nullptr, 100);
    ASSERT_NE(block, nullptr);
    // The block may be larger than asked, so the zero checks cover its whole reported size.
    ASSERT_GE(qemem_size(block), 100u);
    EXPECT_TRUE(AllZero(block, 0, qemem_size(block)));
    const std::size_t before = qemem_size(block);
    // Fills the old block to its last byte, so any zero found after growing comes from the growth
    // itself.
    std::memset(block, 0xAB, before);
    void* grown = qemem_realloc(block, 100000);
    ASSERT_NE(grown, nullptr);
    block = grown;
    EXPECT_EQ(static_cast<unsigned char*>(block)[before - 1], 0xAB);
    EXPECT_TRUE(AllZero(block, before, qemem_size(block)));
    // Size 0 neither frees nor moves the block, so it still has to be freed below.
    EXPECT_EQ(qemem_realloc(block, 0), block);

    qemem_free(block);
    EXPECT_EQ(block, nullptr);
    qemem_free(block); // a null variable stays null
    EXPECT_EQ(block, nullptr);

    void* array = qemem_calloc(10, 8);
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(AllZero(array, 0, 80));
    qemem_free_ptr(array);
}

TEST(HeapTest, AFailedAllocationIsReportedAndTheProgramGoesOn)
{
    // Far more than can be allocated. In the calloc case a quarter of the maximum times 8 is about
    // twice what size_t holds, so the call must notice the overflow instead of allocating a
    // wrapped size.
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
    struct Case {
        const char* name;
        std::function<void*()> allocate;
        const char* report;
    } cases[] = {
        {"malloc", [&] { return qemem_malloc(huge); }, "qemem_malloc: can't allocate"},
        {"calloc overflow", [] { return qemem_calloc(std::numeric_limits<std::size_t>::max() / 4, 8); },
         "qemem_calloc: can't allocate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.allocate(), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.report), std::string::npos);
    }

    QememBlock kept(static_cast<char*>(qemem_malloc(16)));
    kept[0] = 'k';
    testing::internal::CaptureStderr();
    // The failed call returns null and leaves the block alone, so kept remains its owner.
    EXPECT_EQ(qemem_realloc(kept.get(), huge), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qemem_realloc: can't allocate"), std::string::npos);
    EXPECT_EQ(kept[0], 'k'); // the old block is still the caller's
}

} // namespace
} // namespace texteditor
