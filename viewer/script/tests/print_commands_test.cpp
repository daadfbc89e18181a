// printname, printtext, printval and printplot: exact output in their
// column widths, and their warnings.
#include <string>

#include <gtest/gtest.h>

#include "viewer/script/script.h"

using namespace script;

namespace {

class PrintCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        run("setplot new");
        run("compose time values 0 1");
        run("compose v values 1 2");
        run("let x = 1234.5");
    }

    void run(const std::string& line) { cp_evloop(line); }

    std::string output(const std::string& line)
    {
        // Dropping the earlier text leaves only what this one line prints, including any warnings.
        sink.transcript.clear();
        run(line);
        return sink.transcript;
    }

    // The session takes the sink's address, so the sink must be declared first: members are built
    // in this order and destroyed in reverse.
    StringSink sink;
    ScriptSession session{&sink};
};

TEST_F(PrintCommands, EachPrintsInItsColumnWidth)
{
    // The padding counts give the default widths: printname fills 15 columns (14 spaces and "v"),
    // printtext and printval 21 (19 spaces and "bc", 17 and "1.2k"). Option -n drops the line feed
    // and -u turns the text to upper case; the control byte \x01 comes out as an underscore.
    struct Case {
        const char* line;
        std::string printed;
    } cases[] = {
        {"printname v", std::string(14, ' ') + "v"},
        {"printname", "Warning: nothing to print for PRINTNAME\n"},
        {"printname nothing", "Error: nothing: no such vector.\nWarning: no such vector nothing\n"},
        {"printtext a bc", std::string(20, ' ') + "a" + std::string(19, ' ') + "bc\n"},
        {"printtext -n a", std::string(20, ' ') + "a"},
        {"printtext -u ab\x01", std::string(18, ' ') + "AB_\n"},
        {"printtext -nu ab", std::string(19, ' ') + "AB"},
        {"printval x", std::string(17, ' ') + "1.2k"},
        {"printval", "Warning: nothing to print for PRINTVAL\n"},
        {"printval v+j(1)", "Warning: no such vector v+j(1)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(output(c.line), c.printed) << c.line;
    // One variable replaces both default widths: five spaces and "v", or two spaces and "1.2k",
    // make six.
    run("set colwidth = 6");
    EXPECT_EQ(output("printname v"), "     v");
    EXPECT_EQ(output("printval x"), "  1.2k");
    // spicedigits 2 asks for no digits: the text keeps one.
    run("set spicedigits = 2");
    EXPECT_EQ(output("printval x"), "    1k");
    // With three decimals "1.234k" is exactly six characters, so no padding is left.
    run("set spicedigits = 7");
    EXPECT_EQ(output("printval x"), "1.234k");
}

TEST_F(PrintCommands, PrintPlotNamesThePlotThatHoldsTheVector)
{
    // The name is kept now because the second setplot changes what plot_cur() returns. The capital
    // V shows that the lookup ignores case.
    const std::string current = plot_cur()->name;
    EXPECT_EQ(output("printplot V"), current + " ");
    run("setplot new");
    // The plot just made holds no v, so the answer has to come from a search of the other plots.
    EXPECT_EQ(output("printplot v"), current + " ");
    // The constants plot is not searched.
    EXPECT_EQ(output("printplot pi"), "Warning: No such vector pi\n");
}

} // namespace
