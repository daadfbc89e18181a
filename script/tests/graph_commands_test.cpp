// The graph, label and dialog commands: the calls they make into the graph
// document, the words they refuse before any call, the messages for the
// document's refusals, and what the value prompt, printf and the DSP writes
// do to the store and the Output window.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

// The recording hooks with a DSP co-simulation document that has the
// nodes named, and a calculation-digits preference.
class TestHooks : public RecordingGraphHooks {
public:
    // With no node named the hooks report no DSP source, so let takes its ordinary way in the
    // tests that leave dspNodes empty.
    bool is_dsp_source() override { return !dspNodes.empty(); }
    bool is_dsp_node(const std::string& name) override
    {
        for (const auto& n : dspNodes)
            if (n == name)
                return true;
        return false;
    }
    int calc_digits() override { return digits; }

    std::vector<std::string> dspNodes;
    // printf %f reads this as its precision; the conversion test lowers it to 2.
    int digits = 6;
};

using Calls = std::vector<std::string>;

// One command line, what it should call and print.
struct Case {
    const char* line;
    Calls calls;
    std::string printed;
};

// Runs one command at a time and compares two records: what was printed and which calls reached
// the document. The current plot has a scale time, a vector v of three values and a single value
// x, so that commands wanting one number can be given both kinds. The sink and the hooks come
// before the session that points to them, and must outlive it.
class GraphCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        run("setplot new");
        run("compose time values 0 1 2");
        run("compose v values 3 1 2");
        run("let x = 1234.5");
    }

    void run(const std::string& line) { cp_evloop(line); }

    // Runs a line; what it printed (its calls are in hooks.calls).
    std::string output(const std::string& line)
    {
        sink.transcript.clear();
        // Both records start empty for each line, but the answers set in the hooks stay. A test
        // that changes an answer keeps it until it sets another.
        hooks.calls.clear();
        run(line);
        return sink.transcript;
    }

    // The cases run in order in one session, so what one leaves in the store is there for the
    // next. The calls are compared as a whole list: an extra call or a different order fails, and
    // an empty list means that the command stopped before asking the document.
    void expect_cases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            EXPECT_EQ(output(c.line), c.printed) << c.line;
            EXPECT_EQ(hooks.calls, c.calls) << c.line;
        }
    }

    // A real vector of the current plot made directly in the store (names
    // such as v(1) come from raw files, not from let).
    void add_vector(const std::string& name, const std::vector<double>& values)
    {
        ScriptVector* v = vec_alloc();
        v->name = name;
        v->type = VectorType::Voltage;
        v->flags = VEC_PERMANENT;
        vec_set_real(v, RealData(values.begin(), values.end()));
        v->plot = plot_cur();
        vec_new(v);
    }

    StringSink sink;
    TestHooks hooks;
    ScriptSession session{&sink, &hooks};
};

TEST_F(GraphCommands, LimitsAndAutoscale)
{
    // Limits are evaluated as expressions, so 1m becomes 0.001 and 2*3 becomes 6, with axis 0 for
    // x and 1 for y. A tile option wins over -a, as -a -t sets just the middle number. The words
    // link and xy count in lower case: Link XY leaves the three numbers at 0. An unknown name
    // prints two messages, one from the evaluation and one from the command, while j(1) evaluates
    // well but is not real and prints the second alone.
    expect_cases({
        {"setxlimits 1m 2*3", {"set_x_limits 0 0.001000 6.000000"}, ""},
        {"setylimits 0 1", {"set_x_limits 1 0.000000 1.000000"}, ""},
        {"setylimits -a -t", {"autoscale 0 1 0"}, ""},
        {"setylimits -A -U", {"autoscale 0 0 0"}, ""},
        {"setylimits -a x", {"autoscale 1 0 0"}, ""},
        {"setylimits -all -Tiled", {"autoscale 0 1 0"}, ""},
        {"autoscale link xy", {"autoscale 1 0 1"}, ""},
        {"autoscale tile", {"autoscale 0 1 0"}, ""},
        {"autoscale Link XY", {"autoscale 0 0 0"}, ""},
        {"setautoscale new", {"set_autoscale_mode 0"}, ""},
        {"setautoscale all", {"set_autoscale_mode 1"}, ""},
        {"setautoscale tile", {"set_autoscale_mode 2"}, ""},
        // A limit that gives no real value changes nothing.
        {"setxlimits 0 nothing", {}, "Error: nothing: no such vector.\nError: Invalid limit 'nothing'.\n"},
        {"setylimits j(1) 1", {}, "Error: Invalid limit 'j(1)'.\n"},
    });
}

