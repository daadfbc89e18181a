// Interpreter contexts: two sessions side by side share no state, and the
// active one comes back when the scope that made another active ends.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "script/script.h"

using namespace script;

namespace {

// Runs one line in the active context and returns what it printed.
std::string said(StringSink& sink, const std::string& line)
{
    sink.transcript.clear();
    cp_evloop(line);
    return sink.transcript;
}

// What the lines print in the session that defined everything, and in a
// fresh one that has none of it.
struct SessionCase {
    const char* line;
    const char* in_defining_session;
    const char* in_fresh_session;
};

constexpr SessionCase kCases[] = {
    {"hello", "aliased\n", "Error: hello: no such vector.\n"},
    {"print half", "half = 3.50000 \n", "Error: half: no such vector.\n"},
    {"print twice(3)", "twice(3) = 6.00000 \n", "Error: Unable to evaluate 'twice(3)'.\n"},
    {"echo $greeting", "first\n", "Error: greeting: no such variable.\n\n"},
    {"print v", "v = 7.00000 \n", "Error: v: no such vector.\n"},
};

void expect_session(StringSink& sink, bool defining)
{
    for (const SessionCase& c : kCases)
        EXPECT_EQ(said(sink, c.line), defining ? c.in_defining_session : c.in_fresh_session) << c.line;
}

TEST(Context, TwoContextsShareNoSessionState)
{
    StringSink sink_a, sink_b;
    ScriptContext a(&sink_a), b(&sink_b);
    ActiveScriptContext use_a(a);
    for (const char* line : {"set greeting = first", "alias -v hello echo aliased", "setplot new", "let v = 7",
                             "alias half = v/2", "function twice(x) 2*x"})
        cp_evloop(line);
    expect_session(sink_a, true);
    ScriptPlot* plot_of_a = plot_cur();
    ASSERT_NE(plot_of_a, plot_constants());
    // A block left open on a's control stack.
    EXPECT_EQ(said(sink_a, "repeat 2"), "");
    EXPECT_EQ(said(sink_a, "echo in-block"), "");
    {
        ActiveScriptContext use_b(b);
        EXPECT_EQ(plot_cur(), plot_constants());
        EXPECT_NE(plot_cur(), plot_of_a);
        expect_session(sink_b, false);
        EXPECT_EQ(said(sink_b, "end"), "Error: no block to end.\nWarning: ignoring previous error\n");
        cp_evloop("set greeting = second");
        EXPECT_EQ(said(sink_b, "echo $greeting"), "second\n");
    }
    EXPECT_EQ(sink_a.transcript, "") << "nothing run in b reached a's sink";
    // Back in a: its block, plot, variables, aliases and functions are there.
    EXPECT_EQ(plot_cur(), plot_of_a);
    EXPECT_EQ(said(sink_a, "end"), "in-block\nin-block\n");
    expect_session(sink_a, true);
}

// A request to stop is the business of the session it is made to.
TEST(Context, AnInterruptionStopsOnlyItsOwnContext)
{
    StringSink sink_a, sink_b;
    ScriptContext a(&sink_a), b(&sink_b);
    b.request_interrupt();
    {
        ActiveScriptContext use_a(a);
        EXPECT_TRUE(run_script_text("echo one\necho two\n"));
        EXPECT_EQ(sink_a.transcript, "one\ntwo\n");
    }
    {
        ActiveScriptContext use_b(b);
        EXPECT_FALSE(run_script_text("echo one\necho two\n"));
        EXPECT_EQ(sink_b.transcript, "one\nError: the script was interrupted; the rest of it was not run.\n");
        EXPECT_FALSE(interrupt_pending());
    }
}

// Each guard gives back the context active before it; a context that ends
// while it is active leaves none active rather than a pointer to what it was.
TEST(Context, GuardsNestAndAnEndedContextLeavesNoneActive)
{
    ASSERT_EQ(active_script_context(), nullptr);
    ScriptContext outer;
    auto inner = std::make_unique<ScriptContext>();
    {
        ActiveScriptContext use_outer(outer);
        EXPECT_EQ(active_script_context(), &outer);
        {
            ActiveScriptContext use_inner(*inner);
            EXPECT_EQ(active_script_context(), inner.get());
        }
        EXPECT_EQ(active_script_context(), &outer);
    }
    EXPECT_EQ(active_script_context(), nullptr);
    ActiveScriptContext use_inner(*inner);
    inner->request_interrupt();
    EXPECT_TRUE(interrupt_pending());
    inner.reset();
    EXPECT_EQ(active_script_context(), nullptr);
    EXPECT_FALSE(interrupt_pending());
}

} // namespace
