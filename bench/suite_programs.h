// The suite's programs started by a benchmark as a user starts them: the
// process, waiting for a condition, stopping, and the processor time a
// process has used (for idle-load figures).
#pragma once

#include "platform/automation_bus.h"
#include "platform/tests/private_session_bus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace benchsupport {

// Polls the condition every 100 ms for up to 20 s.
inline bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// User and system time of a process so far, in clock ticks; -1 when the
// process is gone.
inline long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    return fields.value(11).toLong() + fields.value(12).toLong(); // utime, stime
}

// The processor time the process uses over the next few seconds, as a
// percentage of one core.
inline double cpuShareOver(qint64 pid, int seconds)
{
    const long before = cpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long used = cpuTicks(pid) - before;
    return 100.0 * static_cast<double>(used) / (seconds * static_cast<double>(sysconf(_SC_CLK_TCK)));
}

// Started with its output thrown away.
inline std::unique_ptr<QProcess> startProgram(const QString& program, const QStringList& arguments,
                                              const QProcessEnvironment& env)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    return process;
}

inline void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Ends every other process whose environment holds KORVALEN_SESSION=tag
// (and, when `programsUnder` is given, whose program lies in that folder):
// the programs a run started on its own (the launcher opens the viewer
// after a batch), which would outlive the benchmark and keep its output
// open. Asked to terminate first, killed when still there after 20 s.
inline void EndProgramsOfSession(const std::string& tag, const std::filesystem::path& programsUnder = {})
{
    const std::string entry = "KORVALEN_SESSION=" + tag;
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(name);
        std::error_code unreadable;
        const std::string program = std::filesystem::read_symlink(process.path() / "exe", unreadable).string();
        if (!programsUnder.empty() && program.rfind(programsUnder.string(), 0) != 0)
            continue;
        std::ifstream environ(process.path() / "environ", std::ios::binary);
        for (std::string variable; pid != ::getpid() && std::getline(environ, variable, '\0');)
            if (variable == entry) {
                found.push_back(pid);
                break;
            }
    }
    for (const pid_t pid : found)
        ::kill(pid, SIGTERM);
    for (const pid_t pid : found)
        if (!waitFor([pid] { return ::kill(pid, 0) != 0; }))
            ::kill(pid, SIGKILL);
}

// A folder of the run's own (name plus the process id) with a private
// runtime folder, removed with the object.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "runtime");
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path folder;
};

// A program of the suite run offscreen from the build's install root, with
// its runtime folder and profile inside the scratch folder and a session
// of its own (named by tag).
inline QProcessEnvironment SuiteEnvironment(const std::filesystem::path& folder, const QString& tag)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("Marriksdir"), QStringLiteral(KORVALEN_ROOT_DIR));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder / "runtime").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder / "config").string()));
    env.insert(QStringLiteral("KORVALEN_SESSION"), QStringLiteral("%1-%2").arg(tag).arg(::getpid()));
    return env;
}

// The launcher on the bus, if one runs, is told to go; waits until it has.
inline void QuitLauncher()
{
    constexpr const char* kLauncher = "Marriks.Application";
    if (!platform::isObjectRunning(kLauncher))
        return;
    try {
        platform::getActiveObject(kLauncher)->call("Quit");
    } catch (const platform::DispatchError&) {
    }
    waitFor([] { return !platform::isObjectRunning(kLauncher); });
}

// The benchmark program's main: a session bus of its own made before
// anything connects (the process keeps its first connection) and ended
// with the run. 1 when no such bus can be had.
inline int RunOnOwnSessionBus(int argc, char** argv, const char* name)
{
    platformtest::PrivateSessionBus bus;
    const bool ownBus = bus.Start();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!ownBus || !platform::sessionBusAvailable())
        std::fprintf(stderr, "%s: no session bus of its own could be started\n", name);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bus.Stop();
    return ownBus ? 0 : 1;
}

} // namespace benchsupport
