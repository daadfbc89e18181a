// The interpreter's callbacks into the documents, reached through the
// commands that call them.
#include "viewer/document/tests/script_document.h"

#include "viewer/graph/graph_measure_label.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/rich_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace graphdoc::testing {
namespace {

// A document showing v = 2 t and p = t + 1 against t = 0..4 in Plot1, p current.
struct ShownTraces {
    // Leaves t = 0 1 2 3 4, v = 0 2 4 6 8 and p = 1 2 3 4 5. The numbers expected by the tests
    // below are worked out from these values, so a change to the script here shifts many of them.
    ShownTraces()
    {
        // ScriptDocuments already has a first document, as other tests use doc() without calling
        // add(). This adds a second one, which the "setdoc graph2" case reaches as doc(1).
        s.add();
        s.run("let t = vector(5)\r\nlet v = t * 2\r\nlet p = t + 1\r\nplot v\r\nplot p");
    }
    CTrovaDoc& doc() { return s.doc(); }
    // Takes the front of the plot list, so there must be a plot: a check that runs after "destroy
    // plot1" has to go through doc() instead.
    graph::CGraphPlot& plot() { return *doc().Plots().front(); }
    // Looked up anew on each call, so a check sees the trace that is current after its script, for
    // example v once "setvec v" or "destroyvec" has run.
    graph::CGraphTrace& current() { return *plot().GetCurrentTrace(); }
    const std::string& output() { return doc().Bridge()->PendingOutput(); }
    ScriptDocuments s;
};

// A script, its lines separated by \r\n, and the check that is run on the same fixture after the
// script has ended.
struct CommandCase {
    const char* script;
    std::function<void(ShownTraces&)> check;
};

// Runs each script in a fresh document; with lines_only the lines go to the
// interpreter one by one, outside a bridge run (which restores the rescale
// mode when it ends).
void run_cases(const std::vector<CommandCase>& cases, bool lines_only = false)
{
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.script);
        // A fixture per case keeps a changed limit, mode or preference from reaching the next
        // case.
        ShownTraces f;
        // A failed ASSERT returns from run_cases only: the remaining cases are skipped, but the
        // calling test goes on.
        ASSERT_EQ(f.doc().Plots().size(), 1u);
        if (lines_only)
            f.s.evaluate(c.script);
        else
            f.s.run(c.script);
        c.check(f);
    }
}

