// DSP mode of the Export dialog on an RC low-pass drawn as unit delays and
// behavioural sources: the rule check, the simulation request through a
// mailbox that a scripted launcher serves, the parameter check and the
// generated sources; every wait ends when the launcher goes or its limit
// passes, and each way out is told.
#include "fake_drawing.h"

#include "browser/dspcode/reduced_matrix.h"
#include "browser/dspcode/tests/dsp_network_fixtures.h"
#include "browser/exports/dsp_export.h"
#include "browser/exports/export_dialog.h"
#include "common/ipc_billboard.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

using namespace browser;
using namespace browsertest;

namespace {

namespace fs = std::filesystem;
using B = IpcBillboard;

// A launcher as DSP mode meets it through the mailbox: a simulation request
// is served after a few steps (asking once for the drawing to be saved),
// and the simulator stops once told to quit.
struct ScriptedLauncher : DspExportLink {
    // The mailbox's initializer takes a span over these bytes, so they must be declared before it:
    // members are built in the order they are declared.
    std::array<std::uint8_t, B::kSize> block{};
    IpcBillboard mailbox{std::span<std::uint8_t, B::kSize>(block)};
    bool linked = true;
    int serveAfter = 3; // steps until the request is served; negative: never
    int dieAfter = -1;  // steps until the launcher goes; negative: never
    bool neverQuits = false;
    int steps = 0;
    int simulations = 0;
    bool saveAsked = false;
    bool saveCleared = false;

    ScriptedLauncher() { mailbox.setByte(B::kLauncherPresent, B::kLauncherMark); }
    IpcBillboard* Mailbox() override { return linked ? &mailbox : nullptr; }
    bool HasCurrentProject() override { return true; }
    // Both bytes go up at once but come down separately in Wait: the request when serveAfter is
    // reached, the running mark when the quit command is seen. A run therefore has two waits to
    // get through, and each can be made to fail alone.
    void SimulateProject() override
    {
        ++simulations;
        mailbox.setByte(B::kSchematicSimRequest, 1);
        mailbox.setByte(B::kSimulatorRunning, 1);
    }
    // The time asked for is ignored and no real time passes; each call is one step. With the
    // default serveAfter of 3, step 1 asks for the save, step 2 is the first that can see it
    // cleared, and step 3 takes the request down.
    void Wait(int) override
    {
        ++steps;
        if (saveAsked && mailbox.byte(B::kHandshake) == 0)
            saveCleared = true;
        if (steps == 1 && mailbox.byte(B::kSchematicSimRequest)) {
            mailbox.setByte(B::kHandshake, 2);
            saveAsked = true;
        }
        if (steps == dieAfter)
            mailbox.setByte(B::kLauncherPresent, 0);
        // The sign is tested first because steps >= -1 would hold at once and serve a request that
        // is meant to hang. dieAfter needs no such test, since steps is at least 1 here and never
        // equals a negative number.
        if (serveAfter >= 0 && steps >= serveAfter)
            mailbox.setByte(B::kSchematicSimRequest, 0);
        if (!neverQuits && mailbox.byte(B::kSimulatorCommand) == B::kCommandQuit)
            mailbox.setByte(B::kSimulatorRunning, 0);
    }
};

class DspExport : public ::testing::Test {
protected:
    fs::path folder_ = fs::path(testing::TempDir()) / "dsp_export";
    Drawing d;
    ExportChoices remembered;
    platform::ScopedRecordingMessages messages;

    void SetUp() override { DrawRcLowPass(d); }

    // The RC low-pass in the drawing, its set-up asking for ".DSP", and what
    // the engine leaves beside the drawing after the run.
    void DrawRcLowPass(Drawing& drawing)
    {
        // Each drawing starts from an empty folder, so a source file found afterwards was written
        // by the current run and not left by an earlier case.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        drawing.fake->path = (folder_ / "rc.dwg").string();
        drawing.fake->name = "rc";
        drawing.fake->configs[0].name = "rc";
        drawing.fake->setupNetlist = ".DSP out vin\r\n";
        const int delay = AddPart(drawing, "A", "", {"zi1", "zo1"});
        drawing.doc->partAt(delay)->partNumber = "ZDELAY";
        AddPart(drawing, "B", "", {"out", "0"});
        AddPart(drawing, "B", "", {"zi1", "0"});
        AddPart(drawing, "V", "", {"vin", "0"});
        drawing.fake->UdateNet(0);
        const dspfixtures::Network network = dspfixtures::RcLowPass();
        // The matrix stands between a line before it and one after it, so the reader has to find
        // it in a listing. Both files are written by temporary streams, which close at the end of
        // their statement, so they are complete before the export reads them.
        std::ofstream(folder_ / "rc.out", std::ios::binary)
            << "listing\n"
            << dspcode::FormatReducedMatrix(dspfixtures::MatrixOf(network)) << "\nend\n";
        std::ofstream(folder_ / "rc.par", std::ios::binary) << network.parText;
    }

    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages.shown)
            texts.push_back(m.text);
        return texts;
    }
};

