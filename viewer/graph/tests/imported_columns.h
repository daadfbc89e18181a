// Columns of an imported plot for the graph tests: real values in volts
// (unit kind 2) with their extremes.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "viewer/graph/graph_trace.h"

namespace graph_test {

inline graph::ImportedColumn column(const std::string& name, std::vector<double> values)
{
    graph::ImportedColumn c;
    c.name = name;
    c.unit_kind = 2;
    c.real = std::move(values);
    c.minimum = *std::min_element(c.real.begin(), c.real.end());
    c.maximum = *std::max_element(c.real.begin(), c.real.end());
    return c;
}

} // namespace graph_test
