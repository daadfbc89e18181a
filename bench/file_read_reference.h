// The reference that a reader's benchmark sets its figures beside: the same
// file's bytes read once, in chunks, with nothing done to them.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds to read the file whole in chunks of chunkBytes.
inline double ReadFileBytesSeconds(const std::string& path, std::size_t chunkBytes)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string chunk(chunkBytes, '\0');
    std::size_t total = 0;
    for (ssize_t got; fd >= 0 && (got = ::read(fd, chunk.data(), chunk.size())) > 0;)
        total += std::size_t(got);
    if (fd >= 0)
        ::close(fd);
    benchmark::DoNotOptimize(total);
    return SecondsSince(start);
}