TEST_F(GraphCommands, ScaleTypes)
{
    // The x word is checked before the y word and the first bad one ends the command, so ln LOG
    // complains about x alone. The words must be in lower case.
    expect_cases({
        {"setscaletype lin log", {"set_scale_type 0 1"}, ""},
        {"setscaletype log lin", {"set_scale_type 1 0"}, ""},
        {"setscaletype ln LOG", {}, "Error: Invalid x-axis scale type: 'ln'."},
        {"setscaletype log LOG", {}, "Error: Invalid y-axis scale type: 'LOG'."},
    });
    const struct {
        int answer;
        const char* printed;
    } refusals[] = {
        {GraphHooks::kScaleXHasZero, "Error: The x axis contains 0.\n"},
        {GraphHooks::kScaleYHasZero, "Error: The y axis contains 0.\n"},
        {GraphHooks::kScaleNotComplex, "Error: Not a single complex waveform.\n"},
    };
    for (const auto& r : refusals) {
        // The words of the command are valid here, so the message depends on the document's answer
        // alone.
        hooks.scaleTypeAnswer = r.answer;
        EXPECT_EQ(output("setscaletype log log"), r.printed);
    }
}

TEST_F(GraphCommands, TraceStyleNeedsAGraphPlotAndKnownWords)
{
    // The new plot has no graph_plot yet, and the command refuses before it looks further.
    EXPECT_EQ(output("settracestyle solidln"), "Error: No active plot.\n");
    EXPECT_TRUE(hooks.calls.empty());
    // Setting graph_plot is enough to make the plot count as active for the command.
    plot_cur()->graph_plot = 7;
    const char* const styles[] = {"solidln",  "dashln",    "dotln",      "dashdotln", "dashdotdotln",
                                  "rounddot", "squaredot", "diamonddot", "triupdot",  "tridndot",
                                  "fdiagbar", "bdiagbar",  "cdiagbar",   "horzbar",   "crossbar"};
    // The code passed on is the position of the word in the table above, so the order of that
    // table is part of the check. Without further words the width is 1 and both options are 0.
    for (int code = 0; code < 15; ++code) {
        output(std::string("settracestyle ") + styles[code]);
        EXPECT_EQ(hooks.calls, Calls{"set_trace_style " + std::to_string(code) + " 1 0 0"}) << styles[code];
    }
    // The widths thin, med, wide and auto become 0, 1, 2 and 3. The last two numbers are separate
    // switches: line sets the first, alt the second and linealt both. For example, tridndot thin
    // line gives 9 0 1 0.
    expect_cases({
        {"settracestyle crossbar wide linealt", {"set_trace_style 14 2 1 1"}, ""},
        {"settracestyle tridndot thin line", {"set_trace_style 9 0 1 0"}, ""},
        {"settracestyle diamonddot auto alt", {"set_trace_style 7 3 0 1"}, ""},
        {"settracestyle dotln med", {"set_trace_style 2 1 0 0"}, ""},
        {"settracestyle Solidln", {}, "Error: Invalid trace style 'Solidln'.\n"},
        {"settracestyle solidln fat", {}, "Error: Invalid trace width 'fat'.\n"},
        {"settracestyle solidln med both", {}, "Error: Invalid trace option 'both'.\n"},
    });
}

TEST_F(GraphCommands, TraceColors)
{
    // The color is red + 256 * green + 65536 * blue: rgb 1 2 3 gives 1 + 512 + 196608 = 197121.
    // The name green stands for half intensity, 128 * 256 = 32768, while red and blue use 255.
    // Each part must be a whole number from 0 to 255 with nothing after it, so 256, -2 and 3x are
    // refused. With parts missing, the message names the first one that is not there.
    expect_cases({
        {"settracecolor black", {"set_trace_color 0"}, ""},
        {"settracecolor red", {"set_trace_color 255"}, ""},
        {"settracecolor green", {"set_trace_color 32768"}, ""},
        {"settracecolor blue", {"set_trace_color 16711680"}, ""},
        {"settracecolor rgb 1 2 3", {"set_trace_color 197121"}, ""},
        {"settracecolor rgb 255 255 255", {"set_trace_color 16777215"}, ""},
        {"settracecolor rgb 0 255 256", {}, "Error: Invalid blue color '256'.\n"},
        {"settracecolor rgb 0", {}, "Error: Green color number missing.\n"},
        {"settracecolor rgb", {}, "Error: Red color number missing.\n"},
        {"settracecolor rgb 1 2", {}, "Error: Blue color number missing.\n"},
        {"settracecolor rgb x 2 3", {}, "Error: Invalid red color 'x'.\n"},
        {"settracecolor rgb 1 -2 3", {}, "Error: Invalid green color '-2'.\n"},
        {"settracecolor rgb 1 2 3x", {}, "Error: Invalid blue color '3x'.\n"},
        {"settracecolor Red", {}, "Error: Invalid color 'Red'.\n"},
        {"settracecolor purple", {}, "Error: Invalid color 'purple'.\n"},
    });
}

