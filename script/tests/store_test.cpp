// The vector store, plot naming, lookups across plots, the simulator-output
// entry, the let command's targets and the operating-system escape.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/message_service.h"
#include "script/script.h"

using namespace script;

namespace {

// Drives the interpreter through its command loop and its C++ entry points, then checks what lands
// in the plots, in the transcript and among the recorded hook calls. The fixture holds one session
// with one sink and one hook recorder, so a test that compares output exactly clears the
// transcript first when earlier commands may have written to it. Vectors made by commands go into
// the current plot, so the tests first set that up with setplot new or make_plot. Plots and
// vectors are reached through raw pointers that belong to the store, not to the test.
class Store : public ::testing::Test {
protected:
    void run(const std::string& line) { cp_evloop(line); }
    // The new plot stays current on return, so a test that calls this several times ends up in the
    // last one.
    ScriptPlot* make_plot(const std::string& type)
    {
        ScriptPlot* p = plot_alloc(type);
        p->type_name = type;
        plot_link(p);
        plot_cur_set(p);
        return p;
    }
    ScriptVector* add(ScriptPlot* p, const std::string& name, RealData data)
    {
        ScriptVector* v = vec_alloc();
        v->name = name;
        // Without VEC_PERMANENT the vector would count as temporary, and vec_gc could collect it
        // in the middle of a test.
        v->flags = VEC_REAL | VEC_PERMANENT;
        vec_set_real(v, std::move(data));
        v->plot = p;
        // vec_new is given no plot, so the wanted plot is made current around the call. Without
        // the restore, later lookups of bare names would go to p.
        ScriptPlot* save = plot_cur();
        plot_cur_set(p);
        vec_new(v, nullptr);
        plot_cur_set(save);
        return v;
    }
    StringSink sink;
    RecordingGraphHooks hooks;
    // Declared after sink and hooks because it holds their addresses: members are destroyed in
    // reverse order, so the session ends while both still exist.
    ScriptSession session{&sink, &hooks};
};

// A type with a known prefix gives the prefix and a number; one without, such as rules, gives its
// own text as the name.
TEST_F(Store, PlotNamesFromTypeNames)
{
    EXPECT_STREQ(plot_type_prefix("Operating Point"), "op");
    EXPECT_STREQ(plot_type_prefix("Transfer Function"), "tf");
    EXPECT_STREQ(plot_type_prefix("DC transfer characteristic"), "dc");
    EXPECT_EQ(plot_type_prefix("rules"), nullptr);
    EXPECT_EQ(make_plot("Transient Analysis")->name, "tran1");
    EXPECT_EQ(make_plot("Transient Analysis")->name, "tran2");
    EXPECT_EQ(make_plot("Transient Analysis")->name, "tran3");
    EXPECT_EQ(make_plot("rules")->name, "rules");
    run("setplot new");
    EXPECT_EQ(plot_cur()->name, "unknown");
    run("setplot new");
    // The second plot called unknown gets 3, not 2, so the suffix is no count of the plots sharing
    // the name.
    EXPECT_EQ(plot_cur()->name, "unknown3");
    EXPECT_NE(sink.transcript.find("unknown is already being used\nSelecting a unique name\n"), std::string::npos);
}

// A word matches a longer plot name when only a number follows it, so op does not match op_a. A
// word that already carries its number must match in full: tran1 is not tran12. Case is ignored.
TEST_F(Store, PlotNameMatch)
{
    EXPECT_TRUE(plot_name_match("tran", "tran1"));
    EXPECT_FALSE(plot_name_match("tran1", "tran12"));
    EXPECT_FALSE(plot_name_match("op", "op_a"));
    EXPECT_TRUE(plot_name_match("", "anything"));
    EXPECT_TRUE(plot_name_match("TRAN1", "tran1"));
}

TEST_F(Store, LookupsAcrossPlots)
{
    ScriptPlot* t1 = make_plot("Transient Analysis");
    add(t1, "time", {0, 1});
    add(t1, "v(1)", {1, 2});
    ScriptPlot* t2 = make_plot("Transient Analysis");
    add(t2, "time", {0, 2});
    add(t2, "v(1)", {3, 4});
    ScriptPlot* t10 = make_plot("Transient Analysis");
    // Renamed from tran3 to get two digits: in plain text order tran10 would come before tran2,
    // which the all.time check below tells apart.
    t10->name = "tran10";
    add(t10, "time", {0, 3});
    // tran.v(1) is looked up in the first plot of the list that matches
    // (the newest, tran10, which has no v(1)).
    EXPECT_EQ(plot_list(), t10);
    EXPECT_EQ(vec_get("tran.v(1)"), nullptr);
    add(t10, "v(1)", {5, 6});
    ScriptVector* v = vec_get("tran.v(1)");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->plot, t10);
    EXPECT_EQ(vec_get("tran1.v(1)")->plot, t1);
    // all.time: every plot but the constants, sorted by plot name with tran2 before tran10.
    ScriptVector* all = vec_get("all.time");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->plot, t1);
    // The matches hang together through next_match in name order, not in list order, where t10
    // comes first.
    ASSERT_NE(all->next_match, nullptr);
    EXPECT_EQ(all->next_match->plot, t2);
    ASSERT_NE(all->next_match->next_match, nullptr);
    EXPECT_EQ(all->next_match->next_match->plot, t10);
    // a.b whose head names no plot is looked up whole in the current plot.
    add(t10, "a.b", {9});
    EXPECT_EQ(vec_get("a.b")->realpart(0), 9);
    // Names only the constants plot has are found there.
    EXPECT_NEAR(vec_get("pi")->realpart(0), 3.14159265, 1e-8);
    EXPECT_EQ(vec_get("nosuch"), nullptr);
    EXPECT_EQ(vec_get("null"), null_vector());
    vec_gc();
}

