// The plot and vector commands: what each asks of the graph document, what
// it does to the store, and its messages.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

using Values = std::vector<double>;

// Two plots: tran1 and then the current plot tran2, each over time 0 1 2,
// with v(1) and v(2) in tran2.
class PlotCommands : public ::testing::Test {
protected:
    // Some tests call this again inside a loop to get a fresh pair of plots. tran2 is made last
    // and is therefore the current one.
    void SetUp() override
    {
        makePlot("tran1", {{"time", {0, 1, 2}}, {"v(1)", {1, 1, 1}}});
        makePlot("tran2", {{"time", {0, 1, 2}}, {"v(1)", {5, 6, 7}}, {"v(2)", {1, 4, 9}}});
    }

    ScriptPlot* makePlot(const std::string& name, std::initializer_list<std::pair<const char*, Values>> vectors)
    {
        ScriptPlot* p = plot_alloc(name);
        p->name = p->type_name = name;
        plot_link(p);
        // Has to come before the loop: addVector puts its vectors into whichever plot is current.
        plot_cur_set(p);
        for (const auto& [vectorName, values] : vectors)
            addVector(vectorName, values);
        return p;
    }

    // A permanent real vector in the current plot (the first one is its scale).
    ScriptVector* addVector(const std::string& name, const Values& values)
    {
        ScriptVector* v = vec_alloc();
        v->name = name;
        v->flags = VEC_REAL | VEC_PERMANENT;
        vec_set_real(v, RealData(values.begin(), values.end()));
        vec_new(v);
        return v;
    }

    // Clears before it runs the line, so the returned text and hooks.calls belong to this line
    // alone. Other records such as hooks.plotted stay as they were, and a test that needs them
    // fresh resets them itself.
    std::string output(const std::string& line)
    {
        sink.transcript.clear();
        hooks.calls.clear();
        cp_evloop(line);
        return sink.transcript;
    }

    // Matches the whole recorded string. "new_plot " with its trailing blank is therefore the
    // request with an empty name, not a prefix of a request with one.
    bool called(const std::string& call) const
    {
        return std::find(hooks.calls.begin(), hooks.calls.end(), call) != hooks.calls.end();
    }

    // The plot must exist: plot_named gives null for an unknown name, and that null would go
    // straight into the vector lookup.
    ScriptVector* in(const std::string& plot, const std::string& name)
    {
        return vec_find_in_plot(plot_named(plot), name);
    }

    StringSink sink;
    RecordingGraphHooks hooks;
    // Declared last because it takes the addresses of sink and hooks, and so it is also destroyed
    // before them.
    ScriptSession session{&sink, &hooks};
};

// ---------------------------------------------------------------------------
// plot, copy, plotref

TEST_F(PlotCommands, PlotShowsYAgainstX)
{
    // The same request in three spellings: by position with the y first, with equals signs, and
    // with commas.
    for (const char* line : {"plot v(2) v(1)", "plot y = v(2) x = v(1)", "plot y , v(2) x , v(1)"}) {
        // A pass leaves v(1) as the scale of its plot, so the next one needs plots that still have
        // time as theirs.
        SetUp();
        ScriptPlot* plot = plot_cur();
        EXPECT_EQ(output(line), "") << line;
        EXPECT_EQ(hooks.plotted, in(plot->name, "v(2)")) << line;
        // A graph plot without traces takes the x as its scale.
        EXPECT_EQ(plot->default_scale, in(plot->name, "v(1)")) << line;
        EXPECT_TRUE(called("rename_plot")) << line;
        EXPECT_FALSE(called("new_plot ")) << line;
        // The flag must be off again at the end, or it would still hold when the next line is run.
        EXPECT_EQ(hooks.calls.back(), "set_same_scale 0") << line;
    }
}

