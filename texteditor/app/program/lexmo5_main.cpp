// The text editor Lexmo5.
#include "platform/widget_message_service.h"
#include "texteditor/app/lexmo_command_line.h"
#include "texteditor/app/ui/lexmo_app.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

// Reads the command line before Qt starts, so usage and errors go to the console and end the
// program early.
int main(int argc, char** argv)
{
    // The usage needs no display.
    const texteditor::LexmoCommandLine given =
        texteditor::ParseLexmoCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Help is looked at before the error: "--help --bogus" prints the usage and ends with 0.
    if (given.help) {
        std::fputs(texteditor::LexmoUsageText().c_str(), stdout);
        return texteditor::kLexmoExitOk;
    }
    if (!given.error.empty()) {
        std::fprintf(stderr, "Lexmo5: %s\n%s", given.error.c_str(), texteditor::LexmoUsageText().c_str());
        return texteditor::kLexmoExitUsage;
    }
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexmo5"));
    QApplication::setOrganizationName(QStringLiteral("Korvalen"));
    const platform::ProgramMessages messages(false);
    int result = texteditor::kLexmoExitOk;
    {
        // The inner block destroys the editor while the Qt application still exists.
        texteditor::CLexmoApp app;
        // A value means the program is already finished and is its exit code; without one the
        // event loop runs.
        if (const auto ended = app.InitInstance(given))
            result = *ended;
        else
            result = QApplication::exec() == 0 ? texteditor::kLexmoExitOk : texteditor::kLexmoExitStartFailed;
    }
    return result;
}
