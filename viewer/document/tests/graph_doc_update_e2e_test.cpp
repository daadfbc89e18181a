// Updates and Save As Script through the interpreter: a document of an RC
// low pass that ngspice simulated, updated after a second run with another
// resistor, and rebuilt from its saved script.
#include "testsupport/ngspice_run.h"
#include "viewer/document/tests/script_document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace graphdoc::testing {
namespace {

const std::string kRaw = "update_rc.raw";
// The sample of v(out) compared: 450 us into the pulse.
constexpr int kSample = 90;

std::string raw_path()
{
    return ::testing::TempDir() + kRaw;
}

// Writes the transient of the low pass with the resistor, up to the stop
// time, into kRaw.
void simulate_rc(const std::string& resistor, const std::string& stop = "1m")
{
    std::string deck = "rc low pass\n"
                       "v1 in 0 pulse(0 1 50u 1u 1u 400u 1m)\n";
    deck += "r1 in out " + resistor + "\n";
    deck += "c1 out 0 100n\n"
            ".tran 5u " +
            stop +
            "\n"
            ".control\n"
            "set filetype=ascii\n"
            "run\n";
    deck += "write " + kRaw + " v(out)\n";
    deck += "let written = 1\n"
            "print written\n"
            "quit\n.endc\n.end\n";
    partstest::RunNgspice("update_rc", deck);
}

// A headless program whose New command opens a document with its bridge.
class Documents : public RecordingViewerShell {
public:
    ~Documents() override { docs.clear(); }
    void NewDocument() override
    {
        RecordingViewerShell::NewDocument();
        add();
    }
    CTrovaDoc& add()
    {
        docs.push_back(std::make_unique<CTrovaDoc>(program));
        docs.back()->OnNewDocument();
        program.SetActiveDocument(docs.back().get());
        return *docs.back();
    }
    CTrovaDoc& doc(std::size_t i = 0) { return *docs.at(i); }

    testsupport::TemporaryHive hive;
    ViewerProgram program{this};
    std::vector<std::unique_ptr<CTrovaDoc>> docs;
};

// One trace as the tests compare it.
struct Shown {
    std::string plot, y;
    int points;
    double sample;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.plot << ":" << s.y << " " << s.points << " points, " << s.sample;
}

// The document's traces of v(out) against time (a raw load made into a
// plot of its own may add others).
std::vector<Shown> output_traces(const CTrovaDoc& document)
{
    std::vector<Shown> shown;
    for (const graph::CGraphPlot* plot : document.Plots())
        for (const graph::CGraphTrace* t : plot->Traces())
            if (t->GetVectorName(0) == "time" && t->GetVectorName(1).rfind("v(out)", 0) == 0)
                shown.push_back(
                    {plot->GetName(), t->GetVectorName(1), t->GetLength(1), t->GetValue(1, kSample, false)});
    return shown;
}

// The RC response with 1k, plotted in a plot area named "Rc"; the raw file
// then holds the response with 2k.
class RerunDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        simulate_rc("1k");
        documents.add();
        ASSERT_EQ(doc().Bridge()->Execute("load " + raw_path() + "\r\nplot v(out)"), 0);
        {
            script::ActiveScriptContext own(doc().Bridge()->Context());
            doc().Plots().front()->Rename("rc");
        }
        ASSERT_EQ(output_traces(doc()).size(), 1u);
        first = output_traces(doc()).front();
        doc().SetModifiedFlag(false);
        simulate_rc("2k");
    }
    CTrovaDoc& doc() { return documents.doc(); }
    // What an update in the mode runs, as the rewriter makes it.
    std::vector<std::string> update_lines(int mode, int run_number)
    {
        documents.program.Preferences().Edit().update_mode = mode;
        documents.program.updating = true;
        const int kept = doc().update_run_number_;
        doc().update_run_number_ = run_number;
        std::vector<std::string> lines;
        EXPECT_TRUE(doc().RewriteUpdateScript(doc().ExportDocumentScript(), lines, nullptr));
        doc().update_run_number_ = kept;
        documents.program.updating = false;
        return lines;
    }
    void update(int mode)
    {
        documents.program.Preferences().Edit().update_mode = mode;
        doc().OnUpdateUsingSelectedMode();
        EXPECT_TRUE(documents.messages.empty());
    }

    Documents documents;
    Shown first;
};

