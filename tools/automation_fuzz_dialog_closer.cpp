// The user of the automation fuzz's programs, loaded into them with
// LD_PRELOAD: in every Qt application with windows it closes each modal
// dialog and popup menu a short time after it opens (KORVALEN_DIALOG_CLOSER_MS,
// default 150 ms), as a user who answers at once would: every third dialog
// with its default answer (accept), the others with Cancel (reject). Without
// it a call that opens a dialog under the offscreen platform would hold its
// answer for ever. Built for the tests only and never installed.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

struct OpenDialog {
    QPointer<QWidget> widget;
    QElapsedTimer seen;
    int closed = 0; // dialogs closed so far (picks accept or reject)
};

int closeAfterMs()
{
    const char* value = std::getenv("KORVALEN_DIALOG_CLOSER_MS");
    const int ms = value != nullptr ? std::atoi(value) : 150;
    return ms > 0 ? ms : 150;
}

void closeOne(QWidget* widget, int closed)
{
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        if (closed % 3 == 2)
            dialog->accept();
        else
            dialog->reject();
    } else {
        widget->close();
    }
}

void look(OpenDialog& open, int delayMs)
{
    QWidget* current = QApplication::activePopupWidget();
    if (current == nullptr)
        current = QApplication::activeModalWidget();
    if (current == nullptr) {
        open.widget = nullptr;
        return;
    }
    if (open.widget != current) {
        open.widget = current;
        open.seen.start();
        return;
    }
    if (open.seen.elapsed() < delayMs)
        return;
    closeOne(current, open.closed++);
    open.widget = nullptr;
}

void startClosing()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return; // no windows in this program
    auto* timer = new QTimer(QCoreApplication::instance());
    auto* open = new OpenDialog;
    const int delayMs = closeAfterMs();
    QObject::connect(timer, &QTimer::timeout, [open, delayMs] { look(*open, delayMs); });
    QObject::connect(timer, &QObject::destroyed, [open] { delete open; });
    timer->start(25);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startClosing)
