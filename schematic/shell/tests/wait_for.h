// Waiting in the program tests: the event loop runs while a condition is
// polled, so that timers, the bus and started processes get their turn.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace drav5::test {

// Polls condition until it holds or ms milliseconds have passed; its last
// answer.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return condition();
}

} // namespace drav5::test
