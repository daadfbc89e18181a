#include "engine/deck_measures.h"

#include "engine/ngspice_session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace engine {
namespace {

// "tran2" -> "tran".
std::string plotKindOf(std::string name)
{
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
        name.pop_back();
    return name;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The values of the constant vectors that the statements name.
std::vector<std::pair<std::string, double>> parameterValues(NgspiceSession& spice,
                                                            const std::vector<PreparedDeck::Measure>& measures)
{
    std::vector<std::pair<std::string, double>> values;
    if (std::none_of(measures.begin(), measures.end(), [](const auto& m) { return !m.parameters.empty(); }))
        return values;
    for (const SimVector& vector : spice.plot("const").vectors)
        for (const PreparedDeck::Measure& m : measures)
            if (contains(m.parameters, vector.name) && !vector.real.empty())
                values.emplace_back(vector.name, vector.real.front());
    return values;
}

} // namespace

std::string DeckMeasures::commandWithValues(const PreparedDeck::Measure& measure,
                                            const std::vector<std::pair<std::string, double>>& constants)
{
    std::string command = measure.command;
    for (const std::string& name : measure.parameters) {
        const auto value =
            std::find_if(constants.begin(), constants.end(), [&](const auto& c) { return c.first == name; });
        const std::size_t at = command.find(name);
        if (value == constants.end() || at == std::string::npos)
            continue;
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value->second);
        command.replace(at, name.size(), text);
    }
    return command;
}

std::string DeckMeasures::analysisOf(const std::string& plot)
{
    return plotKindOf(plot);
}

std::vector<std::string> DeckMeasures::measureNewPlots(NgspiceSession& spice)
{
    std::vector<std::string> fresh;
    for (const std::string& plot : spice.plots())
        if (!contains(seenPlots_, plot))
            fresh.push_back(plot);
    seenPlots_.insert(seenPlots_.end(), fresh.begin(), fresh.end());
    const bool anyToMeasure = std::any_of(fresh.begin(), fresh.end(), [this](const std::string& plot) {
        return std::any_of(measures_.begin(), measures_.end(),
                           [&](const auto& m) { return m.analysis == plotKindOf(plot); });
    });
    if (!anyToMeasure)
        return fresh;
    const std::string current = spice.currentPlot();
    const std::vector<std::pair<std::string, double>> values = parameterValues(spice, measures_);
    for (const std::string& plot : fresh) {
        const std::string kind = plotKindOf(plot);
        for (const PreparedDeck::Measure& m : measures_) {
            if (m.analysis != kind)
                continue;
            if (!contains(measuredAnalyses_, kind))
                measuredAnalyses_.push_back(kind);
            spice.command("setplot " + plot);
            spice.command(commandWithValues(m, values));
        }
    }
    if (!current.empty())
        spice.command("setplot " + current);
    return fresh;
}

std::vector<std::string> DeckMeasures::unmeasured() const
{
    std::vector<std::string> warnings;
    for (const PreparedDeck::Measure& m : measures_)
        if (!contains(measuredAnalyses_, m.analysis))
            warnings.push_back("Warning: no " + m.analysis + " results for: " + m.command);
    return warnings;
}

} // namespace engine
