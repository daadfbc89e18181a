// The cost calculator shown before a batch goes to the farm: the batch's
// estimated cost from the number of simulations, the time of one and this
// computer's speed, checked against the cost the user authorizes. Plain
// values and rules; its window (farm_windows) only shows them.
#pragma once

#include <cstddef>
#include <string>

namespace browser {

// The profile whose "Farm" section the client reads: the editor's, which
// hosts the browser library.
inline constexpr const char* kFarmProfile = "Drav5";
inline constexpr const char* kFarmSection = "Farm";
inline constexpr const char* kFarmSpeedMissing =
    "You must enter a value for computer speed,\nsee help for instructions";
inline constexpr const char* kFarmCostTooHigh =
    "Estimated cost is greater than max cost.\nPlease correct and re-submit";
inline constexpr const char* kFarmBalanceUnknown = "TODO, get balance from the Farm";

inline constexpr std::size_t kFarmAddressLimit = 255;

// How the user waits for a farm batch (the "Mode" radio group).
enum class FarmWaitMode { WaitForFarm = 0, NotifyWhenFinished = 1 };

// The calculator's values, as the window's controls show them.
struct FarmCostCalculator {
    // time: the estimated time of one simulation in seconds; count: the
    // number of simulations of the batch.
    FarmCostCalculator(double time, int count);

    // The window opens: the speed and the farm's address (the submit host
    // of the farm settings, shown only) from the profile's "Farm" section;
    // the estimated cost, and 1.25 times it as the authorized cost.
    void Open(const std::string& profile);
    // "DoCalc": the estimated cost from the values; false, leaving it, when
    // the speed is 0 (message says so).
    bool Calculate(std::string& message);
    // "Simulate": false, with the message, when the estimated cost is above
    // the authorized cost (the window stays). Otherwise the speed (when
    // changed and not 0) is written to the profile; the farm's address is
    // the farm settings' own, changed only there.
    bool Accept(const std::string& profile, std::string& message);

    int simCount = 0;
    double estimatedCost = 0.0;
    double estimatedTime = 0.0; // seconds
    double lastTime = 0.0;      // seconds
    double authorizedCost = 0.0;
    double computerSpeed = 0.0;
    std::string farmAddress; // at most kFarmAddressLimit characters
    double accountBalance = 0.0;
    FarmWaitMode waitMode = FarmWaitMode::WaitForFarm;
    std::string savedSpeedText;
    // "Eliminate print commands": the remote batch's netlists then carry no
    // print lines (the document's run state takes it on Simulate).
    bool eliminatePrintCommands = true;
};

// Whether the profile names a cluster to send batches to (its "Job
// Folder" is set): only then is a remote run offered.
bool FarmConfigured(const std::string& profile);

// The estimated time of one simulation as the estimator takes it:
// milliseconds, truncated.
double FarmEstimatorTimeMs(double estimatedSeconds);

} // namespace browser
