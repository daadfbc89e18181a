// The limits of a list of values as a plain value-by-value reading finds
// them: the reference against which the graph vectors' faster scans are
// checked.
#pragma once

#include <cfloat>
#include <cstddef>
#include <vector>

namespace graph_test {

struct ValueByValueLimits {
    double minimum = DBL_MAX, maximum = -DBL_MAX;
    bool rise = false, fall = false;
};

inline ValueByValueLimits ReadValueByValue(const std::vector<double>& values)
{
    ValueByValueLimits e;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (v < e.minimum)
            e.minimum = v;
        if (v > e.maximum)
            e.maximum = v;
        e.rise = e.rise || (i > 0 && v > values[i - 1]);
        e.fall = e.fall || (i > 0 && v < values[i - 1]);
    }
    return e;
}

} // namespace graph_test
