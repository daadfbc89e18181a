// How long the platform's time limits and waits take, each beside its bar:
// the tests check what happens when a limit is reached, these figures say
// when. A figure past its bar is reported, not failed; the label says which.
// - BM_ProcessWaitTimeOut: Process::waitForExit(150) on a child that does
//   not end returns after at least the 150 ms asked for.
// - BM_InstrumentReadTimeOut: a read with a 300 ms time-out from an
//   instrument that never answers, over a socket (0) and a serial line (1),
//   ends between 250 ms and 1,500 ms.
// - BM_InstrumentLockTimeOut: a lock asked for with a 200 ms time-out while
//   another session holds the instrument waits at least 190 ms.
// - BM_BusCallTimeOut: a call with a 300 ms time limit to a server that
//   answers after 1,500 ms gives up within 1,400 ms.
// - BM_ManyQuickBusCalls: 2,000 isObjectRunning calls within 60 s.
// - BM_CallDuringAnotherCallsHold: a call that comes 250 ms into another
//   call's 800 ms hold waits more than 300 ms for the hold to end when the
//   hold has a dialog open (1), and is answered within 300 ms when it has
//   none (0).
// The bus figures use a server started from this program ("--serve <ProgID>")
// on a session bus of the benchmark's own.
#include "bench/suite_programs.h"
#include "platform/automation_bus.h"
#include "platform/process.h"
#include "platform/scoped_value.h"
#include "platform/visa.h"
#include "testsupport/fake_instrument.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace platform;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The waited time beside a floor and a ceiling (either may be 0: none).
void ReportWait(benchmark::State& state, double waitedMs, double floorMs, double ceilingMs)
{
    state.counters["waited_ms"] = waitedMs;
    if (floorMs > 0)
        state.counters["floor_ms"] = floorMs;
    if (ceilingMs > 0)
        state.counters["ceiling_ms"] = ceilingMs;
    const bool within = (floorMs <= 0 || waitedMs >= floorMs) && (ceilingMs <= 0 || waitedMs < ceilingMs);
    state.SetLabel(within ? "within the bar" : "past the bar");
}

std::string SelfProgram()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void BM_ProcessWaitTimeOut(benchmark::State& state)
{
    double waitedMs = 0;
    for (auto _ : state) {
        Process sleeper = Process::start("sleep", {"30"});
        if (!sleeper.started()) {
            state.SkipWithError("sleep did not start");
            return;
        }
        const auto start = Clock::now();
        benchmark::DoNotOptimize(sleeper.waitForExit(150));
        waitedMs = MillisecondsSince(start);
        sleeper.kill();
        sleeper.waitForExit();
    }
    ReportWait(state, waitedMs, 150, 0);
}
BENCHMARK(BM_ProcessWaitTimeOut)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_InstrumentReadTimeOut(benchmark::State& state)
{
    const bool serial = state.range(0) != 0;
    const benchsupport::ScratchFolder scratch("platform_waits");
    visa::Config config;
    config.lockFolder = scratch.folder.string();
    visa::ResourceManager manager(config);
    const testsupport::FakeInstrument socketInstrument(testsupport::FakeInstrument::Mode::Mute, {});
    const testsupport::FakeInstrument serialInstrument(testsupport::FakeInstrument::OnSerialLine{}, {});
    const std::string resource = serial ? serialInstrument.resource() : socketInstrument.resource();
    visa::ViSession session = 0;
    if (manager.Open(resource, visa::VI_NO_LOCK, 0, session) != visa::VI_SUCCESS ||
        manager.SetAttribute(session, visa::VI_ATTR_TMO_VALUE, 300) != visa::VI_SUCCESS) {
        state.SkipWithError("the instrument could not be opened");
        return;
    }
    double waitedMs = 0;
    for (auto _ : state) {
        visa::ViUInt32 count = 0;
        manager.Write(session, "*idn?\n", 6, &count);
        char reply[256];
        const auto start = Clock::now();
        benchmark::DoNotOptimize(manager.Read(session, reply, sizeof reply, &count));
        waitedMs = MillisecondsSince(start);
    }
    ReportWait(state, waitedMs, 250, 1500);
}
BENCHMARK(BM_InstrumentReadTimeOut)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_InstrumentLockTimeOut(benchmark::State& state)
{
    const benchsupport::ScratchFolder scratch("platform_waits");
    visa::Config config;
    config.lockFolder = scratch.folder.string();
    visa::ResourceManager manager(config);
    const testsupport::FakeInstrument instrument(testsupport::FakeInstrument::Mode::Answer, {});
    visa::ViSession holder = 0;
    visa::ViSession other = 0;
    if (manager.Open(instrument.resource(), visa::VI_NO_LOCK, 0, holder) != visa::VI_SUCCESS ||
        manager.Open(instrument.resource(), visa::VI_NO_LOCK, 0, other) != visa::VI_SUCCESS ||
        manager.Lock(holder, visa::VI_EXCLUSIVE_LOCK, visa::VI_TMO_IMMEDIATE) != visa::VI_SUCCESS) {
        state.SkipWithError("the instrument could not be opened and locked");
        return;
    }
    double waitedMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(manager.Lock(other, visa::VI_EXCLUSIVE_LOCK, 200));
        waitedMs = MillisecondsSince(start);
    }
    ReportWait(state, waitedMs, 190, 0);
}
BENCHMARK(BM_InstrumentLockTimeOut)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- The bus server ----