TEST_F(PlotCommands, AnXOnThePlotsOwnScaleUsesThatScale)
{
    // Makes the graph plot count as one that already shows traces, so its scale may not simply be
    // replaced.
    hooks.plotInUse = 1;
    // All three words end at the scale of tran2, also in other letter case behind a plot prefix
    // and in the form with tran1.
    for (const char* line : {"plot v(2) time", "plot v(2) tran2.TIME", "plot v(2) time#tran1"}) {
        // With the cursors empty, the values 0 and 2 must come from this line and not from the
        // pass before.
        plot_cur()->cursors.clear();
        output(line);
        // The scale for traces is the default scale: cursors at its ends.
        EXPECT_EQ(plot_cur()->cursors, (Values{0, 2})) << line;
        EXPECT_TRUE(called("set_same_scale 1")) << line;
        EXPECT_FALSE(called("new_plot ")) << line;
        EXPECT_EQ(hooks.calls.back(), "set_same_scale 0") << line;
    }
}

TEST_F(PlotCommands, AnotherXInAGraphPlotInUseAsksForANewPlot)
{
    hooks.plotInUse = 1;
    output("plot v(2) v(1)");
    EXPECT_TRUE(called("new_plot "));
    // The scale of the plot in use stays.
    EXPECT_EQ(plot_cur()->default_scale->name, "time");
    EXPECT_EQ(hooks.plotted, in("tran2", "v(2)"));
}

TEST_F(PlotCommands, AMissingXFallsBackOnTheDefaultScale)
{
    // A missing x is a warning and not a refusal: the y is still shown, over time.
    EXPECT_EQ(output("plot v(2) nosuch"), "Warning: x-axis vector 'nosuch' not found!\nUsing default vector 'time'.\n");
    EXPECT_EQ(hooks.plotted, in("tran2", "v(2)"));
    // Two points against the three of v(2).
    addVector("short", {1, 2});
    // An x of another length counts as missing.
    EXPECT_EQ(output("plot v(2) short"), "Warning: x-axis vector 'short' not found!\nUsing default vector 'time'.\n");
}

TEST_F(PlotCommands, RefusalsSayWhy)
{
    addVector("short", {1, 2});
    // In the second case short has 2 points and the default scale time has 3. In the third the
    // unknown x first falls back on time with a warning, and the same 2 against 3 then ends the
    // command.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"plot nosuch", "Error: no such vector as nosuch.\n"},
        {"plot short", "Error: The x- and y-axis vectors are not the same length.\n"},
        {"plot short nosuch", "Warning: x-axis vector 'nosuch' not found!\n"
                              "Error: The x- and y-axis vectors are not the same length.\n"},
    };
    for (const Case& c : cases) {
        // output() does not reset this, so it is cleared here; a null afterwards shows that the
        // refused line plotted nothing.
        hooks.plotted = nullptr;
        EXPECT_EQ(output(c.line), c.message) << c.line;
        EXPECT_EQ(hooks.plotted, nullptr) << c.line;
    }
}

TEST_F(PlotCommands, AYOfAnotherPlotIsCopiedIntoTheCurrentOne)
{
    output("plot tran1.v(1)");
    ASSERT_NE(hooks.plotted, nullptr);
    // The plotted vector belongs to tran2 and is a different object from the one in tran1, so
    // later changes to the trace's vector leave tran1 alone.
    EXPECT_EQ(hooks.plotted->plot, plot_named("tran2"));
    EXPECT_NE(hooks.plotted, in("tran1", "v(1)"));
    EXPECT_EQ(hooks.plotted->name, "v(1)");
    EXPECT_EQ(script_test::real_values("tran2.v(1)"), (Values{1, 1, 1})); // ahead of tran2's own v(1)
    // The copy starts without a link to a trace, whatever its source had.
    EXPECT_EQ(hooks.plotted->graph_link, 0u);
    EXPECT_TRUE(hooks.plotted->flags & VEC_PERMANENT);
    EXPECT_TRUE(called("vector_scaled"));
}

TEST_F(PlotCommands, CopyShowsTheVectorAsPlotDoes)
{
    output("copy tran1.v(1)");
    ASSERT_NE(hooks.plotted, nullptr);
    EXPECT_EQ(hooks.plotted->plot, plot_named("tran2"));
    // The source is still in its own plot with its values: copying does not move it.
    EXPECT_EQ(script_test::real_values("tran1.v(1)"), (Values{1, 1, 1}));
}

