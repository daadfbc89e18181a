// The Export window of the widget interface: file-export mode over the
// document, its choice remembered by the library.
#include "browser/ui/widget_browser_ui.h"

#include "browser/dialogs/ui/export_window.h"
#include "browser/exports/model_import.h"
#include "browser/netlist/browser_app.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/help_topics.h"
#include "browser/parts/part_index.h"

#include <QApplication>

namespace browser {

int WidgetBrowserUi::RunExport(SpiceDoc& doc)
{
    // The model refers to the application's export choices, not to a copy made here.
    ExportDialogModel model(doc, ExportMode::File, doc.app().exportChoices);
    CExportDlg dialog(model, QApplication::activeWindow());
    // The dialog is captured by reference, which holds because the handler runs only while
    // RunModal below is active. The services are made at the moment of OK, with this dialog as
    // their window.
    dialog.onOK = [&dialog](ExportDialogModel& chosen) {
        ExportFileServices services = WindowExportServices(&dialog);
        // Nothing is captured, so the name resolves to the class's static OpenInTextEditor.
        services.library.openInEditor = [](const std::string& library, const std::string& name) {
            return OpenInTextEditor(library, name);
        };
        services.library.rebuildPartDatabase = RebuildPartDatabase;
        chosen.OnOKFileExport(services);
    };
    dialog.onHelp = [&doc] {
        doc.ui().ShowContextHelp(InstallDirectory() + std::string(help::kBrowserHelpFile), help::kExportDialog);
    };
    // Closing the window in another way than by accepting it counts as Cancel.
    return RunModal(dialog) == QDialog::Accepted ? platform::id::Ok : platform::id::Cancel;
}

} // namespace browser
