/*
 * Checks that a guard sets a variable for the length of a scope and puts the former value back
 * when the scope ends normally, by an exception or inside another guard.
 */
#include "platform/scoped_value.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using platform::ScopedValue;

TEST(ScopedValue, GivesTheFormerValueBackOnReturnAndOnException)
{
    bool busy = false;
    {
        const ScopedValue<bool> guard(busy, true);
        EXPECT_TRUE(busy);
    }
    EXPECT_FALSE(busy);

    // Declared outside the throwing block so that it can be read after unwinding.
    std::string mode = "plain";
    EXPECT_THROW(
        {
            const ScopedValue<std::string> guard(mode, "saving");
            EXPECT_EQ(mode, "saving");
            throw std::runtime_error("write failed");
        },
        std::runtime_error);
    EXPECT_EQ(mode, "plain");

    // Nested guards unwind in order: the inner one gives back the outer value.
    int depth = 0;
    {
        const ScopedValue<int> outer(depth, 1);
        {
            const ScopedValue<int> inner(depth, 2);
            EXPECT_EQ(depth, 2);
        }
        EXPECT_EQ(depth, 1);
    }
    EXPECT_EQ(depth, 0);
}
