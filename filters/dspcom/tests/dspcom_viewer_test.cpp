// The DSP-communicator filter under the viewer's DSP calls, headless: an RC
// low-pass is generated as C code, compiled with a small server into the
// DSP stand-in program, and driven through the Add Waveform rules as the
// viewer drives a DSP board: inputs written, variables read (also from a
// script), a variable's value taken as an address, a lost link reported
// and taken up again.
#include "browser/dspcode/dsp_generator.h"
#include "browser/dspcode/dsp_network.h"
#include "filters/dspcom/dspcom_filter.h"
#include "platform/process.h"
#include "script/script.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"
#include "viewer/dialogs/add_trace_model.h"
#include "viewer/dialogs/script_source_reader.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/graph/graph_plot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The RC low-pass y[k] = a y[k-1] + (1 - a) x[k], a = exp(-0.1), whose
// input is written by the viewer (a "share_" name ending in "in").
constexpr const char* kRcInputNetwork = "rc low-pass\n"
                                        "V1 share_vin 0 0\n"
                                        "B1 out 0 V=0.0951625819640404*v(share_vin)+0.90483741803596*v(zo1)\n"
                                        "B2 zi1 0 V=v(out)\n"
                                        "A1 zi1 zo1 delay\n"
                                        ".model delay zdelay\n"
                                        ".DSP out\n"
                                        ".end\n";

const char* const kDspHardwareStub = "#ifndef HARDWARE_H\n#define HARDWARE_H\n"
                                     "typedef short intd;\n"
                                     "#define SET_TP3 ((void)0)\n#define CLR_TP3 ((void)0)\n"
                                     "#endif\n";

// The stand-in DSP: serves the routine's states, a pointer cell and a quit
// cell; writing the input runs the routine once (a sample arrives).
const char* const kDspServer = R"(#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "rc.h"
static intd share_ptr, share_quit;
static struct { const char* name; intd* cell; } vars[] = {
    {"zi1", &rc_Statei.zi1}, {"out", &rc_Statei.out}, {"share_vin", &rc_Statei.share_vin},
    {"zo1", &rc_Statei.zo1}, {"share_ptr", &share_ptr}, {"share_quit", &share_quit}};
#define COUNT ((int)(sizeof vars / sizeof vars[0]))
int main(void) {
    char line[128];
    FILE* in = fdopen(0, "r");
    int address, value, i;
    init_rc();
    while (in && fgets(line, sizeof line, in)) {
        if (strncmp(line, "list", 4) == 0) {
            for (i = 0; i < COUNT; ++i)
                dprintf(0, "var %s %d\n", vars[i].name, i);
            dprintf(0, "end\n");
        } else if (sscanf(line, "get %d", &address) == 1 && address >= 0 && address < COUNT) {
            dprintf(0, "value %d\n", *vars[address].cell);
        } else if (sscanf(line, "set %d %d", &address, &value) == 2 && address >= 0 && address < COUNT) {
            if (vars[address].cell == &share_quit)
                return 0;
            *vars[address].cell = (intd)value;
            if (vars[address].cell == &rc_Statei.share_vin)
                rc();
            dprintf(0, "ok\n");
        } else {
            dprintf(0, "error unknown request\n");
        }
    }
    return 0;
}
)";

class DspComHost : public viewerdlg::AddTraceHost {
public:
    explicit DspComHost(filters::FilterLibrary& library) : library_(library) {}
    std::shared_ptr<platform::Dispatch> CreateFilter(const std::string& prog_id) override
    {
        created.push_back(prog_id);
        filter = std::make_shared<filters::CDspComFilter>(library_, [this](const std::string& folder) {
            chooser_folders.push_back(folder);
            return chosen_program;
        });
        return filter;
    }
    bool ShowDspMessage(const std::string& text, const std::string&) override
    {
        dsp_messages.push_back(text);
        return true;
    }
    void Beep() override { ++beeps; }
    std::optional<double> AskNumber(const std::string& prompt) override
    {
        number_prompts.push_back(prompt);
        return number_answer;
    }
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption + ": " + text);
    }

    std::string ProgramFolder() const override { return "/opt/korvalen/pv"; }

    std::shared_ptr<filters::CDspComFilter> filter;
    std::string chosen_program; // what the file dialog answers ("" cancels)
    std::vector<std::string> chooser_folders;
    std::vector<std::string> number_prompts;
    std::optional<double> number_answer;
    std::vector<std::string> messages;
    std::vector<std::string> created;
    std::vector<std::string> dsp_messages;
    int beeps = 0;

private:
    filters::FilterLibrary& library_;
};

platform::Dispatch* noDspComFilter(filters::FilterLibrary&)
{
    return nullptr;
}

class DspComViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("dspcom-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ASSERT_TRUE(hive_.made());
        ASSERT_TRUE(doc_.OnNewDocument());
        doc_.Bridge()->Activate(true);
        program_.SetActiveDocument(&doc_);
        shell_.filter_prog_id = filters::kDspComFilterProgId;
        shell_.source_reader = [this](const std::string& x, const std::string& y) {
            return viewerdlg::ReadScriptSourceVector(model_, x, y);
        };
        viewerdlg::FilterList list;
        list.LoadFrom({}, {{filters::kDspComFilterProgId, "DSP Communicator"}});
        model_.LoadFilterListFrom(list);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Generates the network's C code as the Export does, and compiles it
    // with the server into the stand-in program; its path ("" on failure).
    std::string buildStandIn()
    {
        const browser::dspcode::NetworkMatrix built = browser::dspcode::BuildReducedMatrix(kRcInputNetwork);
        EXPECT_TRUE(built.ok) << built.message;
        std::ofstream(folder_ / "rc.out", std::ios::binary) << "rc low-pass\n\n"
                                                            << browser::dspcode::FormatReducedMatrix(built.matrix);
        std::ofstream(folder_ / "rc.par", std::ios::binary) << "rc low-pass\n\nRADIX = 14\n";
        const std::string generated =
            browser::dspcode::GenerateDspCode(browser::dspcode::DspTarget::GenericC, folder_ / "rc.dwg", "rc");
        EXPECT_EQ(generated, "");
        std::ofstream(folder_ / "hardware.h", std::ios::binary) << kDspHardwareStub;
        std::ofstream(folder_ / "server.c", std::ios::binary) << kDspServer;
        platform::StartOptions options;
        options.workingFolder = folder_.string();
        options.nullInput = true;
        std::string error;
        platform::Process compiler = platform::Process::start(
            "cc", {"-std=c99", "-O1", "-o", "dsp_standin", "server.c", "rc.c"}, options, &error);
        if (!compiler.started() || !compiler.waitForExit(korvalen::test::kEventCeilingMs) || compiler.exitCode() != 0) {
            ADD_FAILURE() << "the stand-in does not compile: " << error;
            return {};
        }
        return (folder_ / "dsp_standin").string();
    }

    fs::path folder_;
    testsupport::TemporaryHive hive_;
    graphdoc::RecordingViewerShell shell_;
    graphdoc::ViewerProgram program_{&shell_};
    graphdoc::CTrovaDoc doc_{program_};
    filters::FilterLibrary library_{"{00000000-0000-0000-0000-00000000D5C0}", filters::kDspComFilterProgId,
                                    "libdspcom_filter.so", noDspComFilter};
    DspComHost host_{library_};
    viewerdlg::CAddTraceModel model_{program_, host_};
};

TEST_F(DspComViewerTest, TheViewerStepsTheGeneratedRoutineThroughItsDspCalls)
{
    const std::string standIn = buildStandIn();
    ASSERT_FALSE(standIn.empty());
    ASSERT_EQ(model_.OpenSource(viewerdlg::kFilterCommandBase, true, standIn), 1);
    EXPECT_EQ(host_.created, std::vector<std::string>{filters::kDspComFilterProgId});
    EXPECT_EQ(model_.AddText(), "Read");
    EXPECT_EQ(model_.DoneText(), "Write");
    EXPECT_EQ(model_.IsDspNode("out"), 1);
    EXPECT_EQ(model_.IsDspNode("nowhere"), 0);

    // A step of full scale 8000 into the low-pass, sample by sample.
    const double a = std::exp(-0.1);
    double exact = 0;
    for (int k = 0; k < 30; ++k) {
        exact = a * exact + (1 - a) * 8000;
        ASSERT_EQ(model_.WriteDspValue("share_vin", 8000), 0) << "sample " << k;
        const double out = model_.GetDspVectorValue("out");
        EXPECT_NEAR(out, exact, 16) << "sample " << k; // truncation and coefficient rounding
        EXPECT_EQ(model_.GetDspValue("zi1"), out) << "the delay's input holds the output";
    }
    // A script's lines run, and its expression reads the variable from the
    // filter too.
    const double out = model_.GetDspValue("out");
    script::StringSink transcript;
    script::ScriptSink* const before = &script::sink();
    script::set_sink(&transcript);
    EXPECT_EQ(model_.RunDspScript("echo reading the output\r\nout * 2 + zi1"), 3 * out);
    script::set_sink(before);
    EXPECT_NE(transcript.transcript.find("reading the output"), std::string::npos) << transcript.transcript;

    // A variable's value as an address of the map.
    ASSERT_EQ(model_.WriteDspValue("share_ptr", 1), 0);
    EXPECT_EQ(model_.GetDspValueText("share_ptr"), "out");

    // Writes the filter refuses: a read-only variable, no variable, no
    // 16-bit integer.
    EXPECT_NE(model_.WriteDspValue("out", 5), 0);
    EXPECT_NE(model_.WriteDspValue("nowhere", 5), 0);
    EXPECT_NE(model_.WriteDspValue("share_ptr", 1.5), 0);
    EXPECT_TRUE(host_.dsp_messages.empty());
}