TEST_F(PlotCommands, ALonePlotAsksForANewPlotFirst)
{
    // Takes plots off the head of the list until the constants are left. This works because the
    // constants stand last, behind every plot linked later.
    while (plot_list() != plot_constants())
        plot_destroy(plot_list(), false);
    // pi is one of the constants, so the word still resolves although no other plot is left.
    output("plot pi");
    ASSERT_FALSE(hooks.calls.empty());
    // The request must be the very first call, since there is no plot yet that could take the
    // vector.
    EXPECT_EQ(hooks.calls.front(), "new_plot ");
}

TEST_F(PlotCommands, PlotrefShowsReferenceVectorsAndKeepsThePlotsScale)
{
    ScriptPlot* plot = plot_cur();
    // The range is set by hand to the ends of time. rx runs from 10 to 20, so a range wrongly
    // taken from the reference would show in the checks below.
    plot->x_low = 0;
    plot->x_high = 2;
    // rx and ry have two points and time has three: a reference pair has to match in itself, not
    // with the scale of the plot.
    addVector("rx", {10, 20});
    addVector("ry", {3, 4});
    output("plotref ry rx");
    EXPECT_EQ(hooks.plotted, in("tran2", "ry"));
    EXPECT_TRUE(in("tran2", "ry")->flags & VEC_REFERENCE);
    EXPECT_TRUE(in("tran2", "rx")->flags & VEC_REFERENCE);
    EXPECT_EQ(plot->default_scale->name, "time");
    EXPECT_EQ(plot->x_low, 0);
    EXPECT_EQ(plot->x_high, 2);
    EXPECT_TRUE(called("set_update_flag 1"));
    EXPECT_TRUE(called("set_update_flag 0"));
    EXPECT_FALSE(called("graph_plot_in_use"));
}

TEST_F(PlotCommands, AFailedPlotrefClearsTheFlagsItSet)
{
    // The y is not found, so the command ends early. Both flags must be cleared on that path too,
    // or later commands would run under them.
    output("plotref nosuch time");
    EXPECT_TRUE(called("set_update_flag 0"));
    EXPECT_TRUE(called("set_same_scale 0"));
}

// ---------------------------------------------------------------------------
// plotf, copytodoc

TEST_F(PlotCommands, PlotfNamesTheVectorFromItsFormat)
{
    // The plot prefix of an argument is dropped, so tran1.abc gives abc. "%-4s" pads ab to four
    // places, "%.2s" cuts xyz to xy and "%%" gives one percent sign. In "%d%n%s" the first two
    // conversions take a and b and the third has nothing left, which makes "ab". A lone percent
    // sign at the end stays. The huge width is cut so that 254 blanks and the x make 255
    // characters.
    struct Case {
        std::string line;
        std::string name;
    } cases[] = {
        {"plotf v(2) %s_gain tran1.abc", "abc_gain"},
        {"plotf v(2) \"%-4s|%.2s|%%\" ab xyz", "ab  |xy|%"},
        // Every conversion takes a text argument; missing ones are empty.
        {"plotf v(2) %d%n%s a b", "ab"},
        {"plotf v(2) gain%", "gain%"},
        // Names are at most 255 characters long.
        {"plotf v(2) %999999999999s x", std::string(254, ' ') + "x"},
    };
    for (const Case& c : cases) {
        // The pass before renamed v(2), so a fresh pair of plots is needed for the name to be
        // found again.
        SetUp();
        // Fetched before the line runs, because afterwards the old name no longer leads to the
        // vector.
        ScriptVector* v = in("tran2", "v(2)");
        output(c.line);
        EXPECT_EQ(v->name, c.name) << c.line;
        EXPECT_TRUE(called("rename_trace " + c.name)) << c.line;
    }
}

TEST_F(PlotCommands, PlotfMakesANameShownElsewhereUnique)
{
    // The nonzero link makes this vector count as shown by a trace, which is what forces the new
    // name to differ from it.
    addVector("taken", {0, 0, 0})->graph_link = 7;
    ScriptVector* v = in("tran2", "v(2)");
    output("plotf v(2) taken");
    EXPECT_TRUE(called("unique_name taken"));
    EXPECT_EQ(v->name, "taken_1");
}

