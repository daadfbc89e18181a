// The PWL page's text rules: loading a "PWL" text, normalizing typed points,
// scaling the axes, the axis checks and OK with its bad-line reports.
#include "browser/generators/pwl_page.h"

#include <gtest/gtest.h>

using namespace browser::generators;

namespace {

TEST(PwlPage, LoadsPointsAndRepeatAndWritesThemBack)
{
    struct Case {
        const char* loaded;
        const char* points;
        bool repeat;
        const char* output;
    } const cases[] = {
        {"PWL 0 0 1u 1 r", "0\t0\r\n1u\t1\r\n", true, " 0 0 1u 1 r\r\n"},
        {"PWL 0 0 1u 5\r\n+ 2u 5 3u 0\r\n", "0\t0\r\n1u\t5\r\n2u\t5\r\n3u\t0\r\n", false, " 0 0 1u 5 2u 5 3u 0\r\n"},
        {"PWL 0 0 1u", "0\t0\r\n1u\t0\r\n", false, " 0 0 1u 0\r\n"},
        {"PWL(0 0 1u {f(2)})", "0\t0\r\n1u\t{f(2)}\r\n", false, " 0 0 1u {f(2)}\r\n"},
    };
    // The points are compared before BuildOutputText because a successful build empties them. Its
    // result of 0 means that no bad line was found. In the third case the time 1u has no value,
    // and 0 is filled in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        PwlPage page;
        page.LoadWaveformText(c.loaded);
        EXPECT_EQ(page.points, c.points);
        EXPECT_EQ(page.repeat, c.repeat);
        EXPECT_EQ(page.BuildOutputText(), 0);
        EXPECT_EQ(page.outputText, c.output);
    }
}

TEST(PwlPage, TextWithoutBlankLoadsNothing)
{
    PwlPage page;
    page.points = "1\t2\r\n";
    // Without a blank after the keyword nothing is parsed, so the earlier points survive instead
    // of being cleared.
    page.LoadWaveformText("PWL");
    EXPECT_EQ(page.points, "1\t2\r\n");
}

TEST(PwlPage, NormalizesTypedPointsAndWidensExtents)
{
    PwlPage page;
    // Blanks and commas both separate, a leading plus sign is dropped, and the lone time 3u gets
    // the value 0.
    page.points = "0 0\r\n1u,5\r\n+ 2u , -1\r\n3u";
    page.NormalizePoints();
    EXPECT_EQ(page.points, "0\t0\r\n1u\t5\r\n2u\t-1\r\n3u\t0\r\n");
    EXPECT_DOUBLE_EQ(page.largestTime, 3e-6);
    EXPECT_DOUBLE_EQ(page.largestValue, 5.0);
    EXPECT_DOUBLE_EQ(page.smallestValue, -1.0);
    // Braced or unreadable texts count as 0 and keep their text.
    page.points = "{t1} x\r\n";
    page.NormalizePoints();
    EXPECT_EQ(page.points, "{t1}\tx\r\n");
    // The braced time counts as 0, and the extents only ever widen, so the 3u from the earlier
    // points stays the largest time.
    EXPECT_DOUBLE_EQ(page.largestTime, 3e-6);
}

TEST(PwlPage, ScalesAxesOnPasteNotOnTyping)
{
    PwlPage page;
    page.points = "0\t0\r\n";
    // The length before the edit tells typing from pasting. One more character leaves the axes
    // alone, while the second call sees nine more and scales.
    const std::size_t before = page.points.size();
    page.points += "1";
    EXPECT_FALSE(page.AutoScaleAxes(false, before));
    EXPECT_EQ(page.axes.tMax, "1.0u");
    page.points += "3u 4.3\r\n";
    EXPECT_TRUE(page.AutoScaleAxes(false, before));
    // The pasted text joins the typed "1", so the new time reads 13u and t max is rounded up to
    // 20.0u.
    EXPECT_DOUBLE_EQ(page.largestTime, 13e-6);
    EXPECT_EQ(page.axes.tMax, "20.0u");
    EXPECT_EQ(page.axes.yMax, "4.30");
    EXPECT_EQ(page.axes.yMin, "0");
}

TEST(PwlPage, ScalingWithoutPointsKeepsYMinReadable)
{
    PwlPage page;
    // Blanks alone hold no value to take a minimum from, yet y min must still come out as text
    // that CheckAxes can read.
    page.points = "     ";
    EXPECT_TRUE(page.AutoScaleAxes(true, 0));
    EXPECT_EQ(page.axes.yMin, "0");
    EXPECT_TRUE(CheckAxes(page.axes).message.empty());
}

