#include "schematic/shell/ruler.h"

#include <algorithm>
#include <cmath>

namespace schematic {

namespace {

// Centimetres against inches: a minor tick of 2 mm for a tenth of an inch,
// and the shift that puts the centimetre 0 on the inch 0 (the scale starts
// at -10 inches, which is -25.4 cm: the first labelled centimetre is -26).
constexpr double kMinorCmPerInchTick = 0.7874015748031495;
constexpr double kInchesPerMillimetre = 0.03937007874015748;
constexpr int kFirstInchLabel = -10;
constexpr int kFirstCmLabel = -26;

// One run of ticks: tick i stands at trunc(i * spacing) - offset; every
// `every`th one is labelled first + i / every; short ticks only when
// withShort. Only ticks within [0, visible] are kept, and the loop starts
// at the first of them so that a far scrolled ruler costs no more.
struct TickRun {
    double spacing;
    unsigned every;
    double offset;
    int first;
    bool withShort;
};

void AddTicks(const TickRun& run, int visible, std::vector<RulerTick>& out)
{
    const double lastIndex = std::floor((run.offset + visible) / run.spacing);
    double i = std::max(0.0, std::floor(run.offset / run.spacing));
    for (; i <= lastIndex; i += 1) {
        const long long index = static_cast<long long>(i);
        const double pos = std::trunc(i * run.spacing) - run.offset;
        if (pos < 0 || pos > visible)
            continue;
        const bool labelled = index % run.every == 0;
        if (!labelled && !run.withShort)
            continue;
        RulerTick tick;
        tick.position = static_cast<int>(pos);
        tick.length = labelled ? kRulerLongTick : kRulerShortTick;
        tick.labelled = labelled;
        if (labelled)
            tick.label = run.first + static_cast<int>(index / run.every);
        out.push_back(tick);
    }
}

} // namespace

bool IsMetricUnitsText(std::string_view text)
{
    return text == "cm";
}

std::string RulerUnitsText(std::int32_t unitsPreference)
{
    return unitsPreference == 1 ? "cm" : "in.";
}

std::vector<RulerTick> RulerTicks(const RulerScale& scale, bool metric, int origin, int visibleLength)
{
    std::vector<RulerTick> ticks;
    if (!(scale.spacing > 0) || scale.ticksPerLabel == 0 || visibleLength < 0)
        return ticks;
    if (!metric) {
        AddTicks(
            {scale.spacing, scale.ticksPerLabel, static_cast<double>(origin), kFirstInchLabel, scale.spacing >= 200},
            visibleLength, ticks);
        return ticks;
    }
    // Rounded to a billionth: 254 inch units must give 2 mm ticks of exactly
    // 200, not 199.99999999999997, or every centimetre would stand one unit
    // short of its inch and 100-unit ticks would be taken for smaller ones.
    const double minor = std::round(scale.spacing * kMinorCmPerInchTick * 1e9) / 1e9;
    const unsigned every = std::max(1u, scale.ticksPerLabel / 2);
    const double shift = 6.0 * scale.ticksPerLabel * scale.spacing * kInchesPerMillimetre;
    AddTicks({minor, every, origin + shift, kFirstCmLabel, minor >= 100}, visibleLength, ticks);
    return ticks;
}

RulerScale RulerScaleForZoom(double zoom)
{
    return {254.0 * zoom, 10};
}

int RulerThickness(int longTickPixels, int fontHeight, int fontInternalLeading, int borders)
{
    return longTickPixels + fontHeight - fontInternalLeading + borders;
}

} // namespace schematic