TEST_F(Store, DefaultScalesOfNewPlots)
{
    ScriptPlot* op = make_plot("Operating Point");
    EXPECT_EQ(op->name, "op1");
    // The plot's only vector is not taken as its own scale; a vector named dummy stands in.
    add(op, "v(1)", {5});
    ASSERT_NE(op->default_scale, nullptr);
    EXPECT_EQ(op->default_scale->name, "dummy");
    ScriptPlot* tr = make_plot("Transient Analysis");
    ScriptVector* first = add(tr, "time", {0, 1, 2});
    EXPECT_EQ(tr->default_scale, first);
    // Temporary vectors do not count for the x scale of traces.
    EXPECT_EQ(plot_default_scale(tr), first);
}

TEST_F(Store, CopiesAreTemporaryAndCollected)
{
    ScriptPlot* p = make_plot("Transient Analysis");
    ScriptVector* v = add(p, "time", {0, 1});
    ScriptVector* c = vec_copy(v);
    EXPECT_FALSE(c->flags & VEC_PERMANENT);
    EXPECT_EQ(c->real_data, v->real_data); // shared until changed
    vec_new(c, v);
    // re_mut separates the shared data before the write, so the 7 reaches the copy alone.
    c->re_mut()[0] = 7;
    EXPECT_EQ(v->realpart(0), 0);
    // The copy is gone after this call, so c must not be used below.
    vec_gc();
    int n = 0;
    for (ScriptVector* w = p->vectors; w; w = w->next)
        ++n;
    EXPECT_EQ(n, 1);
}

