// The engine window's logic without Qt: what it shows for each state of a
// run, which buttons act, what they ask of the engine, and when the window
// asks before it closes or stays after an automatic run.
#include "engine/engine_window_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using engine::EngineWindowModel;
using engine::RunState;

// The engine as the window sees it: records what the buttons asked for.
class RecordingControl : public engine::EngineControl {
public:
    // Each request is only written down; nothing calls back into the model. A press therefore
    // doesn't move the run along by itself, and a test has to report the engine's side with
    // loaded, runStarted, held and ended. That is why a Running model asked to stop is still
    // Running afterwards in the close test.
    void requestRun() override { asked.push_back("run"); }
    void requestPause() override { asked.push_back("pause"); }
    void requestStop() override { asked.push_back("stop"); }
    void requestQuit() override { asked.push_back("quit"); }
    // These two answers stay false even while a test has its model Running or Held, so the states
    // the tests expect come from the calls made on the model and not from asking the control.
    bool analysisRunning() const override { return false; }
    bool paused() const override { return false; }
    std::string netlistPath() const override { return "/w/amp.cir"; }
    std::string circuitTitle() const override { return "amp"; }
    void analyseNewPlots() override {}
    // Requests in the order they came. The tests compare the whole list, so an extra request or a
    // swapped pair such as run before stop fails as well as a missing one.
    std::vector<std::string> asked;
};

// Brings a model into a state the way a run does.
void reach(EngineWindowModel& model, RunState state)
{
    // Expects a newly made model, which is already in Loading. Later states are built on earlier
    // ones by recursion: Held first goes through Running, which first goes through loaded(true).
    switch (state) {
    case RunState::Loading: return;
    case RunState::Waiting: model.loaded(true); return;
    case RunState::Running:
        model.loaded(true);
        model.runStarted();
        return;
    case RunState::Held:
        reach(model, RunState::Running);
        model.held(true);
        return;
    case RunState::Stopped:
        reach(model, RunState::Running);
        // The press must come before ended: with the same ended(false, ...) and no press, the
        // model lands in Finished. It also leaves a "stop" in the control's record, which callers
        // clear before they look at their own requests.
        model.pressStop();
        model.ended(false, "/w/amp.out");
        return;
    case RunState::Finished:
        reach(model, RunState::Running);
        model.ended(false, "/w/amp.out");
        return;
    // This is a failure at loading, before a run began. The other way into Failed, a run that ends
    // with errors, goes through ended(true, ...) and has its own test.
    case RunState::Failed: model.loaded(false); return;
    }
}

const char* name(RunState s)
{
    static const std::map<RunState, const char*> names = {
        {RunState::Loading, "Loading"}, {RunState::Waiting, "Waiting"}, {RunState::Running, "Running"},
        {RunState::Held, "Held"},       {RunState::Stopped, "Stopped"}, {RunState::Finished, "Finished"},
        {RunState::Failed, "Failed"}};
    // Throws std::out_of_range for a state that isn't in the table, so a new RunState needs an
    // entry here before a test can name it.
    return names.at(s);
}

