// Helpers of the dialog tests: the widget application, controls by id and
// answering a modal dialog that a command opens.
#pragma once

#include "setup/ui/dialog_support.h"

#include "platform/data_exchange.h"
#include "testsupport/modal_answer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

#include <functional>
#include <string>

namespace setup_test {

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "setup_dialog_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

inline void setText(setup::IdDialog& dialog, int id, const std::string& text)
{
    platform::setControlText(dialog.Control(id), text);
}

inline std::string text(const setup::IdDialog& dialog, int id)
{
    return platform::controlText(dialog.Control(id));
}

inline void click(setup::IdDialog& dialog, int id)
{
    QAbstractButton* button = dialog.Button(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

inline bool checked(const setup::IdDialog& dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
    return button && button->isChecked();
}

// Answers the next modal dialog that opens (other than the one given, which
// also owns the wait) with the action, from inside its modal loop; the
// action also reaches a dialog opened by a command of a dialog.
inline void onNextModal(std::function<void(QDialog&)> action, QWidget* except = nullptr)
{
    korvalen::test::AnswerNextModal(std::move(action), except, except);
}

template <class T>
T& as(QDialog& dialog)
{
    return dynamic_cast<T&>(dialog);
}

} // namespace setup_test
