// Expressions: precedence, real and complex arithmetic, lengths, indexing,
// truth values, units suffixes and the built-in functions, against values
// worked out by hand.
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/script.h"

using namespace script;

namespace {

class Interp : public ::testing::Test {
protected:
    // This runs after the members are built, so the session is already there. The new plot keeps
    // the vectors of the test apart from the constants, and time, with its values 0 to 4, serves
    // many of the expressions below.
    void SetUp() override
    {
        run("setplot new");
        // A five-point scale first, so that later vectors keep their own lengths.
        run("compose time values 0 1 2 3 4");
    }

    void run(const std::string& line) { cp_evloop(line); }

    // Evaluates an expression into the vector r and returns it (or null).
    ScriptVector* eval(const std::string& expr)
    {
        // The transcript is cleared before both commands, so afterwards it may hold text from
        // either. Tests that look for a message after eval search the transcript instead of
        // comparing all of it.
        sink.transcript.clear();
        // Without this, an expression that is refused would leave the r of the previous call in
        // place, and vec_get would return that old result instead of null.
        run("unlet r");
        run("let r = " + expr);
        return vec_get("r");
    }

    std::vector<double> reals(const std::string& expr)
    {
        ScriptVector* v = eval(expr);
        std::vector<double> out;
        // A complex result gives an empty list just as a missing one does. The size check in the
        // callers therefore also tests that the result is real.
        if (!v || !v->real_data)
            return out;
        // The values are copied out, because the next eval removes r.
        return std::vector<double>(v->re(), v->re() + v->length);
    }

    std::vector<std::complex<double>> complexes(const std::string& expr)
    {
        ScriptVector* v = eval(expr);
        std::vector<std::complex<double>> out;
        // The counterpart of the check in reals: a real result gives an empty list, so an
        // expression listed as complex has to yield complex data even where its imaginary parts
        // are 0.
        if (!v || !v->complex_data)
            return out;
        return std::vector<std::complex<double>>(v->cx(), v->cx() + v->length);
    }

