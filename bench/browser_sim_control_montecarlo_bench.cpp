// A scripted Monte Carlo run of Simulation Control: the Main page's run
// selection (the Monte Carlo mode, Batch, with the script) of a drawing's RC
// low-pass with a rise-time measurement and toleranced parts goes through
// RunSequence to the real launcher (Marriks, started for automation on a
// session bus of the benchmark's own), whose own loop draws each case's
// values and runs the cases in its batch's engine; then each case's listing
// is read back and judged. Beside it, in the same run, the launcher's own
// batch of as many cases of the same circuit without the script (its Monte
// Carlo loop, asked through its automation object), whose results nobody
// judges. Counters: judged cases per second of each and their ratio; the
// goal is at least 100 judged cases per second.
// KORVALEN_BENCH_CASES sets the case count (default 1000).
#include "bench/scratch_folder.h"
#include "bench/suite_programs.h"
#include "browser/dialogs/sim_control.h"
#include "browser/netlist/run_sequence.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "browser/parts/part.h"
#include "browser/tests/fake_drawing.h"
#include "common/ipc_billboard.h"
#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/tests/private_session_bus.h"
#include "platform/text.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using B = IpcBillboard;

int CaseCount()
{
    const char* chosen = std::getenv("KORVALEN_BENCH_CASES");
    const int n = chosen != nullptr ? std::atoi(chosen) : 0;
    return n > 0 ? n : 1000;
}

std::string SessionTag()
{
    return "simcontrol-bench-" + std::to_string(::getpid());
}

// Serves the events (and so the drawing's mailbox timer) until the
// condition holds; false after the bound.
bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto end = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Answers the run's questions: yes to the run count, no to the reference
// run after the series; errors are kept.
class BenchQuestions : public browser::RunQuestions {
public:
    bool Confirm(const std::string& question) override { return question.find("reference") == std::string::npos; }
    void ShowError(const std::string& message) override { errors += message + "\n"; }
    std::string errors;
};

// The document's listing, read and judged after each case; counts the
// cases whose measurement took a value and was judged against its limits.
class JudgedCases : public browser::RunListing {
public:
    JudgedCases(browser::SpiceDoc& doc, const browser::CMeasure& judged)
        : listing_(doc, [this](const std::string& m) { errors += m + "\n"; }), judged_(judged)
    {
    }
    void Evaluate(browser::Simulation& simulation, const browser::OutputRunState& state) override
    {
        listing_.Evaluate(simulation, state);
        Count();
    }
    bool EvaluateCase(browser::Simulation& simulation, const browser::OutputRunState& state, int lot, int caseNumber,
                      bool lastCase) override
    {
        const bool read = listing_.EvaluateCase(simulation, state, lot, caseNumber, lastCase);
        Count();
        return read;
    }
    bool EvaluateFarmCase(browser::Simulation& simulation, const browser::OutputRunState& state,
                          const browser::FarmCase& farmCase) override
    {
        const bool read = listing_.EvaluateFarmCase(simulation, state, farmCase);
        Count();
        return read;
    }
    bool EvaluateSweepStep(browser::Simulation& simulation, const browser::OutputRunState& state,
                           const std::string& name) override
    {
        const bool read = listing_.EvaluateSweepStep(simulation, state, name);
        Count();
        return read;
    }
    void Count()
    {
        if (judged_.status != browser::MeasureStatus::Measured)
            return;
        ++judgedCases;
        passedCases += judged_.Passes() ? 1 : 0;
    }
    int judgedCases = 0;
    int passedCases = 0;
    std::string errors;

private:
    browser::DocumentRunListing listing_;
    const browser::CMeasure& judged_;
};

// The position of the vector "v(out)" in the configuration's list.
int OutVector(browser::SpiceDoc& doc)
{
    browser::VectorList* list = doc.VectorListOf(0);
    if (!list)
        return -1;
    for (std::size_t i = 0; i < list->references.size(); ++i)
        if (list->references[i] && platform::equalsNoCase(list->references[i]->GetVectorName(&doc), "v(out)"))
            return static_cast<int>(i);
    return -1;
}