TEST_F(GraphCommands, LabelsAreCheckedBeforeTheDocumentIsAsked)
{
    // A comment or auto label needs a text, while mean can do without. Positions run from 0 to
    // 1000 with both ends allowed, and both coordinates are checked before the command gives up,
    // so 1001 -1 prints two messages. Letters after a position are dropped: 20u moves to 20. The
    // properties border, transparent, rotated and justify go out as 0 to 3, with the value passed
    // on as it was written.
    expect_cases({
        {"makelabel comment", {}, "Error: Too few arguments for a comment label.\n"},
        {"makelabel auto", {}, "Error: Too few arguments for a auto label.\n"},
        {"makelabel mean", {"make_label mean"}, ""},
        {"makelabel comment hello", {"make_label comment hello"}, ""},
        {"movelabel 1001 -1",
         {},
         "Error: Invalid x position for movelabel.\nError: Invalid y position for movelabel.\n"},
        {"movelabel x 1000", {}, "Error: Invalid x position for movelabel.\n"},
        {"movelabel 0 1000", {"move_label 0 1000"}, ""},
        {"movelabel 500 20u", {"move_label 500 20"}, ""},
        {"setlabel border 1", {"set_label 0 1"}, ""},
        {"setlabel transparent 0", {"set_label 1 0"}, ""},
        {"setlabel rotated 1", {"set_label 2 1"}, ""},
        {"setlabel justify left", {"set_label 3 left"}, ""},
        {"setlabel Border 1", {}, "Error: Invalid property for setlabel.\n"},
        {"setlabeltype rich", {"set_label_type 1"}, ""},
        {"setlabeltype richtext", {"set_label_type 1"}, ""},
        {"setlabeltype plain", {"set_label_type 0"}, ""},
        {"setlabeltype plaintext", {"set_label_type 0"}, ""},
        {"setlabeltype bold", {}, "Error: Invalid argument to setlabeltype.\n"},
    });
}

TEST_F(GraphCommands, TheDocumentsLabelRefusals)
{
    hooks.labelMade = false;
    hooks.labelMoved = false;
    EXPECT_EQ(output("makelabel max"), "Error: Unable to create 'max' label.\n");
    EXPECT_EQ(output("movelabel 1 2"), "Error: There is no label to move.\n");
    const struct {
        GraphHooks::LabelAnswer answer;
        const char* printed;
    } answers[] = {
        {GraphHooks::LabelAnswer::Set, ""},
        {GraphHooks::LabelAnswer::NoDocument, ""},
        {GraphHooks::LabelAnswer::NoLabel, "Error: There is no label to set.\n"},
        {GraphHooks::LabelAnswer::ValueRefused, "Error: Invalid property value for setlabel.\n"},
    };
    // The value 2 reaches the document unchecked, since judging it is the document's task.
    // NoDocument is as silent as Set, because with nothing to show there is nothing to complain
    // about.
    for (const auto& a : answers) {
        hooks.labelAnswer = a.answer;
        EXPECT_EQ(output("setlabel border 2"), a.printed);
    }
}

TEST_F(GraphCommands, Margins)
{
    // Margins left out and words that are no numbers become 0 and print nothing, and a negative
    // number is passed on.
    expect_cases({
        {"setmargins 5", {"set_margins 5 0 0 0"}, ""},
        {"setmargins 1 2 3 4", {"set_margins 1 2 3 4"}, ""},
        {"setmargins x 2 -3", {"set_margins 0 2 -3 0"}, ""},
    });
    // The arguments are good here; the message comes from the document's answer that it stored
    // nothing.
    hooks.marginsStored = false;
    EXPECT_EQ(output("setmargins 5"), "Error: There no plots in the document.\n");
}

