// Copy, Cut, Paste and drag and drop between graph documents, through the
// bytes of the transfer formats (no clipboard or window needed): what
// travels, where it lands, and what damaged or empty data do.
#include "doc_fixture.h"

#include "platform/recording_dc.h"

#include <cfloat>

namespace graphdoc_test {
namespace {

using Formats = std::vector<CTrovaDoc::TransferFormat>;

// Sets up two documents of one program: the fixture's own, whose Plot1 holds v1 and v2, and a
// second one that starts without plots and serves as the target. Both report to the same shell, so
// its beeps and messages count for either document.
class ClipboardTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here before its document is used.
        if (HasFatalFailure())
            return;
        v1 = add("Plot1", "v1", {0, 1, 2, 3});
        v2 = add("Plot1", "v2", {5, 6, 7, 8});
        ASSERT_TRUE(v1 && v2);
        other_ = std::make_unique<CTrovaDoc>(doc().Program());
        ASSERT_TRUE(other_->OnNewDocument());
    }
    void TearDown() override
    {
        // The second document was made on the base fixture's program, so it has to go before the
        // base is torn down.
        other_.reset();
        DocumentTest::TearDown();
    }
    CTrovaDoc& other() { return *other_; }
    CGraphPlot& plot1() { return *doc().GetPlotByName("Plot1", false); }
    // Only the trace is selected in its plot.
    void select_only(CGraphTrace* trace)
    {
        // Clearing first makes the selection independent of what adding the traces left selected.
        plot1().SelectAllTraces(false);
        trace->SetSelected(true);
    }
    // The y values of the trace of that y name in a document's plot.
    static std::vector<double> values(const CGraphPlot& plot, const std::string& y)
    {
        // A missing trace gives an empty list, so a comparison with expected values fails instead
        // of following a null pointer.
        std::vector<double> out;
        const CGraphTrace* t = plot.FindTraceByName(y);
        if (t)
            for (int i = 0; i < t->GetVector(1)->Length(); ++i)
                out.push_back(t->GetValue(1, i, true));
        return out;
    }
    void lay_out(CTrovaDoc& document)
    {
        // Drawing is what gives the plots their rectangles. A test that drops at a point relative
        // to a plot has to call this first; the recording device takes the output, so no window is
        // needed.
        platform::RecordingDC dc;
        document.Draw(dc, {0, 0, 800, 600}, false);
    }

    // The state of a running drag, its source plot and busy flag, is kept in the program and not
    // in a document, so both documents see it.
    graphdoc::ViewerProgram& program_ref() { return doc().Program(); }

    // Plain pointers to the traces in Plot1. After a cut or a moving drag the trace concerned is
    // no longer in that plot.
    CGraphTrace* v1 = nullptr;
    CGraphTrace* v2 = nullptr;
    QuietView view_;
    std::unique_ptr<CTrovaDoc> other_;
};