TEST(PwlPage, AxisChecks)
{
    // The axes are given as y max, y min, t max and the two division counts. Equal y limits and a
    // t max of 0 pass. When both limits are wrong the messages are joined and the field is TMax. A
    // bad first count is reported at TMax, a bad second one at YMin.
    struct Case {
        PlotAxes axes;
        const char* message;
        AxesProblem::Field field;
    } const cases[] = {
        {{"1", "2", "1u", 10, 10}, "y min must be less than y max.", AxesProblem::Field::YMin},
        {{"1", "0", "-1u", 10, 10}, "t max must be grater than 0", AxesProblem::Field::TMax},
        {{"1", "2", "-1u", 10, 10},
         "y min must be less than y max.\r\nt max must be grater than 0",
         AxesProblem::Field::TMax},
        {{"1", "1", "0", 10, 10}, "", AxesProblem::Field::None},
        {{"1.20Meg", "0", "1.2345u", 10, 10}, "", AxesProblem::Field::None},
        {{"1", "0", "1u", 0, 10}, "Enter a number of divisions from 1 to 10.", AxesProblem::Field::TMax},
        {{"1", "0", "1u", 10, 11}, "Enter a number of divisions from 1 to 10.", AxesProblem::Field::YMin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const AxesProblem problem = CheckAxes(c.axes);
        EXPECT_EQ(problem.message, c.message);
        EXPECT_EQ(problem.field, c.field);
    }
}

TEST(PwlPage, OkReportsTheLastLineWhoseTimeDoesNotIncrease)
{
    struct Case {
        const char* points;
        int badLine;
    } const cases[] = {
        {"0\t0\r\n2u\t1\r\n1u\t0\r\n", 3},
        {"0\t0\r\n0\t1\r\n", 2},
        {"-1\t0\r\n", 1},
        {"0\t0\r\n1u\t1\r\n1u\t2\r\n0\t3\r\n", 4},
        // A braced time is not counted and resets the previous time to 0.
        {"1u\t0\r\n{t}\t1\r\n0.5u\t2\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        PwlPage page;
        page.points = c.points;
        EXPECT_EQ(page.BuildOutputText(), c.badLine);
        // A refused text must stay as it was typed, so that the user can correct the reported
        // line.
        if (c.badLine) {
            EXPECT_EQ(page.points, c.points);
        }
    }
    EXPECT_EQ(BadTimeMessage(3), "The time on line 3 is less than the time on the prior line.\r\nThis would "
                                 "prevent proper simulation.");
}

TEST(PwlPage, OkWithoutPointsEndsAsCancel)
{
    for (const char* points : {"", "  \r\n "}) {
        PwlPage page;
        page.points = points;
        // -1 stands apart from 0 for success and from the positive line numbers, and no output
        // text is written.
        EXPECT_EQ(page.BuildOutputText(), -1);
        EXPECT_EQ(page.outputText, "");
    }
}

TEST(PwlPage, LongOutputIsWrappedIntoContinuationLines)
{
    PwlPage page;
    // The points come to about 110 characters, well past one line of 62, so the output has to
    // wrap.
    for (int i = 0; i < 20; ++i)
        page.points += std::to_string(i) + "u\t" + std::to_string(i % 3) + "\r\n";
    ASSERT_EQ(page.BuildOutputText(), 0);
    EXPECT_NE(page.outputText.find("\r\n+"), std::string::npos);
    std::size_t start = 0;
    // Each line is measured without its line break; the search then goes on two characters later,
    // behind the "\r\n".
    for (std::size_t end; (end = page.outputText.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 62u) << page.outputText.substr(start, end - start);
    EXPECT_TRUE(page.points.empty());
}

TEST(PwlPage, DeleteResetsEveryField)
{
    PwlPage page;
    // Loading and scaling first move the fields away from their defaults; on a fresh page the
    // checks after Reset would pass even if it did nothing.
    page.LoadWaveformText("PWL 0 0 5u 7 r");
    page.ScaleOnFirstShowing();
    EXPECT_TRUE(page.openedWithPoints);
    page.Reset();
    EXPECT_EQ(page.points, "");
    EXPECT_EQ(page.axes.tMax, "1.0u");
    EXPECT_EQ(page.axes.yMax, "1.0");
    EXPECT_FALSE(page.repeat);
    EXPECT_FALSE(page.scaledOnce);
    EXPECT_DOUBLE_EQ(page.largestTime, 0.0);
}

} // namespace
