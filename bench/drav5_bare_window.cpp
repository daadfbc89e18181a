// The reference for the editor's start-up figure: the least a Qt program of
// this kind does before its first drawing window is on the screen (a main
// window over an MDI area holding one child). It writes "first paint" to
// standard error once the child's widget has been painted, as Drav5 does
// with KORVALEN_TRACE_FIRST_PAINT set, and ends.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& content) : m_content(content) { m_content.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_content && event->type() == QEvent::Paint) {
            m_content.removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                std::fputs("first paint\n", stderr);
                std::fflush(stderr);
                QApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget& m_content;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow frame;
    auto* area = new QMdiArea;
    frame.setCentralWidget(area);
    auto* content = new QWidget;
    const FirstPaint trace(*content);
    QMdiSubWindow* child = area->addSubWindow(content);
    child->setWindowTitle(QStringLiteral("Drawing1"));
    frame.resize(1024, 768);
    frame.show();
    child->showMaximized();
    return QApplication::exec();
}
