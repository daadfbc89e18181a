// The C library's clock() and ftime() for the engine program.
//
// ngspice's shared library reads clock() once per time step (for its timing
// statistics and the pacing of its progress reports). On Linux clock() asks
// the kernel for the process's CPU time, a real system call on every step,
// which made a long transient in the engine about half again as slow as the
// same run in ngspice's own program. It also reads the wall clock through
// ftime() about fourteen times per step (the time spent in each phase of a
// step, for its statistics); each reading goes through the precise clock
// source, which on a virtual machine costs a tenth of the run.
//
// These definitions, in the program itself, take the place of the C
// library's for ngspice too: both come from the coarse clocks (updated at
// each scheduler tick), which are read from memory. clock() counts from the
// start of the engine; ngspice only ever takes differences of its values.
// The statistics lose precision below a few milliseconds; nothing else
// depends on them.
#include <ctime>

namespace {

long long microseconds(clockid_t clock) noexcept
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Where clock() counts from: read once when the program loads and never
// changed. clock() is a C function of the whole process, called by ngspice
// without any context to carry it in, so its starting point is the process's.
const long long g_start = microseconds(CLOCK_MONOTONIC_COARSE);

} // namespace

extern "C" clock_t clock() noexcept
{
    static_assert(CLOCKS_PER_SEC == 1000000, "clock() counts microseconds");
    return static_cast<clock_t>(microseconds(CLOCK_MONOTONIC_COARSE) - g_start);
}

// The layout of struct timeb (<sys/timeb.h>, whose declaration of ftime is
// marked obsolete).
struct timeb {
    time_t time;
    unsigned short millitm;
    short timezone;
    short dstflag;
};

extern "C" int ftime(struct timeb* now) noexcept
{
    timespec coarse{};
    clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
    now->time = coarse.tv_sec;
    now->millitm = static_cast<unsigned short>(coarse.tv_nsec / 1000000);
    now->timezone = 0;
    now->dstflag = 0;
    return 0;
}
