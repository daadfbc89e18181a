/*
 * Works out how long a remote batch takes and what is left of it, and gives the texts for its
 * figures and stages. Start sets the count and the start tick that both remaining-time methods
 * read; until then they give 0.
 */
#include "browser/launcher/farm_status.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace browser {

FarmStatus::FarmStatus(double simTimeMsArg, int simCountArg)
    : simTimeMs(simTimeMsArg), simTimeScaled(simTimeMsArg * kFarmScaledTimeFactor), simCount(simCountArg),
      simCountCopy(simCountArg)
{
}

void FarmStatus::Start(int count, int nowTicks)
{
    simCount = count;
    startTicks = nowTicks;
}

int FarmStatus::EstimatedTicks(int n) const
{
    // In batches of 3, n from 0 to 2 gives one group and 3 to 5 gives two. With the default rates
    // a group costs about 0.8 times simTimeMs, so 4 simulations of 1000 ms come to about 1600
    // ticks.
    const int groups = batchSize > 0 ? (n + batchSize) / batchSize : 1;
    const double ticks = costRate * simTimeMs / costBase * groups + n * perSimulation;
    // A figure beyond an int (or not a number) is held at the int's bounds
    // rather than converted with undefined behaviour.
    if (std::isnan(ticks))
        return 0;
    if (ticks >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (ticks <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(ticks);
}

int FarmStatus::RemainingTicks(int nowTicks) const
{
    if (startTicks == 0)
        return 0;
    // Summed as long long, since an estimate held at INT_MAX plus the start tick would overflow an
    // int.
    const long long remaining = static_cast<long long>(EstimatedTicks(simCount)) + startTicks - nowTicks;
    if (remaining > INT_MAX)
        return INT_MAX;
    if (remaining < INT_MIN)
        return INT_MIN;
    return static_cast<int>(remaining);
}

int FarmStatus::RemainingTicksAfter(int nowTicks, int ended) const
{
    if (startTicks == 0 || ended <= 0 || simCount <= 0)
        return RemainingTicks(nowTicks);
    // With 4 of 10 cases ended after 2000 ticks, a case takes 500 and the 6 left take 3000. An
    // ended count above simCount is cut to it, which gives 0.
    const double perCase = static_cast<double>(nowTicks - startTicks) / std::min(ended, simCount);
    const double remaining = perCase * (simCount - std::min(ended, simCount));
    return remaining >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(std::max(0.0, remaining));
}

std::string FarmStatus::StatusText() const
{
    char text[512];
    std::snprintf(text, sizeof text, "%e,%e,%e,%d,%e,%e,%d", simTimeMs, costRate, costBase, simCount, simTimeScaled,
                  perSimulation, batchSize);
    return text;
}

const char* FarmStageText(FarmStage stage)
{
    switch (stage) {
    case FarmStage::Connecting: return "Connecting to the remote server";
    case FarmStage::Estimating: return "Getting time and cost information";
    case FarmStage::Preparing: return "Preparing Data for the remote server";
    case FarmStage::TransferComplete: return "Data Transfer Complete";
    case FarmStage::ReceivingResults: return "Receiving Results from the remote server";
    case FarmStage::ProcessingResults: return "Processing Simulation Results";
    case FarmStage::SimulationsComplete: return "Remote Simulations Complete";
    case FarmStage::JobFinished: return "Job Finished";
    }
    return "";
}

} // namespace browser
