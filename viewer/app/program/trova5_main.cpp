// The waveform viewer Trova5.
#include "common/dialogs/ui/program_icon.h"
#include "platform/widget_message_service.h"
#include "viewer/app/app_command_line.h"
#include "viewer/app/ui/trova_app.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The usage needs no display, nor does a headless run.
    const trova::CommandLine given = trova::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (given.help) {
        std::fputs(trova::UsageText().c_str(), stdout);
        return trova::kExitOk;
    }
    platform::drawOffscreenWithoutDisplay(trova::HeadlessRun(given));
    QApplication qt_app(argc, argv);
    // Qt has taken its own options out of the arguments.
    std::vector<std::string> arguments;
    for (const QString& a : QApplication::arguments().mid(1))
        arguments.push_back(a.toStdString());
    const trova::CommandLine line = trova::ParseCommandLine(arguments);
    if (!line.error.empty()) {
        std::fprintf(stderr, "Trova5: %s\n%s", line.error.c_str(), trova::UsageText().c_str());
        return trova::kExitUsage;
    }
    QApplication::setApplicationName(QStringLiteral("Trova5"));
    korvalen::SetProgramIcon("korvalen-trova5");
    QApplication::setQuitOnLastWindowClosed(line.Interactive());
    // A headless run keeps the message service that writes to standard error.
    const platform::ProgramMessages messages(trova::HeadlessRun(line));
    std::string folder = QApplication::applicationDirPath().toStdString();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    int result = trova::kExitOk;
    {
        trova::CTrovaApp app(folder);
        if (const auto ended = app.InitInstance(line))
            result = *ended;
        else
            result = QApplication::exec() == 0 ? trova::kExitOk : trova::kExitStartFailed;
    }
    return result;
}
