// The schematic editor Drav5.
#include "platform/widget_message_service.h"
#include "schematic/shell/command_line.h"
#include "schematic/shell/ui/drav_app.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The usage needs no display.
    if (drav5::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc)).help) {
        std::fputs(drav5::UsageText().c_str(), stdout);
        return drav5::kExitOk;
    }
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
    QApplication::setQuitOnLastWindowClosed(line.Interactive());
    platform::WidgetMessageService messages;
    platform::setMessageService(&messages);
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
    platform::setMessageService(nullptr);
    return result;
}
