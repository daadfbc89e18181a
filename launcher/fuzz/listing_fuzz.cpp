// libFuzzer target for the reader of a Monte Carlo or optimiser batch
// listing: arbitrary bytes are indexed as the listing's text and turned into
// the tables of the ".out" files. Any text must index and print; a crash, a
// sanitizer report, or tables that grow faster than the listing (a listing
// of a few kilobytes must not print megabytes) is a finding.
#include "launcher/montecarlo_results.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Every byte read gives at most one label or value, and each of those at
// most one cell and one row's frame in the tables.
constexpr std::size_t kTableBytesPerByte = 64;
constexpr std::size_t kTableFrameBytes = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string listing(reinterpret_cast<const char*>(data), size);
    const launcher::ResultIndex index = launcher::IndexResultText(listing);
    const std::string tables = launcher::FormatResultTables("Monte Carlo", "CASE.ckt", index);
    if (tables.size() > kTableBytesPerByte * size + kTableFrameBytes)
        std::abort();
    return 0;
}