TEST_F(GraphCommands, DocumentSourceAndThinCommands)
{
    // The two sendscript words reach the document as 1 for begin and 3 for end, and begin is also
    // taken in capitals.
    expect_cases({
        {"setsource run.raw", {"set_source run.raw"}, ""},
        {"setvec v", {"set_vector v"}, ""},
        {"setdoc Graph1", {"set_document Graph1"}, ""},
        {"linkmaster", {"link_master"}, ""},
        {"makesmithplot", {"smith_plot 1"}, ""},
        {"removesmithplot", {"smith_plot 0"}, ""},
        {"update", {"update"}, ""},
        {"stopstream", {"stop_stream"}, ""},
        {"sendscript begin", {"send_script 1"}, ""},
        {"sendscript BEGIN", {"send_script 1"}, ""},
        {"sendscript end", {"send_script 3"}, ""},
    });
    hooks.sourceFound = false;
    hooks.vectorShown = false;
    hooks.documentFound = false;
    EXPECT_EQ(output("setsource Constants.raw"), "Error: Requested source not found.\n");
    // During an update a missing Constants.raw gets its own message, while another missing source
    // keeps the ordinary one. Both conditions are needed, as the lines before and after this one
    // show.
    hooks.updatingNow = true;
    EXPECT_EQ(output("setsource Constants.raw"), "Error: It is not possible to update this trace.");
    EXPECT_EQ(output("setsource other.raw"), "Error: Requested source not found.\n");
    EXPECT_EQ(output("setvec w"), "Error: The vector 'w' was not found.\n");
    EXPECT_EQ(output("setdoc Graph2"), "Error: Graph document 'Graph2' was not found.\n");
    hooks.linkAnswer = GraphHooks::LinkAnswer::NotEligible;
    // The message names the plot the document reports through linkPlotName and not the script's
    // current plot.
    hooks.linkPlotName = "Plot1";
    EXPECT_EQ(output("linkmaster"), "Error: Plot1 does not meet the requirements to be a master plot.\n");
    hooks.linkAnswer = GraphHooks::LinkAnswer::NoActivePlot;
    EXPECT_EQ(output("linkmaster"), "Error: There is no active plot.\n");
}

TEST_F(GraphCommands, UseminmemStopsSourceScripts)
{
    // y is made before the setting changes and shows that let normally records a source text. z
    // comes from the same expression afterwards and must have none.
    run("let y = v * 2");
    EXPECT_FALSE(vec_get("y")->source_text.empty());
    EXPECT_FALSE(settings().useminmem);
    run("useminmem");
    EXPECT_TRUE(settings().useminmem);
    run("let z = v * 2");
    EXPECT_TRUE(vec_get("z")->source_text.empty());
}

TEST_F(GraphCommands, LoadAccumulator)
{
    run("let c = 2 + j(3)");
    // The accumulator takes one value, written with its scale suffix: 1234.5 becomes 1.23450000k.
    // Without a label the expression itself serves as one. A complex value gives its real part, 2
    // for c, and a vector with several values such as v is refused before the document is called.
    expect_cases({
        {"loadaccumulator x", {"load_accumulator 1.23450000k  x"}, ""},
        {"loadaccumulator x \"My label\"", {"load_accumulator 1.23450000k  My label"}, ""},
        {"loadaccumulator x*2 Twice", {"load_accumulator 2.46900000k  Twice"}, ""},
        {"loadaccumulator c", {"load_accumulator 2.00000000  c"}, ""},
        {"loadaccumulator nothing", {}, "Error: nothing: no such vector.\nError: The vector nothing was not found."},
        {"loadaccumulator v", {}, "Error: The vector v has nore than one element."},
    });
}

TEST_F(GraphCommands, AskValuesRefusals)
{
    // The words are taken in pairs of a name and its prompt. Three words leave b without a prompt,
    // so the command stops before the document is asked.
    EXPECT_EQ(output("askvalues a First b"), "Error: Invalid 'askvalues' statement.");
    EXPECT_TRUE(hooks.calls.empty());
    // The pairs are complete now, so the prompt is shown, but the hooks have no answer set and the
    // command reports the missing input.
    EXPECT_EQ(output("askvalues a First b \"Second one\""), "Error: Input not provided for 'askvalues'.");
    EXPECT_EQ(hooks.calls, Calls{"ask_values a/First b/Second one"});
}

