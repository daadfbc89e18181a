#include "platform/crt_rand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace platform;

namespace {

// The generator written out independently: 64-bit arithmetic cut to 32 bits.
std::vector<int> reference(std::uint32_t seed, int count)
{
    std::uint64_t state = seed;
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        state = (state * 214013u + 2531011u) % 4294967296u;
        out.push_back(static_cast<int>((state / 65536u) % 32768u));
    }
    return out;
}

std::vector<int> draw(CrtRandom& r, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(r.rand());
    return out;
}

} // namespace

TEST(CrtRand, KnownSequences)
{
    // The run-time's well-known first values after srand(1) (or no srand at all).
    const std::vector<int> seed1 = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    const std::vector<int> seed42 = reference(42, 10);
    EXPECT_EQ(reference(1, 10), seed1);
    EXPECT_EQ(seed42.front(), 175); // (42 * 214013 + 2531011) >> 16 & 0x7FFF

    CrtRandom unseeded;
    EXPECT_EQ(draw(unseeded, 10), seed1);

    CrtRandom r;
    r.srand(42);
    EXPECT_EQ(draw(r, 10), seed42);
    r.srand(1);
    EXPECT_EQ(draw(r, 10), seed1);
}

TEST(CrtRand, LongRunStaysInRangeAndMatchesFormula)
{
    // Many steps exercise the wrap-around of the 32-bit state.
    for (std::uint32_t seed : {0u, 12345u, 0xFFFFFFFFu}) {
        CrtRandom r(seed);
        const std::vector<int> expected = reference(seed, 5000);
        const std::vector<int> got = draw(r, 5000);
        ASSERT_EQ(got, expected) << "seed " << seed;
        for (int v : got)
            ASSERT_TRUE(v >= 0 && v <= kCrtRandMax);
    }
}

TEST(CrtRand, ProcessWideGeneratorIsSeparateFromPrivateOnes)
{
    crtSrand(42);
    CrtRandom mine(1);
    EXPECT_EQ(mine.rand(), 41);
    EXPECT_EQ(crtRand(), 175); // the private draw did not advance the shared one
    EXPECT_EQ(crtRandom().state(), 42u * 214013u + 2531011u);
}