TEST(DocumentHooks, TraceStyleColourAndLimits)
{
    // The colour is held with red in the low byte: 255 is 0xFF, 128 is 0x80 shifted by 8 and 0 is
    // the top byte, which gives 0x0080FF.
    run_cases({
        {"settracecolor rgb 255 128 0", [](ShownTraces& f) { EXPECT_EQ(f.current().Style().colour, 0x0080FFu); }},
        {"settracestyle dashln wide linealt",
         [](ShownTraces& f) {
             // The three words of the command together fill four fields, so the added line and the
             // alternation are checked separately.
             const graph::TraceStyle& style = f.current().Style();
             EXPECT_EQ(style.line_style, 1);
             EXPECT_EQ(style.width, 2);
             EXPECT_TRUE(style.add_line);
             EXPECT_TRUE(style.alternate);
         }},
        {"setxlimits 1 3",
         [](ShownTraces& f) {
             // Axis index 0 is x and 1 is y throughout. The x limits have to reach both traces of
             // the plot and not just the current one.
             for (const graph::CGraphTrace* t : f.plot().Traces()) {
                 EXPECT_EQ(t->AxisMinimum(0), 1.0);
                 EXPECT_EQ(t->AxisMaximum(0), 3.0);
             }
         }},
        {"setylimits -5 25",
         [](ShownTraces& f) {
             EXPECT_EQ(f.current().AxisMinimum(1), -5.0);
             EXPECT_EQ(f.current().AxisMaximum(1), 25.0);
         }},
        {"setxlimits 1 3\r\nautoscale unlink xy",
         [](ShownTraces& f) {
             // The data run from t = 0 to 4, so the earlier limits 1..3 must be gone. The
             // inequalities leave room for an axis that is wider than the data.
             EXPECT_LE(f.current().AxisMinimum(0), 0.0);
             EXPECT_GE(f.current().AxisMaximum(0), 4.0);
         }},
        {"setvec v\r\ndestroyvec\r\nsetscaletype lin log", [](ShownTraces& f) { EXPECT_TRUE(f.current().IsLog(1)); }},
        {"setscaletype lin log",
         [](ShownTraces& f) {
             // v starts at 0, which has no logarithm, so the request is refused and the axis stays
             // linear. In the case before this one v has been removed, p = 1..5 holds no zero, and
             // the same command succeeds.
             EXPECT_FALSE(f.current().IsLog(1));
             EXPECT_NE(f.output().find("Error: The y axis contains 0.\n"), std::string::npos);
         }},
        {"setvec p\r\nsetscaletype log lin",
         [](ShownTraces& f) {
             // Here the zero is the first value of t on the x axis, so the choice of p, which has
             // no zero of its own, does not help.
             EXPECT_FALSE(f.current().IsLog(0));
             EXPECT_NE(f.output().find("Error: The x axis contains 0.\n"), std::string::npos);
         }},
        {"setxlimits 1 3\r\nsetscaletype lin lin",
         [](ShownTraces& f) {
             // Nothing changes, so nothing is rescaled either.
             EXPECT_EQ(f.current().AxisMinimum(0), 1.0);
             EXPECT_EQ(f.current().AxisMaximum(0), 3.0);
         }},
        {"setvec v\r\ndestroyvec",
         [](ShownTraces& f) {
             // A change of scale type from the menu is a step of its own.
             f.doc().ClearUndoCount();
             // An answer of 0 means that the change was made. It can succeed because only p = 1..5
             // is left after destroyvec. The single undo that follows must take back the scale
             // type alone and leave the plot in place.
             EXPECT_EQ(f.doc().ChangeScaleType(CTrovaDoc::kScaleLinearLog, false), 0);
             EXPECT_TRUE(f.current().IsLog(1));
             f.doc().OnEditUndo();
             EXPECT_FALSE(f.current().IsLog(1));
             EXPECT_EQ(f.doc().Plots().size(), 1u);
         }},
        {"setvec v", [](ShownTraces& f) { EXPECT_EQ(f.current().GetVectorName(1), "v"); }},
        {"setvec nosuch", [](ShownTraces& f) { EXPECT_EQ(f.current().GetVectorName(1), "p"); }},
    });
}

TEST(DocumentHooks, RescaleModes)
{
    // Builds a check for one mode. The mode is captured by value because the check runs after this
    // call has returned.
    const auto mode_is = [](int mode) {
        return [mode](ShownTraces& f) { EXPECT_EQ(f.s.program.Preferences().Values().rescale_mode, mode); };
    };
    // The cases that expect 0 after a second command first set the mode to 1, so the final 0 has
    // to come from that second command and not from the starting state.
    run_cases({{"setautoscale new", mode_is(0)},
               {"setautoscale all", mode_is(1)},
               {"setautoscale all\r\nsetautoscale tiles", mode_is(2)},
               {"setautoscale all\r\nsetxlimits 1 3", mode_is(0)},
               {"setautoscale all\r\nautoscale tile", mode_is(0)}},
              true);
}

