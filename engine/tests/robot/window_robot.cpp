// A scripted user for the end-to-end test of the engine's window, loaded
// into the programs of the test with LD_PRELOAD: in every Qt application it
// looks at the top-level windows a few times a second and
//  - in the launcher's window, chooses Run > Simulate once
//    (KORVALEN_ROBOT_SIMULATE=1), after ticking "Simulator Pause" in its
//    Simulation Control dialog (KORVALEN_ROBOT_PAUSE=1), and copies its
//    status display into a file (KORVALEN_ROBOT_STATUS=file);
//  - in the engine's window, presses Run once it can be pressed
//    (KORVALEN_ROBOT_RUN=1), and saves a picture of the window while the run
//    goes on (KORVALEN_ROBOT_SHOT=file; KORVALEN_ROBOT_SCREEN=file the
//    whole screen at that moment, on a display server).
// It is built for the tests only and never installed.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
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

// In the Simulation Control dialog: ticks "Simulator Pause" and presses OK.
bool choosePausedStart(QWidget& dialog)
{
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->text() == QLatin1String("Simulator Pause")) {
            if (box->checkState() != Qt::Checked)
                box->click();
            if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
                buttons->button(QDialogButtonBox::Ok)->click();
            return true;
        }
    return false;
}

// Triggers the action once this look is over: an action that opens a modal
// dialog runs its loop outside the timer, whose next looks then serve it.
bool triggerAction(QWidget& window, const char* text)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == QLatin1String(text)) {
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
            return true;
        }
    return false;
}

void look()
{
    static bool simulated = false;
    static bool ran = false;
    static bool shot = false;
    static bool pauseAsked = false;
    static bool pauseChosen = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (qobject_cast<QDialog*>(top) && top->windowTitle() == QLatin1String("Simulation Control")) {
            if (pauseAsked && !pauseChosen)
                pauseChosen = choosePausedStart(*top);
        } else if (top->objectName() == QLatin1String("engineWindow")) {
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
            if (flag("KORVALEN_ROBOT_PAUSE") && !pauseChosen) {
                if (!pauseAsked) {
                    pauseAsked = true;
                    triggerAction(*main, "Simulation Control...");
                }
                continue;
            }
            simulated = triggerAction(*main, "Simulate");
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
