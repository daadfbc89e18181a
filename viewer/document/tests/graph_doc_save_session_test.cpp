// A long session with probed traces, saved after every step: traces that
// share their x vector, a plot undone and redone, a second plot, a spectrum,
// labels, rescaling and deleted traces. Every save writes the traces' source
// texts, and the saved file reopens with them.
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace graphdoc::testing {
namespace {

constexpr int kPoints = 64;

// The transient of an RC low pass driven by a step: the input and the
// output against time.
std::vector<double> rc_values(const std::string& y)
{
    std::vector<double> values;
    for (int i = 0; i < kPoints; ++i) {
        const double t = i * 1e-5;
        values.push_back(y == "time" ? t : y == "v(in)" ? (i > 0 ? 1.0 : 0.0) : 1 - std::exp(-t / 1e-4));
    }
    return values;
}

// Every trace's vector names and source texts, plot by plot.
std::vector<std::string> source_texts(const CTrovaDoc& document)
{
    std::vector<std::string> texts;
    for (const graph::CGraphPlot* plot : document.Plots())
        for (const graph::CGraphTrace* t : plot->Traces())
            for (int axis = 0; axis < 2; ++axis)
                if (const graph::CGraphVector* v = t->GetVector(axis))
                    texts.push_back(plot->GetName() + ":" + v->Name() + " <" +
                                    (v->Record() ? v->Record()->source_text : std::string()) + ">");
    return texts;
}

// A document whose data source is the simulation of the RC low pass, as the
// editor's probe reaches it: a name the interpreter lacks is read from the
// run's results.
class SaveSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder);
        session.shell.source_reader = [](const std::string&, const std::string& y) {
            ViewerShell::SourceVectorRead read;
            if (y != "v(in)" && y != "v(out)") {
                read.reason = "no such vector";
                return read;
            }
            graph::ImportedPlot data;
            data.title = "rc.cir";
            data.analysis_type = "Transient Analysis";
            data.plot_name = "tran1";
            data.columns = {graph_test::column("time", rc_values("time")), graph_test::column(y, rc_values(y))};
            read.trace = new graph::CGraphTrace(data, 0);
            return read;
        };
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    ScriptTestDoc& doc() { return session.doc(); }
    void run(const std::string& text) { EXPECT_EQ(session.run(text), 0) << text; }
    // Deletes the first trace of y, in the first plot that shows it.
    void delete_trace(const std::string& y)
    {
        const DocumentScope own(doc());
        for (graph::CGraphPlot* plot : doc().Plots())
            for (graph::CGraphTrace* t : plot->Traces())
                if (t->GetVectorName(1) == y)
                    return doc().DeleteTrace(plot, t);
        ADD_FAILURE() << "no trace of " << y;
    }

    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("save_session_" + std::to_string(::getpid()));
    ScriptDocuments session;
};

TEST_F(SaveSession, EverySaveWritesTheSourceTextsAndReopens)
{
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"probe v(in)", [&] { run("plot v(in)"); }},
        {"probe v(out)", [&] { run("plot v(out)"); }},
        {"plot y", [&] { run("let y = v(out) * 2\r\nplot y"); }},
        {"undo", [&] { doc().OnEditUndo(); }},
        {"rescale", [&] { run("setxlimits 0 300u\r\nsetylimits 0 2"); }},
        {"label", [&] { run("setvec v(out)\r\nmakelabel max"); }},
        {"timetofreq", [&] { run("timetofreq v(out)\r\nlet m = mag(v(out))\r\nplot m"); }},
        {"second plot", [&] { run("newplot second\r\nplot v(in)\r\nplot v(out)"); }},
        {"delete", [&] { delete_trace("v(in)"); }},
        {"undo delete", [&] { doc().OnEditUndo(); }},
        {"redo delete", [&] { doc().OnEditRedo(); }},
        {"probe again", [&] { run("plot v(in)"); }},
    };
    const std::string path = (folder / "session.grf").string();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step is an action of its own, undone on its own.
        doc().ClearUndoCount();
        step.act();
        const std::vector<std::string> shown = source_texts(doc());
        ASSERT_TRUE(doc().OnSaveDocument(path));
        // The interpreter's collection after a command.
        run("echo saved");
        ASSERT_TRUE(doc().OnSaveDocument(path));
        ScriptTestDoc& reopened = session.add();
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        EXPECT_EQ(source_texts(reopened), shown);
        session.docs.pop_back();
        session.program.SetActiveDocument(&doc());
    }
    // Save As drops the undo history and the traces it held.
    ASSERT_TRUE(doc().OnFileSave(path));
    run("echo saved");
    ASSERT_TRUE(doc().OnFileSave(path));
    ScriptTestDoc& reopened = session.add();
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    const std::vector<std::string> texts = source_texts(reopened);
    EXPECT_EQ(texts, source_texts(doc()));
    // Both probed traces keep where they were read, in both plots (a
    // spectrum made from one names it too).
    for (const char* probed : {"tran1.v(in) // rc.cir", "tran1.v(out) // rc.cir"})
        EXPECT_GE(std::count_if(texts.begin(), texts.end(),
                                [&](const std::string& t) { return t.find(probed) != std::string::npos; }),
                  2)
            << probed << " in " << ::testing::PrintToString(texts);
}

} // namespace
} // namespace graphdoc::testing