// Members: Sleep(ms), Hold(ms, dialog) -> the Touch calls served meanwhile,
// Touch -> whether a Hold is going on, Quit.
class WaitsServer : public Dispatch {
public:
    const DispatchTable& dispatchTable() const override
    {
        static const DispatchTable table = {
            {"Sleep",
             MemberKind::Method,
             {VarType::Int32},
             VarType::Empty,
             [](Dispatch&, CallKind, DispatchArgs& a) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(a[0].toInt()));
                 return Variant();
             }},
            {"Hold",
             MemberKind::Method,
             {VarType::Int32, VarType::Bool},
             VarType::Int32,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 auto& self = static_cast<WaitsServer&>(d);
                 std::unique_ptr<QWindow> dialog;
                 if (a[1].toBool()) {
                     dialog = std::make_unique<QWindow>();
                     dialog->setModality(Qt::ApplicationModal);
                     dialog->show();
                 }
                 const int before = self.touchedWhileHolding_;
                 ScopedValue<bool> holding(self.holding_, true);
                 QEventLoop loop;
                 QTimer::singleShot(a[0].toInt(), &loop, &QEventLoop::quit);
                 loop.exec();
                 return Variant::fromInt(self.touchedWhileHolding_ - before);
             }},
            {"Touch",
             MemberKind::Method,
             {},
             VarType::Bool,
             [](Dispatch& d, CallKind, DispatchArgs&) {
                 auto& self = static_cast<WaitsServer&>(d);
                 if (self.holding_)
                     ++self.touchedWhileHolding_;
                 return Variant::fromBool(self.holding_);
             }},
            {"Quit",
             MemberKind::Method,
             {},
             VarType::Empty,
             [](Dispatch&, CallKind, DispatchArgs&) {
                 QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
                 return Variant();
             }},
        };
        return table;
    }

private:
    bool holding_ = false;
    int touchedWhileHolding_ = 0;
};

// Serves progId until Quit, or until the benchmark that started it is gone.
int Serve(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (!registerActiveObject(argv[2], std::make_shared<WaitsServer>()))
        return 2;
    const pid_t parent = ::getppid();
    QTimer parentWatch;
    QObject::connect(&parentWatch, &QTimer::timeout, [parent] {
        if (::getppid() != parent)
            QCoreApplication::quit();
    });
    parentWatch.start(200);
    return QCoreApplication::exec();
}

// The server of progId in a process of its own for the life of the object.
class ServerProcess {
public:
    explicit ServerProcess(std::string progId) : progId_(std::move(progId))
    {
        process_ = Process::start(SelfProgram(), {"--serve", progId_});
        running_ = process_.started() && benchsupport::waitFor([&] { return isObjectRunning(progId_); });
    }
    ~ServerProcess()
    {
        try {
            if (running_)
                getActiveObject(progId_)->call("Quit");
        } catch (const DispatchError&) {
        }
        if (!process_.waitForExit(5000)) {
            process_.kill();
            process_.waitForExit();
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    bool running() const { return running_; }
    std::shared_ptr<Dispatch> object() const { return getActiveObject(progId_); }

private:
    std::string progId_;
    Process process_;
    bool running_ = false;
};

void BM_BusCallTimeOut(benchmark::State& state)
{
    const ServerProcess server("Korvalen.WaitsBench");
    if (!server.running()) {
        state.SkipWithError("the server did not start");
        return;
    }
    auto object = server.object();
    double waitedMs = 0;
    for (auto _ : state) {
        setBusCallTimeout(300);
        const auto start = Clock::now();
        try {
            object->call("Sleep", {Variant::fromInt(1500)});
        } catch (const DispatchError&) {
        }
        waitedMs = MillisecondsSince(start);
        // The server is free again before the next round.
        setBusCallTimeout(30000);
        object->call("Touch");
    }
    ReportWait(state, waitedMs, 0, 1400);
}
BENCHMARK(BM_BusCallTimeOut)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ManyQuickBusCalls(benchmark::State& state)
{
    const ServerProcess server("Korvalen.WaitsBench");
    if (!server.running()) {
        state.SkipWithError("the server did not start");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        int answered = 0;
        for (int i = 0; i < 2000; ++i)
            answered += isObjectRunning("Korvalen.WaitsBench") ? 1 : 0;
        benchmark::DoNotOptimize(answered);
        seconds = MillisecondsSince(start) / 1000;
    }
    state.counters["calls_s"] = seconds;
    state.counters["ceiling_s"] = 60;
    state.SetLabel(seconds < 60 ? "within the bar" : "past the bar");
}
BENCHMARK(BM_ManyQuickBusCalls)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CallDuringAnotherCallsHold(benchmark::State& state)
{
    const bool dialog = state.range(0) != 0;
    const ServerProcess server("Korvalen.WaitsBench");
    if (!server.running()) {
        state.SkipWithError("the server did not start");
        return;
    }
    setBusCallTimeout(30000);
    const BusObjectRef ref = busReferenceOf(server.object());
    double waitedMs = 0;
    for (auto _ : state) {
        std::thread holder([&] {
            objectFromBusReference(ref)->call("Hold", {Variant::fromInt(800), Variant::fromBool(dialog)});
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        auto object = server.object();
        const auto start = Clock::now();
        object->call("Touch");
        waitedMs = MillisecondsSince(start);
        holder.join();
    }
    if (dialog)
        ReportWait(state, waitedMs, 300, 0);
    else
        ReportWait(state, waitedMs, 0, 300);
}
BENCHMARK(BM_CallDuringAnotherCallsHold)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0)
        return Serve(argc, argv);
    return benchsupport::RunOnOwnSessionBus(argc, argv, "platform_waits_bench");
}
