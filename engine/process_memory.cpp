// The C library's allocator settings and ngspice's mutex calls in the engine
// program.
//
// A netlist's command blocks run in ngspice's interpreter, and a loop of
// analyses there (a thousand turns of alter, tran and meas) allocates and
// frees hundreds of millions of small blocks. Two things made such a loop
// in the engine slower than in ngspice's own program (1.6 times its time,
// then 1.3 times with the C library's own allocator and mutex calls):
//
//  - ngspice's shared library takes a mutex around each of its allocations
//    and frees, for the background thread it can run a simulation in, which
//    its program does not. The engine never lets it start one: the "bg_"
//    commands are refused, and the engine runs every command of ngspice's in
//    its own thread, so ngspice's mutexes are only ever taken by that thread,
//    each released by the code that took it. When the program starts, the
//    library's own calls of pthread_mutex_lock and pthread_mutex_unlock are
//    bound to a function that returns at once (bindLibraryImports); every
//    other library and the program keep the C library's. (Answering them in
//    a definition of the whole process, which had to tell ngspice's calls
//    from the others' by their return address, cost some hundredths.)
//  - The allocations themselves: their number grows with the plots that the
//    loop has made (ngspice walks and copies lists of them), and the C
//    library's allocator took half of a 1,000-turn loop. The library's
//    malloc, calloc, realloc and free are bound to the engine's heap of
//    small blocks (small_block_heap.h), whose lists by size take and give a
//    block in a few instructions: the loop now takes about as long as in
//    ngspice's program. Larger blocks still come from the C library, whose
//    fast lists the engine has keep blocks of up to 160 bytes (its largest
//    setting; for the other libraries' small blocks).
#include "engine/library_imports.h"
#include "engine/small_block_heap.h"

#include <malloc.h>
#include <pthread.h>

#include <iterator>

namespace {

int lockTakenAtOnce(pthread_mutex_t*) noexcept
{
    return 0;
}

// Runs before main, once the libraries that the program is linked with
// (ngspice's among them) are loaded.
__attribute__((constructor)) void takeMutexCallsAndAllocatorSettings() noexcept
{
    namespace heap = engine::ngspiceAllocator;
    static const engine::ImportBinding kNgspiceImports[] = {
        {"pthread_mutex_lock", reinterpret_cast<void*>(&lockTakenAtOnce)},
        {"pthread_mutex_unlock", reinterpret_cast<void*>(&lockTakenAtOnce)},
        {"malloc", reinterpret_cast<void*>(&heap::allocate)},
        {"calloc", reinterpret_cast<void*>(&heap::allocateZeroed)},
        {"realloc", reinterpret_cast<void*>(&heap::reallocate)},
        {"free", reinterpret_cast<void*>(&heap::release)},
    };
    // ngspice runs in this thread, the program's main thread.
    heap::takeNgspiceHeap();
    engine::bindLibraryImports("libngspice", kNgspiceImports, std::size(kNgspiceImports));
    mallopt(M_MXFAST, 160);
}

} // namespace