TEST_F(GraphCommands, AskValuesAssignsInTheConstantsPlot)
{
    ScriptPlot* current = plot_cur();
    // The answer comes back as assignment lines. They run with the constants plot as the current
    // one, and the former plot is current again afterwards, which the checks below confirm from
    // both sides.
    hooks.askAnswer = "a = 1\nb = 2\n";
    EXPECT_EQ(output("askvalues a First b Second"), "");
    EXPECT_EQ(plot_cur(), current);
    EXPECT_EQ(vec_find_in_plot(plot_constants(), "a")->realpart(0), 1);
    EXPECT_EQ(vec_find_in_plot(plot_constants(), "b")->realpart(0), 2);
    EXPECT_EQ(vec_find_in_plot(current, "a"), nullptr);
}

TEST_F(GraphCommands, AskValuesAnswerWithAPointStaysInTheCurrentPlot)
{
    ScriptPlot* current = plot_cur();
    // Unlike the answers 1 and 2 in the test before, this one holds a point, and the assignment
    // then stays in the current plot instead of going to the constants.
    hooks.askAnswer = "a = 2.5\n";
    output("askvalues a First");
    EXPECT_EQ(plot_cur(), current);
    ASSERT_NE(vec_find_in_plot(current, "a"), nullptr);
    EXPECT_EQ(vec_find_in_plot(current, "a")->realpart(0), 2.5);
    EXPECT_EQ(vec_find_in_plot(plot_constants(), "a"), nullptr);
}

TEST_F(GraphCommands, AskValuesForAQualifiedNameAssignsInThatPlot)
{
    // The first plot gets a name the answer can refer to, and a second plot is then made current.
    // The target of the assignment is thus neither the current plot nor the constants plot.
    run("nameplot tran1");
    ScriptPlot* tran1 = plot_cur();
    run("setplot new");
    run("compose time values 0 1 2");
    ScriptPlot* current = plot_cur();
    ASSERT_NE(current, tran1);
    hooks.askAnswer = "tran1.x = 5\n";
    EXPECT_EQ(output("askvalues tran1.x X"), "");
    // The first call alone is compared, because the assignment that follows may make calls of its
    // own.
    EXPECT_EQ(hooks.calls.front(), "ask_values tran1.x/X");
    EXPECT_EQ(plot_cur(), current);
    EXPECT_EQ(vec_find_in_plot(tran1, "x")->realpart(0), 5);
    EXPECT_EQ(vec_find_in_plot(current, "x"), nullptr);
}

TEST_F(GraphCommands, AssertValidStopsAtTheFirstMissingVector)
{
    // Vectors that exist cause no call at all, so the update flag is touched just for a missing
    // one.
    EXPECT_EQ(output("assertvalid v x"), "");
    EXPECT_TRUE(hooks.calls.empty());
    // other does not exist either. A command that went on after the first miss would print a
    // second message.
    EXPECT_EQ(output("assertvalid v nothing other"), "Error: no such vector nothing\n");
    // The lookup of the missing vector runs with the update flag set; the
    // word after it is not looked at.
    EXPECT_EQ(hooks.calls, (Calls{"set_update_flag 1", "set_update_flag 0"}));
}

TEST_F(GraphCommands, WriteDspMemoryAnswers)
{
    // abc is no number, so the command ends without a message and without touching the update
    // flag.
    expect_cases({{"writedspmem name01 abc", {}, ""}});
    // The list is the same whatever the document answers: the flag set before the write must be
    // cleared after a refused one too, or it would stay set for later commands.
    const Calls calls = {"set_update_flag 1", "write_dsp m 2.500000", "set_update_flag 0"};
    const struct {
        int answer;
        std::string printed;
    } answers[] = {
        {GraphHooks::kDspWritten, ""},
        {GraphHooks::kDspNoFilter, ""},
        {GraphHooks::kDspNoSuchName, "Error: m is not a valid memory name.\n"},
        {GraphHooks::kDspNotWritten, "Error: The DSP memory could not be written.\n"},
        {GraphHooks::kDspReadOnly, "Error: The variable \"m\" is Read Only.\n"},
    };
    for (const auto& a : answers) {
        hooks.dspAnswer = a.answer;
        EXPECT_EQ(output("writedspmem m 2.5"), a.printed) << a.answer;
        EXPECT_EQ(hooks.calls, calls) << a.answer;
    }
}