    StringSink sink;
    ScriptSession session{&sink};
};

struct RealCase {
    const char* expr;
    std::vector<double> want;
};

// Powers group from the right, so 2 ^ 3 ^ 2 is 2 ^ 9 = 512, while a leading minus binds tighter
// than the power and -2 ^ 2 is 4. The remainder works on whole magnitudes: -7 % 3 is 7 % 3 = 1,
// and 7.9 % 2.5 is 7 % 2 = 1.
TEST_F(Interp, RealExpressions)
{
    // Lengths and indices have their own rules. vector(3) * vector(5) repeats the last value 2 of
    // the shorter operand, so its final points are 2 * 3 = 6 and 2 * 4 = 8. An index past the end,
    // as in time[200], gives the last point, a reversed pair gives the points backwards, and
    // vector(0) still has one point. Angles are in degrees by default.
    const RealCase cases[] = {
        {"1 + 2 * 3", {7}},
        {"(1 + 2) * 3", {9}},
        {"2 ^ 3 ^ 2", {512}},
        {"-2 ^ 2", {4}},
        {"10 - 4 - 3", {3}},
        {"24 / 4 / 2", {3}},
        {"7 % 3", {1}},
        {"-7 % 3", {1}},
        {"7.9 % 2.5", {1}},
        {"(-8) ^ 3", {-512}},
        {"1k + 1meg", {1001000}},
        {"1m * 1000", {1}},
        {"2mil", {5.08e-5}},
        {"10pF * 1e11", {1}},
        {".5 * 2", {1}},
        {"3 gt 2", {1}},
        {"3 lt 2", {0}},
        {"2 ge 2", {1}},
        {"2 le 1", {0}},
        {"2 eq 2", {1}},
        {"2 ne 2", {0}},
        {"1 & 0", {0}},
        {"0 | 2", {1}},
        {"~0", {1}},
        {"~3", {0}},
        {"1 = 1 & 2 gt 1", {1}},
        {"vector(4)", {0, 1, 2, 3}},
        {"vector(4) + 1", {1, 2, 3, 4}},
        {"vector(3) * vector(5)", {0, 1, 4, 6, 8}},
        {"unitvec(-3.7)", {1, 1, 1}},
        {"vector(0)", {0}},
        {"time[2]", {2}},
        {"time[200]", {4}},
        {"time[(1,3)]", {1, 2, 3}},
        {"time[(3,1)]", {3, 2, 1}},
        {"time[[2]]", {2}},
        {"time[[(1,3)]]", {1, 2, 3}},
        {"length(time)", {5}},
        {"mag(-3)", {3}},
        {"abs(-3)", {3}},
        {"magnitude(-3)", {3}},
        {"imag(time)", {0, 0, 0, 0, 0}},
        {"ph(time)", {0, 0, 0, 0, 0}},
        {"real(time)", {0, 1, 2, 3, 4}},
        {"db(100)", {40}},
        {"db(0)", {-1e100}},
        {"log(1000)", {3}},
        {"log10(0.01)", {-2}},
        {"ln(1)", {0}},
        {"exp(0)", {1}},
        {"floor(2.7)", {2}},
        {"ceil(2.2)", {3}},
        {"sqrt(16)", {4}},
        {"pos(time - 2)", {0, 0, 0, 1, 1}},
        {"norm(time)", {0, 0.25, 0.5, 0.75, 1}},
        {"operatingpoint(time + 7)", {7}},
        {"initialvalue(time + 7)", {7}},
        {"finalvalue(time)", {4}},
        {"pulse(2)", {1, 1, 0, 0, 0}},
        {"sin(90)", {1}},
        {"cos(0)", {1}},
        {"tan(45)", {1}},
        {"atan(1)", {45}},
        {"asin(1)", {90}},
        {"acos(1)", {0}},
    };
    for (const auto& c : cases) {
        std::vector<double> got = reals(c.expr);
        // The transcript is added to the failure text since a refused expression shows up here as
        // size 0. The ASSERT also keeps the loop below from reading past the end of want.
        ASSERT_EQ(got.size(), c.want.size()) << c.expr << "\n" << sink.transcript;
        // The tolerance is relative for large values and 1e-9 for those below 1. For db(0),
        // expected as -1e100, a fixed 1e-9 would be far finer than a double can resolve.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 1e-9 * std::max(1.0, std::fabs(c.want[i]))) << c.expr << " point " << i;
    }
}

TEST_F(Interp, RadiansWhenUnitsSaysSo)
{
    run("set units = radians");
    // If the expression were refused, reals would return an empty list and at(0) would throw,
    // which fails the test instead of reading past the end.
    EXPECT_NEAR(reals("sin(pi/2)").at(0), 1.0, 1e-12);
    EXPECT_NEAR(reals("atan(1)").at(0), M_PI / 4, 1e-12);
    // The capital letter is part of the test: this value has to bring back degrees after radians
    // were in force.
    run("set units = Degrees");
    EXPECT_NEAR(reals("atan(1)").at(0), 45.0, 1e-12);
}

struct ComplexCase {
    const char* expr;
    std::vector<std::complex<double>> want;
};

TEST_F(Interp, ComplexExpressions)
{
    using C = std::complex<double>;
    // Worked by hand, (1,2) * (3,4) is 3 - 8 = -5 and 4 + 6 = 10, and the quotient is (3 + 8, 6 -
    // 4) over 9 + 16 = 25. In sqrt(4 - 13 * vector(2)) the operand is 4 and -9; the one negative
    // point makes the whole result complex, so the first root is (2,0) and not a real 2.
    // norm((3,4)) divides by the magnitude 5.
    const ComplexCase cases[] = {
        {"(1,2)", {C(1, 2)}},
        {"(1,2) + (3,4)", {C(4, 6)}},
        {"(1,2) * (3,4)", {C(-5, 10)}},
        {"(1,2) / (3,4)", {C(11.0 / 25, 2.0 / 25)}},
        {"(1,2) , (3,4)", {C(5, 5)}},
        {"1 , 2", {C(1, 2)}},
        {"(1,2) - 1", {C(0, 2)}},
        {"-(1,2)", {C(-1, -2)}},
        {"(0,0) ^ (2,0)", {C(0, 0)}},
        {"(-8,0) ^ (1/3,0)", {C(2, 0)}},
        {"(0,1) ^ (2,0)", {C(-1, 0)}},
        {"j(2)", {C(0, 2)}},
        {"j((1,2))", {C(-2, 1)}},
        {"sqrt(4 - 13 * vector(2))", {C(2, 0), C(0, 3)}},
        {"sqrt((3,-4))", {C(-2, 1)}},
        {"exp((0,0))", {C(1, 0)}},
        {"ln((1,0))", {C(0, 0)}},
        {"norm((3,4))", {C(0.6, 0.8)}},
        {"vector((3,0))", {C(0, 0), C(1, 0), C(2, 0)}},
    };
    for (const auto& c : cases) {
        auto got = complexes(c.expr);
        ASSERT_EQ(got.size(), c.want.size()) << c.expr << "\n" << sink.transcript;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The expected parts are all small, so a fixed tolerance is enough here, unlike in
            // RealExpressions.
            EXPECT_NEAR(got[i].real(), c.want[i].real(), 1e-9) << c.expr;
            EXPECT_NEAR(got[i].imag(), c.want[i].imag(), 1e-9) << c.expr;
        }
    }
}

