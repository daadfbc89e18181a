// The fault-tree design window of a document, and the text editor it shows a
// written report in.
#include "browser/ui/widget_browser_ui.h"

#include "browser/dialogs/ui/fault_tree_window.h"
#include "browser/launcher/text_editor_link.h"
#include "browser/netlist/spice_doc.h"

#include <QApplication>

namespace browser {

bool WidgetBrowserUi::OpenInTextEditor(const std::string& path, const std::string& searchText)
{
    return browser::OpenInTextEditor(path, searchText);
}

int WidgetBrowserUi::RunFaultTreeDesign(SpiceDoc& doc)
{
    CFaultTreeDesignDlg::Hooks hooks;
    hooks.openInTextEditor = [](const std::string& path) { return OpenInTextEditor(path, ""); };
    hooks.runModal = runModal;
    CFaultTreeDesignDlg window(doc, faultTreeMemory, std::move(hooks), QApplication::activeWindow());
    return RunModal(window) == QDialog::Accepted ? 1 : 2;
}

} // namespace browser
