// The ".param" block of a configuration and the edited text of its
// parameters: golden statements, wrapping, the free text, the text of an
// older drawing, and reading the edited text back.
#include "fake_drawing.h"

#include "browser/netlist/param_statement.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/configuration.h"

#include <gtest/gtest.h>

using namespace browser;
using browsertest::Drawing;

namespace {

// A drawing whose configurations 0 and 1 exist.
struct ParamDrawing {
    Drawing d;
    ParamDrawing()
    {
        // Put into the fake drawing before it is selected below. Configuration 0 is selected last,
        // so it is the current one when a test starts.
        d.fake->configs[1] = {"Second", {}};
        d.doc->SelectConfig(1);
        d.doc->SelectConfig(0);
    }
    // The pointer is not checked, so this is for configurations 0 and 1; the test of an unknown
    // number goes to BuildParamStatement directly.
    CConfig& config(int n) { return *d.doc->FindConfig(n); }
    // Names and values are parallel lists paired by position, so they need the same length. All
    // three members are replaced, and leaving out the last argument empties the free text.
    void SetParams(int n, std::vector<std::string> names, std::vector<std::string> values, std::string extra = {})
    {
        config(n).parameterNames = std::move(names);
        config(n).parameterValues = std::move(values);
        config(n).extraParameterText = std::move(extra);
    }
};

} // namespace

