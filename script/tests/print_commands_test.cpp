// printname, printtext, printval and printplot: exact output in their
// column widths, and their warnings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/script.h"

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
        sink.transcript.clear();
        run(line);
        return sink.transcript;
    }

    StringSink sink;
    ScriptSession session{&sink};
};

TEST_F(PrintCommands, EachPrintsInItsColumnWidth)
{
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
        {"printval x", std::string(14, ' ') + "1.2345k"},
        {"printval", "Warning: nothing to print for PRINTVAL\n"},
        {"printval v+j(1)", "Warning: no such vector v+j(1)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(output(c.line), c.printed) << c.line;
    run("set colwidth = 6");
    EXPECT_EQ(output("printname v"), "     v");
    EXPECT_EQ(output("printval x"), "1.2345k");
    // The digits are those beyond the first three: spicedigits 2 asks for
    // none (never fewer), 7 for four more.
    run("set spicedigits = 2");
    EXPECT_EQ(output("printval x"), " 1.23k");
    run("set spicedigits = 7");
    EXPECT_EQ(output("printval x"), "1.234500k");
}

TEST_F(PrintCommands, PrintPlotNamesThePlotThatHoldsTheVector)
{
    const std::string current = plot_cur()->name;
    EXPECT_EQ(output("printplot V"), current + " ");
    run("setplot new");
    EXPECT_EQ(output("printplot v"), current + " ");
    // The constants plot is not searched.
    EXPECT_EQ(output("printplot pi"), "Warning: No such vector pi\n");
}

// A document whose own listing answers "print all".
class ListingHooks : public RecordingGraphHooks {
public:
    bool print_all() override
    {
        calls.push_back("print_all");
        return listed;
    }
    bool listed = true;
};

TEST_F(PrintCommands, PrintFormsWithoutExpressions)
{
    // The simulator's parameter listing does not exist here: nothing at all.
    EXPECT_EQ(output("print paramstuff x"), "");
    EXPECT_EQ(output("print PARAMSTUFF"), "");
    EXPECT_EQ(output("print"), "\r\n");
    // A quoted first word goes to the error stream as it stands.
    EXPECT_EQ(output("print \"a b\""), "\"a b\"\r\n");

    ListingHooks hooks;
    set_graph_hooks(&hooks);
    EXPECT_EQ(output("print all"), "");
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"print_all"});
    // Without a listing of its own, all is the vectors of the plot.
    hooks.listed = false;
    const std::string listed = output("print all");
    set_graph_hooks(nullptr);
    EXPECT_NE(listed.find("x = 1.23450k"), std::string::npos) << listed;
}

TEST_F(PrintCommands, PolynomialCoefficientsPrintAgainstTheirCounter)
{
    run("compose time values 0 1 2 3");
    run("let y = 1 + 2*time + 3*time*time");
    run("poly y 2");
    const std::string printed = output("print polycoef");
    EXPECT_NE(printed.find("********* un-interpolated values for polycoef"), std::string::npos) << printed;
    EXPECT_NE(printed.find("2 \t 2.000000e+00 \t 3.000000e+00"), std::string::npos) << printed;
}

} // namespace
