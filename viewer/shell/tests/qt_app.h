// One QApplication for the widget tests of a test program (offscreen). It
// is never destroyed: tearing it down among the exit handlers would meet
// Qt's own statics (the input devices) already gone.
#pragma once

#include <QApplication>

namespace shell_test {

inline void EnsureApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "shell_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

} // namespace shell_test