// A bridge run puts the rescale mode back when it ends, so only a script
// that leaves a preference different has changed the preferences.
TEST(DocumentHooks, AScriptRunChangesThePreferencesOnlyWhenAValueStaysChanged)
{
    // The last case changes the label type and puts it back, and must count as unchanged: what
    // matters is the value at the end of the run and not whether a setter was called.
    const struct {
        const char* script;
        bool changed;
    } cases[] = {
        {"echo looking", false},   {"setautoscale all", false}, {"setxlimits 1 3", false},
        {"autoscale tile", false}, {"setlabeltype rich", true}, {"setlabeltype rich\r\nsetlabeltype plain", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ShownTraces f;
        // Saving clears the changed mark, so whatever the fixture's own script did cannot be taken
        // for an effect of the case.
        ASSERT_TRUE(f.s.program.Preferences().Save());
        f.s.run(c.script);
        EXPECT_EQ(f.s.program.Preferences().Changed(), c.changed);
    }
}

TEST(DocumentHooks, MarginsAndLabelType)
{
    run_cases({
        {"setmargins 1 2 3 4",
         [](ShownTraces& f) {
             // The command takes its numbers in the order top, bottom, left, right. Four different
             // values make any swapped pair show up.
             EXPECT_EQ(f.doc().margin_top_, 1);
             EXPECT_EQ(f.doc().margin_bottom_, 2);
             EXPECT_EQ(f.doc().margin_left_, 3);
             EXPECT_EQ(f.doc().margin_right_, 4);
         }},
        {"setlabeltype rich", [](ShownTraces& f) { EXPECT_EQ(f.s.program.Preferences().Values().rich_text, 1); }},
        {"setlabeltype rich\r\nsetlabeltype plain",
         [](ShownTraces& f) { EXPECT_EQ(f.s.program.Preferences().Values().rich_text, 0); }},
    });
}

TEST(DocumentHooks, QueriesOfShownTraces)
{
    // t counts as not displayed although both traces use it as their x scale. The scale queries
    // answer with the limits of the axis and not with the data: p ends at 5, yet maxscale(p) is 25
    // after setylimits.
    run_cases({
        {"print isdisplayed(v)", [](ShownTraces& f) { EXPECT_NE(f.output().find("= 1"), std::string::npos); }},
        {"print isdisplayed(t)", [](ShownTraces& f) { EXPECT_NE(f.output().find("= 0"), std::string::npos); }},
        {"setylimits -5 25\r\nprint maxscale(p)",
         [](ShownTraces& f) { EXPECT_NE(f.output().find("= 25"), std::string::npos); }},
        {"setylimits -5 25\r\nprint minscale(p)",
         [](ShownTraces& f) { EXPECT_NE(f.output().find("= -5"), std::string::npos); }},
    });
}

TEST(DocumentHooks, PlotsAndVectorsGoThroughTheDocument)
{
    run_cases({
        {"destroy plot1",
         [](ShownTraces& f) {
             // With the last plot gone there must be no current plot either, so the pointer is
             // null rather than left on the destroyed plot.
             EXPECT_TRUE(f.doc().Plots().empty());
             EXPECT_EQ(f.doc().CurrentPlot(), nullptr);
         }},
        {"destroyvec",
         [](ShownTraces& f) {
             // Without a name, destroyvec removes the current trace, which is p, and v remains.
             ASSERT_EQ(f.plot().Traces().size(), 1u);
             EXPECT_EQ(f.plot().Traces().front()->GetVectorName(1), "v");
         }},
        {"setunits p volts",
         [](ShownTraces& f) {
             // The script:: functions take no context argument, so the document's own context has
             // to be made the active one before they are called directly from a test.
             script::ActiveScriptContext own(f.doc().Bridge()->Context());
             EXPECT_FALSE(script::vec_get_units_text(f.current().GetDvec(1)).empty());
             EXPECT_TRUE(f.doc().IsModified());
         }},
        {"rename p q", [](ShownTraces& f) { EXPECT_EQ(f.current().GetVectorName(1), "q"); }},
        {"palter v",
         [](ShownTraces& f) {
             // The scale now holds probability ordinates, which the trace shows.
             const graph::CGraphTrace* v = f.plot().FindTraceByName("v");
             // t itself starts at 0, so a first x value below -1 can only come from the changed
             // scale. Index 4 is the last of the five points.
             ASSERT_NE(v, nullptr);
             EXPECT_LT(v->GetValue(0, 0, false), -1.0);
             EXPECT_GT(v->GetValue(0, 4, false), 1.0);
         }},
    });
}

TEST(DocumentHooks, CursorsOfTheCurrentPlot)
{
    run_cases({
        {"setcursor 1 3", [](ShownTraces& f) { EXPECT_EQ(f.plot().GetCursorX(1, false), 3.0); }},
        {"setcursor 0 1\r\nsetcursor 1 2\r\nhomecursors view",
         [](ShownTraces& f) {
             // Both cursors are first moved inside the range, to 1 and 2, so finding them at the
             // edges of the view shows that homecursors moved them.
             EXPECT_EQ(f.plot().GetCursorX(0, false), f.plot().GetXMin());
             EXPECT_EQ(f.plot().GetCursorX(1, false), f.plot().GetXMax());
         }},
    });
    ShownTraces f;
    script::ActiveScriptContext own(f.doc().Bridge()->Context());
    // The hook is called directly here, with no command in between. It has to find its document
    // through the active context and count the cursors of that document's current plot.
    EXPECT_EQ(f.s.program.GetGraphHooks()->cursor_count(), static_cast<int>(f.plot().Cursors().size()));
    EXPECT_GE(f.s.program.GetGraphHooks()->cursor_count(), 2);
}

TEST(DocumentHooks, SetplotMakesTheShownPlotCurrent)
{
    ShownTraces f;
    f.s.run("newplot second\r\nlet w = t * 3\r\nplot w");
    ASSERT_EQ(f.doc().Plots().size(), 2u);
    // The newest plot is at the back of the list and is current, so the setplot below really has
    // to switch.
    ASSERT_EQ(f.doc().CurrentPlot(), f.doc().Plots().back());
    f.s.run("setplot plot1");
    EXPECT_EQ(f.doc().CurrentPlot(), f.doc().Plots().front());
    EXPECT_EQ(f.output().find("Error: Requested plot not found"), std::string::npos);
}

TEST(DocumentHooks, WindowsAndOtherDocuments)
{
    // Of the accumulator only "5." is compared: 5k has to be stored in a scaled form and not as
    // 5000, while the digits after the point are left open.
    run_cases({
        {"setdoc graph2", [](ShownTraces& f) { EXPECT_EQ(f.s.program.ActiveDocument(), &f.s.doc(1)); }},
        {"setdoc nosuch",
         [](ShownTraces& f) {
             EXPECT_NE(f.output().find("Error: Graph document 'nosuch' was not found."), std::string::npos);
         }},
        {"copytodoc p nosuchdoc",
         [](ShownTraces& f) { EXPECT_NE(f.output().find("Error: Unable to copy vector."), std::string::npos); }},
        {"loadaccumulator 5k", [](ShownTraces& f) { EXPECT_EQ(f.s.shell.accumulator.substr(0, 2), "5."); }},
        {"beep excl", [](ShownTraces& f) { EXPECT_EQ(f.s.shell.beeps, 1); }},
        {"linkmaster",
         [](ShownTraces& f) {
             EXPECT_NE(f.output().find("Error: Plot1 does not meet the requirements to be a master plot."),
                       std::string::npos);
         }},
    });
}

TEST(DocumentHooks, PrintShowsTheCalculationDigits)
{
    ShownTraces f;
    // 1/3 is shown in engineering form as 333.333333m: nine significant digits, three before the
    // point and six after it, with m for a thousandth.
    f.s.program.Preferences().Edit().calc_digits = 9;
    f.s.run("print 1 / 3");
    EXPECT_NE(f.output().find("= 333.333333m"), std::string::npos) << f.output();
    f.s.program.Preferences().Edit().calc_digits = 4;
    f.s.run("print 1 / 3");
    // With 4 digits the text is 333.3m. The m right after the fourth digit matters: the earlier
    // 333.333333m does not contain "= 333.3m", so this search cannot be met by the first print.
    EXPECT_NE(f.output().find("= 333.3m"), std::string::npos) << f.output();
}

TEST(DocumentHooks, TheAccumulatorIsReadAsAnEngineeringNumber)
{
    ShownTraces f;
    f.s.shell.accumulator = "2.5k";
    script::ActiveScriptContext own(f.doc().Bridge()->Context());
    // The suffix k multiplies by 1000, so the text 2.5k is read as 2500.
    EXPECT_EQ(f.s.program.GetGraphHooks()->accumulator(), 2500.0);
}

TEST(DocumentHooks, MsgboxCancelStopsTheScript)
{
    ShownTraces f;
    // The recording shell answers the message box with this value, and false stands for Cancel.
    f.s.shell.ok_answer = false;
    // A cancelled script ends with 1, where the runs that go through to their end give 0.
    EXPECT_EQ(f.s.run("msgbox \"go on?\"\r\nlet after = 1"), 1);
    ASSERT_FALSE(f.s.shell.messages.empty());
    EXPECT_EQ(f.s.shell.messages.back(), "From Script: go on?");
    script::ActiveScriptContext own(f.doc().Bridge()->Context());
    // The vector would exist if the line after msgbox had run, so a null result shows that the
    // script stopped there.
    EXPECT_EQ(script::vec_get("after"), nullptr);
}

TEST(DocumentHooks, CallsWithoutADocumentAnswerNoDocument)
{
    RecordingViewerShell shell;
    ViewerProgram program(&shell);
    // The null first argument gives a context that belongs to no document, while the hooks are
    // still the program's. The shell and the program are declared earlier and so outlive it.
    script::ScriptContext context(nullptr, program.GetGraphHooks());
    script::ActiveScriptContext own(context);
    script::GraphHooks& hooks = *program.GetGraphHooks();
    EXPECT_EQ(hooks.doc_title(), "");
    EXPECT_EQ(hooks.rename_plot(), 0);
    EXPECT_EQ(hooks.name_plot("x"), 0);
    EXPECT_FALSE(hooks.make_label("mean", std::nullopt));
    EXPECT_FALSE(hooks.move_label(1, 1));
    EXPECT_EQ(hooks.set_label(script::GraphHooks::LabelProperty::Border, "true"),
              script::GraphHooks::LabelAnswer::NoDocument);
    EXPECT_FALSE(hooks.set_margins(1, 1, 1, 1));
    // set_vector answers true even without a document, unlike make_label, move_label and
    // set_margins, which answer false. Code that calls it cannot use the result to tell whether a
    // document was there.
    EXPECT_TRUE(hooks.set_vector("v"));
    EXPECT_EQ(hooks.cursor_count(), 0);
    EXPECT_EQ(hooks.is_trace_name("v"), 0);
}

// --- Vectors of traces read by scripts ---------------------------------------------

// Plot1 shows v = 2 t over t = 1..5; each script reads plot1.v into z while
// another plot is current.
TEST(VectorFromTrace, AShownVectorOfAnotherPlotIsReadOnTheCurrentScale)
{
    // The value at 1.5 between (1, 2) and (2, 4) when x is taken by its logarithm: log 1.5 / log 2
    // is about 0.585, so the result is about 3.17, where plain linear interpolation gives 3.
    const double log_between = 2 + 2 * std::log10(1.5) / std::log10(2.0);
    // In the second case 1.5 lies halfway between 1 and 2 and gives 3, 2 is an old point and gives
    // 4, and 4.5 lies halfway between 4 and 5 and gives 9.
    struct Case {
        const char* what;
        const char* script;
        std::vector<double> expected;
    } cases[] = {
        {"same scale values: a plain copy",
         "setplot new\r\ncompose s values 1 2 3 4 5\r\nlet z = plot1.v",
         {2, 4, 6, 8, 10}},
        {"other points: linear between the old ones",
         "setplot new\r\ncompose s values 1.5 2 4.5\r\nlet z = plot1.v",
         {3, 4, 9}},
        {"logarithmic x axis: linear over the logarithms",
         "setplot new\r\ncompose s values 1 1.5 5\r\nlet w = s * 3\r\nplot w\r\nsetscaletype log lin\r\n"
         "let z = plot1.v",
         {2, log_between, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptDocuments s;
        // Adding 1 makes t start at 1 rather than 0, which the case with the logarithmic x axis
        // needs.
        ASSERT_EQ(s.run("let t = vector(5) + 1\r\nlet v = t * 2\r\nplot v"), 0);
        // Copied before the script runs, so that it can be compared afterwards to show that
        // reading plot1.v did not alter the shown vector.
        const std::string v_source = s.doc().Plots().front()->FindTraceByName("v")->GetDvec(1)->source_text;
        s.run(c.script);
        // Searching for "rror" finds both "Error" and "error".
        EXPECT_EQ(s.doc().Bridge()->PendingOutput().find("rror"), std::string::npos)
            << s.doc().Bridge()->PendingOutput();
        script::ActiveScriptContext own(s.doc().Bridge()->Context());
        const script::ScriptVector* z = nullptr;
        // z belongs to whichever plot was current when it was assigned, so the plots are searched
        // in turn until one has it.
        for (script::ScriptPlot* p = script::plot_list(); p && !z; p = p->next)
            z = script::vec_find_in_plot(p, "z");
        ASSERT_NE(z, nullptr) << s.doc().Bridge()->PendingOutput();
        ASSERT_EQ(z->length, static_cast<int>(c.expected.size()));
        for (int i = 0; i < z->length; ++i)
            EXPECT_NEAR(z->realpart(i), c.expected[static_cast<std::size_t>(i)], 1e-12) << i;
        // The copies read for the command are temporaries: the next
        // collection frees them.
        for (const script::ScriptVector* v = z->plot->vectors; v; v = v->next)
            EXPECT_FALSE(v->name == "v" && (v->flags & script::VEC_PERMANENT));
        // Plot1 is still the front plot although the script made another one current.
        const graph::CGraphTrace* shown = s.doc().Plots().front()->FindTraceByName("v");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetDvec(1)->length, 5) << "the shown vector keeps its own points";
        EXPECT_EQ(shown->GetDvec(1)->source_text, v_source);
        EXPECT_FALSE(v_source.empty());
    }
}

// --- Labels made and styled by scripts ---------------------------------------------

std::string label_text(const graph::CBaseLabel* label)
{
    // A pointer cast gives null for a null label or one of another class, so the comparison then
    // fails with a readable text instead of crashing.
    const auto* text = dynamic_cast<const graph::CTextLabel*>(label);
    return text ? text->text : std::string("<not a text label>");
}

TEST(ScriptLabels, MakelabelTexts)
{
    struct Case {
        const char* script;
        const char* text;
    };
    // The mean of v is (0+2+4+6+8)/5 = 4, first reached at t = 2, and that of p is 3, also at t =
    // 2. The cursors stand at x = 0 and x = 4, where p is 1 and 5, so its Delta y is 4. With
    // cursordy2 v, cursor 1 is read on v, where it is 8, and cursor 0 on p, which gives 8 - 1 = 7.
    const Case cases[] = {
        {"setvec v\r\nmakelabel mean", "y (mean) =\t4.00 \r\nx (first) =\t2.00"},
        {"makelabel average \"at rest\"", "y (mean) =\t3.00 \r\nx (first) =\t2.00\r\nat rest"},
        {"makelabel max", "y (max) =\t5.00 \r\nx =\t4.00"},
        {"makelabel min", "y (min) =\t1.00 \r\nx =\t0"},
        {"makelabel cursor0", "x = 0, y = 1.00"},
        {"makelabel cursordx", "Delta x = 4.00, Delta y = 4.00"},
        {"makelabel cursordy2 v", "Delta x = 4.00, Delta y = 7.00"},
        {"makelabel comment \"note\"", "note"},
        {"makelabel \"Hello\"", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ShownTraces f;
        f.s.run(c.script);
        ASSERT_EQ(f.doc().Labels().size(), 1u);
        EXPECT_EQ(label_text(f.doc().Labels().back()), c.text);
    }
}

TEST(ScriptLabels, RichTextLabelsHoldTheTextAsRichText)
{
    ShownTraces f;
    // The label type is read when a label is made, so it has to be set before makelabel.
    f.s.run("setlabeltype rich\r\nmakelabel \"Rich Hello\"");
    ASSERT_EQ(f.doc().Labels().size(), 1u);
    const auto* label = dynamic_cast<const graph::CRichTextLabel*>(f.doc().Labels().back());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(graph::RichTextToPlain(label->rich_text), "Rich Hello");
}

TEST(ScriptLabels, CursorLabelsNeedXData)
{
    ScriptDocuments s;
    // Nothing has been plotted in this document, so there is no cursor position to show. The
    // command must report this and leave no half-made label behind.
    s.run("makelabel cursor0");
    EXPECT_TRUE(s.doc().Labels().empty());
    EXPECT_NE(s.doc().Bridge()->PendingOutput().find("Error: Unable to create 'cursor0' label.\n"), std::string::npos);
}

TEST(ScriptLabels, MovelabelPlacesTheNewestLabel)
{
    ShownTraces f;
    // The run still answers 0: a command that has no label to move prints an error but does not
    // make the script fail.
    EXPECT_EQ(f.s.run("movelabel 500 500"), 0);
    EXPECT_NE(f.output().find("Error: There is no label to move.\n"), std::string::npos);
    f.s.run("makelabel \"first\"\r\nmakelabel \"second\"\r\nmovelabel 500 250");
    // Positions are stored at ten times the command's numbers, so 500 250 becomes 5000, 2500. New
    // labels go to the back of the list, and the first one stays at the origin where it was made.
    EXPECT_EQ(f.doc().Labels().back()->position, (platform::Point32{5000, 2500}));
    EXPECT_EQ(f.doc().Labels().front()->position, (platform::Point32{0, 0}));
}

TEST(ScriptLabels, SetlabelProperties)
{
    struct Case {
        bool rich;
        const char* script;
        bool refused;
        std::function<void(const graph::CBaseLabel&)> check;
    };
    // A reference cast throws when the label is of another class, so checks for rich labels must
    // not use this helper.
    const auto text = [](const graph::CBaseLabel& l) -> const graph::CTextLabel& {
        return dynamic_cast<const graph::CTextLabel&>(l);
    };
    // A refused value must leave the property as it was: justify stays 0 after "middle" and the
    // border stays on after "yes". Rich labels accept the border property but refuse justify, even
    // with a value that a plain label takes.
    const Case cases[] = {
        {false, "setlabel border false", false, [](const graph::CBaseLabel& l) { EXPECT_FALSE(l.border); }},
        {true, "setlabel border false", false, [](const graph::CBaseLabel& l) { EXPECT_FALSE(l.border); }},
        {false, "setlabel transparent true", false,
         [&](const graph::CBaseLabel& l) { EXPECT_TRUE(text(l).transparent); }},
        {false, "setlabel rotated true", false, [&](const graph::CBaseLabel& l) { EXPECT_EQ(text(l).rotation, 900); }},
        {false, "setlabel justify center", false,
         [&](const graph::CBaseLabel& l) { EXPECT_EQ(text(l).justification, 1); }},
        {false, "setlabel justify middle", true,
         [&](const graph::CBaseLabel& l) { EXPECT_EQ(text(l).justification, 0); }},
        {false, "setlabel border yes", true, [](const graph::CBaseLabel& l) { EXPECT_TRUE(l.border); }},
        {true, "setlabel justify center", true, [](const graph::CBaseLabel&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.rich ? " (rich)" : ""));
        ShownTraces f;
        f.s.run(c.rich ? "setlabeltype rich\r\nmakelabel \"x\"" : "makelabel \"x\"");
        ASSERT_EQ(f.doc().Labels().size(), 1u);
        EXPECT_EQ(dynamic_cast<const graph::CRichTextLabel*>(f.doc().Labels().back()) != nullptr, c.rich);
        f.s.run(c.script);
        // Compared with the flag in both directions, so an accepted value must also print no
        // error.
        EXPECT_EQ(f.output().find("Error: Invalid property value for setlabel.\n") != std::string::npos, c.refused);
        c.check(*f.doc().Labels().back());
    }
}

} // namespace
} // namespace graphdoc::testing
