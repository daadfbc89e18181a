// The File page's rules: reading a points file, its extents, the
// multi-valued warning, the path of the waveform text, Cancel and Delete.
#include "browser/generators/file_page.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace browser::generators;

namespace {

// Installs a recording message service for the length of a test, so reports can be counted and
// compared. TearDown unregisters it before the member is destroyed.
class FilePageTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setMessageService(&messages); }
    void TearDown() override { platform::setMessageService(nullptr); }

    std::string Write(const std::string& name, const std::string& content)
    {
        const char* tmp = std::getenv("TEST_TMPDIR");
        const std::string path = std::string(tmp ? tmp : "/tmp") + "/" + name;
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the path is returned. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    platform::RecordingMessageService messages;
};

TEST_F(FilePageTest, LoadShowsExtents)
{
    FilePage page;
    // Four lines give three points, because the heading line is passed over.
    page.path = Write("points.txt", "time value\n0 0\n1e-6 5\n2e-6 0\n");
    ASSERT_TRUE(page.LoadPointsFile());
    EXPECT_EQ(page.times.size(), 3u);
    EXPECT_EQ(page.axes.tMax, "2.00u");
    EXPECT_EQ(page.axes.yMax, "5.000");
    EXPECT_EQ(page.axes.yMin, "0");
    EXPECT_FALSE(page.multiValued);
    EXPECT_FALSE(page.TakeMultiValuedWarning());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FilePageTest, MultiValuedFileOwesOneWarningPerLoad)
{
    FilePage page;
    // Two different values at 1e-6 make the waveform multi-valued.
    page.path = Write("multi.txt", "0 0\n1e-6 1\n1e-6 2\n");
    ASSERT_TRUE(page.LoadPointsFile());
    EXPECT_TRUE(page.multiValued);
    EXPECT_TRUE(page.TakeMultiValuedWarning());
    // Taking the warning uses it up; the load below makes it due again.
    EXPECT_FALSE(page.TakeMultiValuedWarning());
    ASSERT_TRUE(page.LoadPointsFile());
    EXPECT_TRUE(page.TakeMultiValuedWarning());
}

TEST_F(FilePageTest, FileWithoutPointsShowsZeroExtents)
{
    FilePage page;
    page.path = Write("empty.txt", "no points here\n");
    // A readable file without points still counts as loaded, with both y limits shown as 0.
    ASSERT_TRUE(page.LoadPointsFile());
    EXPECT_EQ(page.axes.yMin, "0");
    EXPECT_EQ(page.axes.yMax, "0");
}

TEST_F(FilePageTest, MissingFileIsReportedAndLeavesNoPoints)
{
    FilePage page;
    // A good load comes first, so the empty times at the end show that a failed load drops the
    // earlier points.
    page.path = Write("points.txt", "0 0\n1 1\n");
    ASSERT_TRUE(page.LoadPointsFile());
    page.path = "/nonexistent/points.txt";
    EXPECT_FALSE(page.LoadPointsFile());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to open file /nonexistent/points.txt.");
    EXPECT_EQ(messages.shown[0].caption, "File Error");
    EXPECT_TRUE(page.times.empty());
}

TEST_F(FilePageTest, RelativePathIsReadBesideTheDrawing)
{
    const std::string full = Write("beside.txt", "0 0\n1 1\n");
    FilePage page;
    page.path = "beside.txt";
    // With no drawing folder set, the bare name is not found; the same page succeeds once the
    // folder is known.
    EXPECT_FALSE(page.LoadPointsFile());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to open file beside.txt.");
    page.drawingFolder = full.substr(0, full.rfind('/'));
    ASSERT_TRUE(page.LoadPointsFile());
    EXPECT_EQ(page.times.size(), 2u);
}

TEST_F(FilePageTest, PathOfWaveformTextAndCancelAndDelete)
{
    FilePage page;
    page.LoadWaveformText("PWL input_file=\"/a b/c.txt\"\r\n");
    EXPECT_EQ(page.path, "/a b/c.txt");
    // A text that names no file keeps the earlier path.
    page.LoadWaveformText("PWL");
    EXPECT_EQ(page.path, "/a b/c.txt");
    // The text holds a backslash followed by t, which is read as a tab character.
    page.LoadWaveformText("PWL input_file=\"x\\ty\"");
    EXPECT_EQ(page.path, "x\ty");

    page.path = Write("points.txt", "0 0\n1 1\n");
    ASSERT_TRUE(page.LoadPointsFile());
    // Cancel drops the path and the points but leaves t max at 1.00; Delete below also resets the
    // axes.
    page.Cancel();
    EXPECT_EQ(page.path, "");
    EXPECT_TRUE(page.times.empty());
    EXPECT_EQ(page.axes.tMax, "1.00");
    page.Delete();
    EXPECT_EQ(page.axes.tMax, "0");
    EXPECT_EQ(page.axes.tDivisions, 10);
}

} // namespace