TEST_F(RerunDocument, RewrittenScriptsPerMode)
{
    const std::vector<std::string> tail = {"setscaletype lin lin", "settracestyle solidln med ",
                                           "setxlimits 0 1.00m",   "setylimits 0 1.00",
                                           "setcursor 0 0",        "setcursor 1 1.0000000m"};
    std::vector<std::string> fresh = {"newplot rc", "load " + raw_path(), "plot v(out)", "settracecolor rgb 0 0 0"};
    fresh.insert(fresh.end(), tail.begin(), tail.end());
    std::vector<std::string> added = fresh;
    added[0] = "setplot rc";
    added[5] = "settracestyle dashln med ";
    EXPECT_EQ(update_lines(0, 0), fresh);
    EXPECT_EQ(update_lines(1, 1), added);
    EXPECT_EQ(update_lines(2, 0), fresh);
}

TEST_F(RerunDocument, UpdatingTheDocumentShowsTheNewRun)
{
    EXPECT_NEAR(first.sample, 0.956, 0.005);
    update(0);
    const std::vector<Shown> shown = output_traces(doc());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].plot, "Rc");
    EXPECT_NEAR(shown[0].sample, 0.790, 0.005) << "the response with 2k";
    EXPECT_EQ(doc().update_run_number_, 0);
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(RerunDocument, AddingUpdatedTracesKeepsTheFirstRun)
{
    update(1);
    const std::vector<Shown> shown = output_traces(doc());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], first);
    EXPECT_NEAR(shown[1].sample, 0.790, 0.005);
    EXPECT_EQ(doc().update_run_number_, 1);
}

TEST_F(RerunDocument, TheScriptCommandUpdatesTheDocumentItRunsIn)
{
    documents.program.Preferences().Edit().update_mode = 1;
    doc().Bridge()->Execute("update");
    EXPECT_EQ(output_traces(doc()).size(), 2u)
        << ::testing::PrintToString(output_traces(doc())) << doc().Bridge()->PendingOutput();
    EXPECT_EQ(doc().update_run_number_, 1);
}

TEST_F(RerunDocument, AddingAnUpdatedDocumentLeavesThisOne)
{
    update(2);
    ASSERT_EQ(documents.docs.size(), 2u);
    EXPECT_EQ(output_traces(doc()), std::vector<Shown>{first});
    const std::vector<Shown> made = output_traces(documents.doc(1));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].plot, "Rc");
    EXPECT_NEAR(made[0].sample, 0.790, 0.005);
    EXPECT_FALSE(doc().IsModified());
}

// The x range a plot shows.
double x_span(const graph::CGraphPlot& plot)
{
    const graph::CGraphTrace* t = plot.GetCurrentTrace();
    return t ? t->AxisMaximum(0) - t->AxisMinimum(0) : 0;
}

