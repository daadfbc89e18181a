// The run options record and the Simulation Control dialog's logic.
#include "launcher/run_options.h"

#include <gtest/gtest.h>

namespace {

using launcher::SimControlModel;

class RunOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { launcher::ResetRunOptions(); }
};

TEST_F(RunOptionsTest, FilledOnFirstUse)
{
    launcher::FillRunOptionsIfNeeded();
    const launcher::RunOptionRecord& r = launcher::RunOptions();
    EXPECT_EQ(r.tag, "Marriks7.06211");
    EXPECT_EQ(r.include + r.param + r.simPause, 3);
    EXPECT_EQ(r.monte + r.nomMonte + r.opt + r.firstOpt + r.lots + r.cases + r.closeOpenedApps, 0);
    EXPECT_EQ(launcher::StoredOptionValue(-1), 1);
    EXPECT_EQ(launcher::StoredOptionValue(0), 0);
    EXPECT_EQ(launcher::StoredOptionValue(-5), 1);
}

TEST_F(RunOptionsTest, EditLimitsAndOk)
{
    SimControlModel m;
    m.Load();
    EXPECT_EQ(m.Value(SimControlModel::kLots), 1);
    EXPECT_TRUE(m.EditChanged(SimControlModel::kLots, "40000"));
    EXPECT_EQ(m.EditText(SimControlModel::kLots), "32000");
    EXPECT_TRUE(m.EditChanged(SimControlModel::kCases, "-3"));
    EXPECT_EQ(m.EditText(SimControlModel::kCases), "0");
    EXPECT_FALSE(m.EditChanged(SimControlModel::kCases, "12"));
    EXPECT_TRUE(m.EditChanged(SimControlModel::kCases, "-1"));
    m.Ok();
    EXPECT_EQ(launcher::RunOptions().lots, 32000);
    EXPECT_EQ(launcher::RunOptions().cases, 1);
}

TEST_F(RunOptionsTest, ExclusiveBoxesGreyAndRestore)
{
    SimControlModel m;
    m.Load();
    m.Click(SimControlModel::kOpt);
    EXPECT_EQ(m.Value(SimControlModel::kOpt), 1);
    for (int c : {116, 103, 102, 111})
        EXPECT_TRUE(m.Greyed(c)) << c;
    m.Click(SimControlModel::kMonte); // greyed: no reaction
    EXPECT_EQ(m.Value(SimControlModel::kMonte), 0);
    m.Click(SimControlModel::kOpt);
    for (int c : {116, 103, 102, 111})
        EXPECT_FALSE(m.Greyed(c)) << c;
    m.Click(SimControlModel::kNomMonte);
    for (int c : {103, 117, 118, 116})
        EXPECT_TRUE(m.Greyed(c)) << c;
    m.Click(SimControlModel::kSimPause);
    m.Ok();
    EXPECT_EQ(launcher::RunOptions().nomMonte, 1);
    EXPECT_EQ(launcher::RunOptions().simPause, 0);
}

TEST_F(RunOptionsTest, DialogShowsAutomationValuesAndLoadsGreying)
{
    launcher::FillRunOptionsIfNeeded();
    launcher::RunOptions().paramAfterOpt = 1;
    launcher::RunOptions().firstOpt = 1;
    SimControlModel m;
    m.Load();
    EXPECT_EQ(m.Value(SimControlModel::kParamAfterOpt), 1);
    for (int c : {111, 103, 102, 117})
        EXPECT_TRUE(m.Greyed(c)) << c;
}

} // namespace
