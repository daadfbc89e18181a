#include "launcher/montecarlo_results.h"

#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

using namespace launcher;
using preptest::ScratchProject;

TEST(MonteCarloResults, ListingBecomesTables)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    EXPECT_EQ(FirstResultPath("AMP.ckt"), "AMP\\AMP.O1");
    EXPECT_EQ(FirstResultPath("AMP.ckt", "opt\\run.O1"), "opt\\run.O1");
    proj.write("AMP/AMP.O1", "gain = 10.5 dB\nbw = 1.2e6\nrise -3e-9 s\n\ngain = 10.1\nbw = 1.1e6\nrise -2.9e-9\n\n"
                             "gain = 9.9\nbw = 1.0e6\nrise -3.1e-9\n");
    ResultIndex index;
    ASSERT_TRUE(IndexResultListing("AMP\\AMP.O1", index));
    EXPECT_EQ(index.labels, (std::vector<std::string>{"gain", "bw", "rise"}));
    ASSERT_EQ(index.runs.size(), 3u);
    EXPECT_EQ(index.runs[2], (std::vector<std::string>{"9.9", "1.0e6", "-3.1e-9"}));

    ASSERT_TRUE(CollectMonteCarloResults("Monte Carlo", "AMP\\AMP.O1", "AMP.ckt", true));
    std::string expected = "Monte Carlo Analysis of AMP.ckt\r\r.PRINT TRAN gain\tbw\trise\t\r.END "
                           "\r\r\r   TRANSIENT ANALYSIS\r\r\rCount\tgain\tbw\trise \r\r"
                           " 1\t\t10.5\t1.2e6\t-3e-9 \r"
                           " 2\t\t10.1\t1.1e6\t-2.9e-9 \r"
                           " 3\t\t9.9\t1.0e6\t-3.1e-9 \r";
    EXPECT_EQ(proj.read("AMP.out"), expected);
    EXPECT_EQ(proj.read("AMP/monte.out"), expected);
    EXPECT_TRUE(boxes.shown.empty());

    EXPECT_FALSE(CollectMonteCarloResults("Monte Carlo", "AMP\\NONE.O1", "AMP.ckt", false));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Can't open AMP\\NONE.O1 to get data");
}
