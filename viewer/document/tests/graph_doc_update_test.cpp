// The update rewriter on script texts, the run suffix and modifier names.
#include "viewer/document/graph_doc.h"
#include "viewer/document/graph_doc_update.h"
#include "viewer/document/tests/script_export_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace graphdoc {
namespace {

// Each line gets a CR LF, the last too. A script that stops without a line end has to be written
// as a literal.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

UpdateRewriteSettings plain()
{
    return {};
}

// The run number shows in the result only in mode 1: DocumentScriptPerMode gives run 3 to mode 2
// and still expects names without a suffix, while mode 1 with run 2 turns v(2) into v(2)#2.
UpdateRewriteSettings updating(int mode, int run)
{
    UpdateRewriteSettings s;
    s.updating = true;
    s.update_mode = mode;
    s.run_number = run;
    return s;
}

// Changes its own copy and leaves updating as it was. The rows pass plain(), so the mode alone
// decides there: with 0 a newplot of spare stays, with 1 it is left out.
UpdateRewriteSettings with_hidden(UpdateRewriteSettings s, int mode_setting)
{
    s.update_mode = mode_setting;
    s.hidden_plots = {"spare"};
    return s;
}

// Only prefixes listed in analyses give way to the selected one. With ac1 selected, tran1.v(2)
// becomes ac1.v(2), but dc9.v(2) stays because dc9 is not in the list.
UpdateRewriteSettings selected_analysis(const char* selected)
{
    UpdateRewriteSettings s;
    s.use_original_analysis = false;
    s.analyses = {"tran1", "ac1"};
    s.selected_analysis = selected;
    return s;
}

// For scripts that must be accepted. A new rewriter for each call keeps plots, sources and names
// seen in one script from affecting the next.
std::vector<std::string> rewrite(const UpdateRewriteSettings& settings, const std::string& text)
{
    UpdateScriptRewriter rewriter(settings);
    std::vector<std::string> lines;
    std::string refusal;
    EXPECT_TRUE(rewriter.Rewrite(text, lines, refusal)) << refusal;
    return lines;
}

// Two traces of one plot and one of another, as the plots export them.
// clang-format off
const std::vector<std::string> kDocumentScript = {
    "newplot plot1",
    "setsource rc.raw",
    "setplot plot1",
    "tran1.v(2) = tran1.v(2)",
    "plot tran1.v(2)",
    "setscaletype lin lin",
    "setylimits 0 5.00",
    "setsource rc.raw",
    "setplot plot1",
    "tran1.v(1) = tran1.v(1)",
    "plot tran1.v(1)",
    "setylimits 0 5.00",
    "newplot plot2",
    "setsource rc.raw",
    "setplot plot2",
    "tran1.i(v1) = tran1.i(v1)",
    "plot tran1.i(v1)",
};
// clang-format on

// The plain form (also updating over the document or into a new one)
// moves each vector into its plot area's plot.
const std::vector<std::string> kRebuilt = {
    "newplot plot1",        "setsource rc.raw",  "plot1.v(2) = tran1.v(2)",   "plot plot1.v(2)",
    "setscaletype lin lin", "setylimits 0 5.00", "plot1.v(1) = tran1.v(1)",   "plot plot1.v(1)",
    "setylimits 0 5.00",    "newplot plot2",     "plot2.i(v1) = tran1.i(v1)", "plot plot2.i(v1)",
};

// In the plain form the setplot after each newplot goes, and so does a repeated setsource rc.raw.
// The second setylimits 0 5.00 stays although it repeats an earlier line, because it follows the
// plot line of another trace.
TEST(UpdateRewrite, DocumentScriptPerMode)
{
    // Mode 1 writes into plots that exist, so newplot becomes setplot. The suffix goes to the
    // names the script makes and to the plot lines that use them; the right side keeps tran1.v(2),
    // the vector the new trace is read from.
    const std::vector<std::string> added = {
        "setplot plot1",        "setsource rc.raw",  "plot1.v(2)#2 = tran1.v(2)",   "plot plot1.v(2)#2",
        "setscaletype lin lin", "setylimits 0 5.00", "plot1.v(1)#2 = tran1.v(1)",   "plot plot1.v(1)#2",
        "setylimits 0 5.00",    "setplot plot2",     "plot2.i(v1)#2 = tran1.i(v1)", "plot plot2.i(v1)#2",
    };
    const struct {
        const char* what;
        UpdateRewriteSettings settings;
        std::vector<std::string> expected;
    } cases[] = {
        {"plain", plain(), kRebuilt},
        {"update current document", updating(0, 0), kRebuilt},
        {"add updated traces, run 2", updating(1, 2), added},
        {"add updated document", updating(2, 3), kRebuilt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewrite(c.settings, crlf(kDocumentScript)), c.expected) << c.what;
}

TEST(UpdateRewrite, SingleRules)
{
    // Plot names are matched whole: with spare hidden, spare.v(1) + nospare.v(3) becomes v(1) +
    // nospare.v(3). A hidden prefix on the left side switches this off for the line, so spare.x =
    // spare.v(1) becomes p.x = spare.v(1), with only the left side moved into the current plot.
    const struct {
        const char* what;
        UpdateRewriteSettings settings;
        std::string text;
        // Order matters as well. Of two equal renames the later position is kept, so plot v(2)
        // comes before the rename; of two equal assignments the first is kept, so x = 1, y = 2, x
        // = 1 loses its last line.
        std::vector<std::string> expected;
    } cases[] = {
        {"a last line without its line end is kept", plain(), "newplot p\r\nplot v(1)", {"newplot p", "plot v(1)"}},
        {"case is lowered outside quotes only",
         plain(),
         "SetSource \"/Data/RC.raw\"\r\nPlot V(1)\r\n",
         {"setsource \"/Data/RC.raw\"", "plot v(1)"}},
        {"of two sources in a row the later stays; a repeat is dropped",
         plain(),
         crlf({"setsource a.raw", "setsource b.raw", "x = 1", "setsource b.raw"}),
         {"setsource b.raw", "x = 1"}},
        {"a repeated line is dropped", plain(), crlf({"x = 1", "y = 2", "x = 1"}), {"x = 1", "y = 2"}},
        {"a hidden plot is left out",
         with_hidden(plain(), 1),
         crlf({"newplot spare", "newplot p", "plot v(2)"}),
         {"newplot p", "plot v(2)"}},
        {"a hidden plot is shown again when updating the document",
         with_hidden(plain(), 0),
         crlf({"newplot spare", "newplot p", "plot v(2)"}),
         {"newplot spare", "newplot p", "plot v(2)"}},
        {"a setplot to a hidden plot is dropped",
         with_hidden(plain(), 1),
         crlf({"newplot p", "setplot spare", "plot v(1)"}),
         {"newplot p", "plot v(1)"}},
        {"hidden plot prefixes leave the right side",
         with_hidden(plain(), 1),
         crlf({"newplot p", "x = spare.v(1) + spare.v(2) + nospare.v(3)"}),
         {"newplot p", "x = v(1) + v(2) + nospare.v(3)"}},
        {"a hidden prefix on the left stops the removal",
         with_hidden(plain(), 1),
         crlf({"newplot p", "spare.x = spare.v(1)"}),
         {"newplot p", "p.x = spare.v(1)"}},
        {"the selected analysis replaces the original one",
         selected_analysis("ac1"),
         crlf({"newplot p", "p.x = tran1.v(2)", "p.y = dc9.v(2)"}),
         {"newplot p", "p.x = ac1.v(2)", "p.y = dc9.v(2)"}},
        {"an assignment of a plotted vector is dropped",
         plain(),
         crlf({"newplot p", "plot v(1)", "y = v(1)"}),
         {"newplot p", "plot v(1)"}},
        {"an assignment of a vector to its own run is dropped",
         plain(),
         crlf({"newplot p", "v(1)#1 = v(1)"}),
         {"newplot p"}},
        {"the latest of equal renames stays",
         plain(),
         crlf({"newplot p", "rename v(1) out", "plot v(2)", "rename v(1) out"}),
         {"newplot p", "plot v(2)", "rename v(1) out"}},
        {"the two lines after a linearize are dropped",
         plain(),
         crlf({"newplot p", "linearize", "setplot q", "plot v(1)", "plot v(2)"}),
         {"newplot p", "linearize", "plot v(2)"}},
        {"a transform runs in each transform plot seen",
         plain(),
         crlf({"newplot tran1_f", "newplot p", "timetofreq v(1)", "freqtotime v(1)"}),
         {"newplot p", "timetofreq v(1)"}},
        {"a plot name with a blank stays quoted and unprefixed",
         plain(),
         crlf({"newplot \"Plot 1\"", "setplot \"Plot 1\"", "tran1.v(1) = tran1.v(1)", "plot tran1.v(1)"}),
         {"newplot \"Plot 1\"", "v(1) = tran1.v(1)", "plot v(1)"}},
        {"a default assignment follows earlier assignments",
         plain(),
         crlf({"newplot p", "y = v(1)", "default = y*2", "default.z = y"}),
         {"newplot p", "y = v(1)", "default = p.y*2", "p.z = y"}},
        {"a histogram is written as it is outside updates",
         plain(),
         crlf({"newplot p", "halter v(1) 20"}),
         {"newplot p", "halter v(1) 20"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewrite(c.settings, c.text), c.expected) << c.what;
}

// The rewriter has to remember which names the script made. After y = v(1) a later y is read as
// p.y#1, while v(1), which that script does not assign, keeps its name. A name of another plot is
// left alone too: p.y+q.y becomes p.y#1+q.y.
TEST(UpdateRewrite, AddingTracesRenamesWhatTheScriptMakes)
{
    const struct {
        const char* what;
        std::string text;
        // An earlier index is overwritten and its letter kept, so y#a3 becomes y#a1 and not
        // y#a3#1. The start=1 of a compose line must not be taken for an assignment, or the range
        // would be renamed.
        std::vector<std::string> expected;
    } cases[] = {
        {"a later reference follows the new name",
         crlf({"newplot p", "y = v(1)", "z = y*2", "plot z"}),
         {"setplot p", "p.y#1 = v(1)", "p.z#1 = p.y#1*2", "plot p.z#1"}},
        {"a plot-qualified reference takes the suffix in place",
         crlf({"newplot p", "y = v(1)", "z = p.y+q.y", "plot p.z"}),
         {"setplot p", "p.y#1 = v(1)", "p.z#1 = p.y#1+q.y", "plot p.z#1"}},
        {"an earlier run's index is replaced",
         crlf({"newplot p", "y#a3 = v(1)", "plot y#a3"}),
         {"setplot p", "p.y#a1 = v(1)", "plot p.y#a1"}},
        {"compose names its vector",
         crlf({"newplot p", "compose sweep values 1 2", "plot sweep"}),
         {"setplot p", "compose sweep#1 values 1 2", "plot p.sweep#1"}},
        {"a compose range is no assignment",
         crlf({"newplot p", "compose f start=1 stop=9", "plot f"}),
         {"setplot p", "compose f#1 start=1 stop=9", "plot p.f#1"}},
        {"a transform names its result",
         crlf({"newplot tran1_f", "newplot p", "timetofreq v(1)"}),
         {"setplot p", "timetofreq v(1)#1"}},
        {"references and transforms stay with the first run",
         crlf({"newplot p", "plotref v(1) v(2)", "fftinit v(1)", "rotate default 90", "rotate v(1) 90"}),
         {"setplot p", "rotate v(1) 90"}},
        {"a plot line already run in its plot is dropped",
         crlf({"newplot p", "plot v(1)", "setplot p2", "setplot p", "plot v(1)"}),
         {"setplot p", "plot v(1)", "setplot p"}},
        {"a quoted plot name is written quoted",
         crlf({"newplot \"Plot 1\"", "v(1) = tran1.v(1)", "plot v(1)"}),
         {"setplot \"Plot 1\"", "v(1)#1 = tran1.v(1)", "plot v(1)#1"}},
        {"a default assignment is not renamed",
         crlf({"newplot p", "y = v(1)", "default = y*2"}),
         {"setplot p", "p.y#1 = v(1)", "default = p.y#1*2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewrite(updating(1, 1), c.text), c.expected) << c.what;
}

// A histogram command is refused only while updating in mode 0 or 1, which write to the document
// at hand. Mode 2 fills a new document and the plain form is no update, so both take the same
// script.
TEST(UpdateRewrite, HistogramsRefuseUpdatesOfTheDocument)
{
    const std::string text = crlf({"newplot p", "halter v(1) 20", "plot v(1)"});
    const struct {
        UpdateRewriteSettings settings;
        bool refused;
    } cases[] = {{updating(0, 0), true}, {updating(1, 1), true}, {updating(2, 1), false}, {plain(), false}};
    for (const auto& c : cases) {
        UpdateScriptRewriter rewriter(c.settings);
        // Seeded to show that a refusal leaves the caller's lines alone, although a valid newplot
        // p comes before the halter.
        std::vector<std::string> lines = {"untouched"};
        std::string refusal;
        EXPECT_EQ(rewriter.Rewrite(text, lines, refusal), !c.refused) << c.settings.update_mode;
        EXPECT_EQ(refusal, c.refused ? UpdateScriptRewriter::kRefusal : "");
        if (c.refused) {
            EXPECT_EQ(lines, std::vector<std::string>{"untouched"});
        }
    }
    UpdateScriptRewriter palter(updating(1, 1));
    std::vector<std::string> lines;
    std::string refusal;
    EXPECT_FALSE(palter.Rewrite("palter v(1)\r\n", lines, refusal));
}

// A number after # is replaced, a letter before it is kept, and each index in the name is treated
// so: x#a1#b7 with run 4 gives x#a4#b4. Otherwise the suffix is appended: v#ab has no digits, and
// #5 has no name in front. A name ending in the whole word .default is left as it is.
TEST(RunSuffix, PutsTheRunNumberIntoNames)
{
    const struct {
        const char* name;
        int run;
        const char* expected;
    } cases[] = {
        {"v(2)", 3, "v(2)#3"},
        {"v(2)#a1", 3, "v(2)#a3"},
        {"v(2)#1", 3, "v(2)#3"},
        {"v(2)#12", 3, "v(2)#3"},
        {"v(2)#3", 3, "v(2)#3"},
        {"x#a1#b7", 4, "x#a4#b4"},
        {"v#ab", 2, "v#ab#2"},
        {"#5", 2, "#5#2"},
        {"tran1.default", 2, "tran1.default"},
        {"tran1.defaults", 2, "tran1.defaults#2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddRunSuffixFor(c.name, c.run), c.expected) << c.name;
}

// Some modifiers go in shortened: real as re, imag as im, phase as ph. group adds nothing. A
// bracketed name is turned round, so @q1[ic] with mag becomes icmag(q1); without brackets the text
// goes in after the @.
TEST(ModifierName, PutsTheModifierAfterTheFirstLetter)
{
    const struct {
        const char* name;
        const char* modifier;
        const char* expected;
    } cases[] = {
        {"v(2)", "db", "vdb(2)"},        {"v(2)", "real", "vre(2)"},  {"v(2)", "imag", "vim(2)"},
        {"v(2)", "mag", "vmag(2)"},      {"v(2)", "phase", "vph(2)"}, {"v(2)", "group", "v(2)"},
        {"@q1[ic]", "mag", "icmag(q1)"}, {"@q1", "db", "@dbq1"},      {"", "db", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTrovaDoc::MakeModifierName(c.name, c.modifier), c.expected) << c.name << " " << c.modifier;
}

// ---------------------------------------------------------------------------
// The document's update commands

// A shell whose New command makes a document of the program.
class NewDocumentShell : public RecordingViewerShell {
public:
    // The base call keeps the new_documents count that the tests read. program must be set before
    // this runs, since it is dereferenced here.
    void NewDocument() override
    {
        RecordingViewerShell::NewDocument();
        made.push_back(std::make_unique<CTrovaDoc>(*program));
        program->SetActiveDocument(made.back().get());
    }
    ViewerProgram* program = nullptr;
    std::vector<std::unique_ptr<CTrovaDoc>> made;
};

// A program with one document; documents made by New go before the program.
struct UpdateWorld {
    UpdateWorld() { shell.program = &program; }
    // Members are destroyed in reverse order: document, program, shell. Left to that order,
    // shell.made would outlive the program its documents were built on.
    ~UpdateWorld() { shell.made.clear(); }
    NewDocumentShell shell;
    ViewerProgram program{&shell};
    graphdoc_test::ExportDocument document{program};
};

// Tests that loop over successful updates build a further UpdateWorld per case, because run
// number, undo chain and shell counters carry over from one update to the next.
class DocumentUpdate : public ::testing::Test, protected UpdateWorld {
protected:
    void set_mode(int mode, int on_change = 0)
    {
        program.Preferences().Edit().update_mode = mode;
        program.Preferences().Edit().update_on_change = on_change;
    }
    // Makes one trace whatever source holds. It may be several lines joined with CR LF, which is
    // how a histogram gets into a plot that still counts one trace.
    graph::CGraphPlot* plot_with(const std::string& source) { return document.add_plot("amp", {{"v(2)", source}}); }
};

// Cursor 2 is left unset, so the numbers written have to be those of the cursors and not a running
// count. Positions come out with a unit prefix: 0.25e-3 is written as 250.00000u.
TEST_F(DocumentUpdate, ExportAddsCursorsOnlyWhileUpdating)
{
    graph::CGraphPlot* plot = plot_with("tran1.v(2) = tran1.v(2)");
    plot->SetCursor(0, 0.25e-3, false);
    plot->SetCursor(1, 0.5e-3, false);
    plot->SetCursor(3, 0.75e-3, false);
    EXPECT_EQ(document.ExportDocumentScript(), plot->ExportScript(0));
    program.updating = true;
    EXPECT_EQ(document.ExportDocumentScript(),
              plot->ExportScript(0) + "setcursor 0 250.00000u\r\nsetcursor 1 500.00000u\r\nsetcursor 3 750.00000u\r\n");
    // A Smith plot without traces: it ends the script, and no cursor line may follow it even while
    // updating.
    document.add_plot("Smith 1", {}, true);
    const std::string with_smith = document.ExportDocumentScript();
    EXPECT_EQ(with_smith.substr(with_smith.size() - 15), "makesmithplot\r\n");
    // The search begins at makesmithplot because the cursor lines of amp come before it and are
    // expected there.
    EXPECT_EQ(with_smith.find("setcursor", with_smith.find("makesmithplot")), std::string::npos);
}

// The refusal is found before anything changes.
TEST_F(DocumentUpdate, RefusedUpdatesLeaveTheDocumentAsItWas)
{
    graph::CGraphPlot* plot = plot_with("tran1.v(2) = tran1.v(2)\r\nhalter tran1.v(2) 20");
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        set_mode(mode);
        document.update_run_number_ = 3;
        shell.messages.clear();
        document.OnUpdateUsingSelectedMode();
        EXPECT_EQ(shell.messages, std::vector<std::string>{UpdateScriptRewriter::kRefusal});
        EXPECT_EQ(document.update_run_number_, 3);
        EXPECT_EQ(plot->GetTraceCount(false), 1);
        EXPECT_EQ(plot->Removed().size(), 0u);
        EXPECT_FALSE(document.IsModified());
        EXPECT_FALSE(program.updating);
        EXPECT_FALSE(shell.wait_cursor_on);
    }
    set_mode(2);
    document.OnUpdateUsingSelectedMode();
    EXPECT_EQ(shell.new_documents, 1) << "a new document takes histograms";
}

// Each case starts at run 2 with one trace. Mode 0 goes back to run 0 and removes the trace, mode
// 1 goes on to run 3 and keeps it, and mode 2 leaves this document as it is.
TEST_F(DocumentUpdate, ModesChangeRunNumberTracesAndDocuments)
{
    const struct {
        int mode;
        int run_after;
        int traces_left;
        int new_documents;
        bool modified;
    } cases[] = {
        {0, 0, 0, 0, true},
        {1, 3, 1, 0, true},
        {2, 2, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        UpdateWorld world;
        graphdoc_test::ExportDocument& doc = world.document;
        graph::CGraphPlot* plot = doc.add_plot("amp", {{"v(2)", "tran1.v(2) = tran1.v(2)"}});
        world.program.Preferences().Edit().update_mode = c.mode;
        doc.update_run_number_ = 2;
        doc.OnUpdateUsingSelectedMode();
        EXPECT_EQ(doc.update_run_number_, c.run_after);
        // In mode 0 the plot has left Plots() by now but is still read through this pointer, so
        // the document has to keep a retired plot alive.
        EXPECT_EQ(plot->GetTraceCount(false), c.traces_left);
        EXPECT_EQ(doc.Plots().size(), static_cast<std::size_t>(c.traces_left)) << "an emptied plot retires";
        EXPECT_EQ(world.shell.new_documents, c.new_documents);
        EXPECT_EQ(doc.IsModified(), c.modified);
    }
}

// Undo gives back the run number and the traces of the update's group.
TEST_F(DocumentUpdate, UndoGoesBackBeforeTheUpdate)
{
    // Mode 2 is left out: it does not change this document, so there is nothing here to undo.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        UpdateWorld world;
        graphdoc_test::ExportDocument& doc = world.document;
        graph::CGraphPlot* plot = doc.add_plot("amp", {{"v(2)", "tran1.v(2) = tran1.v(2)"}});
        world.program.Preferences().Edit().update_mode = mode;
        doc.update_run_number_ = 2;
        doc.OnUpdateUsingSelectedMode();
        // The update's group: newest first, down to the record numbered 0.
        std::vector<int> kinds;
        // Sequence 0 marks the oldest record of a group. Stopping there keeps records of earlier
        // actions out of kinds.
        for (const auto& record : doc.GetUndoChain().Records()) {
            kinds.push_back(record->kind);
            if (record->sequence == 0) {
                EXPECT_EQ(record->value, 2);
                break;
            }
        }
        ASSERT_FALSE(kinds.empty());
        // As the group's oldest record, the run number is recorded before the trace is deleted,
        // and it is given back last when the group is undone newest first.
        EXPECT_EQ(kinds.back(), kUndoRunNumber);
        EXPECT_EQ(kinds.size(), mode == 0 ? 2u : 1u) << "mode 0 deletes the trace in the same group";
        doc.OnEditUndo();
        EXPECT_EQ(doc.update_run_number_, 2);
        EXPECT_EQ(plot->GetTraceCount(false), 1);
        EXPECT_EQ(doc.Plots().size(), 1u);
    }
}

TEST_F(DocumentUpdate, NoUndoRecordWhileUndoIsOff)
{
    plot_with("tran1.v(2) = tran1.v(2)");
    document.undo_enabled_ = 0;
    const std::size_t records = document.GetUndoChain().Size();
    set_mode(1);
    document.OnUpdateUsingSelectedMode();
    EXPECT_EQ(document.update_run_number_, 1);
    EXPECT_EQ(document.GetUndoChain().Size(), records);
}

TEST_F(DocumentUpdate, NothingHappensWithoutPlots)
{
    set_mode(2);
    document.OnUpdateUsingSelectedMode();
    EXPECT_EQ(shell.new_documents, 0);
    EXPECT_FALSE(document.OnUpdateNeedsPlots());
}

// An update follows a command only if the command changes the setting and update_on_change is set.
// The rows tie the ids to values: 32897 and 32898 choose modes 0 and 1, 32895 and 32896 set
// update_use_orig to 1 and 0.
TEST_F(DocumentUpdate, ModeCommands)
{
    const struct {
        const char* what;
        int mode, use_original, on_change;
        int id;
        int mode_after, use_original_after;
        // Read from the run number, which mode 1 raises. For that reason each row that expects an
        // update ends in mode 1.
        bool updated;
    } cases[] = {
        {"another mode updates at once", 2, 1, 1, 32898, 1, 1, true},
        {"the mode already chosen does not update", 1, 1, 1, 32898, 1, 1, false},
        {"without update on change only the mode changes", 2, 1, 0, 32898, 1, 1, false},
        {"update current document", 2, 1, 0, 32897, 0, 1, false},
        {"selected analysis type updates at once", 1, 1, 1, 32896, 1, 0, true},
        {"original analysis type already chosen", 1, 1, 1, 32895, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateWorld world;
        ViewerProgram& local = world.program;
        NewDocumentShell& local_shell = world.shell;
        graphdoc_test::ExportDocument& doc = world.document;
        doc.add_plot("amp", {{"v(2)", "tran1.v(2) = tran1.v(2)"}});
        PreferenceValues& v = local.Preferences().Edit();
        v.update_mode = c.mode;
        v.update_use_orig = c.use_original;
        v.update_on_change = c.on_change;
        doc.OnUpdateModeCommand(c.id);
        EXPECT_EQ(local.Preferences().Values().update_mode, c.mode_after);
        EXPECT_EQ(local.Preferences().Values().update_use_orig, c.use_original_after);
        EXPECT_EQ(doc.update_run_number_, c.updated ? 1 : 0) << "mode 1 updates raise the run number";
        EXPECT_TRUE(doc.IsUpdateModeChecked(c.id));
        EXPECT_EQ(local_shell.mode_refills, 1);
    }
}

TEST_F(DocumentUpdate, UpdateOnModeChangeToggles)
{
    program.Preferences().Edit().update_on_change = 1;
    document.OnUpdateModeCommand(32894);
    EXPECT_EQ(program.Preferences().Values().update_on_change, 0);
    EXPECT_FALSE(document.IsUpdateModeChecked(32894));
    document.OnUpdateModeCommand(32894);
    EXPECT_TRUE(document.IsUpdateModeChecked(32894));
}

} // namespace
} // namespace graphdoc