TEST(EngineWindowModelTest, EachStateShowsItsTextAndButtons)
{
    struct Case {
        RunState state;
        std::string text;
        bool run, pause, stop, active;
    };
    // The active column is true for Running and Held alike: a paused run still counts as a run, so
    // Stop acts in both. The two end texts name amp.out although reach passes /w/amp.out, so the
    // folder is left out of what the window shows.
    const Case cases[] = {
        {RunState::Loading, "Loading the netlist", false, false, false, false},
        {RunState::Waiting, "Loaded and paused: press Run to simulate", true, false, false, false},
        {RunState::Running, "Running", false, true, true, true},
        {RunState::Held, "Paused: press Run to go on", true, false, true, true},
        {RunState::Stopped, "Stopped: what the run made is written to amp.out", false, false, false, false},
        {RunState::Finished, "Finished: the results are written to amp.out", false, false, false, false},
        {RunState::Failed, "Failed: see the messages below", false, false, false, false},
    };
    for (const Case& c : cases) {
        RecordingControl control;
        // A new model for each row, because reach can't bring a used one back to Loading and would
        // carry the last row's stop or results into the next.
        EngineWindowModel model(control, "/w/amp.cir", true);
        reach(model, c.state);
        SCOPED_TRACE(name(c.state));
        EXPECT_EQ(model.state(), c.state);
        EXPECT_EQ(model.stateText(), c.text);
        EXPECT_EQ(model.canRun(), c.run);
        EXPECT_EQ(model.canPause(), c.pause);
        EXPECT_EQ(model.canStop(), c.stop);
        EXPECT_EQ(model.runActive(), c.active);
        EXPECT_EQ(model.netlistName(), "amp.cir");
        EXPECT_EQ(model.titleText(), "amp.cir - Tessaly4");
    }
}

// Each button in each state: what it asks of the engine (nothing when the
// button cannot be pressed there).
TEST(EngineWindowModelTest, ButtonsAskTheEngineOnlyWhereTheyAct)
{
    struct Case {
        RunState state;
        // A pointer to member, so that a row can name its button; the loop calls it on that row's
        // model.
        void (EngineWindowModel::*press)();
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {RunState::Loading, &EngineWindowModel::pressRun, {}},
        {RunState::Waiting, &EngineWindowModel::pressRun, {"run"}},
        {RunState::Running, &EngineWindowModel::pressRun, {}},
        {RunState::Held, &EngineWindowModel::pressRun, {"run"}},
        {RunState::Finished, &EngineWindowModel::pressRun, {}},
        {RunState::Waiting, &EngineWindowModel::pressPause, {}},
        {RunState::Running, &EngineWindowModel::pressPause, {"pause"}},
        {RunState::Held, &EngineWindowModel::pressPause, {}},
        {RunState::Waiting, &EngineWindowModel::pressStop, {}},
        {RunState::Running, &EngineWindowModel::pressStop, {"stop"}},
        // A held run takes the stop and then goes on to its end.
        {RunState::Held, &EngineWindowModel::pressStop, {"stop", "run"}},
        {RunState::Failed, &EngineWindowModel::pressStop, {}},
    };
    for (const Case& c : cases) {
        RecordingControl control;
        EngineWindowModel model(control, "/w/amp.cir", true);
        reach(model, c.state);
        // Drops what reach itself caused, so that the comparison sees this one press. A row
        // starting from Stopped, for example, would otherwise begin with the "stop" that reach
        // pressed.
        control.asked.clear();
        (model.*c.press)();
        EXPECT_EQ(control.asked, c.asked) << name(c.state);
    }
}

TEST(EngineWindowModelTest, ARunEndsStoppedOnlyWhenStopWasPressedAndFailedOnErrors)
{
    struct Case {
        bool stopPressed;
        bool errors;
        RunState end;
    };
    // Errors outrank the stop: with both set, the last row ends Failed and not Stopped.
    const Case cases[] = {{false, false, RunState::Finished},
                          {true, false, RunState::Stopped},
                          {false, true, RunState::Failed},
                          {true, true, RunState::Failed}};
    for (const Case& c : cases) {
        RecordingControl control;
        EngineWindowModel model(control, "/w/amp.cir", true);
        reach(model, RunState::Running);
        if (c.stopPressed)
            model.pressStop();
        model.ended(c.errors, "/w/amp.out");
        EXPECT_EQ(model.state(), c.end) << c.stopPressed << c.errors;
    }
    // A second run of the same engine starts without the earlier stop.
    RecordingControl control;
    EngineWindowModel model(control, "/w/amp.cir", true);
    reach(model, RunState::Stopped);
    model.runStarted();
    // If the stop pressed in the first run were still remembered, this clean end would give
    // Stopped instead of Finished.
    model.ended(false, "/w/amp.out");
    EXPECT_EQ(model.state(), RunState::Finished);
}

