// A scripted user for the end-to-end test of the engine's window, loaded
// into the programs of the test with LD_PRELOAD: in every Qt application it
// looks at the top-level windows a few times a second and
//  - in the launcher's window, chooses Run > Simulate once
//    (KORVALEN_ROBOT_SIMULATE=1) and copies its status display into a file
//    (KORVALEN_ROBOT_STATUS=file);
//  - in the engine's window, presses Run once it can be pressed
//    (KORVALEN_ROBOT_RUN=1), and saves a picture of the window while the run
//    goes on (KORVALEN_ROBOT_SHOT=file; KORVALEN_ROBOT_SCREEN=file the
//    whole screen at that moment, on a display server).
// It is built for the tests only and never installed.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

bool flag(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void look()
{
    static bool simulated = false;
    static bool ran = false;
    static bool shot = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == QLatin1String("engineWindow")) {
            auto* run = top->findChild<QPushButton*>(QStringLiteral("runButton"));
            if (!ran && run != nullptr && run->isEnabled() && flag("KORVALEN_ROBOT_RUN")) {
                ran = true;
                run->click();
            }
            const auto* state = top->findChild<QLabel*>(QStringLiteral("state"));
            const char* file = std::getenv("KORVALEN_ROBOT_SHOT");
            if (!shot && file != nullptr && state != nullptr && state->text() == QLatin1String("Running")) {
                shot = true;
                top->grab().save(QString::fromLocal8Bit(file));
                if (const char* screen = std::getenv("KORVALEN_ROBOT_SCREEN"))
                    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(screen));
            }
        } else if (auto* main = qobject_cast<QMainWindow*>(top); main != nullptr) {
            const char* statusFile = std::getenv("KORVALEN_ROBOT_STATUS");
            const auto* status = main->findChild<QPlainTextEdit*>();
            if (statusFile != nullptr && status != nullptr)
                std::ofstream(statusFile) << status->toPlainText().toStdString();
            if (simulated || !flag("KORVALEN_ROBOT_SIMULATE"))
                continue;
            for (QAction* action : main->findChildren<QAction*>()) {
                if (action->text() == QLatin1String("Simulate")) {
                    simulated = true;
                    action->trigger();
                    break;
                }
            }
        }
    }
}

void startRobot()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return; // no windows in this program
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] { look(); });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startRobot)