TEST_F(GraphCommands, DspWriteWordsAnswersWithoutMessagesOrUpdateFlag)
{
    // With this answer set, a result of kDspNotANumber can only come from the check of the words,
    // and kDspReadOnly shows that the document was asked.
    hooks.dspAnswer = GraphHooks::kDspReadOnly;
    hooks.calls.clear();
    sink.transcript.clear();
    EXPECT_EQ(dsp_write_words({"m", "abc"}), GraphHooks::kDspNotANumber);
    EXPECT_EQ(dsp_write_words({"m"}), GraphHooks::kDspNotANumber);
    EXPECT_TRUE(hooks.calls.empty());
    // The number is read as far as it goes: 4e1x counts as 40 and the x is dropped. What the
    // document answers is then returned unchanged.
    EXPECT_EQ(dsp_write_words({"m", "4e1x"}), GraphHooks::kDspReadOnly);
    EXPECT_EQ(hooks.calls, Calls{"write_dsp m 40.000000"});
    EXPECT_EQ(sink.transcript, "");
}

TEST_F(GraphCommands, LetWritesToADspNode)
{
    // Searches the calls of the latest line, since output clears them each time. It looks for one
    // call among others, because an assignment may record more than the write.
    const auto called = [&](const std::string& call) {
        return std::find(hooks.calls.begin(), hooks.calls.end(), call) != hooks.calls.end();
    };
    // From here on the hooks report a DSP source with one node, so let tries a write before it
    // makes a vector of that name.
    hooks.dspNodes = {"gain"};
    // A value written leaves no vector and no source script.
    EXPECT_EQ(output("let gain = 3"), "");
    EXPECT_TRUE(called("write_dsp gain 3.000000"));
    EXPECT_EQ(vec_find_in_plot(plot_cur(), "gain"), nullptr);
    // A refusal ends the assignment, and the statement then names no vector.
    EXPECT_EQ(output("let gain = v * 2"),
              "Error: gain is a DSP node, length 1.\nError: Invalid statement: gain = v * 2\n");
    EXPECT_EQ(vec_find_in_plot(plot_cur(), "gain"), nullptr);
    hooks.dspAnswer = GraphHooks::kDspReadOnly;
    EXPECT_EQ(output("let gain = 4"), "Error: gain is read-only.\nError: Invalid statement: gain = 4\n");
    // Another answer goes on with the ordinary assignment.
    hooks.dspAnswer = GraphHooks::kDspNoSuchName;
    // kDspNoSuchName is not treated as a refusal: the assignment goes on, prints nothing and makes
    // an ordinary vector.
    EXPECT_EQ(output("let gain = 5"), "");
    EXPECT_EQ(script_test::real_values("gain"), std::vector<double>{5});
    // A name that is no node is assigned as ever.
    output("let other = 6");
    // gain is still the one node known, so other must become a vector without a write being tried.
    EXPECT_FALSE(called("write_dsp other 6.000000"));
    EXPECT_EQ(script_test::real_values("other"), std::vector<double>{6});
}

TEST_F(GraphCommands, MessageBoxText)
{
    // Unquoted words are joined by single spaces and the first letter becomes a capital, while a
    // quoted text keeps its case. Typed escapes differ as well: inside quotes \t and \r\n become
    // the real characters, but outside them \r\n turns into a bare line feed and \t stays as
    // typed.
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"msgbox hello   world", "message_box Hello world"},
        {"msgbox 1 apple", "message_box 1 apple"},
        {"msgbox \"tab\\there\\r\\nnext\"", "message_box tab\there\r\nnext"},
        {"msgbox line1\\r\\nline2 \\t", "message_box Line1\nline2 \\t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output(c.line), "") << c.line;
        EXPECT_EQ(hooks.calls, Calls{c.shown}) << c.line;
        EXPECT_FALSE(abort_flag());
    }
}

TEST_F(GraphCommands, CancelledMessageBoxStopsTheScript)
{
    sink.transcript.clear();
    // The same two lines run twice. With the box confirmed the echo follows and the script reports
    // true.
    EXPECT_TRUE(run_script_text("msgbox go on\necho after"));
    EXPECT_EQ(sink.transcript, "after\n");
    // A cancelled box ends the script at its line: the echo does not run and the caller gets
    // false.
    hooks.messageBoxOk = false;
    sink.transcript.clear();
    EXPECT_FALSE(run_script_text("msgbox stop here\necho after"));
    EXPECT_EQ(sink.transcript, "");
}