TEST_F(Store, SimulatorOutputEntry)
{
    std::unique_ptr<OutputRun> run_;
    ScriptPlot* before = plot_cur();
    // A pole-zero analysis is accepted with 0 but starts no run and leaves the current plot alone.
    EXPECT_EQ(sim_begin_plot(nullptr, nullptr, "pole-zero analysis", nullptr, 4, 0, {}, 4, run_), 0);
    EXPECT_EQ(run_, nullptr);
    EXPECT_EQ(plot_cur(), before);

    std::string ref = "time";
    // With no data names the plot still gets the reference vector, empty at first, which also
    // serves as default scale.
    sim_begin_plot(nullptr, nullptr, "Transient Analysis", &ref, 4, 0, {}, 4, run_);
    ASSERT_NE(run_, nullptr);
    ScriptPlot* p = plot_cur();
    EXPECT_EQ(p->name.substr(0, 4), "tran");
    ASSERT_NE(p->vectors, nullptr);
    EXPECT_EQ(p->vectors->name, "time");
    EXPECT_EQ(p->vectors->type, VectorType::Time);
    EXPECT_EQ(p->vectors->length, 0);
    EXPECT_TRUE(p->vectors->flags & VEC_PERMANENT);
    EXPECT_EQ(p->default_scale, p->vectors);

    sim_begin_plot(nullptr, nullptr, "Transient Analysis", &ref, 4, 3, {"out", "i(vin)", "r1#branch"}, 4, run_);
    p = plot_cur();
    ScriptVector* v = p->vectors;
    ASSERT_NE(v, nullptr);
    Words names;
    for (; v; v = v->next)
        names.push_back(v->name + ":" + vector_type_name(v->type));
    // Plain node names are wrapped in V(), and so is i(vin), though its type is current; a name
    // ending in #branch stays as it is.
    EXPECT_EQ(names, (Words{"time:time", "V(out):voltage", "V(i(vin)):current", "r1#branch:current"}));

    // With a save list only the saved names become vectors.
    cp_evloop("save out");
    // The save list is compared with the simulator's name out, not with V(out). The reference
    // vector time is made although it was not saved.
    sim_begin_plot(nullptr, nullptr, "Transient Analysis", &ref, 4, 3, {"in", "out", "mid"}, 4, run_);
    names.clear();
    for (v = plot_cur()->vectors; v; v = v->next)
        names.push_back(v->name);
    EXPECT_EQ(names, (Words{"time", "V(out)"}));
}

TEST_F(Store, SaveListEntries)
{
    // The second v(out) adds nothing, v(a,b) gives both nodes, i(vin) becomes the branch name, and
    // allcur leaves no entry of its own.
    run("save v(out) i(vin) v(out) v(a,b) all allcur");
    EXPECT_EQ(save_list_names(), (std::vector<std::string>{"out", "vin#branch", "a", "b", "all"}));
}

TEST_F(Store, SimMessagePrefixes)
{
    // Each of the two flag bits adds its prefix, the lower bit first. %s takes the next argument,
    // while %% stays as two characters.
    EXPECT_EQ(sim_message(1 | 2, "bad %s here %%", {"node"}), 1);
    EXPECT_EQ(sink.transcript, "Warning: Fatal error: bad node here %%\n");
    EXPECT_EQ(sim_message(8, "quiet", {}), 0);
}

TEST_F(Store, LetTargetsAndAliasAssignment)
{
    run("setplot new");
    run("compose time values 0 1 2");
    run("let a = time");
    // A plain permanent vector becomes an alias: later changes show through.
    run("let time[1] = 5");
    EXPECT_EQ(vec_get("a")->realpart(1), 5);
    // A missing target is created just long enough for the index: 5 gives length 6, with zeros
    // before it.
    run("let x[5] = 1");
    ScriptVector* x = vec_get("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->length, 6);
    EXPECT_EQ(x->realpart(5), 1);
    EXPECT_EQ(x->realpart(4), 0);
    // A source script holds the scripts of the vectors it uses first.
    run("let p = time + 1");
    run("let b = p * 2");
    ScriptVector* b = vec_get("b");
    ASSERT_NE(b, nullptr);
    // Source lines carry the plot's name, which setplot new chose, so it is read back rather than
    // written out here.
    const std::string pn = plot_cur()->name;
    EXPECT_EQ(vec_get("p")->source_text, vec_get("time")->source_text + "\r\n" + pn + ".p = time + 1");
    EXPECT_EQ(b->source_text, vec_get("p")->source_text + "\r\n" + pn + ".b = p * 2");
    run("let c = 3");
    EXPECT_TRUE(vec_get("c")->source_text.empty());
}

TEST_F(Store, LongVectorAsksFirst)
{
    platform::ScopedRecordingMessages msgs;
    run("setplot new");
    run("let v = vector(100)");
    // The answer has to be in place before print runs, because the question comes up inside that
    // command.
    msgs.answer(platform::id::No);
    sink.transcript.clear();
    run("print v");
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].caption, "Long Vector");
    EXPECT_EQ(msgs.shown[0].text, "OK to print 100 values?\r\n");
    EXPECT_EQ(sink.transcript, "");
    // 99 is the largest length printed without asking, so the count of messages stays at 1.
    run("let w = vector(99)");
    run("print w");
    EXPECT_EQ(msgs.shown.size(), 1u);
}

