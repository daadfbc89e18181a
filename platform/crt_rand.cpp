#include "platform/crt_rand.h"

namespace platform {

int CrtRandom::rand() noexcept
{
    // Unsigned arithmetic wraps modulo 2^32 as the run-time's did.
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

CrtRandom& crtRandom() noexcept
{
    static CrtRandom generator;
    return generator;
}

void crtSrand(std::uint32_t seed) noexcept
{
    crtRandom().srand(seed);
}

int crtRand() noexcept
{
    return crtRandom().rand();
}

} // namespace platform
