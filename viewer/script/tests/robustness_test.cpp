// Hostile input: random lines, strange bytes, huge requests and deep
// nesting end in messages, never in a crash, and the interpreter goes on.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/script/script.h"

using namespace script;

namespace {

// Each test runs between its own interp_init and interp_shutdown, with a new sink.
class Robust : public ::testing::Test {
protected:
    void SetUp() override { interp_init(&sink); }
    void TearDown() override { interp_shutdown(); }
    void run(const std::string& line) { cp_evloop(line); }
    StringSink sink;
};

TEST_F(Robust, HugeRequestsGiveTheMemoryMessage)
{
    run("setplot new");
    // At eight bytes a value, 1e12 points would need 8e12 bytes.
    run("let x = vector(1e12)");
    EXPECT_NE(sink.transcript.find("Not Enough Memory Available: can't allocate "), std::string::npos)
        << sink.transcript;
    sink.transcript.clear();
    run("echo still here");
    EXPECT_EQ(sink.transcript, "still here\n");
    // These requests only have to return; the compose line asks for about 1e12 / 1e-3 = 1e15
    // points.
    run("let y[1e12] = 1");
    run("compose z start=0 stop=1e12 step=1e-3");
    run("echo still here");
}

TEST_F(Robust, StrangeBytesEndTheLineWithAMessage)
{
    run(std::string("echo a\x04 b"));
    EXPECT_NE(sink.transcript.find("end-of-input character"), std::string::npos);
    run(std::string("echo \xff\xfe\x01\x02"));
    // The length 12 counts the eleven characters and the literal's terminating zero, so a NUL byte
    // reaches the interpreter as well.
    run(std::string("\x1b\x1b[[[[ ((((", 12));
    sink.transcript.clear();
    run("echo alive");
    EXPECT_EQ(sink.transcript, "alive\n");
}

TEST_F(Robust, DeepNestingAndLongLines)
{
    // Opens 300 nested blocks, which the loop after it closes one by one.
    for (int i = 0; i < 300; ++i)
        run("if 1");
    for (int i = 0; i < 300; ++i)
        run("end");
    // Three long inputs of different shapes: unclosed parentheses, a chain of 10000 unary minus
    // signs before a number, and a single word of 9000 characters.
    run(std::string(20000, '('));
    run("print " + std::string(10000, '-') + "1");
    run(std::string(9000, 'x'));
    // Pushes and pops control levels directly, in equal numbers, without going through a command
    // line.
    for (int i = 0; i < 300; ++i)
        control_push();
    for (int i = 0; i < 300; ++i)
        cp_popcontrol();
    // Leaves no block open, so the echo below runs at once.
    control_reset();
    sink.transcript.clear();
    run("echo alive");
    EXPECT_EQ(sink.transcript, "alive\n");
}

TEST_F(Robust, RandomLinesFromTheLanguage)
{
    const char* const vocab[] = {
        "let", "x", "=", "y", "(", ")", "[", "]", "[[", "]]", ",", "+", "-", "*", "/", "%", "^", "~", "&", "|",
        "<", ">", "<=", ">=", "<>", "vector(3)", "time", "v(1)", "1", "0", "-1", "1e308", "(1,2)", "db", "sqrt",
        "print", "echo", "set", "unset", "alias", "unalias", "function", "f(x)", "f", "if", "while", "repeat",
        "foreach", "end", "else", "break", "continue", "goto", "label", "$x", "$#x", "$?x", "$&time", "{a,b}",
        "\"", "'", "`", ";", ">", "<", "compose", "values", "start=0", "stop=1", "step=0", "lin=3", "save",
        "write", "load", "display", "setplot", "new", "all", "null", "nextvector(null)", "nextplot(null)",
        "!!", "^a^b", "isdef(x)", "x[0]", "x[[1]]", "@r1[i]", "i(v1)", "all.time", "tran1.v(1)", "\\x",
    };
    const std::size_t n = sizeof vocab / sizeof vocab[0];
    std::uint32_t state = 12345;
    auto next = [&]() {
        // A linear congruential generator with a fixed seed: every run produces the same lines, so
        // a failure can be repeated. The unsigned product wraps at 32 bits, and the shift discards
        // the lowest eight bits, whose periods are short.
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFFF;
    };
    run("setplot new");
    run("compose time values 0 1 2 3");
    const std::vector<std::string> blocks = {"if", "while", "repeat", "foreach", "end", "else", "label", "goto",
                                             "break", "continue"};
    for (int line = 0; line < 6000; ++line) {
        std::string text;
        // One to eight words a line.
        int words = 1 + static_cast<int>(next() % 8);
        for (int w = 0; w < words; ++w) {
            std::string word = vocab[next() % n];
            // The first half runs plain statements; the second builds blocks too.
            if (line < 3000 && std::find(blocks.begin(), blocks.end(), word) != blocks.end())
                continue;
            text += word;
            // About one word in three gets no space after it, so neighbours fuse: "let" and "x"
            // become "letx". The file check below therefore searches the finished text, not the
            // single words.
            if (next() % 3)
                text += ' ';
        }
        // Never write or load files from random text.
        if (text.find("write") != std::string::npos || text.find("load") != std::string::npos ||
            text.find('>') != std::string::npos || text.find('<') != std::string::npos)
            continue;
        run(text);
        // Random text opens blocks that it never closes; the reset keeps them from piling up over
        // the whole run.
        if (line % 200 == 0)
            control_reset();
        // Keeps the transcript from growing over thousands of lines.
        sink.transcript.clear();
    }
    // The last random lines may have left a block open, which would keep the echo from running
    // directly.
    control_reset();
    sink.transcript.clear();
    run("echo alive");
    EXPECT_EQ(sink.transcript, "alive\n");
}

} // namespace
