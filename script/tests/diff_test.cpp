// The diff command: which values it lists between two plots, how it pairs
// vectors by name, kind and type, the number text, and its refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/script.h"
#include "script/script_diff.h"

using namespace script;
using enum script::VectorType;

namespace {

// A vector to put in a plot: real when im is empty.
struct NewVector {
    const char* name;
    VectorType type;
    // The number of values here sets the length of the vector. When im is used it has to hold as
    // many, since add_vector walks both lists by the index of re.
    std::vector<double> re;
    std::vector<double> im;
};

// The vector is made under a plain name and renamed, so that names such as
// "V(1)" need no quoting.
void add_vector(ScriptPlot* p, const NewVector& wanted)
{
    // The compose line works on the current plot while the lookup after it searches p, so p has to
    // be the current plot when this is called. make_plot sees to that with its setplot line.
    cp_evloop("compose tmp values 0");
    ScriptVector* v = vec_find_in_plot(p, "tmp");
    // A failed ASSERT returns from add_vector alone, so make_plot still goes on to its next
    // vector.
    ASSERT_NE(v, nullptr);
    // Renaming also frees the name tmp, which the next call composes and looks up again in the
    // same plot.
    v->name = wanted.name;
    v->type = wanted.type;
    if (wanted.im.empty()) {
        vec_set_real(v, RealData(wanted.re.begin(), wanted.re.end()));
        return;
    }
    ComplexData data;
    // The parts are joined index by index: re {1, 5} with im {2, 5} gives the points (1,2) and
    // (5,5).
    for (std::size_t i = 0; i < wanted.re.size(); ++i)
        data.push_back(cplx(wanted.re[i], wanted.im[i]));
    vec_set_complex(v, std::move(data));
}

// A new plot of the given name, made the current one, whose vector list
// holds the vectors in the order given (a new vector goes to the front).
ScriptPlot* make_plot(const char* name, const std::vector<NewVector>& vectors)
{
    cp_evloop("setplot new");
    ScriptPlot* p = plot_cur();
    // The commands in the tests find the plot by this name, so it replaces the one that setplot
    // gave.
    p->name = name;
    // For {a, b}, b is added first and a then goes in front of it, which leaves a, b. The order
    // matters to the expected text: "diff one two all b" must print the line for a before the line
    // for b.
    for (auto it = vectors.rbegin(); it != vectors.rend(); ++it)
        add_vector(p, *it);
    return p;
}

class DiffTest : public ::testing::Test {
protected:
    // The sink is declared before the session because members are built in this order and
    // destroyed in reverse: the session takes its address, and the sink outlives the session.
    StringSink sink;
    ScriptSession session{&sink};