TEST_F(DspExport, TheDrawingBecomesSourcesAfterTheLaunchersRun)
{
    const std::vector<dspcode::DspPart> parts = DspPartsOf(*d.doc, 0);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].model, "ZDELAY");
    EXPECT_EQ(parts[0].nodes, (std::vector<std::string>{"zi1", "zo1"}));

    ScriptedLauncher launcher;
    const DspExportRun run = RunDspExport(*d.doc, 0, remembered, launcher);
    EXPECT_EQ(run.outcome, DspExportOutcome::Generated) << testing::PrintToString(Shown());
    EXPECT_EQ(Shown(), std::vector<std::string>{"C Code Generator Finished"});
    EXPECT_EQ(launcher.simulations, 1);
    EXPECT_TRUE(launcher.saveCleared) << "the save request is taken as done";
    EXPECT_EQ(launcher.mailbox.byte(B::kSimulatorCommand), B::kCommandQuit);
    EXPECT_EQ(remembered.dsp, 0);
    EXPECT_TRUE(fs::exists(folder_ / "rc.c"));
    EXPECT_TRUE(fs::exists(folder_ / "rc.h"));
    EXPECT_TRUE(fs::exists(folder_ / "rc.err"));
}

TEST_F(DspExport, EveryWayOutIsToldAndBounded)
{
    struct Case {
        const char* what;
        std::function<void(ScriptedLauncher&, Drawing&)> arrange;
        DspExportOutcome outcome;
        std::vector<std::string> shown;
        // Whether the export gets as far as SimulateProject. A missing link and a failed rule
        // check stop it before that, while a bad parameter file is told only once the run has been
        // asked for.
        bool simulated;
    };
    const std::vector<Case> cases = {
        {"no launcher link",
         [](ScriptedLauncher& l, Drawing&) { l.linked = false; },
         DspExportOutcome::NoLauncher,
         {kDspNoLauncherMessage},
         false},
        {"the launcher dies during the run",
         [](ScriptedLauncher& l, Drawing&) {
             // With the request never served, the launcher's end at step 5 is what finishes the
             // wait; the limit would come much later, at about step 20.
             l.serveAfter = -1;
             l.dieAfter = 5;
         },
         DspExportOutcome::LauncherGone,
         {kDspLauncherGoneMessage},
         true},
        {"the run never ends",
         [](ScriptedLauncher& l, Drawing&) { l.serveAfter = -1; },
         DspExportOutcome::TimedOut,
         {kDspTimedOutMessage},
         true},
        {"the simulator never quits",
         [](ScriptedLauncher& l, Drawing&) { l.neverQuits = true; },
         DspExportOutcome::TimedOut,
         {kDspTimedOutMessage},
         true},
        {"a part the rules refuse",
         [](ScriptedLauncher&, Drawing& drawing) {
             AddPart(drawing, "R", "1k", {"out", "0"});
             drawing.fake->UdateNet(0);
         },
         DspExportOutcome::RulesFailed,
         {"DSP Errors werre found, see the project .err file\r\n"},
         false},
        {"a RADIX out of range",
         [this](ScriptedLauncher&, Drawing&) {
             std::ofstream(folder_ / "rc.par", std::ios::binary) << "title\nRADIX = 22\n";
         },
         DspExportOutcome::ParametersFailed,
         {kDspParFileMessage},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh drawing per case, because one case adds a resistor to it; the recorder and the
        // remembered choice belong to the fixture and are reset by hand.
        Drawing drawing;
        DrawRcLowPass(drawing);
        messages.clear();
        remembered.dsp = 0;
        ScriptedLauncher launcher;
        c.arrange(launcher, drawing);
        DspExportLimits limits;
        limits.simulationMs = 1000;
        limits.quitMs = 500;
        const DspExportRun run = RunDspExport(*drawing.doc, 4, remembered, launcher, limits);
        EXPECT_EQ(run.outcome, c.outcome);
        const std::vector<std::string> shown = Shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.shown.back()) << testing::PrintToString(shown);
        EXPECT_EQ(launcher.simulations, c.simulated ? 1 : 0);
        // At 50 ms a step, 1000 ms allow 20 steps for the run and 500 ms allow 10 for the quit;
        // two more are granted on top, so 32 steps is the most a case may take.
        EXPECT_LE(launcher.steps, 1000 / 50 + 500 / 50 + 2) << "the waits are bounded";
        // The choice is stored once the link and the rule check have passed, so a run that fails
        // later still leaves 4 behind. 0 is what the loop put there before the run.
        EXPECT_EQ(remembered.dsp,
                  c.outcome == DspExportOutcome::RulesFailed || c.outcome == DspExportOutcome::NoLauncher ? 0 : 4);
        EXPECT_FALSE(fs::exists(folder_ / "rc.c"));
        EXPECT_FALSE(fs::exists(folder_ / "rca.asm"));
    }
}

} // namespace
