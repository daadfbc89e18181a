// The schematic editor Drav5.
#include "common/dialogs/ui/program_icon.h"
#include "platform/widget_message_service.h"
#include "schematic/shell/command_line.h"
#include "schematic/shell/ui/drav_app.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// With KORVALEN_TRACE_FIRST_PAINT set, writes "first paint" to standard error
// once the first drawing window (whatever widget an MDI child holds) has
// been painted, for the start-up benchmark; then it takes itself out.
class FirstPaintTrace : public QObject {
public:
    explicit FirstPaintTrace(QApplication& app) : m_app(app) { m_app.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && InsideMdiChild(watched)) {
            m_app.removeEventFilter(this);
            // The line goes out after this paint pass has finished.
            QTimer::singleShot(0, this, [] {
                std::fputs("first paint\n", stderr);
                std::fflush(stderr);
            });
        }
        return false;
    }

private:
    // The widget an MDI child holds, or one inside it (not the child's frame).
    static bool InsideMdiChild(QObject* watched)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (auto* child = qobject_cast<QMdiSubWindow*>(w)) {
                QWidget* content = child->widget();
                return content && (content == widget || content->isAncestorOf(widget));
            }
        return false;
    }

    QApplication& m_app;
};

} // namespace

int main(int argc, char** argv)
{
    // The usage needs no display.
    if (drav5::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc)).help) {
        std::fputs(drav5::UsageText().c_str(), stdout);
        return drav5::kExitOk;
    }
    // A run that only prints needs no display: without one it draws
    // offscreen, and its messages go to standard error.
    const bool onlyPrinting = drav5::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc)).OnlyPrinting();
    platform::drawOffscreenWithoutDisplay(onlyPrinting);
    QApplication qtApp(argc, argv);
    // Qt has taken its own options out of the arguments.
    std::vector<std::string> arguments;
    for (const QString& a : QApplication::arguments().mid(1))
        arguments.push_back(a.toStdString());
    const drav5::CommandLine line = drav5::ParseCommandLine(arguments);
    if (!line.error.empty()) {
        std::fprintf(stderr, "Drav5: %s\n%s", line.error.c_str(), drav5::UsageText().c_str());
        return drav5::kExitUsage;
    }
    QApplication::setApplicationName(QStringLiteral("Drav5"));
    korvalen::SetProgramIcon("korvalen-drav5");
    QApplication::setQuitOnLastWindowClosed(line.Interactive());
    std::unique_ptr<FirstPaintTrace> firstPaint;
    if (qEnvironmentVariableIsSet("KORVALEN_TRACE_FIRST_PAINT"))
        firstPaint = std::make_unique<FirstPaintTrace>(qtApp);
    // A run that only prints shows no box.
    const platform::ProgramMessages messages(onlyPrinting);
    std::string folder = QApplication::applicationDirPath().toStdString();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    int result = drav5::kExitOk;
    {
        drav5::CDrav5App app(folder);
        if (const auto ended = app.InitInstance(line))
            result = *ended;
        else
            result = QApplication::exec() == 0 ? drav5::kExitOk : drav5::kExitStartFailed;
    }
    return result;
}