    std::string run(const std::string& line)
    {
        // Clearing first means that the returned text comes from this one line and not from the
        // setup or an earlier command.
        sink.transcript.clear();
        cp_evloop(line);
        return sink.transcript;
    }
};

struct DiffCase {
    const char* what;
    std::vector<NewVector> one, two;
    // A command run once both plots exist, such as one that sets a tolerance; an empty string
    // means there is none.
    const char* setup;
    const char* command;
    const char* want;
};

// The tolerance cases turn on size and type. 1000 against 1000.5 is a relative difference of about
// 0.0005 and passes. 1e-5 against 1.05e-5 differs by 5e-7, which is accepted for a voltage but
// listed for a current, because the type chooses between vntol and abstol.
TEST(Diff, ListsWhatDiffersAndWhatHasNoPartner)
{
    // Expected texts are whole transcripts, so they also fix the order of lines: vectors without a
    // partner come before differing values, and a length message follows the values of its own
    // vector. With a and A in one and a single a in two, a takes the partner and A is reported as
    // having none.
    const DiffCase cases[] = {
        {"a value beyond abstol and reltol",
         {{"i1", Current, {1, 2}, {}}},
         {{"i1", Current, {1, 2.5}, {}}},
         "",
         "diff one two",
         "one.i1[1] = 2.000000e+00    two.i1[1] = 2.500000e+00\n"},
        {"identical data", {{"a", None, {1, 2}, {}}}, {{"a", None, {1, 2}, {}}}, "", "diff one two", ""},
        {"within reltol", {{"a", None, {1000}, {}}}, {{"a", None, {1000.5}, {}}}, "", "diff one two", ""},
        {"a voltage within vntol",
         {{"v1", Voltage, {1e-5}, {}}},
         {{"v1", Voltage, {1.05e-5}, {}}},
         "",
         "diff one two",
         ""},
        {"a current by the same amount",
         {{"i1", Current, {1e-5}, {}}},
         {{"i1", Current, {1.05e-5}, {}}},
         "",
         "diff one two",
         "one.i1[0] = 1.000000e-05    two.i1[0] = 1.050000e-05\n"},
        {"abstol from its variable",
         {{"a", None, {1}, {}}},
         {{"a", None, {1.5}, {}}},
         "set abstol = 1",
         "diff one two",
         ""},
        {"reltol from its variable",
         {{"a", None, {1}, {}}},
         {{"a", None, {1.5}, {}}},
         "set reltol = 0.5",
         "diff one two",
         ""},
        {"vntol from its variable",
         {{"v1", Voltage, {1}, {}}},
         {{"v1", Voltage, {1.5}, {}}},
         "set vntol = 1",
         "diff one two",
         ""},
        {"a node number and its voltage",
         {{"1", Voltage, {1}, {}}},
         {{"V(1)", Voltage, {2}, {}}},
         "",
         "diff one two",
         "one.1[0] = 1.000000e+00    two.V(1)[0] = 2.000000e+00\n"},
        {"names in another case",
         {{"v(out)", Voltage, {1}, {}}},
         {{"V(OUT)", Voltage, {2}, {}}},
         "",
         "diff one two",
         "one.v(out)[0] = 1.000000e+00    two.V(OUT)[0] = 2.000000e+00\n"},
        {"no partner on either side",
         {{"a", None, {1}, {}}},
         {{"b", None, {1}, {}}},
         "",
         "diff one two",
         ">>> real vector a in one not in two, or of wrong type\n"
         ">>> real vector b in two not in one, or of wrong type\n"},
        {"another type code",
         {{"a", Voltage, {1}, {}}},
         {{"a", Current, {1}, {}}},
         "",
         "diff one two",
         ">>> real vector a in one not in two, or of wrong type\n"
         ">>> real vector a in two not in one, or of wrong type\n"},
        {"complex against real",
         {{"c", None, {1}, {0}}},
         {{"c", None, {1}, {}}},
         "",
         "diff one two",
         ">>> complex vector c in one not in two, or of wrong type\n"
         ">>> real vector c in two not in one, or of wrong type\n"},
        {"each partner taken once",
         {{"a", None, {1}, {}}, {"A", None, {1}, {}}},
         {{"a", None, {3}, {}}},
         "",
         "diff one two",
         ">>> real vector A in one not in two, or of wrong type\n"
         "one.a[0] = 1.000000e+00    two.a[0] = 3.000000e+00\n"},
        {"complex values",
         {{"c", None, {1, 5}, {1, 5}}},
         {{"c", None, {1, 5}, {2, 5}}},
         "",
         "diff one two",
         "one.c[0] = 1.000000e+00, 1.000000e+00 two.c[0] = 1.000000e+00, 2.000000e+00\n"},
        {"the second plot shorter",
         {{"a", None, {1, 2, 3}, {}}},
         {{"a", None, {1, 2}, {}}},
         "",
         "diff one two",
         ">>> a is 2 long in two and 3 long in one\n"},
        {"the first plot shorter",
         {{"a", None, {1}, {}}},
         {{"a", None, {4, 2}, {}}},
         "",
         "diff one two",
         "one.a[0] = 1.000000e+00    two.a[0] = 4.000000e+00\n>>> a is 1 long in one and 2 long in two\n"},
        {"named vectors only",
         {{"a", None, {1}, {}}, {"b", None, {1}, {}}},
         {{"a", None, {2}, {}}, {"b", None, {2}, {}}},
         "",
         "diff one two b",
         "one.b[0] = 1.000000e+00    two.b[0] = 2.000000e+00\n"},
        {"a name by its equivalent",
         {{"2", Voltage, {1}, {}}, {"b", None, {1}, {}}},
         {{"v(2)", Voltage, {2}, {}}, {"b", None, {2}, {}}},
         "",
         "diff one two V(2)",
         "one.2[0] = 1.000000e+00    two.v(2)[0] = 2.000000e+00\n"},
        {"all named",
         {{"a", None, {1}, {}}, {"b", None, {1}, {}}},
         {{"a", None, {2}, {}}, {"b", None, {2}, {}}},
         "",
         "diff one two all b",
         "one.a[0] = 1.000000e+00    two.a[0] = 2.000000e+00\none.b[0] = 1.000000e+00    two.b[0] = 2.000000e+00\n"},
        {"a negative value one digit shorter",
         {{"a", None, {-1}, {}}},
         {{"a", None, {1}, {}}},
         "",
         "diff one two",
         "one.a[0] = -1.00000e+00    two.a[0] = 1.000000e+00\n"},
        {"numdgt 3",
         {{"a", None, {-1}, {}}},
         {{"a", None, {1}, {}}},
         "set numdgt = 3",
         "diff one two",
         "one.a[0] = -1.00e+00       two.a[0] = 1.000e+00\n"},
        {"a plot against itself",
         {{"a", None, {1}, {}}, {"A", None, {2}, {}}},
         {{"a", None, {5}, {}}},
         "",
         "diff one one",
         ""},
        {"numdgt 1 is taken as 6",
         {{"a", None, {2}, {}}},
         {{"a", None, {1}, {}}},
         "set numdgt = 1",
         "diff one two",
         "one.a[0] = 2.000000e+00    two.a[0] = 1.000000e+00\n"},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.what);
        StringSink caseSink;
        // Settings must not leak between cases: if abstol = 1 lasted, later cases that expect 1
        // against 2 to be listed could fail. Each case therefore gets its own session, and the
        // test is a plain TEST without the fixture's session.
        ScriptSession caseSession{&caseSink};
        make_plot("one", c.one);
        make_plot("two", c.two);
        if (*c.setup)
            cp_evloop(c.setup);
        // Whatever the plot building and the setup command printed is dropped, leaving the output
        // of the diff command alone.
        caseSink.transcript.clear();
        cp_evloop(c.command);
        EXPECT_EQ(caseSink.transcript, c.want);
    }
}

