// The viewer's 10 ms mailbox poll: the cost of one tick against a mapped
// mailbox, and the processor time an idle viewer spends on the poll over
// two seconds of its event loop, with the launcher's presence watched on
// the bus (the program's way) and, for comparison, asked of the bus on
// every tick. Run it under a private session bus (dbus-run-session), where
// it holds the launcher's bus name itself.
#include "platform/automation_bus.h"
#include "viewer/document/viewer_program.h"
#include "viewer/shell/launcher_presence.h"
#include "viewer/shell/mailbox_poll.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

using B = IpcBillboard;

struct Running : graphdoc::LauncherPresence {
    bool IsLauncherRunning() override { return true; }
};

struct QuietDialog : viewershell::AddWaveformHooks {
    void OnSimulationRunning() override {}
    void OnSimulationIdle() override {}
    void ReloadProjectOutput() override {}
};

// A fake launcher's mailbox with a project open and no simulation.
struct Mailbox {
    explicit Mailbox(const std::string& name)
    {
        launcher.open(name);
        launcher.setByte(B::kLauncherPresent, B::kLauncherMark);
        launcher.setByte(B::kLauncherServing, 1);
    }
    IpcBillboard launcher;
};

double ProcessSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_PollTick(benchmark::State& state)
{
    const std::string name = "bench-poll-" + std::to_string(::getpid());
    Mailbox mailbox(name);
    graphdoc::RecordingViewerShell shell;
    Running presence;
    graphdoc::SuiteLink link(presence, shell, name);
    QuietDialog dialog;
    viewershell::ViewerMailboxPoll poll(link, &dialog, nullptr);
    poll.SetInitialized(true);
    for (auto _ : state)
        poll.Poll();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PollTick);

// Two seconds of an event loop whose only work is the 10 ms poll; the
// counter is the processor time in percent of one core.
void IdleLoop(benchmark::State& state, graphdoc::LauncherPresence& presence)
{
    const std::string name = "bench-idle-" + std::to_string(::getpid());
    Mailbox mailbox(name);
    graphdoc::RecordingViewerShell shell;
    graphdoc::SuiteLink link(presence, shell, name);
    QuietDialog dialog;
    viewershell::ViewerMailboxPoll poll(link, &dialog, nullptr);
    poll.SetInitialized(true);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] { poll.Poll(); });
    timer.start(10);
    double percent = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        const double cpu = ProcessSeconds();
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        percent = 100.0 * (ProcessSeconds() - cpu) / (static_cast<double>(wall.elapsed()) * 1e-3);
    }
    state.counters["cpu_percent"] = percent;
    state.counters["linked"] = link.IsOpen() ? 1 : 0;
}

void BM_IdleWatchedPresence(benchmark::State& state)
{
    viewershell::WatchedLauncherPresence presence;
    IdleLoop(state, presence);
}
BENCHMARK(BM_IdleWatchedPresence)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleBusQueryEveryTick(benchmark::State& state)
{
    graphdoc::BusLauncherPresence presence;
    IdleLoop(state, presence);
}
BENCHMARK(BM_IdleBusQueryEveryTick)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleAlwaysRunning(benchmark::State& state)
{
    Running presence;
    IdleLoop(state, presence);
}
BENCHMARK(BM_IdleAlwaysRunning)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The launcher's bus name, held by a connection of our own as the
    // launcher holds it.
    QDBusConnection launcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-launcher");
    if (launcher.isConnected())
        launcher.registerService(QString::fromStdString(platform::busNameForProgId(graphdoc::kLauncherActiveProgId)));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