TEST_F(PlotCommands, CopytodocHandsTheVectorToTheDocument)
{
    // The hook starts out answering false. The call is made with both words, and the failed answer
    // becomes the message.
    EXPECT_EQ(output("copytodoc v(2) doc2 plotA"), "Error: Unable to copy vector.\n");
    EXPECT_TRUE(called("copy_to_document doc2 plotA"));
    ASSERT_NE(hooks.copied, nullptr);
    EXPECT_EQ(hooks.copied->name, "v(2)");
    hooks.copyAnswer = true;
    EXPECT_EQ(output("copytodoc v(2)"), "");
    // Left-out document and plot words are passed on as empty texts, which leaves the two blanks
    // at the end of the record.
    EXPECT_TRUE(called("copy_to_document  "));
    EXPECT_NE(output("copytodoc nosuch").find("Error: no such vector nosuch\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// destroy, destroyvec, setplot, nameplot, plotlist

TEST_F(PlotCommands, DestroyRemovesPlotsByName)
{
    EXPECT_EQ(output("destroy nosuch"), "Error: no such plot nosuch\n");
    // Plot names are matched without regard to letter case.
    EXPECT_EQ(output("destroy TRAN1"), "");
    EXPECT_TRUE(called("destroy_plot"));
    EXPECT_EQ(plot_named("tran1"), nullptr);
    // Without a word the current plot goes, here tran2.
    output("destroy");
    EXPECT_EQ(plot_named("tran2"), nullptr);
}

TEST_F(PlotCommands, DestroyAllKeepsTheConstants)
{
    output("destroy all");
    // One call each for tran1 and tran2; the constants stay and the document is not told of them.
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "destroy_plot"), 2);
    EXPECT_EQ(plot_list(), plot_constants());
    EXPECT_EQ(plot_list()->next, nullptr);
}

TEST_F(PlotCommands, DestroyvecDeletesTraces)
{
    EXPECT_EQ(output("destroyvec"), "");
    // No words means the traces selected in the document.
    EXPECT_TRUE(called("destroy_trace selection"));
    // A plot prefix holds for the words after it.
    EXPECT_EQ(output("destroyvec TRAN1.V(1) time"), "");
    // time has no prefix of its own, but TRAN1 from the word before still holds, so it is the time
    // of tran1 and not of the current tran2. The traces are handed over in the order of the words.
    EXPECT_EQ(hooks.destroyedTraces.back(), in("tran1", "time"));
    EXPECT_EQ(hooks.destroyedTraces.end()[-2], in("tran1", "v(1)"));
    EXPECT_EQ(output("destroyvec nosuch.v"), "Error: no such plot nosuch\n");
    EXPECT_EQ(output("destroyvec zz v(1)"), "Error: no such trace zz\n");
    // The first unknown trace ends the line: v(1) exists, yet no deletion was asked for.
    EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(PlotCommands, SetplotTellsTheDocument)
{
    EXPECT_EQ(output("setplot tran1"), "");
    EXPECT_EQ(plot_cur()->name, "tran1");
    EXPECT_FALSE(called("rename_plot")); // no graph plot
    // Gives tran2 a graph plot, so that from here on setplot also has to deal with the document.
    plot_named("tran2")->graph_plot = 1;
    // The message is about the graph document; the store has switched to tran2 all the same, as
    // the check after the next setplot shows.
    EXPECT_EQ(output("setplot tran2"), "Error: Requested plot not found \n");
    EXPECT_TRUE(called("rename_plot"));
    // Differs from the word below in letter case, so the comparison with the pending name has to
    // ignore case.
    hooks.pending = "TRAN1";
    output("setplot tran1");
    EXPECT_EQ(plot_cur()->name, "tran2"); // the pending plot name is ignored
    EXPECT_NE(output("setplot -f").find("Current tran2\t"), std::string::npos);
    EXPECT_EQ(output("setplot nosuch"), "Error: no such plot named nosuch\n");
}

TEST_F(PlotCommands, SetplotWordsFollowTheTwins)
{
    ScriptPlot* tran1 = plot_named("tran1");
    ScriptPlot* tran2 = plot_cur();
    // Just the time twin is set, so "-t" has somewhere to go and "-f" does not.
    tran2->time_twin = tran1;
    // A missing twin is not an error: the answer is true and the current plot stays.
    EXPECT_TRUE(setplot_words({"-f"}));
    EXPECT_EQ(plot_cur(), tran2); // no frequency twin
    EXPECT_TRUE(setplot_words({"-t"}));
    EXPECT_EQ(plot_cur(), tran1);
    // With a plot named, "-t" goes to the twin of that plot. The result is tran1, the twin of
    // tran2, and not tran2 itself.
    EXPECT_TRUE(setplot_words({"-t", "tran2"}));
    EXPECT_EQ(plot_cur(), tran1);
    EXPECT_FALSE(setplot_words({"nosuch"}));
}

TEST_F(PlotCommands, NameplotNamesTheGraphPlotOrThePlot)
{
    output("nameplot mine");
    EXPECT_EQ(plot_cur()->name, "mine");
    EXPECT_FALSE(called("name_plot mine"));
    // With a graph plot the new name goes to the document, and the name in the store stays "mine".
    plot_cur()->graph_plot = 1;
    hooks.pending = "yours";
    output("nameplot yours");
    EXPECT_TRUE(called("name_plot yours"));
    EXPECT_EQ(plot_cur()->name, "mine");
    // The pending name equals the one given, so it has been used up and is cleared.
    EXPECT_TRUE(called("clear_pending_name"));
}

TEST_F(PlotCommands, PlotlistMarksTheCurrentPlot)
{
    // The list runs from the newest plot to the oldest, with the constants at the end.
    EXPECT_EQ(output("plotlist"), "tran2  <--- current plot\ntran1\nconstants\n");
}

// ---------------------------------------------------------------------------
// rename, renamefrommap

TEST_F(PlotCommands, RenameRecordsItsLine)
{
    // The alias stands for the old name and must follow the rename, or probe would lead to a
    // vector that is gone.
    alias_define_vector("probe", "v(1)");
    EXPECT_EQ(output("rename v(1) out"), "");
    ScriptVector* v = in("tran2", "out");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->source_text, "rename v(1) out");
    EXPECT_TRUE(called("rename_trace out"));
    EXPECT_EQ(alias_expand_word("probe"), "out");
    // This message ends without a line break, unlike most in these tests, so the comparison must
    // not expect one.
    EXPECT_EQ(output("rename nosuch x"), "Error: Vector 'nosuch' not found.");
}

TEST_F(PlotCommands, RenameOfAnotherPlotsVectorMakesThatPlotCurrent)
{
    // "default" stands for the scale of the named plot, so it is time in tran1 that becomes t.
    output("rename tran1.default t");
    EXPECT_EQ(plot_cur()->name, "tran1");
    EXPECT_TRUE(called("rename_plot"));
    EXPECT_EQ(plot_cur()->default_scale->name, "t");
}

TEST_F(PlotCommands, RenamefrommapRenamesEveryVectorOfTheName)
{
    // Both pointers are taken before the rename, as the old names no longer lead to the vectors
    // afterwards.
    ScriptVector* first = in("tran2", "v(1)");
    // Written with a capital letter to show that the match ignores case.
    ScriptVector* second = addVector("V(1)", {0, 0, 0});
    hooks.mappedSymbol = "sym";
    EXPECT_EQ(output("renamefrommap v(1) 0x100"), "");
    EXPECT_EQ(first->name, "sym");
    EXPECT_EQ(second->name, "sym");
    // The address is looked up once for each of the two matching vectors.
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "map_symbol 0x100"), 2);
    EXPECT_EQ(first->source_text, "renamefrommap v(1) 0x100");
    // Both vectors are called sym by now, so the same line finds nothing.
    EXPECT_EQ(output("renamefrommap v(1) 0x100"), "Error: Vector 'v(1)' not found.");
    // No symbol for the address: no vector loses its name.
    hooks.mappedSymbol.clear();
    EXPECT_EQ(output("renamefrommap v(2) 0x104"), "Error: no symbol is mapped to address 0x104\n");
    EXPECT_NE(in("tran2", "v(2)"), nullptr);
}

