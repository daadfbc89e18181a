// The help side of the widget interface: help pages open in the desktop's
// web browser at their topic's anchor.
#include "browser/ui/widget_browser_ui.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>

namespace browser {

namespace {

void TellHelpProblem(const std::string& text)
{
    platform::messages().show(text, "Help", platform::mb::IconWarning);
}

} // namespace

void WidgetBrowserUi::ShowContextHelp(const std::string& file, int topic)
{
    OpenHelpPage(ContextHelpPage(file, topic));
}

void WidgetBrowserUi::ShowHtmlHelp(const std::string& location)
{
    OpenHelpPage(HtmlHelpPage(location));
}

void WidgetBrowserUi::OpenHelpPage(const HelpPage& page)
{
    // Help locations come from model libraries too: only pages of the
    // install tree's Help folder are handed to another program.
    if (!IsInHelpFolder(page.file)) {
        TellHelpProblem("The help file " + page.file + " is not in the help folder of the installation.");
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(page.file, error)) {
        TellHelpProblem("The help file " + page.file + " was not found.");
        return;
    }
    const QUrl url = platform::nativeFileUrl(page.file, page.anchor);
    const bool opened = openHelpUrl ? openHelpUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        TellHelpProblem("No program of this desktop opens the help file " + page.file + ".");
}

} // namespace browser