// A test configuration of the drawing with one rise-time measurement of
// v(out), limits 2.2 ms ± 10 %.
browser::CMeasure& AddRiseTimeTest(browser::SpiceDoc& doc, int vector)
{
    auto record = std::make_unique<browser::Simulation>();
    record->configNumber = 0;
    record->setupName = "Setup1";
    browser::SimRun& run = *record->GetRun(static_cast<int>(browser::AnalysisKind::TRAN));
    run.tests.push_back(std::make_unique<browser::CTest>());
    browser::CTest& test = *run.tests.back();
    test.kind = 9;
    test.name = "Trise";
    test.userName = "Rise";
    test.measurements.push_back(std::make_unique<browser::CMeasure>());
    browser::CMeasure& m = *test.measurements.back();
    m.test = &test;
    m.vectorIndex = vector;
    m.nominal = 2.2e-3;
    m.relativeHigh = m.relativeLow = 0.1;
    m.absoluteHigh = m.absoluteLow = 0.0;
    doc.simulations.push_back(std::move(record));
    return m;
}

// The launcher's own batch of `cases` on a deck: seconds from the request
// to the batch's end (its mark in the mailbox gone); negative on failure.
double LauncherBatchSeconds(platform::Dispatch& launcher, const IpcBillboard& mailbox, const std::string& deck,
                            int cases)
{
    using platform::Variant;
    launcher.put("Include", Variant::fromBool(false));
    launcher.put("Param", Variant::fromBool(false));
    launcher.put("Monte", Variant::fromBool(true));
    launcher.put("Lots", Variant::fromInt(1));
    launcher.put("Cases", Variant::fromInt(cases));
    launcher.put("CircuitFullName", Variant::fromString(deck));
    const auto batchRuns = [&] { return (mailbox.byte(B::kLauncherPresent) & B::kLauncherBatchBit) != 0; };
    const auto start = Clock::now();
    launcher.call("Simulate");
    const bool ran = ServeUntil(batchRuns, std::chrono::seconds(20)) &&
                     ServeUntil([&] { return !batchRuns(); }, std::chrono::minutes(10));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ran ? seconds : -1;
}

platformtest::PrivateSessionBus& ProgramBus()
{
    static platformtest::PrivateSessionBus bus;
    return bus;
}

