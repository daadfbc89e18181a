/*
 * Works out how much memory a run may use and imposes that limit on the process. memoryCeiling
 * tries the environment, the two registry hives and the physical memory in turn, and the first
 * source that yields a number wins. applyMemoryCeiling turns the result into a soft RLIMIT_DATA,
 * stores the final message in a static buffer and installs a new handler. From then on a failing
 * operator new lands in endAtCeiling, which prints that buffer, so the buffer is filled before the
 * handler goes in.
 */
#include "platform/memory_ceiling.h"

#include "platform/registry.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace platform {
namespace {

// std::from_chars skips no blanks and must reach the end of the text, so " 512 " gives 512 while
// "512MB", "-1" and an empty text give nothing. The bound of 2^40 keeps the later shift to bytes
// within 64 bits: 2^40 << 20 is 2^60.
std::optional<std::uint64_t> megabytesIn(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::uint64_t value = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failed != std::errc() || end != text.data() + text.size() || value > (std::uint64_t{1} << 40))
        return std::nullopt;
    return value;
}

// Writes `problem` only for a text that is no number; an absent key or value leaves it as it was.
std::optional<std::uint64_t> settingIn(RegHive hive, std::string& problem)
{
    RegKey key = RegKey::root(hive, RegAccess::Read);
    for (const std::string_view level : {std::string_view("software"), kMakerKey, std::string_view("Runs")})
        if (key)
            key = key.open(level, RegAccess::Read);
    if (!key)
        return std::nullopt;
    if (const std::optional<std::uint32_t> number = key.getDword(kMemoryCeilingSetting))
        return *number;
    const std::optional<std::string> text = key.getString(kMemoryCeilingSetting);
    if (!text)
        return std::nullopt;
    std::optional<std::uint64_t> value = megabytesIn(*text);
    if (!value)
        problem =
            "the setting " + std::string(kMemoryCeilingSetting) + " \"" + *text + "\" is not a number of megabytes";
    return value;
}

// The message of the allocation that fails, made when the ceiling is
// applied: an allocation that fails cannot make it then.
std::array<char, 256>& failureText()
{
    static std::array<char, 256> text{};
    return text;
}

void endAtCeiling()
{
    // std::_Exit runs no destructors or exit handlers, so buffered output is flushed by hand. The
    // message goes out through write, which needs no heap.
    std::fflush(stdout);
    const char* text = failureText().data();
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    std::_Exit(kMemoryCeilingExitCode);
}

} // namespace

MemoryCeiling memoryCeiling(std::string* problem)
{
    std::string reason;
    MemoryCeiling ceiling;
    if (const char* given = std::getenv(kMemoryCeilingVariable); given != nullptr) {
        if (const std::optional<std::uint64_t> value = megabytesIn(given)) {
            ceiling.megabytes = *value;
            ceiling.from = kMemoryCeilingVariable;
            return ceiling;
        }
        reason = std::string(kMemoryCeilingVariable) + " \"" + given + "\" is not a number of megabytes";
    }
    for (const RegHive hive : {RegHive::CurrentUser, RegHive::LocalMachine}) {
        if (const std::optional<std::uint64_t> value = settingIn(hive, reason)) {
            ceiling.megabytes = *value;
            ceiling.from = std::string("the setting ") + kMemoryCeilingSetting;
            if (problem != nullptr)
                *problem = reason;
            return ceiling;
        }
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // Dividing before multiplying keeps the product small, and the shift applies to all of it:
    // 4194304 pages of 4096 bytes give 12288 MB. If sysconf reports nothing usable, megabytes
    // stays 0, which means no ceiling.
    if (pages > 0 && pageSize > 0)
        ceiling.megabytes = static_cast<std::uint64_t>(pages) / 4 * 3 * static_cast<std::uint64_t>(pageSize) >> 20;
    ceiling.from = "three quarters of the machine's memory";
    if (problem != nullptr)
        *problem = reason;
    return ceiling;
}

std::string memoryCeilingMessage(const MemoryCeiling& ceiling)
{
    return "Error: the run reached its memory ceiling of " + std::to_string(ceiling.megabytes) + " MB (" +
           ceiling.from + ") and is ended";
}

bool applyMemoryCeiling(const char* program, const MemoryCeiling& ceiling, std::string& error)
{
    if (ceiling.megabytes == 0 || !kMemoryCeilingEnforced)
        return true;
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0) {
        error = std::string("the memory ceiling cannot be read: ") + std::strerror(errno);
        return false;
    }
    const rlim_t wanted = static_cast<rlim_t>(ceiling.megabytes) << 20;
    // A soft limit above the hard one would make setrlimit fail, so a finite hard limit caps it.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) {
        error = std::string("the memory ceiling cannot be set: ") + std::strerror(errno);
        return false;
    }
    std::snprintf(failureText().data(), failureText().size(), "%s: %s.\n", program,
                  memoryCeilingMessage(ceiling).c_str());
    std::set_new_handler(endAtCeiling);
    return true;
}

} // namespace platform
