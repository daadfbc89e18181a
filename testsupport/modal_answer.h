// Answering a modal dialog that a command opens, as a user answers it: a
// timer polls for the dialog from inside its modal loop, so the answer waits
// for the dialog however long it takes to open (and reaches a dialog that a
// command of a dialog opens too), and never comes before it.
#pragma once

#include "testsupport/event_wait.h"

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace korvalen::test {

// Calls answer with the next visible modal dialog other than except, from
// inside that dialog's modal loop. The poll ends with the answer, with owner
// when it is given (the window whose command opens the dialog, so that no
// poll outlives its test), or at the tests' ceiling for an event, which
// records a failure.
inline void AnswerNextModal(std::function<void(QDialog&)> answer, QObject* owner = nullptr,
                            const QWidget* except = nullptr)
{
    auto* poll = new QTimer(owner);
    const auto give_up = std::chrono::steady_clock::now() + kEventCeiling;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer), except, give_up] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog != except && dialog->isVisible()) {
            poll->stop();
            poll->deleteLater();
            answer(*dialog);
        } else if (std::chrono::steady_clock::now() >= give_up) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no modal dialog opened";
        }
    });
    poll->start(5);
}

} // namespace korvalen::test
