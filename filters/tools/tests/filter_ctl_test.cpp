// filterctl over the frame's test filter library ("Trova.TestFilter": one
// source "tiny", one plot "tran", time and v(1) = 2 x time, ten points).
#include "filters/tools/filter_ctl.h"

#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace filters {
namespace {

// The test install root stays in force for the whole of each test, so the program id is looked up
// there.
class FilterCtlTest : public ::testing::Test {
protected:
    testsupport::InstallRootScope root_{FRAME_TEST_ROOT};
};

// Counts the non-empty lines that do not begin with the character first: with '#', a header and
// three rows give 3.
int count_lines(const std::string& text, char first)
{
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        n += !line.empty() && line[0] != first;
    return n;
}

TEST_F(FilterCtlTest, CommandsAndTheirExits)
{
    // out_holds and err_holds are substrings, not whole outputs. An empty substring is found in
    // any text, so a field left empty places no condition on that stream.
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* out_holds;
        const char* err_holds;
        int data_rows; // -1: not counted
    };
    // Points are numbered from 0 and lie 1 ms apart: --start 2 begins at 0.002 with v(1) = 0.004,
    // and the last of the ten is 9, at 0.009 and 0.018. Values are expected with up to 17
    // significant digits, hence 0.0090000000000000011. Plot names are case-sensitive, so "TRAN" is
    // refused where "tran" exists; blanks around category names are ignored. --help gives the
    // usage and kCtlOk even after a complete command.
    const Case cases[] = {
        {{"--help"}, kCtlOk, "usage: filterctl PROGID SOURCE plots", "", -1},
        {{}, kCtlUsage, "", "usage:", -1},
        {{"Trova.TestFilter", "tiny", "plots", "extra"}, kCtlUsage, "", "usage:", -1},
        {{"Trova.TestFilter", "tiny", "data", "tran", "time", "v(1)", "--start", "x"},
         kCtlUsage,
         "",
         "--start takes a number of points",
         -1},
        {{"Trova.TestFilter", "tiny", "vectors", "tran", "--filters"}, kCtlUsage, "", "--filters needs a value", -1},
        {{"Trova.TestFilter", "tiny", "plots", "--verbose"}, kCtlUsage, "", "unknown option --verbose", -1},
        {{"Trova.NoSuchFilter", "tiny", "plots"}, kCtlNoFilter, "", "cannot create the filter", -1},
        {{"Trova.TestFilter", "other", "plots"}, kCtlFilterError, "", "**** ERROR: Unable to open file. ****", -1},
        {{"Trova.TestFilter", "tiny", "plots"}, kCtlOk, "tran\n", "", -1},
        {{"Trova.TestFilter", "tiny", "vectors", "tran", "--filters", "Voltages,Other"},
         kCtlOk,
         "time\tscale\nv(1)\n",
         "",
         -1},
        {{"Trova.TestFilter", "tiny", "data", "tran", "time", "v(1)"},
         kCtlOk,
         "0.0090000000000000011\t0.018000000000000002\n",
         "",
         10},
        {{"Trova.TestFilter", "tiny", "data", "tran", "time", "v(1)", "--start", "2", "--count", "3"},
         kCtlOk,
         "# time [unit 3]\tv(1) [unit 2]\n0.002\t0.0040000000000000001\n",
         "",
         3},
        {{"Trova.TestFilter", "tiny", "data", "tran", "nosuch", "v(1)"},
         kCtlFilterError,
         "",
         "Setting up x-axis vector header.",
         -1},
        {{"Trova.TestFilter", "tiny", "data", "tran", "time", "v(2)"},
         kCtlFilterError,
         "",
         "\"v(2)\" is not among the vectors that \"filterctl Trova.TestFilter tiny vectors tran\" lists",
         -1},
        {{"Trova.TestFilter", "tiny", "vectors", "TRAN"},
         kCtlFilterError,
         "",
         "no plot \"TRAN\"; its plots: tran\n",
         -1},
        {{"Trova.TestFilter", "tiny", "vectors", "tran", "--filters", " Voltages , Other"},
         kCtlOk,
         "time\tscale\nv(1)\n",
         "",
         -1},
        {{"Trova.TestFilter", "tiny", "vectors", "tran", "--filters", "Volts"},
         kCtlUsage,
         "",
         "no category \"Volts\"; its categories: Voltages, Other\n",
         -1},
        {{"Trova.TestFilter", "tiny", "plots", "--filters", "Voltages"}, kCtlUsage, "", "for the vectors command", -1},
        {{"Trova.TestFilter", "tiny", "vectors", "tran", "--count", "3"}, kCtlUsage, "", "for the data command", -1},
        {{"Trova.TestFilter", "tiny", "vectors", "tran", "--help"}, kCtlOk, "usage: filterctl", "", -1},
    };
    for (const Case& c : cases) {
        // New streams for each row keep one command's text from satisfying the next row's checks.
        std::ostringstream out, err;
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        // The call is evaluated before the failure message is put together, so err.str() already
        // holds what this run printed.
        EXPECT_EQ(RunFilterCtl(c.args, out, err), c.exit) << shown << err.str();
        EXPECT_NE(out.str().find(c.out_holds), std::string::npos) << shown << out.str();
        EXPECT_NE(err.str().find(c.err_holds), std::string::npos) << shown << err.str();
        // Rows are counted only where the case gives a number; the "# time ..." header line is
        // left out, so --count 3 must give exactly 3.
        if (c.data_rows >= 0) {
            EXPECT_EQ(count_lines(out.str(), '#'), c.data_rows) << shown;
        }
    }
}

} // namespace
} // namespace filters
