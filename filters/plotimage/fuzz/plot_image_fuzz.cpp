// libFuzzer target for the plot-image block reader: arbitrary bytes are
// opened as a block. A rejected block must leave a message and nothing
// readable; an accepted one is read in full (names, every point, the
// optional values). A crash or a sanitizer report is a finding.
#include "filters/plotimage/plot_image_reader.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    filters::PlotImageReader reader;
    if (!reader.open(std::span<const std::uint8_t>(data, size))) {
        if (reader.error().empty() || reader.axis(0).inUse || !reader.source().empty())
            std::abort();
        return 0;
    }
    double sum = 0;
    std::size_t length =
        reader.source().size() + reader.date().size() + reader.plotName().size() + reader.plotType().size();
    std::vector<double> values;
    for (std::size_t a = 0; a < 3; ++a) {
        const filters::PlotImageReader::Axis& axis = reader.axis(a);
        length += axis.name.size();
        for (std::size_t i = 0; i < axis.count; ++i)
            sum += axis.real(i) + axis.imag(i);
        axis.appendValues(values);
    }
    for (std::size_t i = 0; i < reader.optionalCount(); ++i)
        sum += reader.optionalValue(i);
    // Keep the reads from being optimised away.
    if (length == static_cast<std::size_t>(-1) && sum == 0.5)
        std::abort();
    return 0;
}