TEST_F(GraphCommands, BeepKinds)
{
    using Kind = GraphHooks::BeepKind;
    // The words are matched in lower case, and a short form such as quest works like question.
    // Words that are not known, like loud or Question, give the default beep and no message.
    const struct {
        const char* line;
        Kind kind;
    } cases[] = {
        {"beep", Kind::Default},          {"beep ok", Kind::Default},        {"beep loud", Kind::Default},
        {"beep Question", Kind::Default}, {"beep question", Kind::Question}, {"beep quest", Kind::Question},
        {"beep excl", Kind::Exclamation}, {"beep star", Kind::Asterisk},     {"beep stop", Kind::Hand},
    };
    for (const auto& c : cases) {
        output(c.line);
        EXPECT_EQ(hooks.calls, Calls{"beep " + std::to_string(static_cast<int>(c.kind))}) << c.line;
    }
}

TEST_F(GraphCommands, PrintfConversions)
{
    // The values show how a number is cut: 3.7 and -3.7 have a fraction to lose, big has more
    // digits than the precision allows, and empty exists without a value to print.
    add_vector("v(1)", {3.7});
    add_vector("neg", {-3.7});
    add_vector("big", {1234567.5});
    add_vector("empty", {});
    // %d drops the fraction towards zero, so -3.7 prints -3. %f keeps one character more than the
    // calculation digits: with 6 digits, 3.7 prints as 3.70000 and 1234567.5 as 1234567, seven
    // characters each. An unknown conversion such as %x is copied as it stands. Text produced
    // before the arguments run out stays, so %d%d with one value prints 3 and then the message.
    const struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"printf \"Value = %d\" v(1)", "Value = 3\r\n"},
        {"printf %s%d \"Value =\" v(1)", "Value =\"3\r\n"},
        {"printf %d", "not enough arguments.\r\n"},
        {"printf %s", "not enough arguments.\r\n"},
        {"printf %f", "not enough arfuments.\r\n"},
        {"printf 50%x", "50%x\r\n"},
        {"printf 100%%%d v(1)", "100%%3\r\n"},
        {"printf %d neg", "-3\r\n"},
        {"printf %f v(1)", "3.70000\r\n"},
        {"printf %f big", "1234567\r\n"},
        {"printf %d nothing", "nothing not a number\r\n"},
        {"printf %f nothing", "nothing not a number\r\n"},
        {"printf %d empty", "empty not a number\r\n"},
        {"printf %s|%s v(1) word", "v(1)|word\r\n"},
        {"printf %d%d v(1)", "3not enough arguments.\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(output(c.line), c.printed) << c.line;
    // With 2 digits three characters are left, the point included: 3.7 fits, while 1234567.5 is
    // cut to 123.
    hooks.digits = 2;
    EXPECT_EQ(output("printf %f v(1)"), "3.7\r\n");
    EXPECT_EQ(output("printf %f big"), "123\r\n");
}

// Without a graph document the commands answer as the defaults say: no
// message where nothing could be shown, the refusal where the request
// named something that is not there.
TEST(GraphCommandsWithoutDocument, DefaultAnswers)
{
    StringSink sink;
    // No hooks are passed, so the answers below are the ones the session gives by default.
    ScriptSession session{&sink};
    const struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"setvec v", ""},
        {"setlabel border 1", ""},
        {"settracecolor red", ""},
        {"writedspmem m 1", ""},
        {"msgbox hello", ""},
        {"setdoc Graph1", "Error: Graph document 'Graph1' was not found.\n"},
        {"makelabel mean", "Error: Unable to create 'mean' label.\n"},
        {"movelabel 1 1", "Error: There is no label to move.\n"},
        {"linkmaster", "Error: There is no active plot.\n"},
        {"setmargins 5", "Error: There no plots in the document.\n"},
        {"setsource a.raw", "Error: Requested source not found.\n"},
        {"askvalues a A", "Error: Input not provided for 'askvalues'."},
    };
    for (const auto& c : cases) {
        sink.transcript.clear();
        cp_evloop(c.line);
        EXPECT_EQ(sink.transcript, c.printed) << c.line;
    }
    // The msgbox in the list had no document to confirm it. This must not count as a cancelled
    // box, or scripts run without a document would stop there.
    EXPECT_FALSE(abort_flag());
}

} // namespace
