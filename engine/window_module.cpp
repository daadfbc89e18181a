// The entry of the window library (see window_services.h).
#include "engine/engine_window.h"
#include "platform/widget_message_service.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

// Qt's own notes (a run-time folder it defaults, what a platform plug-in
// does not support) are no messages of the engine, whose error stream the
// user and the launcher read; its failures are.
void engineQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << "Tessaly4: " << text.toLocal8Bit().constData() << '\n';
}

// The application object of an engine with a window. Without
// QT_QPA_PLATFORM the desktop's own platform is taken, and "offscreen" last,
// so that a display that cannot be reached ends in a message instead of
// Qt's ending of the process.
QApplication* newApplication()
{
    static int argc = 1;
    static char name[] = "Tessaly4";
    static char platformOption[] = "-platform";
    static char platforms[] = "wayland;xcb;offscreen";
    static char* argv[] = {name, nullptr, nullptr, nullptr};
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    if (asked == nullptr || asked[0] == '\0') {
        argv[1] = platformOption;
        argv[2] = platforms;
        argc = 3;
    }
    qInstallMessageHandler(engineQtMessages);
    auto* application = new QApplication(argc, argv);
    // Numbers stay in the C form for ngspice, the listing and the interpreter.
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

bool offscreenByFallback()
{
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    return (asked == nullptr || asked[0] == '\0') && QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace

extern "C" __attribute__((visibility("default"))) engine::EngineWindowFront*
tessaly4_window_create(engine::EngineWindowModel* model)
{
    if (model == nullptr)
        return nullptr;
    try {
        if (QCoreApplication::instance() == nullptr)
            newApplication();
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || offscreenByFallback())
            return nullptr;
        // The window's questions (Close during a run) are message boxes.
        static platform::WidgetMessageService boxes;
        platform::setMessageService(&boxes);
        auto* window = new engine::EngineWindow(*model);
        window->show();
        return window;
    } catch (const std::exception& e) {
        std::cerr << "Tessaly4: the window cannot be made: " << e.what() << '\n';
        return nullptr;
    }
}
