/*
 * Works out what a batch costs and whether it may go, and keeps the speed in the profile. Open
 * comes first: it loads the speed and sets both costs. Calculate refreshes the estimate after a
 * change, and Accept judges that stored estimate without working it out again.
 */
#include "browser/launcher/farm_cost.h"

#include "browser/parts/part_document.h"
#include "common/spice_number.h"
#include "platform/registry.h"

#include <cmath>

namespace browser {

FarmCostCalculator::FarmCostCalculator(double time, int count) : simCount(count), estimatedTime(time), lastTime(time) {}

void FarmCostCalculator::Open(const std::string& profile)
{
    computerSpeed = 0.0;
    savedSpeedText = platform::getProfileString(profile, kFarmSection, "This Computers Speed");
    // Missing or unreadable text counts as speed 0, which Calculate refuses.
    if (!savedSpeedText.empty() && !ParseSpiceValue(savedSpeedText, computerSpeed))
        computerSpeed = 0.0;
    farmAddress = platform::getProfileString(profile, kFarmSection, "Farm IP").substr(0, kFarmAddressLimit);
    estimatedCost = simCount * computerSpeed * estimatedTime;
    // 10 simulations of 30 s at speed 2 cost 600, so 750 is authorized.
    authorizedCost = estimatedCost * 1.25;
}

bool FarmCostCalculator::Calculate(std::string& message)
{
    if (computerSpeed == 0.0) {
        message = kFarmSpeedMissing;
        return false;
    }
    estimatedCost = computerSpeed * simCount * estimatedTime;
    return true;
}

bool FarmCostCalculator::Accept(const std::string& profile, std::string& message)
{
    if (estimatedCost > authorizedCost) {
        message = kFarmCostTooHigh;
        return false;
    }
    double savedSpeed = 0.0;
    // The saved text is parsed again so that numbers are compared, not spellings; an unchanged
    // speed is not rewritten.
    if (savedSpeedText.empty() || !ParseSpiceValue(savedSpeedText, savedSpeed))
        savedSpeed = 0.0;
    if (computerSpeed != savedSpeed && computerSpeed != 0.0) {
        std::string text;
        FormatSpiceValue(kLibraryDigits, text, computerSpeed);
        platform::writeProfileString(profile, kFarmSection, "This Computers Speed", text);
    }
    return true;
}

bool FarmConfigured(const std::string& profile)
{
    return !platform::getProfileString(profile, kFarmSection, "Job Folder").empty();
}

double FarmEstimatorTimeMs(double estimatedSeconds)
{
    // 1.2345 s gives 1234.
    return std::trunc(estimatedSeconds * 1000.0);
}

} // namespace browser
