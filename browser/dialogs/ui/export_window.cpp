/*
 * Lets the user pick an export entry and supplies the file services an export needs. The list
 * mirrors the model: each selection change goes straight to the model, and OK hands that same
 * model to onOK. The window keeps only a reference, so the model must outlive it.
 */
#include "browser/dialogs/ui/export_window.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/file_name_limits.h"
#include "platform/qt_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace browser {

CExportDlg::CExportDlg(ExportDialogModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Export"));
    selection_ = korvalen::NamedControl(new QComboBox, kSelection);
    for (const ExportListEntry& entry : model_.Entries())
        selection_->addItem(platform::toQString(entry.text), entry.index);
    // Set before the signal is connected, so the initial selection is not reported to the model as
    // a change.
    selection_->setCurrentIndex(model_.SelectedEntry());
    connect(selection_, &QComboBox::currentIndexChanged, this, [this](int position) {
        // The position is -1 when nothing is selected. Otherwise the model gets the entry's own
        // index, not its place in the list: the first row may carry index 3.
        if (position >= 0)
            model_.OnSelChangeSelection(selection_->itemData(position).toInt());
    });
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Selection:"));
    label->setBuddy(selection_);
    row->addWidget(label);
    row->addWidget(selection_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(korvalen::OkCancelHelpButtons(*this, onHelp));
    setMinimumWidth(280);
}

void CExportDlg::accept()
{
    // onOK is optional; without it OK just closes the window.
    if (onOK)
        onOK(model_);
    QDialog::accept();
}

ExportFileServices WindowExportServices(QWidget* parent)
{
    ExportFileServices services;
    // The lambda keeps the parent pointer, so the services must not be used after that widget is
    // gone.
    services.chooseFile = [parent](const std::string& filter, const std::string& defaultPath,
                                   const std::string& extension) -> std::optional<std::string> {
        QFileDialog dialog(parent, QStringLiteral("Export"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        for (const std::string& nameFilter : common::NameFiltersOf(filter))
            filters << platform::toQString(nameFilter);
        dialog.setNameFilters(filters);
        // Drops the leading dot: ".txt" becomes "txt". An extension of one character or none is
        // passed unchanged.
        dialog.setDefaultSuffix(platform::toQString(extension.size() > 1 ? extension.substr(1) : extension));
        dialog.selectFile(platform::toQString(defaultPath));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return platform::fromQString(dialog.selectedFiles().front());
    };
    services.subdrawingLibraryPath = UserLibraryPath(kSubdrawingLibraryName);
    return services;
}

} // namespace browser
