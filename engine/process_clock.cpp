// The C library's clock() for the engine program.
//
// ngspice's shared library reads clock() once per time step (for its timing
// statistics and the pacing of its progress reports). On Linux clock() asks
// the kernel for the process's CPU time, a real system call on every step,
// which made a long transient in the engine about half again as slow as the
// same run in ngspice's own program. This definition, in the program itself,
// takes the place of the C library's for ngspice too: the time since the
// engine started, read from the coarse monotonic clock, which costs no
// system call. ngspice only ever takes differences of clock() values.
#include <ctime>

namespace {

long long microsecondsNow() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

const long long g_start = microsecondsNow();

} // namespace

extern "C" clock_t clock() noexcept
{
    static_assert(CLOCKS_PER_SEC == 1000000, "clock() counts microseconds");
    return static_cast<clock_t>(microsecondsNow() - g_start);
}
