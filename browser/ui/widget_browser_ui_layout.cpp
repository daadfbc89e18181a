// The layout database questions of the widget interface: the database to
// back-annotate from, and the layout among several.
#include "browser/ui/widget_browser_ui.h"

#include "platform/qt_text.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QStringList>

namespace browser {

std::optional<std::string> WidgetBrowserUi::ChooseLayoutDatabase(const std::string& defaultPath)
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Open"), platform::toQString(defaultPath),
                       QStringLiteral("Bartels Project Files (*.DDB *.ddb);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("DDB"));
    dialog.selectFile(platform::toQString(defaultPath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return platform::fromQString(dialog.selectedFiles().front());
}

std::optional<std::string> WidgetBrowserUi::ChooseLayout(const std::vector<std::string>& layouts)
{
    QStringList items;
    for (const std::string& layout : layouts)
        items << platform::toQString(layout);
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(QApplication::activeWindow(), QStringLiteral("Select"),
                              QStringLiteral("Select the desired layout to back annotate."), items, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    return platform::fromQString(chosen);
}

} // namespace browser
