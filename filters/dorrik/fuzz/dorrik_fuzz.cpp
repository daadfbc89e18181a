// libFuzzer target for the CSDF reader: arbitrary bytes are loaded as a CSDF
// file, and every vector of every plot that loads is read whole and in a
// part. A load answers one of its result codes; a list of categories has one
// recommendation each; a read answers success with one point per record in
// range, or a code. Anything else, a crash or a sanitizer report is a
// finding.
#include "filters/dorrik/dorrik_reader.h"

#include "tools/fuzz_input_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool knownLoadCode(std::int32_t code)
{
    using namespace filters;
    return code == kDorrikOk || code == kDorrikReadFailed || code == kDorrikBadFormat || code == kDorrikNoSweepVar ||
           code == kDorrikNoData || code == kDorrikVectorData;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void readEveryVector(filters::CDorrikReader& reader, const filters::DorrikPlot& plot)
{
    const std::int64_t half = plot.recordCount / 2;
    for (const std::string& entry : plot.names) {
        const std::string name(filters::bareName(entry));
        filters::DorrikVectorData data;
        std::int32_t code = reader.GetVector(plot.plotName, "*", name, "", data);
        check(code == filters::kDorrikOk || code == filters::kDorrikVectorData);
        if (code == filters::kDorrikOk)
            check(data.x.pointCount() == static_cast<std::size_t>(plot.recordCount) &&
                  data.y.pointCount() == data.x.pointCount());
        code = reader.GetVectorData(plot.plotName, name, name, "", static_cast<std::int32_t>(half), 3, data);
        if (name.empty()) {
            check(code == filters::kDorrikNoSweepVar);
            continue;
        }
        check(code == filters::kDorrikOk || code == filters::kDorrikVectorData);
        if (code == filters::kDorrikOk)
            check(data.y.pointCount() == static_cast<std::size_t>(std::min<std::int64_t>(3, plot.recordCount - half)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzing::FuzzInputPath("dorrik_fuzz", ".csd");
    if (!fuzzing::WriteFuzzInput(path, data, size))
        return 0;
    filters::CDorrikReader reader;
    const std::int32_t code = reader.Load(path);
    check(knownLoadCode(code));
    std::string plots;
    check((reader.Plots(plots) == filters::kDorrikOk) == !reader.plots().empty());
    check(code == filters::kDorrikOk || reader.plots().empty());
    const std::string categories = reader.UsableFilters();
    const std::size_t items = categories.empty() ? 0 : std::count(categories.begin(), categories.end(), '\n') + 1;
    check(reader.RecommendedFilters().size() == items);
    reader.SetFilters(categories);
    for (const filters::DorrikPlot& plot : reader.plots()) {
        std::string vectors;
        check(reader.Vectors(plot.plotName, vectors) == filters::kDorrikOk);
        readEveryVector(reader, plot);
    }
    std::remove(path.c_str());
    return 0;
}