// ---------------------------------------------------------------------------
// setunits, printunits

TEST_F(PlotCommands, SetunitsSetsUnitsAndTimeOrFrequencyTypes)
{
    // Adding j(1) makes c complex, while the vectors from the setup are real.
    cp_evloop("let c = v(2) + j(1)");
    // Quotes around the words are dropped. "SEC" is kept as "SECs" and gives the time type even to
    // v(2), which is no scale. The complex c in Hertz gets the frequency type, while the real v(1)
    // in hz stays without one.
    struct Case {
        const char* line;
        const char* vector;
        const char* units;
        VectorType type;
    } cases[] = {
        {"setunits v(1) volts", "v(1)", "volts", VectorType::None},
        {"setunits time seconds", "time", "seconds", VectorType::Time},
        {"setunits \"v(2)\" \"SEC\"", "v(2)", "SECs", VectorType::Time},
        {"setunits c Hertz", "c", "Hertz", VectorType::Frequency},
        {"setunits v(1) hz", "v(1)", "hz", VectorType::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(output(c.line), "") << c.line;
        const ScriptVector* v = in("tran2", c.vector);
        EXPECT_EQ(vec_get_units_text(v), c.units) << c.line;
        EXPECT_EQ(v->type, c.type) << c.line;
    }
    // The passes share one set of plots, so v(1) holds both of its lines in the order they ran,
    // joined by a carriage return and a line feed.
    EXPECT_EQ(in("tran2", "v(1)")->source_text, "setunits v(1) volts\r\nsetunits v(1) hz");
    EXPECT_EQ(output("printunits v(1)"), "v(1) units = hz\n");
    EXPECT_EQ(output("setunits nosuch V"), "Error: Vector not found: nosuch\n");
    EXPECT_EQ(output("printunits nosuch"), "Error: Vector not found: nosuch\n");
}

TEST_F(PlotCommands, SetunitsOfAShownVectorGoesThroughItsTrace)
{
    // The document now takes the units through the trace, so the type in the store stays None,
    // where the same line otherwise gives Time.
    hooks.unitsByTrace = true;
    output("setunits time seconds");
    EXPECT_TRUE(called("set_units seconds"));
    EXPECT_EQ(in("tran2", "time")->type, VectorType::None);
}

// ---------------------------------------------------------------------------
// vec_same_data, plot_find_same_vector

TEST_F(PlotCommands, SameDataComparesKindLengthAndValues)
{
    // Adding j(0) leaves the values alone but makes the vector complex. That is why c differs from
    // v(2) in kind, equals d, and differs from e in the imaginary part alone.
    cp_evloop("let c = v(2) + j(0)");
    cp_evloop("let d = v(2) + j(0)");
    cp_evloop("let e = v(2) + j(1)");
    ScriptVector* v2 = in("tran2", "v(2)");
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"v(2)", "v(2)", true}, {"c", "d", true},        {"c", "e", false},
        {"v(2)", "c", false},   {"v(1)", "v(2)", false}, {"time", "v(1)", false},
    };
    addVector("copy", {1, 4, 9});
    addVector("shorter", {1, 4});
    for (const Case& c : cases)
        EXPECT_EQ(vec_same_data(*in("tran2", c.a), *in("tran2", c.b)), c.same) << c.a << " " << c.b;
    EXPECT_FALSE(vec_same_data(*v2, *in("tran2", "shorter")));
    // v(2) trivially has the same data as itself, so the search must skip the vector it was given;
    // it finds "copy" instead.
    EXPECT_EQ(plot_find_same_vector(plot_cur(), v2), in("tran2", "copy"));
    // Its values 1 and 4 also begin v(2), but a common beginning is not enough, and without a
    // match the answer is null.
    EXPECT_EQ(plot_find_same_vector(plot_cur(), in("tran2", "shorter")), nullptr);
}

} // namespace