// The dialog lists the program's variables, the "share_" ones writable,
// and its "Write" button writes the selected one.
TEST_F(DspComViewerTest, TheDialogListsTheVariablesAndWritesTheWritableOnes)
{
    const std::string standIn = buildStandIn();
    ASSERT_FALSE(standIn.empty());
    // The program is chosen in the file dialog, which starts in the base
    // path; a cancelled dialog opens nothing.
    EXPECT_NE(model_.OpenSource(viewerdlg::kFilterCommandBase, true), 1);
    EXPECT_EQ(model_.IsDspNode("out"), 0);
    host_.chosen_program = standIn;
    ASSERT_EQ(model_.OpenSource(viewerdlg::kFilterCommandBase, true), 1);
    EXPECT_EQ(host_.chooser_folders, (std::vector<std::string>{"/opt/korvalen/pv", "/opt/korvalen/pv"}));
    EXPECT_EQ(host_.filter->GetSource(), standIn);
    std::vector<std::pair<std::string, unsigned>> listed;
    const viewerdlg::VectorItem* input = nullptr;
    const viewerdlg::VectorItem* output = nullptr;
    for (const viewerdlg::VectorItem& item : model_.YTree()) {
        listed.emplace_back(item.text, item.flags);
        if (item.text == "share_vin")
            input = &item;
        if (item.text == "out")
            output = &item;
    }
    const std::vector<std::pair<std::string, unsigned>> expected = {
        {"out", 0}, {"share_ptr", 8}, {"share_quit", 8}, {"share_vin", 8}, {"zi1", 0}, {"zo1", 0}};
    EXPECT_EQ(listed, expected);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);

    host_.number_answer = 8000;
    model_.SelectYItem(input);
    model_.WriteSelectedDspVariable();
    EXPECT_EQ(host_.number_prompts, std::vector<std::string>{"share_vin"});
    EXPECT_NEAR(model_.GetDspValue("out"), (1 - std::exp(-0.1)) * 8000, 16) << "one sample ran";
    EXPECT_EQ(host_.beeps, 0);

    model_.SelectYItem(output);
    model_.WriteSelectedDspVariable();
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].rfind("Read Only: The variable \"out\" is read only.", 0), 0u) << host_.messages[0];
}

// A variable that a script prints is a live value: printed again after
// the next sample, the one trace that shows it takes the new value.
TEST_F(DspComViewerTest, APrintedVariableRefreshesItsTraceInPlace)
{
    const std::string standIn = buildStandIn();
    ASSERT_FALSE(standIn.empty());
    ASSERT_EQ(model_.OpenSource(viewerdlg::kFilterCommandBase, true, standIn), 1);
    script::StringSink printed;
    script::ScriptSink* const before = &script::sink();
    script::set_sink(&printed);
    std::vector<double> values;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(model_.WriteDspValue("share_vin", 8000), 0);
        EXPECT_EQ(doc_.Bridge()->Execute("print out"), 0) << printed.transcript;
        values.push_back(model_.GetDspValue("out"));
    }
    script::set_sink(before);
    EXPECT_LT(values[0], values[1]);
    EXPECT_LT(values[1], values[2]);
    ASSERT_EQ(doc_.PendingPlots().size(), 1u);
    const graph::CGraphPlot* plot = doc_.PendingPlots().front();
    EXPECT_EQ(plot->GetTraceCount(false), 1);
    const graph::CGraphTrace* trace = plot->GetCurrentTrace();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->GetValue(1, 0, false), values[2]);
    EXPECT_TRUE(trace->GetDvec(1)->flags & script::VEC_DSP_VALUE);
    EXPECT_TRUE(host_.dsp_messages.empty()) << host_.dsp_messages.front();
}

TEST_F(DspComViewerTest, ALostLinkIsReportedOnceAndTakenUpAgainByReset)
{
    const std::string standIn = buildStandIn();
    ASSERT_FALSE(standIn.empty());
    ASSERT_EQ(model_.OpenSource(viewerdlg::kFilterCommandBase, true, standIn), 1);
    ASSERT_EQ(model_.WriteDspValue("share_vin", 8000), 0);
    EXPECT_GT(model_.GetDspVectorValue("out"), 0);

    // The program ends without answering.
    EXPECT_EQ(model_.WriteDspValue("share_quit", 1), filters::kFilterNoActiveSource);
    script::StringSink errors;
    script::ScriptSink* const previous_sink = &script::sink();
    script::set_sink(&errors);
    const double none = std::numeric_limits<double>::max();
    EXPECT_EQ(model_.RunDspScript("out"), none);
    EXPECT_EQ(model_.RunDspScript("out"), none);
    script::set_sink(previous_sink);
    EXPECT_EQ(host_.dsp_messages, std::vector<std::string>{viewerdlg::FilterErrorText(filters::kFilterNoActiveSource)});
    EXPECT_NE(errors.transcript.find("Error: No DSP Connection to read out."), std::string::npos) << errors.transcript;
    EXPECT_EQ(model_.IsDspNode("out"), 0);

    // Reset starts the program again: a fresh routine.
    EXPECT_TRUE(model_.ResetDspComm());
    EXPECT_EQ(model_.IsDspNode("out"), 1);
    EXPECT_EQ(model_.GetDspVectorValue("out"), 0.0);
}

} // namespace