TEST_F(Store, OperatingSystemEscapeNeedsTheProgramSwitch)
{
    // The script's own unixcom is not enough: until the program allows the escape, expr must not
    // run.
    run("setplot new");
    run("set unixcom");
    run("expr 40 + 2");
    EXPECT_EQ(sink.transcript.find("42"), std::string::npos);
    set_os_escape_allowed(true);
    sink.transcript.clear();
    run("expr 40 + 2");
    EXPECT_EQ(sink.transcript, "42\n");
    // No shell: metacharacters reach the program as plain words (a shell
    // would pipe the 42 through tr and print X2).
    sink.transcript.clear();
    // expr gets |, tr, 4 and X as its own arguments and rejects the expression, so not even 42
    // appears.
    run("expr 40 + 2 | tr 4 X");
    EXPECT_EQ(sink.transcript.find("X2"), std::string::npos) << sink.transcript;
    EXPECT_EQ(sink.transcript.find("42"), std::string::npos) << sink.transcript;
    set_os_escape_allowed(false);
}

TEST_F(Store, PendingPlotNameMakesAPlotForTheResult)
{
    run("setplot new");
    run("compose time values 0 1 2 3");
    // The next let takes this name, makes the plot, brings the scale time along and clears the
    // name, so it works once.
    hooks.pending = "Plot7";
    run("let y = time * 2");
    ScriptPlot* p = plot_cur();
    EXPECT_EQ(p->name, "Plot7");
    ASSERT_NE(p->default_scale, nullptr);
    EXPECT_EQ(p->default_scale->name, "time");
    ScriptVector* y = vec_find_in_plot(p, "y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->realpart(3), 6);
    EXPECT_TRUE(hooks.pending.empty());
    EXPECT_NE(std::find(hooks.calls.begin(), hooks.calls.end(), "make_plot Plot7"), hooks.calls.end());
}

TEST_F(Store, ControlStackOverflowAndTextTable)
{
    // These 255 pushes fill the stack; the next one is refused and drops the depth to 0 instead of
    // keeping the old levels.
    for (int i = 0; i < 255; ++i)
        control_push();
    sink.transcript.clear();
    control_push();
    EXPECT_EQ(sink.transcript, "Error: stack overflow -- max depth = 256\n");
    EXPECT_EQ(control_depth(), 0);
    control_reset();

    TextTable* t = text_table_new(7);
    char* a = mem_strdup("abc");
    char* b = mem_strdup("abc");
    EXPECT_EQ(text_table_insert(&a, t), 0);
    // For a text already in the table the result is 2 and b is redirected to the stored string,
    // hence the address of the pointer.
    EXPECT_EQ(text_table_insert(&b, t), 2);
    EXPECT_EQ(a, b);
    // The hash is the byte sum modulo the table size: 294 % 7 = 0.
    EXPECT_EQ(text_table_hash("abc", 7), (97 + 98 + 99) % 7);
    text_table_free(t);
}

// Only a complete @device[parameter] is turned round, with a plot prefix kept in front; missing or
// empty brackets leave the text unchanged.
TEST(ParamRef, RewritesDeviceReferences)
{
    EXPECT_EQ(param_ref_rewrite("@r1[i]"), "i(r1)");
    EXPECT_EQ(param_ref_rewrite("tran1.@q2[ib]"), "tran1.ib(q2)");
    EXPECT_EQ(param_ref_rewrite("@r1"), "@r1");
    EXPECT_EQ(param_ref_rewrite("@r1[]"), "@r1[]");
    EXPECT_EQ(param_ref_rewrite("v(1)"), "v(1)");
}

TEST_F(Store, GraphHooksAreCalledForNewVectors)
{
    run("setplot new");
    run("let y = vector(3)");
    bool scaled = false;
    for (const auto& c : hooks.calls)
        scaled = scaled || c == "vector_scaled";
    EXPECT_TRUE(scaled);
    // Only a lower bound, as the number of pumps depends on how the commands run.
    EXPECT_GT(hooks.pumps, 0);
}

} // namespace