TEST_F(ClipboardTest, SelectedTracesCopiedFromOneDocumentArePastedIntoAnother)
{
    select_only(v2);
    const Formats copied = doc().OnCopy();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].name, "Trova5_Traces");
    EXPECT_EQ(doc().archive_mode_, 0);

    // The target has no plot, so the paste makes one. Only the selected v2 may arrive in it; v1
    // must be absent.
    ASSERT_TRUE(other().OnPaste(copied));
    ASSERT_EQ(other().Plots().size(), 1u);
    const CGraphPlot& pasted = *other().Plots().front();
    EXPECT_EQ(pasted.GetTraceCount(false), 1);
    EXPECT_EQ(values(pasted, "v2"), (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(pasted.FindTraceByName("v1"), nullptr);
    EXPECT_EQ(other().archive_mode_, 0);
    EXPECT_TRUE(other().IsModified());
    // The source is untouched by Copy.
    EXPECT_EQ(plot1().GetTraceCount(false), 2);
}

TEST_F(ClipboardTest, CutRemovesTheCopiedTracesFromTheSource)
{
    select_only(v1);
    const Formats cut = doc().OnCut();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(plot1().GetTraceCount(false), 1);
    // The trace has already left the source when this runs, so the values can only come from the
    // copied bytes.
    ASSERT_TRUE(other().OnPaste(cut));
    EXPECT_EQ(values(*other().Plots().front(), "v1"), (std::vector<double>{0, 1, 2, 3}));
}

TEST_F(ClipboardTest, PasteIntoTheSamePlotAddsToItWhenTheXUnitsAgree)
{
    select_only(v1);
    // The first paste makes a plot. The second uses a fresh copy of the same selection and finds
    // that plot current, with matching x units, so the plot count stays at 1 and nothing beeps.
    const Formats copied = doc().OnCopy();
    CTrovaDoc& target = other();
    graphdoc::DocumentScope own(target);
    ASSERT_TRUE(target.OnPaste(copied));
    ASSERT_TRUE(target.OnPaste(doc().OnCopy()));
    // The second paste found a current plot whose x units are the traces'.
    EXPECT_EQ(target.Plots().size(), 1u);
    EXPECT_EQ(shell.beeps, 0);
}

TEST_F(ClipboardTest, PasteWithACurrentPlotWithoutTracesMakesAPlotOfItsOwn)
{
    select_only(v1);
    const Formats copied = doc().OnCopy();
    // The current plot has no trace whose x units could be compared. The paste therefore leaves it
    // empty, beeps once and makes a second plot, which becomes the current one.
    graph::CGraphPlot* empty = new graph::CGraphPlot(&other());
    other().AppendPlot(empty);
    other().SetCurrentPlot(empty);
    ASSERT_TRUE(other().OnPaste(copied));
    EXPECT_EQ(other().Plots().size(), 2u);
    EXPECT_EQ(empty->GetTraceCount(true), 0);
    EXPECT_NE(other().CurrentPlot(), empty);
    EXPECT_EQ(shell.beeps, 1);
}

TEST_F(ClipboardTest, FreeLabelsAreCopiedInsteadOfSelectedTracesAndLandOnTheClick)
{
    // A trace is selected as well, to show that selected free labels win: a single format comes
    // out, and it is the one for labels.
    select_only(v1);
    graph::CTextLabel* a = add_label("first", 100, 100);
    graph::CTextLabel* b = add_label("second", 200, 300);
    a->selected = b->selected = true;
    // The layout of a pasted group follows these box origins, not the positions given to
    // add_label. They differ by 20 across and 40 down, and that offset must survive the paste.
    a->box_origin = {40, 50};
    b->box_origin = {60, 90};
    const Formats copied = doc().OnCopy();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].name, "Trova5_Labels");

    // Twice onto the other document: each group keeps its layout and starts
    // at the click point.
    other().OnLButtonDown(0, {300, 200}, view_.input());
    ASSERT_TRUE(other().OnPaste(copied));
    ASSERT_TRUE(other().OnPaste(copied));
    ASSERT_EQ(other().Labels().size(), 4u);
    // Labels are listed in the order of pasting: entries 0 and 1 come from the first paste, 2 and
    // 3 from the second. Both pastes use the same click point, so the pairs coincide.
    std::vector<platform::Point32> positions;
    for (const graph::CBaseLabel* l : other().Labels()) {
        EXPECT_EQ(l->Document(), &other());
        positions.push_back(l->position);
    }
    // The first of each group sits at (300, 200) of the 1000 x 1000 view, the
    // second 20 px right and 40 px lower, in 1/10000 of the view.
    EXPECT_EQ(positions[0], positions[2]);
    EXPECT_EQ(positions[1], positions[3]);
    // Pixels become ten-thousandths of the view: 300 of 1000 gives 3000, and the offset of 20
    // gives 200.
    EXPECT_EQ(positions[0].x, 300 * 10000 / 1000);
    EXPECT_EQ(positions[1].x - positions[0].x, 20 * 10000 / 1000);
    // One undo record per label, numbered within each paste's group.
    ASSERT_EQ(other().GetUndoChain().Records().size(), 4u);
    // Within a group of two the numbers run down to 0, so the first record in the chain reads 1
    // and the last reads 0.
    EXPECT_EQ(other().GetUndoChain().Records().front()->sequence, 1);
    EXPECT_EQ(other().GetUndoChain().Records().back()->sequence, 0);
}

TEST_F(ClipboardTest, MeasurementLabelsAloneAreCopiedAsFreeLabelsOfTheirText)
{
    // The last argument ties the label to v1. Such a label selected alone still travels in the
    // label format, but the tie does not: the pasted label has the text and no trace.
    graph::CTextLabel* measured = add_label("y (mean) = 1", 100, 100, v1);
    measured->selected = true;
    const Formats copied = doc().OnCopy();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].name, "Trova5_Labels");
    ASSERT_TRUE(other().OnPaste(copied));
    ASSERT_EQ(other().Labels().size(), 1u);
    const auto* pasted = dynamic_cast<const graph::CTextLabel*>(other().Labels().front());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->text, "y (mean) = 1");
    EXPECT_EQ(pasted->GetTrace(), nullptr);
    // The source label still measures its trace.
    EXPECT_EQ(measured->GetTrace(), v1);
}

