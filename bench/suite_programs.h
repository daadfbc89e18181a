// The suite's programs started by a benchmark as a user starts them: the
// process, waiting for a condition, stopping, and the processor time a
// process has used (for idle-load figures).
#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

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

} // namespace benchsupport