TEST(EngineWindowModelTest, ProgressReportsAreRead)
{
    struct Case {
        const char* text;
        std::string analysis;
        double percent;
    };
    // The analysis is what stands before the colon, with outer blanks and a trailing carriage
    // return cut off but inner blanks kept. Figures outside 0 to 100 are brought to the nearer
    // end, so 150 gives 100 and -3 gives 0. A refused text gives an empty analysis and -1, which
    // no accepted report can give. The nan row matters because common number parsers accept that
    // word, and a NaN compares false with both limits.
    const Case cases[] = {
        {"tran: 42.5%", "tran", 42.5},
        {"  ac: 7%\r", "ac", 7},
        {"Source Stepping: 12%", "Source Stepping", 12},
        {"--ready--", "", 100},
        {"tran: 150%", "tran", 100},
        {"tran: -3%", "tran", 0},
        {"tran: 42.5", "", -1}, // no percent sign
        {"tran: abc%", "", -1}, // no number
        {"tran: 4x2%", "", -1}, // not a number throughout
        {": 42%", "", -1},      // no analysis
        {"tran:%", "", -1},     // nothing between
        {"Reference value :  1.5e-03", "", -1},
        {"", "", -1},
        {"tran: nan%", "", -1},
    };
    for (const Case& c : cases) {
        const engine::ProgressReport report = engine::parseProgressReport(c.text);
        EXPECT_EQ(report.analysis, c.analysis) << c.text;
        EXPECT_DOUBLE_EQ(report.percent, c.percent) << c.text;
    }
}

TEST(EngineWindowModelTest, ProgressMovesTheBarAndNamesTheAnalysis)
{
    RecordingControl control;
    EngineWindowModel model(control, "/w/amp.cir", true);
    reach(model, RunState::Running);
    EXPECT_EQ(model.analysisText(), "Analysis: starting");
    // Below zero means that no figure has come yet, which differs from a report of 0 percent.
    EXPECT_LT(model.percent(), 0);

    struct Step {
        const char* report;
        bool shows; // the window has something new to show
        std::string analysis;
        int percent;
    };
    // The steps run in order on one model, so each row depends on those before it. The figure is
    // cut to a whole number, not rounded: 10.7 stays 10 and shows nothing new. The ready report
    // carries no analysis, so the AC name stays while the bar goes to 100. An analysis without a
    // longer name, such as pss, is shown as reported, and its 5 takes the bar back down from 100.
    const Step steps[] = {
        {"tran: 10.2%", true, "Analysis: Transient analysis", 10},
        {"tran: 10.7%", false, "Analysis: Transient analysis", 10}, // less than a step
        {"garbage", false, "Analysis: Transient analysis", 10},
        {"tran: 11%", true, "Analysis: Transient analysis", 11},
        {"ac: 11%", true, "Analysis: AC analysis", 11}, // another analysis at the same figure
        {"--ready--", true, "Analysis: AC analysis", 100},
        {"pss: 5%", true, "Analysis: pss", 5},
    };
    for (const Step& s : steps) {
        // The return value of progress and the revision must tell the same story: the revision
        // changes exactly when progress says there is something to show.
        const std::uint64_t before = model.revision();
        EXPECT_EQ(model.progress(s.report), s.shows) << s.report;
        EXPECT_EQ(model.revision() != before, s.shows) << s.report;
        EXPECT_EQ(model.analysisText(), s.analysis) << s.report;
        EXPECT_EQ(model.percent(), s.percent) << s.report;
    }
    // The next run starts without the last one's progress.
    model.ended(false, "/w/amp.out");
    model.runStarted();
    EXPECT_EQ(model.analysisText(), "Analysis: starting");
    EXPECT_LT(model.percent(), 0);
}

