// The farm client's time estimator and its stage list.
#include "browser/launcher/farm_status.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace browser;

TEST(FarmStatus, EstimateCountsStartedGroupsOfThree)
{
    // One group costs costRate * simTimeMs / costBase = 0.8 * simTimeMs.
    FarmStatus status(1000.0, 7);
    const double group = status.costRate * 1000.0 / status.costBase;
    struct Row {
        int n;
        int groups;
    };
    const Row rows[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {299, 100}};
    for (const Row& row : rows)
        EXPECT_EQ(status.EstimatedTicks(row.n), static_cast<int>(group * row.groups)) << row.n;

    status.perSimulation = 2.5;
    EXPECT_EQ(status.EstimatedTicks(4), static_cast<int>(group * 2 + 4 * 2.5));
    // Truncated, not rounded.
    FarmStatus fraction(1.9, 1);
    EXPECT_EQ(fraction.EstimatedTicks(1), 1); // 0.8 * 1.9 = 1.52
    // A figure beyond an int is held at its bound instead of wrapping.
    FarmStatus huge(1e300, 1);
    EXPECT_EQ(huge.EstimatedTicks(1), INT_MAX);
}

TEST(FarmStatus, FieldsAndScaledTime)
{
    const FarmStatus status(250.0, 12);
    EXPECT_EQ(status.startTicks, 0);
    EXPECT_FALSE(status.started());
    EXPECT_EQ(status.simCount, 12);
    EXPECT_EQ(status.simCountCopy, 12);
    EXPECT_EQ(status.batchSize, 3);
    EXPECT_EQ(status.perSimulation, 0.0);
    // The factor is the double one step below the one nearest to 0.8.
    EXPECT_EQ(kFarmScaledTimeFactor, std::nextafter(0.8, 0.0));
    EXPECT_EQ(status.simTimeScaled, 250.0 * std::nextafter(0.8, 0.0));
    // 3 * 0.8 rounds up while 3 * the factor does not: the two differ.
    EXPECT_NE(FarmStatus(3.0, 1).simTimeScaled, 3.0 * 0.8);
}

TEST(FarmStatus, RemainingTicksFollowTheCallersClock)
{
    FarmStatus status(1000.0, 9);
    EXPECT_EQ(status.RemainingTicks(5000), 0); // not started
    status.Start(4, 1000);
    EXPECT_TRUE(status.started());
    EXPECT_EQ(status.simCount, 4);
    EXPECT_EQ(status.simCountCopy, 9);
    const int estimate = status.EstimatedTicks(4);
    EXPECT_EQ(status.RemainingTicks(1000), estimate);
    EXPECT_EQ(status.RemainingTicks(1300), estimate - 300);
    EXPECT_EQ(status.RemainingTicks(1000 + estimate + 50), -50); // overdue
}

// Once cases have ended, what is left is told from how the batch has gone:
// 76 of 200 cases in 56 s leave 124 cases, 91 s more, whatever the first
// estimate said.
TEST(FarmStatus, RemainingTicksFollowTheCasesThatEnded)
{
    FarmStatus status(190.0, 200);
    status.Start(200, 1000);
    const struct {
        int now;
        int ended;
        int remaining;
    } kRows[] = {
        {1000 + 56000, 76, 91368}, {1000 + 56000, 0, status.RemainingTicks(57000)},
        {1000 + 10000, 200, 0},    {1000 + 10000, 250, 0}, // more reported than sent: none left
        {1000 + 148000, 199, 743},
    };
    for (const auto& row : kRows)
        EXPECT_EQ(status.RemainingTicksAfter(row.now, row.ended), row.remaining) << row.ended;
    EXPECT_EQ(FarmStatus(190.0, 200).RemainingTicksAfter(5000, 10), 0); // not started
}

TEST(FarmStatus, StatusTextCarriesEveryFigure)
{
    FarmStatus status(1500.0, 42);
    status.perSimulation = 0.25;
    EXPECT_EQ(status.StatusText(), "1.500000e+03,6.000000e-04,7.500000e-04,42,1.200000e+03,2.500000e-01,3");
}

TEST(FarmStatus, StagesInWindowOrder)
{
    const char* expected[kFarmStageCount] = {"Connecting to the remote server",
                                             "Getting time and cost information",
                                             "Preparing Data for the remote server",
                                             "Data Transfer Complete",
                                             "Receiving Results from the remote server",
                                             "Processing Simulation Results",
                                             "Remote Simulations Complete",
                                             "Job Finished"};
    for (int i = 0; i < kFarmStageCount; ++i)
        EXPECT_STREQ(FarmStageText(static_cast<FarmStage>(i)), expected[i]) << i;
}
