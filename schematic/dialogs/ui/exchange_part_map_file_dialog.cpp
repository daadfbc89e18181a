/*
 * Asks for the file an export is to write, using a Qt save dialog set up from an
 * ExportFileRequest. ExportFileChooser wraps the same call as a callback for export code that
 * takes a chooser.
 */
#include "schematic/dialogs/ui/exchange_part_map_file_dialog.h"

#include "common/file_name_limits.h"

#include <QFileDialog>

namespace schematic {

std::optional<std::string> RunExportFileDialog(QWidget* parent, const ExportFileRequest& request)
{
    QFileDialog dialog(parent);
    dialog.setObjectName("exportFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Qt's option is the negative one, hence the inversion: confirmOverwrite true clears it and Qt
    // asks before an existing file is taken.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.title.empty())
        dialog.setWindowTitle(QString::fromStdString(request.title));
    QStringList filters;
    for (const std::string& filter : common::NameFiltersOf(request.filter))
        filters << QString::fromStdString(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

ChooseExportFile ExportFileChooser(QWidget* parent)
{
    // The parent pointer is captured by value, so that widget must still exist whenever the
    // chooser is called.
    return [parent](const ExportFileRequest& request) { return RunExportFileDialog(parent, request); };
}

} // namespace schematic