// At the end of a run: a run too short for a progress report shows the
// analysis it made; only a finished run shows a full bar.
TEST(EngineWindowModelTest, TheEndOfARunShowsItsAnalysisAndHowFarItGot)
{
    struct Case {
        const char* report; // before the end; null: none came
        bool stop, errors;
        std::string analysis;
        int percent;
    };
    // The "tran" given to ended is a fallback for a run that reported nothing; in the second row
    // the reported ac wins over it. A finished run goes to 100 from 40 or from no figure at all,
    // while a stopped or failed one keeps what it had, which is -1 when no report came.
    const Case cases[] = {
        {nullptr, false, false, "Analysis: Transient analysis", 100},
        {"ac: 40%", false, false, "Analysis: AC analysis", 100}, // the reported one, not the last plot's
        {"tran: 40%", true, false, "Analysis: Transient analysis", 40},
        {"tran: 40%", false, true, "Analysis: Transient analysis", 40},
        {nullptr, false, true, "Analysis: Transient analysis", -1},
    };
    for (const Case& c : cases) {
        RecordingControl control;
        EngineWindowModel model(control, "/w/amp.cir", true);
        reach(model, RunState::Running);
        // Without a report progress isn't called at all, which is not the same as passing it a
        // text it can't read.
        if (c.report != nullptr)
            model.progress(c.report);
        if (c.stop)
            model.pressStop();
        model.ended(c.errors, "/w/amp.out", "tran");
        EXPECT_EQ(model.analysisText(), c.analysis) << (c.report ? c.report : "none");
        EXPECT_EQ(model.percent(), c.percent) << (c.report ? c.report : "none");
    }
}

TEST(EngineWindowModelTest, HeldFollowsTheRunOnlyWhileItIsActive)
{
    RecordingControl control;
    EngineWindowModel model(control, "/w/amp.cir", true);
    model.loaded(true);
    model.held(true); // a pause before the run is no held run
    EXPECT_EQ(model.state(), RunState::Waiting);
    model.runStarted();
    model.held(true);
    EXPECT_EQ(model.state(), RunState::Held);
    model.held(false);
    EXPECT_EQ(model.state(), RunState::Running);
    model.ended(false, "/w/amp.out");
    // A release that arrives after the end must not bring the run back: were it taken as it is
    // while Held, the state would go from Finished to Running.
    model.held(false);
    EXPECT_EQ(model.state(), RunState::Finished);
}

// Close: asked only while a run is active; the answer decides; an engine
// that no launcher controls ends once its window is closed.
TEST(EngineWindowModelTest, CloseAsksDuringARunAndEndsAnEngineNobodyElseControls)
{
    struct Case {
        RunState state;
        bool launcher;
        int answer; // 0: no question expected
        bool closes;
        std::vector<std::string> asked;
        RunState after;
        bool endsWhenIdle;
    };
    // After Yes the window counts as closed at once, though the state stays as it was because the
    // recorder never reports an end. While a run is active the request is a stop, not a quit, even
    // without a launcher; endsWhenIdle then carries the wish to end until the run is over. With no
    // active run and no launcher, quit is asked for directly.
    const Case cases[] = {
        {RunState::Running, true, platform::id::No, false, {}, RunState::Running, false},
        {RunState::Running, true, platform::id::Yes, true, {"stop"}, RunState::Running, false},
        {RunState::Held, true, platform::id::Yes, true, {"stop", "run"}, RunState::Held, false},
        {RunState::Running, false, platform::id::Yes, true, {"stop"}, RunState::Running, true},
        {RunState::Held, false, platform::id::No, false, {}, RunState::Held, false},
        {RunState::Waiting, true, 0, true, {}, RunState::Waiting, false},
        {RunState::Waiting, false, 0, true, {"quit"}, RunState::Waiting, true},
        {RunState::Finished, false, 0, true, {"quit"}, RunState::Finished, true},
        {RunState::Failed, true, 0, true, {}, RunState::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.state)) + (c.launcher ? " with a launcher" : " alone"));
        RecordingControl control;
        EngineWindowModel model(control, "/w/amp.cir", c.launcher);
        reach(model, c.state);
        control.asked.clear();
        platform::RecordingMessageService boxes;
        if (c.answer != 0)
            boxes.answer(c.answer);
        EXPECT_EQ(model.pressClose(boxes), c.closes);
        if (c.answer != 0) {
            // Has to be an ASSERT: it leaves the test when no box was shown, before shown[0] would
            // read past the end of an empty list.
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, model.closeQuestion());
            // The mask leaves just the button bits, so a change of icon or other style bits
            // doesn't fail this check.
            EXPECT_EQ(boxes.shown[0].style & platform::mb::ButtonMask, platform::mb::YesNo);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
        EXPECT_EQ(control.asked, c.asked);
        EXPECT_EQ(model.closed(), c.closes);
        EXPECT_EQ(model.state(), c.after);
        EXPECT_EQ(model.endsWhenIdle(), c.endsWhenIdle);
    }
    RecordingControl control;
    // The model here is still Loading, so the wording, "is running" included, doesn't depend on
    // the state; pressClose decides whether it is asked.
    EXPECT_EQ(EngineWindowModel(control, "/w/amp.cir", true).closeQuestion(),
              "The simulation of amp.cir is running.\nStop it and close this window? What it has made so far is "
              "written.");
}

