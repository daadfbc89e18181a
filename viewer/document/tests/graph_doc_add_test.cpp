/*
 * Checks how a document takes in traces: the colour and wave number each gets, the plot it lands
 * in, and what undo puts back. Most cases send a trace through the fixture's add, or build one
 * with imported_trace and hand it to AddTrace, AddTraceToNamedPlot or AddSourceTrace, then look at
 * plots, vectors and counters. The recording shell plays the surroundings: a case sets its filter,
 * source text or document maker first and reads its beeps and activated documents afterwards.
 */
#include "viewer/document/tests/doc_fixture.h"

#include "viewer/graph/graph_vector.h"

namespace graphdoc_test {
namespace {

using AddTest = DocumentTest;

TEST(InstrumentChannelColour, FollowsTheChannelTable)
{
    // The CH names must match to the end, so "CH2x" gets 0 although "CH2" has a colour, while
    // "Math" is matched without regard to case and may have text after it, as in "Math1". Any
    // other name, the empty one included, gives 0.
    const struct {
        const char* name;
        std::uint32_t colour;
    } cases[] = {{"CH1", 0x199BD2},  {"CH2", 0xFF0000},  {"CH3", 0xC800C8},  {"CH4", 0x008000},
                 {"CH5", 0x000000},  {"CH0", 0x000000},  {"CH2x", 0x000000}, {"Math1", 0x0000FF},
                 {"mATh", 0x0000FF}, {"v(1)", 0x000000}, {"", 0x000000}};
    for (const auto& c : cases)
        EXPECT_EQ(graphdoc::InstrumentChannelColour(c.name), c.colour) << c.name;
}

TEST_F(AddTest, InstrumentTracesTakeTheirChannelColourOnlyFromATektronixSource)
{
    // Both the filter and the source must fit, and the source is compared without regard to case:
    // "Tektronix TDS" and "TEKTRONIX" both count. The last two rows each break one of the two
    // conditions.
    const struct {
        const char* filter;
        const char* source;
        const char* y;
        std::uint32_t colour;
    } cases[] = {{"Trova.VistrelFilter", "Tektronix TDS", "CH2", 0xFF0000},
                 {"Trova.VistrelFilter", "TEKTRONIX", "CH5", 0x000000},
                 {"Trova.VistrelFilter", "Rigol", "CH2", 0},
                 {"Trova.OtherFilter", "tektronix", "CH2", 0}};
    for (const auto& c : cases) {
        shell.filter_prog_id = c.filter;
        shell.source_text = c.source;
        // The plot name joins source and filter, so every row gets a plot of its own and the
        // repeated "CH2" never meets an earlier trace.
        CGraphTrace* t = add(std::string("P") + c.source + c.filter, c.y);
        // A colour of 0 has two meanings in the table: for "TEKTRONIX" with CH5 it is the channel
        // colour itself, for the last two rows it says that no channel colour applies. The source
        // name tells them apart.
        ASSERT_NE(t, nullptr) << c.source;
        // Without a channel colour the trace keeps the style of its wave number.
        const std::uint32_t expected = c.colour || std::string(c.source) == "TEKTRONIX"
                                           ? c.colour
                                           : graph::BuiltinStyleTables().ForWave(t->GetWaveNumber()).colour;
        EXPECT_EQ(t->GetColor(), expected) << c.filter << " " << c.source << " " << c.y;
    }
}

TEST_F(AddTest, TracesOnOneInterpreterXShareOneGraphVector)
{
    CGraphTrace* first = add("A", "v(1)");
    CGraphTrace* second = add("A", "v(2)");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The pointers are compared, not the values: the x vector is one object used by both traces,
    // while each trace has its own y vector.
    EXPECT_EQ(first->GetVector(0), second->GetVector(0));
    EXPECT_NE(first->GetVector(1), second->GetVector(1));
    const auto& vectors = doc().GetPlotByName("A", false)->VectorList();
    // Sharing must also show in the plot's list, where the common x vector stands once and not
    // once per trace.
    EXPECT_EQ(std::count(vectors.begin(), vectors.end(), first->GetVector(0)), 1);
}

TEST_F(AddTest, AWaveNumberIsKeptForTheSameTraceAndReplacedForAnother)
{
    // The three traces take the numbers 1, 2 and 3. Deleting v(2) then leaves a gap at 2, so the
    // use counts read {0, 1, 0, 1}, with the wave number as the index.
    for (const char* y : {"v(1)", "v(2)", "v(3)"})
        add("A", y);
    ASSERT_EQ(trace("A", "v(3)").GetWaveNumber(), 3);
    doc().DeleteTrace(nullptr, &trace("A", "v(2)"));
    ASSERT_EQ(doc().wave_number_uses_[2], 0);

    // The rows build on each other and must keep their order. The first raises the count of 3 from
    // 1 to 2; the second fills the gap at 2, giving {0, 1, 1, 2}.
    const struct {
        const char* name;
        const char* y;
        int wave;
        std::vector<std::int32_t> uses;
    } cases[] = {
        // The same data as the trace carrying 3: 3 is shared and counted twice.
        {"same trace", "v(3)", 3, {0, 1, 0, 2}},
        // Another trace asking for 3 gets the lowest free number.
        {"other trace", "v(7)", 2, {0, 1, 1, 2}},
    };
    for (const auto& c : cases) {
        // The last argument is the wave number the new trace asks for, 3 in both rows; only the y
        // name decides whether it may keep it.
        CGraphTrace* t = imported_trace(c.y, {1, 2, 3, 4}, 3);
        ASSERT_TRUE(doc().AddTrace(doc().GetPlotByName("A", false), t, false)) << c.name;
        EXPECT_EQ(t->GetWaveNumber(), c.wave) << c.name;
        std::vector<std::int32_t> uses = doc().wave_number_uses_;
        // The counter list may have another length than the row, so a copy is brought to the row's
        // four entries before comparing.
        uses.resize(c.uses.size());
        EXPECT_EQ(uses, c.uses) << c.name;
    }
}

TEST_F(AddTest, ATraceThePlotAlreadyShowsIsRefused)
{
    // The very same trace object is offered again. It must not be entered twice, so the count
    // stays at 1.
    CGraphTrace* t = add("A", "v(1)");
    EXPECT_FALSE(doc().AddTrace(doc().GetPlotByName("A", false), t, false));
    EXPECT_EQ(doc().GetPlotByName("A", false)->GetTraceCount(false), 1);
}

TEST_F(AddTest, AdditionIsUndoneAndRedoneWithItsWaveNumberAndAlias)
{
    add("A", "v(1)");
    add("A", "v(2)");
    const std::string before = snapshot();
    add("A", "v(3)");
    const std::string after = snapshot();
    // The third trace gets wave number 3, hence the alias w3, which names the plot in lower case.
    // Undo has to remove the alias too, and redo has to restore the whole snapshot.
    EXPECT_EQ(alias("w3"), "a.v(3)");
    doc().OnEditUndo();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(alias("w3"), "");
    doc().OnEditRedo();
    EXPECT_EQ(snapshot(), after);
}

TEST_F(AddTest, ATraceBackFromTheRemovedListIsUndoneIntoItAgain)
{
    add("A", "v(1)");
    CGraphPlot* a = doc().GetPlotByName("A", false);
    CGraphTrace* t = add("A", "v(2)");
    // Parked by an update: out of the trace list, its number given back.
    a->DetachTrace(t);
    // Detaching leaves the number stored in the trace, so it can still be read here and for the
    // alias below.
    doc().ReleaseWaveNumber(t->GetWaveNumber());
    {
        // The alias belongs to the document's own interpreter, so that context is made active for
        // this call; the block ends it before the snapshot is taken.
        script::ActiveScriptContext own(doc().Bridge()->Context());
        a->DefineTraceAlias(t->GetWaveNumber(), nullptr);
    }
    const std::string parked = snapshot();
    doc().ClearUndoCount();
    ASSERT_TRUE(a->AddRemovedTrace(t));
    bool recorded = false;
    // The return must leave a record of its own kind that points at this trace; undo then goes
    // back to the parked state, not to a state without the trace.
    for (const graphdoc::UndoRecordPtr& r : doc().GetUndoChain().Records())
        recorded = recorded || (r->kind == graphdoc::kUndoRemovedTraceAdded && r->live == t);
    EXPECT_TRUE(recorded);
    const std::string shown = snapshot();
    doc().OnEditUndo();
    EXPECT_EQ(snapshot(), parked);
    doc().OnEditRedo();
    EXPECT_EQ(snapshot(), shown);
}

TEST_F(AddTest, NamedPlotIsFoundOrMade)
{
    add("A", "v(1)");
    // The name is looked up without regard to case: "a" finds plot "A", which then holds two
    // traces.
    EXPECT_TRUE(doc().AddTraceToNamedPlot(imported_trace("v(2)"), "a"));
    EXPECT_EQ(plot_names(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(doc().GetPlotByName("A", false)->GetTraceCount(false), 2);

    EXPECT_TRUE(doc().AddTraceToNamedPlot(imported_trace("v(3)"), "Fresh"));
    EXPECT_EQ(plot_names(), (std::vector<std::string>{"A", "Fresh"}));
    EXPECT_EQ(doc().CurrentPlot(), doc().GetPlotByName("Fresh", false));
    EXPECT_NO_THROW(trace("Fresh", "v(3)"));
}

TEST_F(AddTest, CopyGoesToTheNamedDocumentOrANewOne)
{
    CGraphTrace* t = add("A", "v(1)");
    CTrovaDoc other(doc().Program());
    ASSERT_TRUE(other.OnNewDocument());
    std::vector<std::string> made;
    // The maker returns the same second document for whatever title it is asked for and notes the
    // title, which shows when a new document was requested.
    shell.make_document = [&](const std::string& title) {
        made.push_back(title);
        return &other;
    };

    // A document is no target for its own trace: the call fails, yet the document is still
    // activated.
    EXPECT_FALSE(doc().CopyTraceToDocument(t, doc().Title(), "B")); // itself
    EXPECT_EQ(shell.activated, std::vector<CTrovaDoc*>{&doc()});

    EXPECT_TRUE(doc().CopyTraceToDocument(t, other.Title(), "B"));
    EXPECT_EQ(shell.activated.back(), &other);
    ASSERT_NE(other.GetPlotByName("B", false), nullptr);
    CGraphTrace* copy = other.GetPlotByName("B", false)->FindTraceByName("v(1)");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, t);
    // The copy has its own y vector, so the two documents do not share the data.
    EXPECT_NE(copy->GetVector(1), t->GetVector(1));
    EXPECT_EQ(copy->Plot(), other.GetPlotByName("B", false));

    // No open document has this title, so the maker is asked once. It hands back the second
    // document, and plot C appears there.
    EXPECT_TRUE(doc().CopyTraceToDocument(t, "Elsewhere", "C"));
    EXPECT_EQ(made, std::vector<std::string>{"Elsewhere"});
    EXPECT_NE(other.GetPlotByName("C", false), nullptr);

    // Without a maker there is nowhere to put the copy, and the call fails. This also drops the
    // lambda, which refers to local variables of this test.
    shell.make_document = nullptr;
    EXPECT_FALSE(doc().CopyTraceToDocument(t, "Nowhere", "C"));
    other.ClearUndoChains();
}

TEST_F(AddTest, SourceTraceMakesAPlotWhenNeeded)
{
    shell.waveform_source = "/data/run.raw";
    // The document has no plot yet, so one is made although the new-plot flag is false.
    EXPECT_TRUE(doc().AddSourceTrace(imported_trace("v(1)"), "", "", false, false, false));
    EXPECT_EQ(doc().Plots().size(), 1u);
    EXPECT_EQ(doc().source_name_, "/data/run.raw");

    // Into the current plot; a trace of the interpreter data a trace of it
    // shows is refused with a beep.
    EXPECT_TRUE(doc().AddSourceTrace(imported_trace("v(2)"), "", "", false, false, false));
    EXPECT_EQ(doc().Plots().size(), 1u);
    const CGraphTrace& shown = trace(doc().CurrentPlot()->GetName(), "v(2)");
    // Built on the interpreter vectors of the shown trace, not on equal numbers in new ones; this
    // is what makes it count as the same data.
    auto* again = new CGraphTrace("time", shown.GetDvec(0), "v(2)", shown.GetDvec(1), -1);
    EXPECT_FALSE(doc().AddSourceTrace(again, "", "", false, false, false));
    EXPECT_EQ(shell.beeps, 1);
    EXPECT_EQ(doc().CurrentPlot()->GetTraceCount(true), 2);

    // A logarithmic x axis cannot show x data from 0: a new plot.
    doc().CurrentPlot()->GetCurrentTrace()->SetAxisLog(0, true);
    EXPECT_TRUE(doc().AddSourceTrace(imported_trace("v(3)"), "", "", false, false, false));
    EXPECT_EQ(doc().Plots().size(), 2u);

    // The new-plot flag asks for one.
    EXPECT_TRUE(doc().AddSourceTrace(imported_trace("v(4)"), "", "", true, false, false));
    // Two plots have become three because of the flag, the first of the three booleans; the calls
    // above passed false for it.
    EXPECT_EQ(doc().Plots().size(), 3u);
}

// A trace from the data source holds its points once: the interpreter plot
// made for its graph takes the x points as its scale, and the interpreter
// vectors of x and y hold the graph vectors' own buffers.
TEST_F(AddTest, AnAddedTracesPointsAreHeldOnce)
{
    shell.waveform_source = "/data/run.raw";
    ASSERT_TRUE(doc().AddSourceTrace(imported_trace("v(1)"), "", "", false, false, false));
    const CGraphTrace& shown = trace(doc().CurrentPlot()->GetName(), "v(1)");
    const script::ScriptPlot* mirror = doc().CurrentPlot()->GetScriptPlot();
    // The null checks are assertions because the lines after them follow the pointers.
    ASSERT_NE(mirror, nullptr);
    ASSERT_NE(mirror->default_scale, nullptr);
    EXPECT_EQ(mirror->default_scale->real_data, shown.GetVector(0)->real_data());
    ASSERT_NE(shown.GetDvec(1), nullptr);
    EXPECT_EQ(shown.GetDvec(1)->real_data, shown.GetVector(1)->real_data());
}

} // namespace
} // namespace graphdoc_test
