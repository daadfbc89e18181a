// One QApplication for the widget tests of a test program (offscreen).
#pragma once

#include <QApplication>

namespace shell_test {

inline void EnsureApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "shell_test";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }
}

} // namespace shell_test