TEST_F(Interp, ComplexToRealFunctions)
{
    // These take complex operands and must give real data, or reals returns nothing. db((-1,0))
    // goes by the magnitude 1 and gives 0, whereas the real db(-1) is refused further down.
    // floor((3,4)) is likewise 5, the magnitude.
    const RealCase cases[] = {
        {"mag((3,4))", {5}},
        {"ph((0,1))", {90}},
        {"real((3,4))", {3}},
        {"imag((3,4))", {4}},
        {"db((-1,0))", {0}},
        {"floor((3,4))", {5}},
        {"(1,2) = (1,2)", {1}},
        {"(1,2) <> (1,3)", {0}},
        {"(1,2) <> (3,4)", {1}},
        {"time = (1,0)", {0, 0, 0, 0, 0}},
        {"time <> (1,0)", {1, 1, 1, 1, 1}},
        {"(1,1) & (2,3)", {1}},
        {"(1,0) | 0", {1}},
        {"(1,0) & 1", {1}},
        {"(0,0) | 0", {0}},
    };
    for (const auto& c : cases) {
        std::vector<double> got = reals(c.expr);
        ASSERT_EQ(got.size(), c.want.size()) << c.expr << "\n" << sink.transcript;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.expr;
    }
}

struct ErrorCase {
    const char* expr;
    // A piece that has to occur somewhere in the transcript, not the whole output.
    const char* message;
};

TEST_F(Interp, RefusalsGiveTheirMessageAndNoResult)
{
    // 5 % 0.5 is refused because the remainder works on whole numbers and 0.5 is cut to 0. (-8) ^
    // 0.5 fails for its fractional exponent, while (-8) ^ 3 is accepted above. The logarithm has
    // separate messages for a negative argument and for 0.
    const ErrorCase cases[] = {
        {"1 / 0", "Error: argument out of range for divide\n"},
        {"(1,2) / (0,0)", "Error: argument out of range for divide\n"},
        {"5 % 0.5", "Error: argument out of range for mod\n"},
        {"(-8) ^ 0.5", "Error: argument out of range for power\n"},
        {"db(-1)", "Error: argument out of range for db\n"},
        {"log(-1)", "Error: argument out of range for log\n"},
        {"log(0)", "Error: Cannot take log. Argument <= 0.\n"},
        {"ln(-1)", "Error: argument out of range for ln\n"},
        {"tan((1,0))", "Error: argument out of range for tan\n"},
        {"norm(0)", "Error: can't normalize a 0 vector\n"},
        {"nosuch + 1", "Error: nosuch: no such vector.\n"},
        {"2[1]", "Error: no indexing on a scalar (2)\n"},
        {"time[vector(2)]", "Error: index vector(2) is not of length 1\n"},
    };
    for (const auto& c : cases) {
        ScriptVector* v = eval(c.expr);
        // This check depends on eval having removed r first; otherwise the result of an earlier
        // expression could be found.
        EXPECT_EQ(v, nullptr) << c.expr;
        EXPECT_NE(sink.transcript.find(c.message), std::string::npos) << c.expr << "\ngot: " << sink.transcript;
    }
}

