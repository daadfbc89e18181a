// The farm client's figures and stages: the time estimator a remote batch
// shows before and while it runs, and the eight stages of a remote job that
// its status window lists. Plain data and arithmetic; the clock is the
// caller's (ticks in milliseconds), so every figure can be checked.
#pragma once

#include <array>
#include <string>

namespace browser {

// Estimates how long a farm needs for a batch from the time of one
// simulation. The figures are kept as the farm's request text carries them
// (StatusText).
class FarmStatus {
public:
    // simTimeMs: the estimated time of one simulation in milliseconds;
    // simCount: the number of simulations of the batch.
    FarmStatus(double simTimeMs, int simCount);

    // The job starts now with count simulations.
    void Start(int count, int nowTicks);
    // The ticks (ms) that n simulations take: the per-batch cost of every
    // started group of batchSize simulations (one group even for none), plus
    // perSimulation each, truncated to an integer.
    int EstimatedTicks(int n) const;
    // 0 before Start, else the estimate of simCount from the start on, less
    // the ticks gone by since (negative once the estimate is overdue).
    int RemainingTicks(int nowTicks) const;
    // The ticks left once `ended` of the simCount cases have ended: the
    // ticks gone by since the start spread over the cases left, as the
    // batch has gone so far; before the first case ended, RemainingTicks.
    int RemainingTicksAfter(int nowTicks, int ended) const;
    // "%e,%e,%e,%d,%e,%e,%d" of simTimeMs, costRate, costBase, simCount,
    // simTimeScaled, perSimulation, batchSize.
    std::string StatusText() const;

    bool started() const { return startTicks != 0; }

    int startTicks = 0; // when the job was started; 0 not started
    double simTimeMs = 0.0;
    // One step below the double nearest to 0.8, as the farm expects it.
    double simTimeScaled = 0.0;
    double perSimulation = 0.0;
    double costRate = 0.0006;
    double costBase = 0.00075;
    int simCount = 0;
    int simCountCopy = 0;
    int batchSize = 3;
    std::array<int, 3> reserved{};
};

// The factor of simTimeScaled: 0.79999999999999993, the double just below
// the one nearest to 0.8.
inline constexpr double kFarmScaledTimeFactor = 0.79999999999999993;

// The stages of a remote job, in the order the status window lists them.
enum class FarmStage {
    Connecting,
    Estimating,
    Preparing,
    TransferComplete,
    ReceivingResults,
    ProcessingResults,
    SimulationsComplete,
    JobFinished,
};
inline constexpr int kFarmStageCount = 8;

// The text the status window shows beside a stage.
const char* FarmStageText(FarmStage stage);

} // namespace browser