TEST_F(DiffTest, WarnsOfPlotsFromDifferentRunsAndStillCompares)
{
    ScriptPlot* one = make_plot("one", {{"a", None, {1}, {}}});
    ScriptPlot* two = make_plot("two", {{"a", None, {2}, {}}});
    // One field is changed on each plot, so that each of the two warnings has its own cause. The
    // type warning is expected first, and the value line shows that neither warning stops the
    // comparison.
    one->type_name = "Transient Analysis";
    two->title = "another circuit";
    EXPECT_EQ(run("diff one two"), "Warning: plots one and two seem to be of different types\n"
                                   "Warning: plots one and two seem to be from different circuits\n"
                                   "one.a[0] = 1.000000e+00    two.a[0] = 2.000000e+00\n");
}

TEST_F(DiffTest, RefusesPlotsItCannotFind)
{
    make_plot("one", {{"a", None, {1}, {}}});
    make_plot("two", {{"a", None, {2}, {}}});
    // The unknown name is tried in second and then in first place. In the latter case a vector
    // name follows, and the message still names the plot.
    EXPECT_EQ(run("diff one nosuch"), "Error: no such plot nosuch\n");
    EXPECT_EQ(run("diff nosuch two a"), "Error: no such plot nosuch\n");
    // Names are compared exactly.
    EXPECT_EQ(run("diff ONE two"), "Error: no such plot ONE\n");
    // The constants plot makes three.
    EXPECT_EQ(run("diff"), "Error: plot names not given.\n");
    // A single name is not enough here, as more than one other plot could be meant; the test below
    // shows it accepted when just two plots are listed.
    EXPECT_EQ(run("diff one"), "Error: plot names not given.\n");
}

TEST_F(DiffTest, WithoutNamesTheOnlyTwoPlotsAreCompared)
{
    ScriptPlot* one = make_plot("one", {{"a", None, {1}, {}}});
    make_plot("two", {{"a", None, {2}, {}}});
    // Leave only the two plots in the list for a while.
    ScriptPlot* rest = one->next;
    // New plots stand in front, so the list runs two, one, rest. Cutting it after one leaves two
    // and one, in the order in which the expected text names them.
    one->next = nullptr;
    const std::string none = run("diff");
    const std::string named = run("diff one");
    const std::string bad = run("diff bogus");
    // The list is joined again before the checks, so the plots behind one are reachable when the
    // session ends.
    one->next = rest;
    const char* compared = "Plots are \"two\" and \"one\"\n"
                           "two.a[0] = 2.000000e+00    one.a[0] = 1.000000e+00\n";
    EXPECT_EQ(none, compared);
    // Naming one of the two plots gives the same output as naming none: two still comes first.
    EXPECT_EQ(named, compared);
    EXPECT_EQ(bad, "Error: no such plot \"bogus\"\n");
}

TEST_F(DiffTest, PartnerLinksAreClearedAfterwards)
{
    ScriptPlot* one = make_plot("one", {{"a", None, {1}, {}}});
    ScriptPlot* two = make_plot("two", {{"a", None, {2}, {}}});
    run("diff one two");
    // Each plot holds a single vector, so the head of its list is the one that was paired. A link
    // left behind would still lead into the other plot after the command.
    EXPECT_EQ(one->vectors->next_match, nullptr);
    EXPECT_EQ(two->vectors->next_match, nullptr);
}

TEST(DiffNumberText, SignsTakeTheSameWidth)
{
    StringSink sink;
    ScriptSession session{&sink};
    // Both texts are 12 characters long: the minus sign takes the place of the sixth decimal.
    EXPECT_EQ(diff_number_text(1.5), "1.500000e+00");
    EXPECT_EQ(diff_number_text(-1.5), "-1.50000e+00");
    EXPECT_EQ(diff_number_text(0), "0.000000e+00");
    // A precision far beyond what the text can hold gives the longest text
    // that still ends in its exponent.
    cp_evloop("set numdgt = 1000000000");
    const std::string longest = diff_number_text(1.5);
    // The 246 characters are one digit, the point, 240 decimals and the four of "e+00". For -1.5
    // the sign costs one decimal, which leaves 239 and the same length.
    EXPECT_EQ(longest.size(), 246u);
    EXPECT_EQ(longest.substr(longest.size() - 4), "e+00");
    EXPECT_EQ(diff_number_text(-1.5).size(), 246u);
}

} // namespace
