// The layout database questions of the widget interface: the database to
// back-annotate from, and the layout among several.
#include "browser/ui/widget_browser_ui.h"

#include "browser/dialogs/ui/select_window.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QFileDialog>

namespace browser {

std::optional<std::string> WidgetBrowserUi::ChooseLayoutDatabase(const std::string& defaultPath)
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Open"), platform::toQString(defaultPath),
                       QStringLiteral("Bartels Project Files (*.DDB *.ddb);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("DDB"));
    // The path went to the constructor as the starting place; selecting it here also puts the file
    // name into the dialog.
    dialog.selectFile(platform::toQString(defaultPath));
    // An accepted dialog with an empty selection is treated like a cancelled one, so front() below
    // has an element to read.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return platform::fromQString(dialog.selectedFiles().front());
}

std::optional<std::string> WidgetBrowserUi::ChooseLayout(const std::vector<std::string>& layouts)
{
    // The model gets the address of the caller's vector, so the list must stay unchanged until the
    // index is used below.
    SelectListModel model(&layouts, kSelectLayoutPrompt);
    CSelectDlg dialog(model, QApplication::activeWindow());
    const int result = runModal ? runModal(dialog) : dialog.exec();
    const int chosen = model.ChosenIndex();
    // The negative index is ruled out before the cast, where -1 would become a huge position.
    if (result != QDialog::Accepted || chosen < 0)
        return std::nullopt;
    return layouts[static_cast<std::size_t>(chosen)];
}

} // namespace browser
