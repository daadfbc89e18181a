// The resident memory of the test process, for tests that show that a
// request does not grow it.
#pragma once

#include <cstddef>
#include <fstream>

#include <unistd.h>

namespace script_test {

inline std::size_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace script_test