TEST(EngineWindowModelTest, AnAutomaticRunsWindowStaysOnlyForAFailureAPersonSees)
{
    struct Case {
        RunState state;
        bool automatic, seen, stays;
    };
    // A run that isn't automatic keeps its window in both of its rows, seen or not. For an
    // automatic one it takes both a failure and somebody to see it: Failed but unseen closes, and
    // so does Finished though seen.
    const Case cases[] = {
        {RunState::Finished, true, true, false}, {RunState::Stopped, true, true, false},
        {RunState::Failed, true, true, true},    {RunState::Failed, true, false, false},
        {RunState::Finished, false, true, true}, {RunState::Failed, false, false, true},
    };
    for (const Case& c : cases) {
        RecordingControl control;
        EngineWindowModel model(control, "/w/amp.cir", false);
        reach(model, c.state);
        EXPECT_EQ(model.staysAfterRun(c.automatic, c.seen), c.stays)
            << name(c.state) << " automatic " << c.automatic << " seen " << c.seen;
    }
}

TEST(EngineWindowModelTest, MessagesKeepTheirOrderAndTheLatestOfALongRun)
{
    RecordingControl control;
    EngineWindowModel model(control, "/w/amp.cir", true);
    for (int i = 0; i < 12000; ++i)
        model.addMessage("line " + std::to_string(i));
    const std::vector<std::string>& lines = model.messages();
    // Stops here on an empty list, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 5000u);
    EXPECT_EQ(lines.back(), "line 11999");
    // substr(5) skips "line " and leaves the number. Neighbours must differ by exactly one, which
    // shows that lines went from the front alone, with no gap, repeat or swap further on. ASSERT
    // ends the loop at the first break instead of reporting thousands.
    for (std::size_t i = 1; i < lines.size(); ++i)
        ASSERT_EQ(std::stoi(lines[i].substr(5)), std::stoi(lines[i - 1].substr(5)) + 1);
}