// A range of points or of scale values is a complex pair inside the
// brackets. Written as in "x[1,3]", the comma outside parentheses ends the
// word, so the form is a syntax error whose message shows the form to use;
// other syntax errors do not.
TEST_F(Interp, RangesTakeAPairAndTheCommaFormIsShownTheirForm)
{
    const RealCase ranges[] = {
        {"time[(1,3)]", {1, 2, 3}},
        {"time[(3,1)]", {3, 2, 1}},
        {"time[[(1,3)]]", {1, 2, 3}},
        {"length(time[1,3])", {3}}, // inside parentheses the comma stays in the word
    };
    for (const RealCase& c : ranges)
        EXPECT_EQ(reals(c.expr), c.want) << c.expr << ": " << sink.transcript;

    const std::string points = "Syntax error.\nA range of points takes parentheses inside the brackets: "
                               "v(out)[(100,104)] is points 100 to 104.\n";
    const std::string scale = "Syntax error.\nA range of scale values takes parentheses inside the brackets: "
                              "v(out)[[(1u,2u)]] is the points from 1u to 2u.\n";
    struct Refused {
        const char* line;
        std::string message;
    };
    // The number of brackets decides which hint is expected: one pair gives the text on points,
    // two give the text on scale values. The last three lines are broken in other ways and must
    // get no hint.
    const Refused refused[] = {
        {"print time[1,3]", points},      {"let r = time[1,3]", points},       {"print time[[1,3]]", scale},
        {"let r = )", "Syntax error.\n"}, {"print time[1", "Syntax error.\n"}, {"let r = (time + 2", "Syntax error.\n"},
    };
    for (const Refused& c : refused) {
        sink.transcript.clear();
        run(c.line);
        // Just the beginning is compared, since let may add a report of its own after the message.
        EXPECT_EQ(sink.transcript.substr(0, c.message.size()), c.message) << c.line;
        // The search starts behind the expected message. For a plain syntax error this shows that
        // no hint was added, and for a range that the hint is not given twice.
        EXPECT_EQ(sink.transcript.find("A range", c.message.size()), std::string::npos) << c.line;
    }
}

// A syntax error says where the expression went wrong and what stands
// there; print and let alike (let then also reports the statement).
TEST_F(Interp, SyntaxErrorsNameThePlaceAndTheToken)
{
    struct Case {
        const char* line;
        const char* detail; // the line after "Syntax error."
    };
    // Positions count from 1 within the expression, not within the command line. In "1 + * 2" the
    // star is the fifth character, blanks included, and so print and let must report the same
    // place. For something left open, the position is that of the opening sign.
    const Case cases[] = {
        {"print 1 + * 2", "At character 5 of \"1 + * 2\": \"*\" cannot follow \"+\".\n"},
        {"let r = 1 + * 2", "At character 5 of \"1 + * 2\": \"*\" cannot follow \"+\".\n"},
        {"print 2 ^ ^ 3", "At character 5 of \"2 ^ ^ 3\": \"^\" cannot follow \"^\".\n"},
        {"print time+~time", "At character 6 of \"time+~time\": \"~\" cannot follow \"+\".\n"},
        {"print + time", "At character 1 of \"+ time\": \"+\" has no value before it.\n"},
        {"print 1 +", "At character 3 of \"1 +\": \"+\" has no value after it.\n"},
        {"print -", "At character 1 of \"-\": \"-\" has no value after it.\n"},
        {"print 1)", "At character 2 of \"1)\": \")\" has no \"(\" before it.\n"},
        {"let r = (time", "At character 1 of \"(time\": \"(\" is not closed.\n"},
        {"print time[1", "At character 5 of \"time[1\": \"[\" is not closed.\n"},
        {"print sin()", "At character 4 of \"sin()\": the parentheses hold no value.\n"},
        {"print time[]", "At character 5 of \"time[]\": the brackets hold no value.\n"},
    };
    for (const Case& c : cases) {
        sink.transcript.clear();
        run(c.line);
        // "Syntax error." and its line break take 14 characters, so the search from index 14 finds
        // the end of the second line. If there is no second line, find gives npos, adding 1 wraps
        // it to 0, and the empty text fails the comparison.
        EXPECT_EQ(sink.transcript.substr(0, sink.transcript.find('\n', 14) + 1),
                  "Syntax error.\n" + std::string(c.detail))
            << c.line;
    }
    // The session starts without an r, so finding one here would mean that one of the refused let
    // lines had stored a result.
    EXPECT_EQ(vec_get("r"), nullptr);
}

