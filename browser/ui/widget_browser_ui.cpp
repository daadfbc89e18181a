/*
 * Runs the browser's dialogs and keeps its longer-lived windows. Modal dialogs are built on the
 * stack over the active window, and most copy their result into the caller's reference only after
 * acceptance, so a cancelled dialog assigns nothing back. The error windows live in a map keyed by
 * the document's address, which is why DocumentClosing has to run before that document goes away.
 * The drawing tree is a single window, rebuilt when a document of another program context asks for
 * it.
 */
#include "browser/ui/widget_browser_ui.h"

#include "browser/automation/part_browser.h"
#include "browser/dialogs/ui/alarm_summary_dialog.h"
#include "browser/dialogs/ui/drawing_tree_dialog.h"
#include "browser/dialogs/ui/logic_levels_dialog.h"
#include "browser/dialogs/ui/net_list_editor_dialog.h"
#include "browser/dialogs/ui/net_list_errors_dialog.h"
#include "browser/dialogs/ui/prompt_dialogs.h"
#include "browser/launcher/launcher_windows.h"
#include "browser/netlist/browser_app.h"

#include "platform/qt_text.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTimer>
#include <QWindow>

namespace browser {

WidgetBrowserUi::WidgetBrowserUi()
{
    InstallSimControlServices();
}
// Defined here because the header only forward-declares the window classes its unique_ptr members
// own, and deleting them needs the complete types included above.
WidgetBrowserUi::~WidgetBrowserUi() = default;

std::unique_ptr<LauncherStatusView> WidgetBrowserUi::MakeLauncherStatusView()
{
    return MakeLauncherStatusWindow();
}

// Looks up with find, so asking about a document never adds an entry to the map; hiding and the
// done query rely on the null result.
CNetListErrorsDlg* WidgetBrowserUi::NetListErrorsWindow(const SpiceDoc& doc) const
{
    const auto it = netListErrors_.find(&doc);
    return it == netListErrors_.end() ? nullptr : it->second.get();
}

void WidgetBrowserUi::ShowNetListErrors(SpiceDoc& doc, const std::vector<int>& parts)
{
    auto* browser = dynamic_cast<PartBrowser*>(&doc);
    if (!browser)
        return;
    // Indexing inserts an empty pointer for a new document, and the reference lets the window be
    // created in place; later calls refill the same window.
    auto& window = netListErrors_[&doc];
    if (!window)
        window = std::make_unique<CNetListErrorsDlg>(*browser, QApplication::activeWindow());
    window->Fill(parts);
}

// The window goes with its document, so a document made later at the same
// address never finds it.
void WidgetBrowserUi::DocumentClosing(SpiceDoc& doc)
{
    // Erasing an absent key does nothing, so a document that never opened either window needs no
    // check.
    netListErrors_.erase(&doc);
    alarmSummaries_.erase(&doc);
}

void WidgetBrowserUi::HideNetListErrors(SpiceDoc& doc)
{
    if (CNetListErrorsDlg* window = NetListErrorsWindow(doc))
        window->hide();
}

bool WidgetBrowserUi::NetListErrorsDone(SpiceDoc& doc)
{
    const CNetListErrorsDlg* window = NetListErrorsWindow(doc);
    // Without a window the answer is false, the same as for a list not yet exhausted.
    return window && window->exhausted();
}

// Returns 1 when accepted and 2 for any other ending.
int WidgetBrowserUi::EditLogicLevels(SpiceDoc&, std::array<double, 12>& levels)
{
    CLogicLevelsDlg dialog(levels, QApplication::activeWindow());
    if (RunModal(dialog) != QDialog::Accepted)
        return 2;
    levels = dialog.levels();
    return 1;
}

bool WidgetBrowserUi::EnterText(bool expression, std::string& text)
{
    CEnterTextDlg dialog(expression ? CEnterTextDlg::Kind::Expression : CEnterTextDlg::Kind::Data, text,
                         QApplication::activeWindow());
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    text = dialog.text();
    return true;
}

ClipboardTextState WidgetBrowserUi::ReadClipboardText(std::string& text)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Content of another kind, such as a copied picture, passes this check and is reported as
    // NotText below; text is written only in the Read case.
    if (!data || data->formats().isEmpty())
        return ClipboardTextState::Empty;
    if (!data->hasText())
        return ClipboardTextState::NotText;
    text = platform::fromQString(data->text());
    return ClipboardTextState::Read;
}

bool WidgetBrowserUi::ChooseFileToOpen(const std::string& caption, std::string& path)
{
    const QString chosen =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), platform::toQString(caption), QString());
    if (chosen.isEmpty())
        return false;
    // Converts to the byte encoding Qt uses for file names on this system, so the path can be
    // handed to byte-based file calls.
    path = QFile::encodeName(chosen).toStdString();
    return true;
}

int WidgetBrowserUi::RunNetListEditor(SpiceDoc& doc, int& part)
{
    auto* browser = dynamic_cast<PartBrowser*>(&doc);
    if (!browser)
        return 1;
    CNetListEditorDlg dialog(*browser, netListEditor_, part, QApplication::activeWindow());
    const int code = dialog.DoModal();
    // Written back whatever the end code, so the caller's part follows the editor even when the
    // dialog was not confirmed.
    part = dialog.editor().part();
    return code;
}

bool WidgetBrowserUi::ShowDrawingTree(SpiceDoc& doc, int)
{
    // The window works on one program context's project; a document of
    // another context gets a window of its own context.
    if (!drawingTree_ || drawingTreeApp_ != &doc.app()) {
        drawingTree_ = std::make_unique<CDrawingTreeDlg>(doc.app(), drawingTreeMemory_);
        drawingTreeApp_ = &doc.app();
    }
    // A failed refresh leaves the window object in place, so the next call tries it again without
    // rebuilding.
    if (!drawingTree_->Refresh())
        return false;
    // Kept above the editor's window, which does not own it; raised again
    // once the subdrawings the refresh opened have taken their turn.
    if (QWidget* editor = QApplication::activeWindow(); editor && editor != drawingTree_.get()) {
        // Asking for the id forces the native window into being; before that windowHandle() may be
        // null and no transient parent could be set.
        drawingTree_->winId();
        if (QWindow* handle = drawingTree_->windowHandle())
            handle->setTransientParent(editor->windowHandle());
    }
    drawingTree_->showNormal();
    CDrawingTreeDlg* window = drawingTree_.get();
    const auto bringForward = [window] {
        window->raise();
        window->activateWindow();
    };
    bringForward();
    // Passing the window as context drops the pending call if the window is destroyed first, so
    // the captured raw pointer is not used after deletion.
    QTimer::singleShot(0, window, bringForward);
    return true;
}

} // namespace browser
