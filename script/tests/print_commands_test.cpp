// printname, printtext, printval and printplot: exact output in their
// column widths, and their warnings; the x values that print lists beside
// picked points.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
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

// The index, x and y columns of print's lines for a vector of more than
// one point (y the real part of a complex value).
struct PrintedColumns {
    std::vector<double> x, y;
};

PrintedColumns printed_columns(const std::string& text)
{
    PrintedColumns columns;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int index = 0;
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "%d \t %lf \t %lf", &index, &x, &y) == 3) {
            columns.x.push_back(x);
            columns.y.push_back(y);
        }
    }
    return columns;
}

// Points picked by index or by scale value print beside the scale values
// of those points, also when picked in reverse, between the cursors, from
// picked points again, through a function, or over a complex frequency
// scale; ngspice's indexed v(out)[(1,2)] on an AC plot prints as it stands.
TEST_F(PrintCommands, PickedPointsPrintBesideTheirOwnScaleValues)
{
    RecordingGraphHooks hooks;
    hooks.cursorCount = 2;
    set_graph_hooks(&hooks);
    run("compose time start=0 stop=1 step=0.1");
    run("let y = time*10");
    run("setcursor 0 0.55");
    run("setcursor 1 0.75");
    struct Case {
        const char* expression;
        std::vector<double> x, y;
    };
    const Case transient[] = {
        {"y[(2,4)]", {0.2, 0.3, 0.4}, {2, 3, 4}},          {"y[(4,2)]", {0.4, 0.3, 0.2}, {4, 3, 2}},
        {"y[[(0.25,0.45)]]", {0.3, 0.4}, {3, 4}},          {"y[[(getcursorx(0),getcursorx(1))]]", {0.6, 0.7}, {6, 7}},
        {"(y[(2,6)])[[(0.25,0.45)]]", {0.3, 0.4}, {3, 4}}, {"-y[(2,4)]", {0.2, 0.3, 0.4}, {-2, -3, -4}},
        {"time[(9,10)]", {0.9, 1.0}, {0.9, 1.0}},
    };
    // print writes seven significant digits.
    const auto check = [&](const Case& c) {
        const std::string printed = output("print " + std::string(c.expression));
        const PrintedColumns columns = printed_columns(printed);
        ASSERT_EQ(columns.x.size(), c.x.size()) << c.expression << "\n" << printed;
        for (std::size_t k = 0; k < c.x.size(); ++k) {
            EXPECT_NEAR(columns.x[k], c.x[k], 1e-6 * c.x[k]) << c.expression << " point " << k;
            EXPECT_NEAR(columns.y[k], c.y[k], 1e-6 * std::abs(c.y[k])) << c.expression << " point " << k;
        }
    };
    for (const Case& c : transient)
        check(c);
    set_graph_hooks(nullptr);

    // The x of picked points goes with its statement: a vector kept from
    // them, in this plot or another, never refers to it.
    run("nameplot picked");
    run("let z = y[(2,4)]");
    run("setplot new");
    run("nameplot kept");
    run("let w = picked.y[(2,4)]");
    run("echo next statement");
    for (const char* name : {"picked.z", "kept.w"}) {
        const ScriptVector* kept = vec_get(name);
        ASSERT_NE(kept, nullptr) << name << "\n" << sink.transcript;
        EXPECT_EQ(kept->length, 3) << name;
        EXPECT_EQ(kept->scale, nullptr) << name;
    }

    run("load " + std::string(KORVALEN_TEST_DATA) + "/ac_ascii.raw");
    const Case ac[] = {
        {"frequency[(1,2)]", {3162.2776601683795, 1e4}, {3162.2776601683795, 1e4}},
        {"v(out)[(5,6)]", {316227.76601683795, 1e6}, {0.2021083, 0.02470452}},
    };
    for (const Case& c : ac)
        check(c);
}

} // namespace
