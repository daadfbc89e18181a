// A limit word of the axis limit commands gives the value its expression
// gives, whether it is a plain number (read straight) or an expression.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"

using namespace script;

namespace {

// Feeds each word of a list to setylimits and checks that the graph side receives the number the
// expression evaluator gives for that same word. The commands run through the session, which calls
// set_x_limits on the recording hooks, for the y axis too, with axis 1. A word without a value
// must leave the record empty and print a message.
class LimitHooks : public GraphHooks {
public:
    void set_x_limits(int axis, double low, double high) override { calls.push_back({axis, low, high}); }
    struct Call {
        int axis;
        double low, high;
    };
    std::vector<Call> calls;
};

class LimitWords : public ::testing::Test {
protected:
    // The value the word's expression gives, or nothing when it gives none.
    std::optional<double> expression_value(const std::string& word)
    {
        const ScriptVector* v = evaluate_word(word);
        std::optional<double> value;
        if (v && v->real_data && v->length >= 1)
            value = v->re()[0];
        // The number is copied out first, because collecting may free the vector it was read from.
        vec_gc();
        return value;
    }

    // The session holds pointers to the sink and hooks, so both are declared before it and outlive
    // it.
    StringSink sink;
    LimitHooks hooks;
    ScriptSession session{&sink, &hooks};
};

} // namespace

TEST_F(LimitWords, EveryWordGivesWhatItsExpressionGives)
{
    const char* words[] = {"20.0u",  "-49.0", "1.00", "0",  "-0", "1meg", "7mil", "-.5", ".25",   "3k",  "+3", "1e-3",
                           "2.5e+2", "4E2",   "10v",  "1e", "5m", "2*3",  "1m:2", "-",   "1.5.2", "12f", "1T"};
    for (const char* word : words) {
        const std::optional<double> want = expression_value(word);
        hooks.calls.clear();
        sink.transcript.clear();
        cp_evloop(std::string("setylimits ") + word + " " + word);
        if (!want) {
            EXPECT_TRUE(hooks.calls.empty()) << word;
            EXPECT_NE(sink.transcript.find("Invalid limit"), std::string::npos) << word;
            continue;
        }
        ASSERT_EQ(hooks.calls.size(), 1u) << word << ": " << sink.transcript;
        EXPECT_EQ(hooks.calls[0].axis, 1) << word;
        EXPECT_EQ(hooks.calls[0].low, *want) << word;
        EXPECT_EQ(hooks.calls[0].high, *want) << word;
        // Zero and minus zero compare equal, so "-0" needs its sign checked separately.
        EXPECT_EQ(std::signbit(hooks.calls[0].low), std::signbit(*want)) << word;
    }
}
