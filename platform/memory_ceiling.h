// A run's memory ceiling: the simulator engine and the script interpreter
// run outside input (a netlist, a script), which can ask for memory without
// end; the ceiling ends such a run with a message and an exit status of its
// own before the machine runs short and the kernel's out-of-memory killer
// picks a process, perhaps another one.
//
// The ceiling is the setting "MemoryCeilingMB" (megabytes, a number or a
// text) under software\Korvalen\Runs, the user's (CurrentUser) before the
// machine's (LocalMachine); without it three quarters of the machine's
// memory; 0 means none. The environment variable KORVALEN_MEMORY_CEILING_MB
// takes the setting's place when set (a run started by another, a test).
// It limits the process's data (RLIMIT_DATA: the heap and its private
// mappings), which the process's children inherit.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline constexpr const char* kMemoryCeilingVariable = "KORVALEN_MEMORY_CEILING_MB";
inline constexpr const char* kMemoryCeilingSetting = "MemoryCeilingMB";
// The exit status of a run ended at its ceiling.
inline constexpr int kMemoryCeilingExitCode = 3;
// AddressSanitizer reserves its shadow and its allocator's regions as
// private mappings, which a data limit refuses at start: a sanitizer build
// runs without the ceiling.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryCeilingEnforced = false;
#else
inline constexpr bool kMemoryCeilingEnforced = true;
#endif

struct MemoryCeiling {
    std::uint64_t megabytes = 0; // 0: none
    std::string from;            // where it comes from, for the message
};

// The ceiling by the rule above. A value that is not a number is passed
// over (with its reason in `problem`) for the next source.
MemoryCeiling memoryCeiling(std::string* problem = nullptr);

// Applies the ceiling to the process, and has an allocation that fails
// there end the process: "<program>: Error: the run reached its memory
// ceiling of N MB (from ...) and is ended." on the error stream, standard
// output flushed, exit status kMemoryCeilingExitCode. False with the reason
// when the limit cannot be set (the process is then unchanged).
bool applyMemoryCeiling(const char* program, const MemoryCeiling& ceiling, std::string& error);

// The message above without its program and full stop, for a caller that meets the ceiling another way (a C
// library's allocation that fails).
std::string memoryCeilingMessage(const MemoryCeiling& ceiling);

} // namespace platform
