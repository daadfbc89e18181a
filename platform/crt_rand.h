// The 15-bit pseudo-random generator that Monte Carlo cases and test patterns
// are drawn from, computed here rather than taken from the C library so that
// a seed gives the same results on every system: a linear congruential generator
//     state = state * 214013 + 2531011 (mod 2^32)
//     value = (state >> 16) & 0x7FFF
// starting from seed 1.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kCrtRandMax = 0x7FFF;

// One generator. Programs share the process-wide one (crtRandom()); tests and
// code that needs a private sequence make their own.
class CrtRandom {
public:
    CrtRandom() = default;
    explicit CrtRandom(std::uint32_t seed) noexcept : state_(seed) {}

    // Restarts the sequence; seed 1 gives the sequence of an unseeded generator.
    void srand(std::uint32_t seed) noexcept { state_ = seed; }
    // The next value, 0 to kCrtRandMax.
    int rand() noexcept;
    std::uint32_t state() const noexcept { return state_; }

private:
    std::uint32_t state_ = 1;
};

// The process-wide generator (used from the UI thread only).
CrtRandom& crtRandom() noexcept;
// Shorthands for the process-wide generator.
void crtSrand(std::uint32_t seed) noexcept;
int crtRand() noexcept;

} // namespace platform