TEST(EngineWindowModelTest, ADisplayIsThereWhenTheDesktopNamesOne)
{
    struct Case {
        std::map<std::string, std::string> environment;
        bool available;
    };
    // A variable that is set but empty counts like one that isn't there, and an unrelated one such
    // as HOME doesn't count.
    const std::vector<Case> cases = {
        {{}, false},
        {{{"DISPLAY", ":0"}}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
        {{{"HOME", "/root"}}, false},
    };
    for (const Case& c : cases) {
        // Static so that the lambda can use it without a capture, which keeps the lambda
        // convertible to a plain function pointer. The initialiser runs once, so the assignment
        // below is what points it at each row.
        static const std::map<std::string, std::string>* current = nullptr;
        current = &c.environment;
        const bool available = engine::displayAvailable([](const char* name) -> const char* {
            // Answers as getenv does: null for a name that isn't set, otherwise a pointer to text
            // owned by the row, which outlives the call.
            const auto found = current->find(name);
            return found == current->end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(available, c.available) << c.environment.size();
    }
}

} // namespace

namespace {

// The window's process mirrors the engine's model from snapshots as text.
TEST(EngineWindowModelTest, SnapshotsCrossToTheWindowsProcessWhole)
{
    using Snapshot = EngineWindowModel::Snapshot;
    // The text form is four fields parted by tabs: the state as a number, the percentage, the
    // analysis and the results path. The path comes last so that a tab inside it can be told from
    // a separator. A percentage of -1, for no figure yet, has to survive the crossing too.
    const Snapshot snapshots[] = {
        {RunState::Loading, -1, "", ""},
        {RunState::Held, 42, "tran", "/w/a b/amp.out"},
        {RunState::Failed, 100, "Source Stepping", "/w/tab\there.out"}, // a tab in the last field stays
    };
    for (const Snapshot& s : snapshots) {
        const std::optional<Snapshot> back = engine::decodeSnapshot(engine::encodeSnapshot(s));
        ASSERT_TRUE(back.has_value()) << engine::encodeSnapshot(s);
        EXPECT_TRUE(*back == s) << engine::encodeSnapshot(s);
    }
    // Text that is no snapshot is refused, whatever the sender wrote.
    const char* const refused[] = {"",
                                   "3",
                                   "3\t40\ttran",
                                   "9\t40\ttran\tx",
                                   "-1\t40\ttran\tx",
                                   "3\t101\ttran\tx",
                                   "3\t-2\ttran\tx",
                                   "3\tabc\ttran\tx",
                                   "x\t40\ttran\tx",
                                   "3\t4 0\ttran\tx",
                                   "3\t99999999999\ttran\tx"};
    // The rows cover too few fields, states outside the known range, percentages beyond -1 to 100,
    // text that is not wholly a number, and a figure too large for a 32-bit int.
    for (const char* text : refused)
        EXPECT_FALSE(engine::decodeSnapshot(text).has_value()) << text;

    // A mirror shows what the engine's model shows, and counts as a change
    // only when something differs.
    RecordingControl engineSide;
    // Two recorders, so that the end of the test can tell which side a press reached.
    RecordingControl windowSide;
    EngineWindowModel model(engineSide, "/w/amp.cir", true);
    EngineWindowModel mirror(windowSide, "/w/amp.cir", true);
    reach(model, RunState::Running);
    model.progress("tran: 37%");
    // The mirror gets no loaded or runStarted call; this one snapshot takes it from Loading
    // straight to Running at 37 percent, with Pause ready to be pressed.
    mirror.apply(*engine::decodeSnapshot(engine::encodeSnapshot(model.snapshot())));
    EXPECT_EQ(mirror.stateText(), model.stateText());
    EXPECT_EQ(mirror.analysisText(), model.analysisText());
    EXPECT_EQ(mirror.percent(), 37);
    EXPECT_TRUE(mirror.canPause());
    const std::uint64_t before = mirror.revision();
    // The same content a second time, now without the trip through text. An unchanged revision
    // means the window has nothing new to show.
    mirror.apply(model.snapshot());
    EXPECT_EQ(mirror.revision(), before);
    // The mirror's buttons ask its own control (the packets to the engine).
    mirror.pressPause();
    // Pause is asked for because the applied snapshot made the mirror Running; in Loading, where
    // it started, the press would have asked for nothing.
    EXPECT_EQ(windowSide.asked, std::vector<std::string>{"pause"});
    EXPECT_TRUE(engineSide.asked.empty());
}

} // namespace
