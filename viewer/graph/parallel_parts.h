// Work over a long array split into consecutive parts, each on a thread of
// its own (the calling thread takes the first part). Short arrays stay on
// the calling thread: below a few million values a thread costs more than
// it saves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace graph {

inline constexpr std::size_t kMaxPartThreads = 8;

// The number of parts for `count` values: 1 below `parallel_from`, else one
// per core up to kMaxPartThreads.
inline std::size_t PartsFor(std::size_t count, std::size_t parallel_from)
{
    if (count < parallel_from)
        return 1;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxPartThreads);
}

// Parts [from, to) of [0, count), numbered 0 .. parts - 1 in order, worked
// on threads of their own while the caller goes on (from part `first` on:
// the caller may take the ones before); the object waits for them when it
// ends (or at Wait).
class BackgroundParts {
public:
    BackgroundParts() = default;
    // work(part, from, to), copied into each thread.
    template <class Work>
    BackgroundParts(std::size_t count, std::size_t parts, const Work& work, std::size_t first = 0)
    {
        threads_.reserve(parts);
        for (std::size_t p = first; p < parts; ++p)
            threads_.emplace_back(
                [work, p, parts, count] { work(p, PartStart(count, parts, p), PartStart(count, parts, p + 1)); });
    }
    BackgroundParts(BackgroundParts&&) noexcept = default;
    BackgroundParts& operator=(BackgroundParts&&) = delete;
    BackgroundParts(const BackgroundParts&) = delete;
    BackgroundParts& operator=(const BackgroundParts&) = delete;
    ~BackgroundParts() { Wait(); }

    void Wait()
    {
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
        threads_.clear();
    }

    static std::size_t PartStart(std::size_t count, std::size_t parts, std::size_t part)
    {
        return count * part / parts;
    }

private:
    std::vector<std::thread> threads_;
};

// Calls work(part, from, to) for every part as BackgroundParts does, the
// first on the calling thread, and returns when every part is done.
template <class Work>
void RunInParts(std::size_t count, std::size_t parts, const Work& work)
{
    parts = std::max<std::size_t>(1, parts);
    BackgroundParts helpers(count, parts, work, 1);
    work(0, 0, BackgroundParts::PartStart(count, parts, 1));
    helpers.Wait();
}

} // namespace graph