TEST(ParamStatement, GoldenBlocks)
{
    struct Case {
        const char* what;
        std::vector<std::string> names, values;
        std::string extra;
        std::string expected;
    };
    // In the wrapped row the first line is 52 characters long up to "delta=3u". Adding "
    // epsilon=47n" would make it 64, so that parameter opens the "+" line. Breaks fall between
    // parameters, never inside one.
    const Case cases[] = {
        {"no parameters: nothing, not even the free text", {}, {}, ".include models.lib\r\n", ""},
        {"two parameters", {"a", "b"}, {"1k", "2"}, "", ".param a=1k b=2\r\n"},
        {"free text after the statement, its trailing blank lines gone",
         {"a", "b"},
         {"1k", "2"},
         ".include models.lib\r\n* a note\r\n\r\n  \r\n",
         ".param a=1k b=2\r\n.include models.lib\r\n* a note\r\n"},
        {"a long statement continues on \"+\" lines",
         {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"},
         {"1k", "2.2meg", "{alpha*2}", "3u", "47n", "100", "0.5", "{beta/alpha}"},
         "",
         ".param alpha=1k beta=2.2meg gamma={alpha*2} delta=3u\r\n+ epsilon=47n zeta=100 eta=0.5 "
         "theta={beta/alpha}\r\n"},
        {"a long comment of the free text is never broken",
         {"r"},
         {"1k"},
         "* this comment is much longer than sixty characters and stays on one line",
         ".param r=1k\r\n* this comment is much longer than sixty characters and stays on one line\r\n"},
    };
    for (const Case& c : cases) {
        ParamDrawing p;
        p.SetParams(0, c.names, c.values, c.extra);
        EXPECT_EQ(BuildParamStatement(*p.d.doc, 0), c.expected) << c.what;
    }
}

// The free text of configuration 1 is given without a line end and the block adds it, so whatever
// follows in a netlist starts on a new line.
TEST(ParamStatement, EachConfigurationWritesItsOwnAndAnUnknownOneNothing)
{
    ParamDrawing p;
    p.SetParams(0, {"a"}, {"1"});
    p.SetParams(1, {"a"}, {"2"}, ".lib x.lib tt");
    EXPECT_EQ(BuildParamStatement(*p.d.doc, 0), ".param a=1\r\n");
    EXPECT_EQ(BuildParamStatement(*p.d.doc, 1), ".param a=2\r\n.lib x.lib tt\r\n");
    EXPECT_EQ(BuildParamStatement(*p.d.doc, 7), "");
}

TEST(ParamStatement, OlderDrawingTextStandsForEveryConfigurationUntilAdopted)
{
    ParamDrawing p;
    p.SetParams(0, {"a"}, {"1"});
    // While this text is not empty it replaces the block of every configuration, so configuration
    // 1 gets it too although it has no parameters. Its trailing blank line is trimmed like that of
    // the free text.
    p.d.doc->paramOverride = ".param old=3\r\n\r\n";
    EXPECT_EQ(BuildParamStatement(*p.d.doc, 0), ".param old=3\r\n");
    EXPECT_EQ(BuildParamStatement(*p.d.doc, 1), ".param old=3\r\n");

    // Moves the text into the free text of both configurations and clears it on the document. It
    // is stored untrimmed, blank line included; the trimming happens when a block is built.
    AdoptLegacyParamText(*p.d.doc, {&p.config(0), &p.config(1)});
    EXPECT_TRUE(p.d.doc->paramOverride.empty());
    EXPECT_EQ(p.config(1).extraParameterText, ".param old=3\r\n\r\n");
    // Each configuration now writes its own block; one without parameters
    // writes nothing, its adopted free text included.
    EXPECT_EQ(BuildParamStatement(*p.d.doc, 0), ".param a=1\r\n.param old=3\r\n");
    EXPECT_EQ(BuildParamStatement(*p.d.doc, 1), "");
}

TEST(ParamStatement, NetlistCarriesTheBlock)
{
    ParamDrawing p;
    // The part's value is an expression over "rval", the parameter defined on the next line, as in
    // a real drawing.
    browsertest::AddPart(p.d, "R", "{rval}", {"a", "0"});
    p.SetParams(0, {"rval"}, {"2k"}, ".option noacct");
    const std::string netlist = p.d.doc->BuildNetlist(0, {}, 0, nullptr, false);
    // Searched for as one piece, which checks that the free text follows the statement directly
    // and that both have their line ends.
    EXPECT_NE(netlist.find(".param rval=2k\r\n.option noacct\r\n"), std::string::npos) << netlist;
}

TEST(ParameterText, ReadsOneParameterALine)
{
    struct Case {
        const char* text;
        std::vector<std::string> names, values;
    };
    const Case cases[] = {
        {"a=1", {"a"}, {"1"}},
        {"a = 1", {"a"}, {"1"}},
        {"a 1", {"a"}, {"1"}},
        {"\ta\t=\t1", {"a"}, {"1"}},
        {"x = 1 2", {"x"}, {"1 2"}},
        {"a", {"a"}, {"???"}},
        {"a =", {"a"}, {"???"}},
        // A name alone never takes the next line as its value.
        {"a\r\nb = 2", {"a", "b"}, {"???", "2"}},
        {"a = 1\n\n\r\n  \r\nb = {a*2}\r\n", {"a", "b"}, {"1", "{a*2}"}},
        {"", {}, {}},
        {"\r\n  \r\n\t\r\n", {}, {}},
        {"(vdd) = 5", {"vdd"}, {"5"}},
    };
    for (const Case& c : cases) {
        const ParameterList list = ReadParameterText(c.text);
        EXPECT_EQ(list.names, c.names) << c.text;
        EXPECT_EQ(list.values, c.values) << c.text;
    }
}

TEST(ParameterText, StoredTextComesBackInNormalForm)
{
    ParamDrawing p;
    StoreParameterText(p.config(0), "\r\n  a=1\r\n\r\nb   2 3\r\nc\r\n  ", "  .include x.lib  ");
    EXPECT_EQ(p.config(0).extraParameterText, "  .include x.lib  "); // as typed
    EXPECT_EQ(ParameterEditText(p.config(0)), "a = 1\r\nb = 2 3\r\nc = ???\r\n");
    // The normal form reads back to the same parameters.
    StoreParameterText(p.config(1), ParameterEditText(p.config(0)), "");
    EXPECT_EQ(p.config(1).parameterNames, p.config(0).parameterNames);
    EXPECT_EQ(p.config(1).parameterValues, p.config(0).parameterValues);
    // An empty text empties the parameters.
    StoreParameterText(p.config(0), "  \r\n", "");
    EXPECT_TRUE(p.config(0).parameterNames.empty());
    EXPECT_TRUE(p.config(0).parameterValues.empty());
}
