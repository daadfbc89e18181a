// libFuzzer target for the raw file beside a listing: arbitrary bytes are
// read as a raw file's plots, and each plot's first and last points of every
// variable are read. A plot whose values reach past the file's end, a read
// refused within a plot, a crash, a sanitizer report or a leak is a finding.
#include "filters/pellmark/raw_companion.h"

#include "tools/fuzz_input_file.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzing::FuzzInputPath("raw_companion_fuzz", ".raw");
    if (!fuzzing::WriteFuzzInput(path, data, size))
        return 0;
    const filters::ListingFile file(path);
    std::vector<filters::RawSection> sections;
    if (!file.isOpen() || !filters::readRawSections(file, sections))
        return 0;
    std::vector<double> scratch, values;
    for (const filters::RawSection& s : sections) {
        if (s.names.empty() || s.dataOffset + s.points * s.rowBytes() > size)
            __builtin_trap();
        std::vector<filters::RawColumn> all;
        for (std::size_t v = 0; v < s.names.size(); ++v)
            all.push_back({static_cast<int>(v), s.complex, &values});
        const std::uint64_t head = s.points < 3 ? s.points : 3;
        if (!filters::readRawColumns(file, s, all, 0, head, scratch) ||
            !filters::readRawColumns(file, s, all, s.points - head, s.points, scratch))
            __builtin_trap();
        if (values.size() != 2 * head * s.valuesPerPoint())
            __builtin_trap();
        values.clear();
    }
    return 0;
}
