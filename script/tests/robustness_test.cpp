// Hostile input: random lines, strange bytes, huge requests and deep
// nesting end in messages, never in a crash, and the interpreter goes on.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "script/script.h"
#include "script/tests/test_support.h"
#include "testsupport/event_wait.h"

using namespace script;

namespace {

class Robust : public ::testing::Test {
protected:
    void run(const std::string& line) { cp_evloop(line); }
    StringSink sink;
    ScriptSession session{&sink};
};

// Every request sized by the script is refused before anything is
// allocated, with the bytes it asked for.
TEST_F(Robust, HugeRequestsAreRefusedWithTheirSize)
{
    const struct {
        const char* line;
        const char* bytes;
    } cases[] = {
        {"let x = vector(1e12)", "can't allocate 8000000000000 bytes (7.28 TiB; data may take "},
        {"let x = vector(j(1e12))", "can't allocate 16000000000000 bytes (14.6 TiB; data may take "},
        {"let x = unitvec(3e12)", "can't allocate 24000000000000 bytes (21.8 TiB; data may take "},
        {"let y[1e12] = 1", "can't allocate 8000000000008 bytes (7.28 TiB; data may take "},
        {"compose z start=0 stop=1e9 step=1e-3", "can't allocate 8000000000016 bytes (7.28 TiB; data may take "},
        {"compose z lin=1e12", "can't allocate 8000000000000 bytes (7.28 TiB; data may take "},
        {"let x = vector(1e300)", "can't allocate more than 18446744073709551615 bytes"},
    };
    run("setplot new");
    for (const auto& c : cases) {
        sink.transcript.clear();
        run(c.line);
        EXPECT_NE(sink.transcript.find(std::string("Not Enough Memory Available: ") + c.bytes), std::string::npos)
            << c.line << "\n"
            << sink.transcript;
        sink.transcript.clear();
        run("echo still here");
        EXPECT_EQ(sink.transcript, "still here\n") << c.line;
    }
    // A request that fits is served.
    run("let x = vector(1e5)");
    ScriptVector* x = vec_get("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->length, 100000);
}

// Nesting past the bound ends the run with its message (the blocks would run
// by recursion, one level per block); nesting within it runs.
TEST_F(Robust, DeepBlockNestingIsRefused)
{
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "if 1\n";
        text += "echo deepest\n";
        for (int i = 0; i < depth; ++i)
            text += "end\n";
        return text + "echo after\n";
    };
    EXPECT_FALSE(run_script_text(nested(40000)));
    EXPECT_NE(sink.transcript.find("Error: blocks are nested more than 1000 deep; the script is stopped.\n"),
              std::string::npos);
    EXPECT_EQ(sink.transcript.find("deepest"), std::string::npos);
    EXPECT_EQ(sink.transcript.find("after"), std::string::npos);
    sink.transcript.clear();
    EXPECT_TRUE(run_script_text(nested(1000)));
    EXPECT_EQ(sink.transcript, "deepest\nafter\n");
}

// Counts the turns of the script's loops (another thread may read the
// count); interrupts the script after a given number of them, and ends it
// (as an error would) when an interruption has not stopped it by the tests'
// ceiling for an event, noting that it did.
class TurnCounter : public GraphHooks {
public:
    void serve_requests() override
    {
        if (++turns == interrupt_after && context)
            context->request_interrupt();
        if (std::chrono::steady_clock::now() > deadline) {
            ceilingReached = true;
            abort_flag_set(true);
        }
    }
    std::atomic<long> turns{0};
    long interrupt_after = -1;
    ScriptContext* context = nullptr; // the one to interrupt
    bool ceilingReached = false;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + korvalen::test::kEventCeiling;
};

// A loop whose body runs no command keeps no value of its condition.
TEST_F(Robust, EmptyLoopKeepsNoMemory)
{
    TurnCounter counter;
    counter.interrupt_after = 1000;
    ScriptSession counted(&sink, &counter);
    counter.context = &counted.context;
    run_script_text("let i = 0\nwhile 1\nend\n"); // warms up the allocator
    counter.turns = 0;
    counter.interrupt_after = 200000;
    sink.transcript.clear();
    const std::size_t before = script_test::resident_bytes();
    EXPECT_FALSE(run_script_text("while i < 1\nend\necho not run\n"));
    EXPECT_EQ(counter.turns.load(), 200000);
    EXPECT_LT(script_test::resident_bytes(), before + (std::size_t(16) << 20));
    EXPECT_EQ(sink.transcript, "Error: the script was interrupted; the rest of it was not run.\n");
}

// A request from another thread, made once the loop turns, stops an
// endless loop, and the next run runs whole.
TEST_F(Robust, InterruptFromAnotherThreadStopsAnEndlessLoop)
{
    TurnCounter counter; // it counts; the interruption comes from the thread
    ScriptSession counted(&sink, &counter);
    std::thread stopper([&] {
        korvalen::test::WaitForEvent([&] { return counter.turns > 0; });
        counted.context.request_interrupt();
    });
    const bool ok = run_script_text("while 1\nend\necho not run\n");
    stopper.join();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(counter.ceilingReached) << "the interruption did not stop the loop";
    EXPECT_GT(counter.turns.load(), 0);
    EXPECT_EQ(sink.transcript, "Error: the script was interrupted; the rest of it was not run.\n");
    EXPECT_FALSE(interrupt_pending());
    sink.transcript.clear();
    EXPECT_TRUE(run_script_text("repeat 3\necho turn\nend\n"));
    EXPECT_EQ(sink.transcript, "turn\nturn\nturn\n");
}

TEST_F(Robust, StrangeBytesEndTheLineWithAMessage)
{
    run(std::string("echo a\x04 b"));
    EXPECT_NE(sink.transcript.find("end-of-input character"), std::string::npos);
    run(std::string("echo \xff\xfe\x01\x02"));
    run(std::string("\x1b\x1b[[[[ ((((", 12));
    sink.transcript.clear();
    run("echo alive");
    EXPECT_EQ(sink.transcript, "alive\n");
}

TEST_F(Robust, DeepNestingAndLongLines)
{
    for (int i = 0; i < 300; ++i)
        run("if 1");
    for (int i = 0; i < 300; ++i)
        run("end");
    run(std::string(20000, '('));
    run("print " + std::string(10000, '-') + "1");
    run(std::string(9000, 'x'));
    for (int i = 0; i < 300; ++i)
        control_push();
    for (int i = 0; i < 300; ++i)
        cp_popcontrol();
    control_reset();
    sink.transcript.clear();
    run("echo alive");
    EXPECT_EQ(sink.transcript, "alive\n");
}

TEST_F(Robust, RandomLinesFromTheLanguage)
{
    const char* const vocab[] = {
        "let",
        "x",
        "=",
        "y",
        "(",
        ")",
        "[",
        "]",
        "[[",
        "]]",
        ",",
        "+",
        "-",
        "*",
        "/",
        "%",
        "^",
        "~",
        "&",
        "|",
        "<",
        ">",
        "<=",
        ">=",
        "<>",
        "vector(3)",
        "time",
        "v(1)",
        "1",
        "0",
        "-1",
        "1e308",
        "(1,2)",
        "db",
        "sqrt",
        "print",
        "echo",
        "set",
        "unset",
        "alias",
        "unalias",
        "function",
        "f(x)",
        "f",
        "if",
        "while",
        "repeat",
        "foreach",
        "end",
        "else",
        "break",
        "continue",
        "goto",
        "label",
        "$x",
        "$#x",
        "$?x",
        "$&time",
        "{a,b}",
        "\"",
        "'",
        "`",
        ";",
        ">",
        "<",
        "compose",
        "values",
        "start=0",
        "stop=1",
        "step=0",
        "lin=3",
        "save",
        "write",
        "load",
        "display",
        "setplot",
        "new",
        "all",
        "null",
        "nextvector(null)",
        "nextplot(null)",
        "!!",
        "^a^b",
        "isdef(x)",
        "x[0]",
        "x[[1]]",
        "@r1[i]",
        "i(v1)",
        "all.time",
        "tran1.v(1)",
        "\\x",
    };
    const std::size_t n = sizeof vocab / sizeof vocab[0];
    std::uint32_t state = 12345;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFFF;
    };
    run("setplot new");
    run("compose time values 0 1 2 3");
    const std::vector<std::string> blocks = {"if",   "while", "repeat", "foreach", "end",
                                             "else", "label", "goto",   "break",   "continue"};
    for (int line = 0; line < 6000; ++line) {
        std::string text;
        int words = 1 + static_cast<int>(next() % 8);
        for (int w = 0; w < words; ++w) {
            std::string word = vocab[next() % n];
            // The first half runs plain statements; the second builds blocks too.
            if (line < 3000 && std::find(blocks.begin(), blocks.end(), word) != blocks.end())
                continue;
            text += word;
            if (next() % 3)
                text += ' ';
        }
        // Never write or load files from random text.
        if (text.find("write") != std::string::npos || text.find("load") != std::string::npos ||
            text.find('>') != std::string::npos || text.find('<') != std::string::npos)
            continue;
        run(text);
        if (line % 200 == 0)
            control_reset();
        sink.transcript.clear();
    }
    control_reset();
    sink.transcript.clear();
    run("echo alive");
    EXPECT_EQ(sink.transcript, "alive\n");
}

} // namespace
