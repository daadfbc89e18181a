// What the graph benchmarks run in: Qt's application object drawing
// offscreen (no display is needed) and an interpreter session, which the
// graph objects reach for their vectors and units.
#pragma once

#include "script/script.h"
#include "viewer/graph/graph_trace.h"

#include <QGuiApplication>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline int offscreen_platform()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return 0;
}

class OffscreenGraph {
public:
    // The platform is chosen before the application object is made.
    OffscreenGraph(int& argc, char** argv) : app_((offscreen_platform(), argc), argv) {}

private:
    QGuiApplication app_;
    script::StringSink sink_;
    script::ScriptSession session_{&sink_};
};

// A noisy damped sine of n points over x = 0 .. n - 1: the columns "time"
// and y_name, of the given unit kind.
inline graph::ImportedPlot noisy_damped_sine(int n, const std::string& y_name, int unit_kind)
{
    const auto column = [unit_kind](const std::string& name, std::vector<double> values, double lo, double hi) {
        graph::ImportedColumn c;
        c.name = name;
        c.unit_kind = unit_kind;
        c.real = std::move(values);
        c.minimum = lo;
        c.maximum = hi;
        return c;
    };
    std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        xs[static_cast<std::size_t>(i)] = i;
        ys[static_cast<std::size_t>(i)] = std::sin(t * 60) * std::exp(-t * 2) + noise(random);
    }
    graph::ImportedPlot data;
    data.columns = {column("time", std::move(xs), 0, n - 1), column(y_name, std::move(ys), -1.1, 1.1)};
    return data;
}

} // namespace bench