void BM_SimControlMonteCarloBesideLauncherBatch(benchmark::State& state)
{
    if (!ProgramBus().Running() || !platform::sessionBusAvailable()) {
        state.SkipWithError("no session bus of its own (dbus-daemon)");
        return;
    }
    const int cases = CaseCount();
    const ScratchFolder folder("simcontrol-bench-");
    folder.write("batch.cir", "rc transient\nV1 in 0 PULSE(0 1 0 1u 1u 1 2)\nR1 in out 1k TOL=5%\n"
                              "C1 out 0 1u TOL=10%\n.tran 10u 5m\n.meas tran vout FIND v(out) AT=1m\n.end\n");
    platform::ScopedRecordingMessages quiet;
    browser::CBrowserApp app;
    auto drawing = std::make_unique<browsertest::Drawing>(app);
    browsertest::Drawing& d = *drawing;
    d.fake->name = "rc.dwg";
    d.fake->path = (folder.path / "rc.dwg").string();
    d.fake->analyses["TRAN"] = ".TRAN 10u 5m 0 10u UIC\r\n";
    // The parts keep their own tolerances: each pass's netlist names its
    // lot and case, and the launcher draws that case's values.
    for (const int id :
         {browsertest::AddPart(d, "V", "1", {"in", "0"}), browsertest::AddPart(d, "R", "1k", {"in", "out"}),
          browsertest::AddPart(d, "C", "1u", {"out", "0"})})
        if (d.doc->partAt(id) == nullptr)
            state.SkipWithError("a part could not be placed");
    d.doc->useControlBlock = 1;
    d.doc->SelectConfig(0);
    const int out = OutVector(*d.doc);
    browser::CMeasure& rise = AddRiseTimeTest(*d.doc, out);
    d.doc->monteLots = 1;
    d.doc->monteCases = cases;

    // The editor's 10 ms timer serves the drawing's side of the mailbox.
    QTimer mailboxTimer;
    mailboxTimer.setInterval(10);
    QObject::connect(&mailboxTimer, &QTimer::timeout, [&d] { d.doc->launcherLink.PollBillboard(); });
    mailboxTimer.start();

    IpcBillboard mailbox;
    if (out < 0 || !mailbox.open(std::string(B::kName)).ok()) {
        state.SkipWithError("no vector v(out) or no mailbox");
        return;
    }
    const bool joined = d.doc->call("ReconnectToMarriks").toBool();
    if (!joined ||
        !ServeUntil([&] { return mailbox.byte(B::kLauncherPresent) == B::kLauncherMark; }, std::chrono::seconds(30))) {
        const std::string why = joined ? "the launcher did not come up" : "the drawing did not join a launcher";
        state.SkipWithError((why + (quiet.shown.empty() ? std::string() : ": " + quiet.shown.back().text)).c_str());
        return;
    }

    // What the Main page hands over: the entry, the Monte Carlo button, Batch
    // and the script.
    const std::vector<browser::MainListEntry> entries{{"Default + Setup1", 0}};
    browser::MainPageChoices choices;
    choices.modes = browser::PressModeButton(browser::OpeningModeControls(0, 1), browser::RunMode::MonteCarlo);
    const browser::RunSelection selection =
        browser::MakeRunSelection(*d.doc, entries, {0}, choices, browser::MainPageSelection{}, 0);

    double sequenceRate = 0.0, batchRate = 0.0;
    int judged = 0, passed = 0;
    for (auto _ : state) {
        browser::DocumentRunLink link(*d.doc);
        browser::SteadyRunClock clock;
        JudgedCases listing(*d.doc, rise);
        BenchQuestions questions;
        const auto start = Clock::now();
        const browser::RunOutcome outcome = browser::RunSequence(link, clock, listing, questions).Run(selection);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        judged = listing.judgedCases;
        passed = listing.passedCases;
        if (outcome.end != browser::RunEnd::Finished || listing.judgedCases != cases) {
            state.SkipWithError(("the sequence did not judge every case: " + std::to_string(listing.judgedCases) +
                                 " of " + std::to_string(cases) + " " + questions.errors + listing.errors)
                                    .c_str());
            break;
        }
        sequenceRate = cases / seconds;
        // After its batch the launcher serves the cases' waveforms from an
        // engine of their own, which goes before the next batch.
        browser::WaitForSimulatorQuit(link, clock);
        auto launcher = app.link.launcherDriver ? app.link.launcherDriver->object() : nullptr;
        const double batch =
            launcher ? LauncherBatchSeconds(*launcher, mailbox, (folder.path / "batch.cir").string(), cases) : -1;
        if (batch <= 0) {
            state.SkipWithError("the launcher's batch did not run");
            break;
        }
        batchRate = cases / batch;
    }
    state.counters["cases"] = cases;
    state.counters["judged"] = judged;
    state.counters["passed"] = passed;
    state.counters["judged_cases_per_s"] = sequenceRate;
    state.counters["launcher_batch_cases_per_s"] = batchRate;
    state.counters["ratio"] = batchRate > 0 ? sequenceRate / batchRate : 0.0;
    mailboxTimer.stop();
    drawing.reset(); // closing the project quits its launcher
}

BENCHMARK(BM_SimControlMonteCarloBesideLauncherBatch)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::setenv("KORVALEN_SESSION", SessionTag().c_str(), 1);
    ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ProgramBus().Start();
    QCoreApplication application(argc, argv);
    platform::setBusCallTimeout(20000);
    platform::setServerStartTimeout(20000);
    platform::registerLocalServer(browser::kLauncherProgId, std::string(KORVALEN_ROOT_DIR) + "/Marriks");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The launcher opens the viewer after its batch; whatever the runs
    // started ends with the benchmark.
    benchsupport::EndProgramsOfSession(SessionTag());
    ProgramBus().Stop();
    return 0;
}