TEST_F(ClipboardTest, CopyWithoutAPlotBeepsAndOffersNothing)
{
    // The second document has no plot, so there is nothing to copy; the result is an empty list
    // and one beep.
    EXPECT_TRUE(other().OnCopy().empty());
    EXPECT_EQ(shell.beeps, 1);
}

// One refused transfer: the format name it claims, its bytes, and whether the user is told. The
// name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct BadStream {
    const char* name;
    const char* format;
    std::vector<std::uint8_t> bytes;
    bool message;
};

// Joins the two-document fixture with a parameter, so each stream meets a newly made target.
class DamagedPasteTest : public ClipboardTest, public ::testing::WithParamInterface<BadStream> {};

TEST_P(DamagedPasteTest, SaysWhatFailedAndAddsNothing)
{
    const BadStream& c = GetParam();
    const std::size_t plots = other().Plots().size();
    // Whatever the reason for the refusal, the target must be as before: no new plot, no label,
    // and archive_mode_ back at 0 even when reading broke off.
    EXPECT_FALSE(other().OnPaste({{c.format, c.bytes}}));
    EXPECT_EQ(other().Plots().size(), plots);
    EXPECT_TRUE(other().Labels().empty());
    EXPECT_EQ(other().archive_mode_, 0);
    // Data that offer nothing to paste are refused silently. Data that announce objects which
    // cannot be read give exactly one message, containing the word "damaged".
    if (c.message) {
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_NE(shell.messages[0].find("damaged"), std::string::npos) << shell.messages[0];
    } else {
        EXPECT_TRUE(shell.messages.empty());
    }
}