// A run that rewrote the raw file a document loads, now for 2 ms instead of
// 1 ms: the document updates in place whatever the selected mode ("update
// current document", or the default "add updated document", which opens
// no document here) and its autoscaled x axis takes the new span. The run's results may also be named as the
// listing beside that file (the same name, another extension).
TEST(NewResults, ARunOfTheDocumentsFileShowsTheNewSpan)
{
    struct Case {
        int mode;
        std::size_t documents;
        std::size_t shown_traces;
        bool named_as_listing;
    };
    for (const Case& c : {Case{0, 1, 1, false}, Case{2, 1, 1, false}, Case{2, 1, 1, true}}) {
        SCOPED_TRACE(c.mode);
        simulate_rc("1k");
        Documents documents;
        CTrovaDoc& doc = documents.add();
        ASSERT_EQ(doc.Bridge()->Execute("load " + raw_path() + "\r\nplot v(out)"), 0);
        {
            script::ActiveScriptContext own(doc.Bridge()->Context());
            doc.Plots().front()->Rename("rc");
        }
        ASSERT_NEAR(x_span(*doc.Plots().front()), 1e-3, 1e-9);
        const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
        simulate_rc("1k", "2m");
        std::string results = raw_path();
        if (c.named_as_listing) {
            results = std::filesystem::path(results).replace_extension(".OUT").string();
            std::filesystem::copy_file(raw_path(), results, std::filesystem::copy_options::overwrite_existing);
        }
        documents.program.Preferences().Edit().update_mode = c.mode;
        EXPECT_TRUE(doc.TakeNewResults(results, started));
        EXPECT_TRUE(documents.messages.empty());
        ASSERT_EQ(documents.docs.size(), c.documents);
        const CTrovaDoc& shown = documents.doc(c.documents - 1);
        EXPECT_EQ(output_traces(shown).size(), c.shown_traces);
        for (const graph::CGraphPlot* plot : shown.Plots()) {
            EXPECT_NEAR(x_span(*plot), 2e-3, 1e-9) << plot->GetName();
            for (const graph::CGraphTrace* t : plot->Traces())
                EXPECT_NEAR(t->AxisMaximum(0), 2e-3, 1e-9) << t->GetVectorName(1);
        }
    }
}

// Results that are not the document's run leave it as it is: another file,
// or its own file that the run did not write; so does a document whose x
// range the user set.
TEST(NewResults, OtherResultsAndAZoomedAxisAreLeftAlone)
{
    simulate_rc("1k");
    Documents documents;
    CTrovaDoc& doc = documents.add();
    ASSERT_EQ(doc.Bridge()->Execute("load " + raw_path() + "\r\nplot v(out)"), 0);
    doc.SetModifiedFlag(false);
    documents.program.Preferences().Edit().update_mode = 0;
    const auto written = std::filesystem::last_write_time(raw_path());
    const std::string other = ::testing::TempDir() + "other_run.raw";
    std::filesystem::copy_file(raw_path(), other, std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(doc.TakeNewResults(other, written - std::chrono::seconds(1)));
    EXPECT_FALSE(doc.TakeNewResults(raw_path(), written + std::chrono::seconds(1)));
    EXPECT_FALSE(doc.IsModified());

    ASSERT_EQ(doc.Bridge()->Execute("setxlimits 0 500u"), 0);
    const int first_points = output_traces(doc).front().points;
    simulate_rc("1k", "2m");
    EXPECT_TRUE(doc.TakeNewResults(raw_path(), written - std::chrono::seconds(1)));
    ASSERT_EQ(doc.Plots().size(), 1u);
    EXPECT_NEAR(doc.Plots().front()->GetCurrentTrace()->AxisMaximum(0), 500e-6, 1e-12) << "the user's range stays";
    EXPECT_GT(output_traces(doc).front().points, first_points * 3 / 2) << "the new run's points";
}

TEST(SavedScript, RebuildsTheDocument)
{
    simulate_rc("1k");
    Documents documents;
    CTrovaDoc& original = documents.add();
    ASSERT_EQ(original.Bridge()->Execute("load " + raw_path() + "\r\nplot v(out)"), 0);
    {
        script::ActiveScriptContext own(original.Bridge()->Context());
        original.Plots().front()->Rename("rc");
    }
    const std::string path = ::testing::TempDir() + "update_rc.scp";
    ASSERT_TRUE(original.OnSaveAsScript(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CTrovaDoc& copy = documents.add();
    EXPECT_EQ(copy.Bridge()->Execute(text.str()), 0) << copy.Bridge()->PendingOutput();
    EXPECT_EQ(output_traces(copy), output_traces(original));
    auto all = [](const CTrovaDoc& d) {
        std::string out;
        for (const graph::CGraphPlot* plot : d.Plots())
            for (const graph::CGraphTrace* t : plot->Traces())
                out += plot->GetName() + ":" + t->GetVectorName(0) + "," + t->GetVectorName(1) + " ";
        return out;
    };
    EXPECT_EQ(all(copy), all(original)) << text.str();
}

} // namespace
} // namespace graphdoc::testing