TEST_F(Interp, NotAfterAnOperatorIsRefused)
{
    EXPECT_EQ(eval("time+~time"), nullptr);
    EXPECT_EQ(eval("~~time"), nullptr);
    // After a comparison the sign is allowed: ~0 is 1, and 1 = 1 gives 1. The two refused forms
    // have it after + and after another ~.
    EXPECT_EQ(reals("1 = ~0"), std::vector<double>{1});
}

TEST_F(Interp, ConvstatusAndMcstatusGiveNothingSilently)
{
    for (const char* e : {"convstatus(time)", "mcstatus(time)"}) {
        EXPECT_EQ(eval(e), nullptr);
        // A null result alone would not tell silence from a refusal that prints a warning, so the
        // transcript is searched as well.
        EXPECT_EQ(sink.transcript.find("Warning"), std::string::npos) << sink.transcript;
    }
}

TEST_F(Interp, StackLimitCountsPendingEntries)
{
    // The pair of texts pins the limit from both sides: 197 open parentheses still evaluate and
    // 198 overflow. Both are balanced, so depth is the sole difference between them.
    std::string ok(197, '(');
    ok += "1" + std::string(197, ')');
    EXPECT_EQ(reals(ok), std::vector<double>{1});
    std::string deep(198, '(');
    deep += "1" + std::string(198, ')');
    EXPECT_TRUE(reals(deep).empty());
    EXPECT_NE(sink.transcript.find("Error: stack overflow\n"), std::string::npos);
    std::string chain = "1";
    // The 500 additions make a far longer text than the nested ones but do not overflow: each sum
    // can be reduced before the next plus sign, so few entries wait at one time.
    for (int i = 0; i < 500; ++i)
        chain += "+1";
    EXPECT_EQ(reals(chain), std::vector<double>{501});
}

TEST_F(Interp, SeveralExpressionsInOneText)
{
    // A value right after a number ends the expression: 2 and (3).
    Words w{"2", "(3)"};
    ParseNode* t = parse_expression_list(w, 0);
    ASSERT_NE(t, nullptr);
    // The expressions found in one text are chained through next, so the tree for 2 leads to the
    // tree for (3).
    ASSERT_NE(t->next, nullptr);
    ScriptVector* second = ft_evaluate(t->next);
    ASSERT_NE(second, nullptr);
    // The value is read before free_tree, as the vector may not outlive the tree it came from.
    EXPECT_EQ(second->realpart(0), 3);
    free_tree(t);
    // Three words give one tree named after the first word.
    Words three{"time", "+", "time"};
    t = parse_expression_list(three, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->next, nullptr);
    // The tree stands for the sum, yet its name is the first word and not the text of the whole
    // expression.
    EXPECT_EQ(t->name, "time");
    free_tree(t);
}

TEST_F(Interp, TruthValuesOfSingleValueLeaves)
{
    EXPECT_EQ(reals("isdef(time)"), std::vector<double>{1});
    EXPECT_EQ(reals("isdef(nosuch)"), std::vector<double>{0});
    // Once stored in r, the result of isdef reads as 1 or 0, but inside a comparison it does not
    // equal the number 1. It does equal the result of another isdef.
    EXPECT_EQ(reals("isdef(time) = 1"), std::vector<double>{0});
    EXPECT_EQ(reals("isdef(time) <> 1"), std::vector<double>{1});
    EXPECT_EQ(reals("isdef(time) = isdef(time)"), std::vector<double>{1});
}

TEST_F(Interp, NamesKeepOperatorsOfCallsAndAtNames)
{
    run("let v(out)_f = 3");
    // The name runs on past the closing parenthesis to _f and ends at the star, so this is 3 * 2.
    EXPECT_EQ(reals("v(out)_f*2"), std::vector<double>{6});
    // A name that is an existing vector is taken whole.
    run("let v(1) = 4");
    EXPECT_EQ(reals("v(1)+1"), std::vector<double>{5});
    // A vector name with parentheses is indexed as itself; a built-in
    // function's call is indexed as a call.
    run("compose v(2) values 7 8 9");
    // Point 1 of 7 8 9 is 8. The brackets apply to the vector whose name is v(2), not to the
    // argument 2, which as a scalar would refuse indexing.
    EXPECT_EQ(reals("v(2)[1]"), std::vector<double>{8});
    run("compose x values -1 -2 -3");
    // Here the call is made first and its result indexed: abs gives 1 2 3, and point 2 is 3.
    EXPECT_EQ(reals("abs(x)[2]"), std::vector<double>{3});
    EXPECT_EQ(reals("mag(v(2))[0]"), std::vector<double>{7});
}

