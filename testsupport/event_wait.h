// Waiting for an event in the tests: a started program answering, a file
// appearing, a run ending. A wait's ceiling only ends a test that hangs: it
// is generous enough for a machine ten times slower than a loaded developer
// machine, and it never states how fast something must be (the benchmarks in
// bench/ hold those figures). Every test waits with these, so that one
// constant says how long a hang may last.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace korvalen::test {

// The ceiling of every wait for an event.
inline constexpr std::chrono::seconds kEventCeiling{120};
inline constexpr int kEventCeilingMs = static_cast<int>(std::chrono::milliseconds(kEventCeiling).count());

// Polls the condition until it holds or the ceiling has passed, serving this
// process's Qt events between tries when it has an application object (so
// that timers, the bus and started processes get their turn); the
// condition's last answer. The pause between tries grows from 2 ms to 50 ms,
// so a quick event is seen at once and a condition that starts a process or
// reads a file is not asked hundreds of times a second during a long wait.
inline bool WaitForEvent(const std::function<bool()>& condition, std::chrono::milliseconds ceiling = kEventCeiling)
{
    const auto end = std::chrono::steady_clock::now() + ceiling;
    std::chrono::milliseconds pause(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace korvalen::test
