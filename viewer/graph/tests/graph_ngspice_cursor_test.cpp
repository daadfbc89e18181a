// A plot of a raw file that ngspice wrote reads, at its cursors, the values
// that ngspice itself prints for those points.
#include "script/script.h"
#include "testsupport/ngspice_run.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

// The sample points the cursors go to, as indices into the raw file's
// points: the start, the pulse's rising and falling edges and the end.
constexpr int kPoints[] = {0, 17, 40, 120, 250, 400};

std::string rc_deck()
{
    std::string deck = "rc low pass\n"
                       "v1 in 0 pulse(-0.5 1 50u 20u 20u 400u 1m)\n"
                       "r1 in out 1k\n"
                       "c1 out 0 100n\n"
                       ".tran 5u 2m\n"
                       ".control\n"
                       "set numdgt=15\n"
                       "set filetype=ascii\n"
                       "run\n"
                       "write cursor_rc.raw v(out)\n";
    for (int k : kPoints)
        deck += "let t" + std::to_string(k) + " = time[" + std::to_string(k) + "]\n" + "let y" + std::to_string(k) +
                " = v(out)[" + std::to_string(k) + "]\n" + "print t" + std::to_string(k) + " y" + std::to_string(k) +
                "\n";
    return deck + "quit\n.endc\n.end\n";
}

double relative_gap(double ours, double theirs)
{
    return std::fabs(ours - theirs) / std::max(std::fabs(theirs), 1e-12);
}

TEST(GraphNgspiceCursors, CursorValuesEqualNgspicePrint)
{
    const std::map<std::string, double> printed = partstest::RunNgspice("cursor_rc", rc_deck());
    ASSERT_TRUE(script::load_raw_file(::testing::TempDir() + "cursor_rc.raw"));
    script::ScriptVector* time = script::vec_get("time");
    script::ScriptVector* out = script::vec_get("v(out)");
    ASSERT_NE(time, nullptr);
    ASSERT_NE(out, nullptr);

    graph::CGraphPlot plot;
    auto* trace = new graph::CGraphTrace("time", time, "v(out)", out, 1);
    plot.ShareTraceVectors(trace);
    plot.AppendTrace(trace);
    for (int k : kPoints) {
        const std::string t = "t" + std::to_string(k), y = "y" + std::to_string(k);
        ASSERT_TRUE(printed.count(t) && printed.count(y)) << t << " or " << y << " not printed";
        plot.SetCursor(k, printed.at(t), false);
        EXPECT_LT(relative_gap(plot.GetCursorX(k, false), printed.at(t)), 1e-12) << t;
        EXPECT_LT(relative_gap(plot.GetCursorY(k), printed.at(y)), 1e-9) << y << " at " << printed.at(t);
    }
}

} // namespace