TEST_F(Interp, ShorterOperandRepeatsItsLastPoint)
{
    run("compose a values 1 2 3");
    run("compose b values 10 20 30 40 50");
    // a has no fourth or fifth point, so its last value 3 is used again: 3 + 40 = 43 and 3 + 50 =
    // 53.
    EXPECT_EQ(reals("a + b"), (std::vector<double>{11, 22, 33, 43, 53}));
}

// An arithmetic result that only the next operator reads (a*b in a*b + c)
// takes that operator's result over its own values: the results are those
// of new arrays, every text gives the same values each time, and named
// operands and a user function's arguments stay as they were.
TEST_F(Interp, TemporariesTakeTheNextResultWithoutChangingOperands)
{
    run("compose a values 1 2 3");
    run("compose b values 4 5 6");
    run("compose c values 10 20 30");
    run("function muladd(x, y, z) x * y + z");
    const struct {
        const char* expr;
        std::vector<double> want;
    } cases[] = {
        {"a*b + c", {14, 30, 48}},
        {"(a - b) * a - c", {-13, -26, -39}},
        {"a*b*c", {40, 200, 540}},
        {"(a + b) + (a + b)", {10, 14, 18}},
        {"a*2 + 1", {3, 5, 7}},
        {"(a*b) / c", {0.4, 0.5, 0.6}},
        {"muladd(a, b, c) - muladd(c, a, b)", {0, -15, -48}},
    };
    // The second pass would show operands damaged by the first, which a single evaluation could
    // miss.
    for (const auto& c : cases)
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(reals(c.expr), c.want) << c.expr << ", evaluation " << pass << "\n" << sink.transcript;
    // Comparing the named vectors at the end catches a result written over an operand even where
    // the expression itself came out right.
    EXPECT_EQ(reals("a"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(reals("b"), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(reals("c"), (std::vector<double>{10, 20, 30}));
}

TEST_F(Interp, ReferenceVectorsRefuseOperators)
{
    run("compose a values 1 2 3");
    // The flag is set directly on the vector, on top of those it already has. Arithmetic on it is
    // then refused, while the comparison still works point by point and gives 1 0 1 against 2.
    vec_get("a")->flags |= VEC_REFERENCE;
    EXPECT_TRUE(reals("a + 1").empty());
    EXPECT_NE(sink.transcript.find("Error: No operations are allowed on reference vectors.\n"), std::string::npos);
    EXPECT_EQ(reals("a <> 2"), (std::vector<double>{1, 0, 1}));
}

TEST_F(Interp, RandomIntegersStayBelowTheirLimit)
{
    // The argument is 1 to 50, so point i has the limit i + 1. The first point, with limit 1, can
    // be nothing but 0.
    std::vector<double> r = reals("rnd(vector(50) + 1)");
    ASSERT_EQ(r.size(), 50u);
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_GE(r[i], 0);
        EXPECT_LT(r[i], static_cast<double>(i + 1));
        // A value equal to its own floor has no fraction, which checks that the results are whole
        // numbers without knowing which ones were drawn.
        EXPECT_EQ(r[i], std::floor(r[i]));
    }
}

TEST_F(Interp, FunctionTableHas79RowsAndAliasesShareRoutines)
{
    EXPECT_EQ(function_table_size(), 79);
    // The lookups are used without a null check, so a name missing from the table would crash the
    // test rather than fail it.
    EXPECT_EQ(function_lookup("mag")->routine, function_lookup("abs")->routine);
    EXPECT_EQ(function_lookup("real")->routine, function_lookup("re")->routine);
    // Names are matched by exact case at this level: the table is asked for DB, and the db used in
    // the expressions above does not answer to it.
    EXPECT_EQ(function_lookup("DB"), nullptr);
    // With 79 rows counted from 0, index 78 is the last one. Adding or removing a row means
    // changing both the count and this index.
    EXPECT_EQ(std::string(function_table()[78].name), "nextyvector");
}

} // namespace
