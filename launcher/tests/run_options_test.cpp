// The run options record and the Simulation Control dialog's logic.
#include "launcher/run_options.h"

#include <gtest/gtest.h>

namespace {

using launcher::SimControlModel;

class RunOptionsTest : public ::testing::Test {
protected:
    launcher::RunOptionRecord record; // never filled yet, as at a launcher's start
};

TEST_F(RunOptionsTest, FilledOnFirstUse)
{
    launcher::FillRunOptionsIfNeeded(record);
    const launcher::RunOptionRecord& r = record;
    EXPECT_EQ(r.tag, "Marriks7.06211");
    EXPECT_EQ(r.include + r.param, 2);
    EXPECT_EQ(r.simPause, 0); // the engine runs at once unless asked to wait
    EXPECT_EQ(r.monte + r.nomMonte + r.opt + r.firstOpt + r.lots + r.cases + r.closeOpenedApps, 0);
    EXPECT_EQ(launcher::StoredOptionValue(-1), 1);
    EXPECT_EQ(launcher::StoredOptionValue(0), 0);
    EXPECT_EQ(launcher::StoredOptionValue(-5), 1);
}

TEST_F(RunOptionsTest, EditLimitsAndOk)
{
    SimControlModel m;
    m.Load(record);
    EXPECT_EQ(m.Value(SimControlModel::kLots), 1);
    EXPECT_TRUE(m.EditChanged(SimControlModel::kLots, "40000"));
    EXPECT_EQ(m.EditText(SimControlModel::kLots), "32000");
    EXPECT_TRUE(m.EditChanged(SimControlModel::kCases, "-3"));
    EXPECT_EQ(m.EditText(SimControlModel::kCases), "0");
    EXPECT_FALSE(m.EditChanged(SimControlModel::kCases, "12"));
    EXPECT_TRUE(m.EditChanged(SimControlModel::kCases, "-1"));
    m.Ok(record);
    EXPECT_EQ(record.lots, 32000);
    EXPECT_EQ(record.cases, 1);
}

TEST_F(RunOptionsTest, ExclusiveBoxesGreyAndRestore)
{
    SimControlModel m;
    m.Load(record);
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
    m.Ok(record);
    EXPECT_EQ(record.nomMonte, 1);
    EXPECT_EQ(record.simPause, 1); // a click asks for the paused start
}

TEST_F(RunOptionsTest, DialogShowsAutomationValuesAndLoadsGreying)
{
    launcher::FillRunOptionsIfNeeded(record);
    record.paramAfterOpt = 1;
    record.firstOpt = 1;
    SimControlModel m;
    m.Load(record);
    EXPECT_EQ(m.Value(SimControlModel::kParamAfterOpt), 1);
    for (int c : {111, 103, 102, 117})
        EXPECT_TRUE(m.Greyed(c)) << c;
}

TEST_F(RunOptionsTest, EachRecordKeepsItsOwnOptions)
{
    // Two launchers' records: what the dialog writes into one is not seen in
    // the other, which is filled with the initial values on its own.
    launcher::RunOptionRecord other;
    SimControlModel m;
    m.Load(record);
    m.Click(SimControlModel::kSimPause);
    m.Click(SimControlModel::kMonte);
    m.Ok(record);
    EXPECT_EQ(record.monte, 1);
    EXPECT_EQ(record.simPause, 1);
    EXPECT_TRUE(other.tag.empty());
    SimControlModel fresh;
    fresh.Load(other);
    EXPECT_EQ(fresh.Value(SimControlModel::kMonte), 0);
    EXPECT_EQ(fresh.Value(SimControlModel::kSimPause), 0);
    EXPECT_FALSE(fresh.Greyed(SimControlModel::kNomMonte));
}

} // namespace
