// The C library's allocator settings and mutex calls for the engine program.
//
// A netlist's command blocks run in ngspice's interpreter, and a loop of
// analyses there (a thousand turns of alter, tran and meas) allocates and
// frees some tens of millions of small blocks. Two things made such a loop
// in the engine half again as slow as in ngspice's own program:
//
//  - ngspice's shared library takes a mutex around each of its allocations
//    and frees, for the background thread it can run a simulation in, which
//    its program does not. The engine never lets it start one: the "bg_"
//    commands are refused, and the engine runs every command of ngspice's in
//    its own thread, so ngspice's mutexes are only ever taken by that thread,
//    each released by the code that took it. The definitions here take the
//    place of the C library's pthread_mutex_lock and pthread_mutex_unlock for
//    the whole process (like clock() in process_clock.cpp); a call from
//    ngspice's library is answered at once, every other caller gets the C
//    library's own.
//  - Most of those blocks are a little larger than the allocator keeps in its
//    fast lists by default (128 bytes); the engine has it keep blocks of up to
//    160 bytes there, its largest setting.
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

using MutexCall = int (*)(pthread_mutex_t*);

// Where ngspice's library has its code, and the C library's mutex calls:
// found when the program starts (the libraries it is linked with are loaded
// before it) and never changed.
struct NgspiceCode {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

NgspiceCode findNgspiceCode() noexcept
{
    NgspiceCode code;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libngspice") == nullptr)
                return 0;
            auto* range = static_cast<NgspiceCode*>(found);
            for (int k = 0; k < info->dlpi_phnum; ++k) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[k];
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
                    continue;
                const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                const std::uintptr_t end = begin + segment.p_memsz;
                range->begin = range->begin == 0 ? begin : std::min(range->begin, begin);
                range->end = std::max(range->end, end);
            }
            return 1;
        },
        &code);
    return code;
}

MutexCall libraryCall(const char* name) noexcept
{
    return reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name));
}

// Set once, before main; read only after that (a call that comes earlier,
// from another library's start, finds the C library's function itself).
std::atomic<MutexCall> g_lock{nullptr};
std::atomic<MutexCall> g_unlock{nullptr};
NgspiceCode g_ngspice;

__attribute__((constructor)) void takeMutexCallsAndAllocatorSettings() noexcept
{
    g_ngspice = findNgspiceCode();
    g_lock = libraryCall("pthread_mutex_lock");
    g_unlock = libraryCall("pthread_mutex_unlock");
    mallopt(M_MXFAST, 160);
}

bool fromNgspice(const void* returnAddress) noexcept
{
    const auto at = reinterpret_cast<std::uintptr_t>(returnAddress);
    return at >= g_ngspice.begin && at < g_ngspice.end;
}

int forward(std::atomic<MutexCall>& call, const char* name, pthread_mutex_t* mutex) noexcept
{
    MutexCall function = call.load(std::memory_order_relaxed);
    if (function == nullptr) {
        function = libraryCall(name);
        call.store(function, std::memory_order_relaxed);
    }
    return function(mutex);
}

} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    if (fromNgspice(__builtin_return_address(0)))
        return 0;
    return forward(g_lock, "pthread_mutex_lock", mutex);
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* mutex) noexcept
{
    if (fromNgspice(__builtin_return_address(0)))
        return 0;
    return forward(g_unlock, "pthread_mutex_unlock", mutex);
}