// The lambda at the end names each case after its row, so a failure shows the stream's name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Streams, DamagedPasteTest,
    ::testing::Values(BadStream{"EmptyTraces", "Trova5_Traces", {}, false},
                      BadStream{"ZeroCount", "Trova5_Traces", {0, 0, 0, 0}, false},
                      BadStream{"NegativeCount", "Trova5_Labels", {0xFF, 0xFF, 0xFF, 0xFF}, false},
                      BadStream{"HugeCountNoObjects", "Trova5_Traces", {0xFF, 0xFF, 0xFF, 0x7F}, true},
                      BadStream{"GarbageObject", "Trova5_Traces", {1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 9, 0, 'x'}, true},
                      BadStream{"LabelsCutShort", "Trova5_Labels", {2, 0, 0, 0, 0xFF, 0xFF}, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ClipboardTest, TruncatedCopiesOfRealStreamsAreRefused)
{
    select_only(v2);
    const std::vector<std::uint8_t> whole = doc().OnCopy().at(0).bytes;
    // The cuts fall near the start, in the middle and one byte before the end. Even the last one
    // must be refused as a whole, without leaving a partly filled plot behind.
    for (std::size_t cut : {std::size_t{5}, whole.size() / 2, whole.size() - 1}) {
        std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(other().OnPaste({{"Trova5_Traces", part}})) << cut;
    }
    EXPECT_TRUE(other().Plots().empty());
}

// ---------------------------------------------------------------------------
// Drag and drop

TEST_F(ClipboardTest, TheDragFormatCarriesTheXUnitsAndAMoveDeletesTheSource)
{
    select_only(v2);
    plot1().SetCurrentTrace(v2);
    // The result 2 stands for a move and makes the source lose the dragged trace; the next test
    // uses 1, a copy, which leaves both traces in place.
    shell.drag_result = 2;
    doc().BeginTraceDrag();
    EXPECT_EQ(shell.dragged_format, std::string("Trova5_Traces") + v2->GetUnitsText(0, false));
    EXPECT_EQ(plot1().GetTraceCount(false), 1);
    // Once the drag is over, the shared drag state must be cleared, or a later drop would still
    // see Plot1 as its source.
    EXPECT_FALSE(program_ref().trace_drag_busy);
    EXPECT_EQ(program_ref().trace_drag_source, nullptr);

    // The bytes recorded by the shell are dropped on the other document. It has no plot, so the
    // drop makes one, and the data arrive although the trace has left its source.
    ASSERT_TRUE(other().DropTraces({{shell.dragged_format, shell.dragged_bytes}}, {400, 300}));
    ASSERT_EQ(other().Plots().size(), 1u);
    EXPECT_EQ(values(*other().Plots().front(), "v2"), (std::vector<double>{5, 6, 7, 8}));
}

TEST_F(ClipboardTest, ACopyingDragKeepsTheSource)
{
    select_only(v2);
    shell.drag_result = 1;
    doc().BeginTraceDrag();
    EXPECT_EQ(plot1().GetTraceCount(false), 2);
}

TEST_F(ClipboardTest, ADropBelowAllPlotsAppendsAPlotWithTheLinkedXRange)
{
    select_only(v1);
    const auto payload = doc().TraceDragPayload();
    ASSERT_TRUE(payload);
    lay_out(doc());
    // The x range is narrowed before the drop, so a new plot that merely fitted its own data could
    // be told from one that took over the existing range.
    plot1().SetLimits(0, 0.5, 2.5, false, false);
    // The limits are read back from the axis, so the new plot is compared with what Plot1 really
    // shows and not with the numbers passed in.
    const double low = plot1().GetCurrentTrace()->GetAxisMin(0, true);
    const double high = plot1().GetCurrentTrace()->GetAxisMax(0, true);
    // Vertical positions grow downward, so 100000 lies below every plot of the 600 high layout and
    // the new plot goes to the end of the list.
    ASSERT_TRUE(doc().DropTraces({*payload}, {400, 100000}));
    ASSERT_EQ(doc().Plots().size(), 2u);
    const CGraphPlot* made = doc().Plots().back();
    EXPECT_EQ(doc().CurrentPlot(), made);
    EXPECT_DOUBLE_EQ(made->GetCurrentTrace()->GetAxisMin(0, true), low);
    EXPECT_DOUBLE_EQ(made->GetCurrentTrace()->GetAxisMax(0, true), high);
}

TEST_F(ClipboardTest, ADropAboveAllPlotsInsertsTheNewPlotFirst)
{
    select_only(v1);
    const auto payload = doc().TraceDragPayload();
    lay_out(doc());
    // The negative height lies above the layout, so the new plot goes before Plot1 in the list.
    ASSERT_TRUE(doc().DropTraces({*payload}, {400, -100000}));
    ASSERT_EQ(doc().Plots().size(), 2u);
    EXPECT_NE(doc().Plots().front(), &plot1());
}

// One place to drop and the verdict expected there. The point is a function of the plot because
// the plot's rectangle is known only after the layout, long after this table is built.
struct DropCase {
    const char* name;
    bool source;
    bool same_units;
    platform::Point32 (*point)(const CGraphPlot&);
    bool accepted;
    const char* status;
};

class DropVerdictTest : public ClipboardTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropVerdictTest, TheViewAcceptsOnlyFittingDrops)
{
    const DropCase& c = GetParam();
    lay_out(doc());
    // The x units are part of the format name, so the verdict can be reached from the name alone;
    // no bytes are passed below. "furlong" is simply a unit that v1 does not have.
    const std::string name = std::string("Trova5_Traces") + (c.same_units ? v1->GetUnitsText(0, false) : "furlong");
    // Left unset, the drag does not count as coming from Plot1, and the same point gives "OK to
    // Copy" instead of "Same Plot".
    if (c.source)
        program_ref().trace_drag_source = &plot1();
    const auto verdict = doc().CanDropAt({name}, c.point(plot1()), true);
    EXPECT_EQ(verdict.accepted, c.accepted);
    EXPECT_EQ(verdict.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Places, DropVerdictTest,
    ::testing::Values(DropCase{"SourcePlot", true, true,
                               [](const CGraphPlot& p) {
                                   // The middle of the plot. The bottom edge has the larger y, so
                                   // half the height is subtracted: with left 100, width 600,
                                   // bottom 500 and height 400 the point is (400, 300).
                                   return platform::Point32{p.left + p.width / 2, p.bottom - p.height / 2};
                               },
                               false, "Same Plot"},
                      DropCase{"PlotWithSameUnits", false, true,
                               [](const CGraphPlot& p) {
                                   return platform::Point32{p.left + p.width / 2, p.bottom - p.height / 2};
                               },
                               true, "OK to Copy"},
                      DropCase{"PlotWithOtherUnits", false, false,
                               [](const CGraphPlot& p) {
                                   // The same point as in the case above; only the units differ,
                                   // and they alone turn the verdict around.
                                   return platform::Point32{p.left + p.width / 2, p.bottom - p.height / 2};
                               },
                               false, "Wrong X Scale"},
                      DropCase{"FreeSpace", false, false,
                               [](const CGraphPlot&) {
                                   // Far below every plot. The units do not match here either, yet
                                   // the drop is accepted, as there is no plot at this point whose
                                   // x scale they would have to fit.
                                   return platform::Point32{5, 100000};
                               },
                               true, "OK to Copy"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
} // namespace graphdoc_test
