// The Export Waveforms dialog's rules: spacing while typing, the range
// check of "Yes", the modes and the growth that keeps every name visible.
#include "viewer/dialogs/export_waveforms_model.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

namespace exportdlg_test {
namespace {

using viewerdlg::CExportWaveformsModel;

// Drives the export dialog's model without its window, from typed text to the linearize and points
// answers. The fixture swaps in a recording message service, so a refusal by Accept() is read back
// as text instead of being shown. Mode 1 asks for a number of points; the tests then play focus
// in, edit, focus out and Accept() in the order a user causes them. A last check covers the height
// the dialog gains.
class ExportWaveformsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setMessageService(&messages); }
    // The service was given the address of a member, so it must be unset before the fixture is
    // destroyed.
    void TearDown() override { platform::setMessageService(nullptr); }
    platform::RecordingMessageService messages;
    CExportWaveformsModel model{"time\r\nv(out)", 1e-3, "Seconds", true};
};

TEST_F(ExportWaveformsTest, SpacingFollowsTheTypedNumberOfPoints)
{
    EXPECT_EQ(model.Spacing(), "10u");
    model.SetMode(1);
    model.PointsFocusIn();
    // The steps share one model, so a row can depend on the one before. With the range of 1e-3, 11
    // points give 1e-3 / 10 = 100u and 5 give 1e-3 / 4 = 250u; "2", empty and "x" keep the last
    // spacing.
    const struct {
        const char* typed;
        const char* spacing; // shown after the change
    } steps[] = {{"1", "10u"}, {"11", "100u"}, {"2", "100u"}, {"", "100u"}, {"x", "100u"}, {"5", "250u"}};
    for (const auto& s : steps) {
        model.PointsEdited(s.typed);
        EXPECT_EQ(model.Spacing(), s.spacing) << s.typed;
    }
    EXPECT_TRUE(messages.shown.empty()); // no check while the edit has the focus
}

TEST_F(ExportWaveformsTest, YesChecksTheRange)
{
    model.SetMode(1);
    const struct {
        const char* typed;
        bool accepted;
        const char* message;
    } cases[] = {
        {"2", false, "Please enter a number equal to or grater than 3."},
        {"", false, "Please enter a positive whole number."},
        {"12a", false, "Please enter a positive whole number."},
        {"-5", false, "Please enter a positive whole number."},
        {"99999999999999999999", false, "Please enter a positive whole number."},
        {"10000001", false, "Please enter a number equal to or less than 10000000."},
        {"3", true, ""},
        {" 1000 ", true, ""},
    };
    for (const auto& c : cases) {
        // The recorder is shared by all rows, so an earlier refusal would otherwise be read as
        // this row's.
        messages.clear();
        model.PointsFocusIn();
        model.PointsEdited(c.typed);
        model.PointsFocusOut();
        EXPECT_TRUE(messages.shown.empty()) << "leaving the edit shows nothing";
        EXPECT_EQ(model.Accept(), c.accepted) << c.typed;
        EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.front().text, c.message);
    }
    EXPECT_TRUE(model.Answers().linearize);
    // The last row's " 1000 ", with its blanks ignored.
    EXPECT_EQ(model.Answers().points, 1000);
}

TEST_F(ExportWaveformsTest, RawDataNeedsNoPointsAndLinearizeMayBeBarred)
{
    EXPECT_FALSE(model.PointsEnabled());
    EXPECT_TRUE(model.Accept());
    EXPECT_FALSE(model.Answers().linearize);
    // The last argument bars linearizing, so SetMode(1) leaves the mode at 0.
    CExportWaveformsModel barred("f\r\nv", 1.0, "Hertz", false);
    barred.SetMode(1);
    EXPECT_EQ(barred.Mode(), 0);
    EXPECT_FALSE(barred.PointsEnabled());
}

TEST(ExportWaveformsLayout, TheDialogGrowsByTheMissingHeight)
{
    EXPECT_EQ(CExportWaveformsModel::ExtraHeight(80, 30), 50);
    // 20 - 30 is negative and is held at 0, so the dialog does not shrink.
    EXPECT_EQ(CExportWaveformsModel::ExtraHeight(20, 30), 0);
}

} // namespace
} // namespace exportdlg_test
