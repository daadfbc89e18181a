/*
 * Ties one graph view to an MDI sub-window and passes the view's messages to the main frame's
 * status bar. The title and modified mark are copied from the document by UpdateTitle, so it has
 * to be called again when either changes. Closing is decided in closeEvent, which asks the
 * application to close the document when this is its last window.
 */
#include "viewer/app/ui/child_frame.h"

#include "platform/qt_text.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/app/ui/trova_app.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/document/graph_doc.h"

#include <QCloseEvent>

namespace trova {

CChildFrame::CChildFrame(CTrovaApp& app, graphdoc::CTrovaDoc& document, QWidget* parent)
    : QMdiSubWindow(parent), app_(app), document_(document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    view_ = new viewerdlg::CGraphView(document, app.Program(), this);
    setWidget(view_);
    connect(view_, &viewerdlg::CGraphView::StatusText, this, [this](const QString& text) {
        // The frame is looked up at each signal because there may be none.
        if (CMainFrame* frame = app_.MainFrame()) {
            const std::string shown = platform::fromQString(text);
            if (shown.empty())
                frame->ResetStatusText();
            else
                frame->SetStatusText(&shown, false);
        }
    });
    connect(view_, &viewerdlg::CGraphView::DragMessage, this, [this](const QString& text) {
        if (CMainFrame* frame = app_.MainFrame()) {
            const std::string shown = platform::fromQString(text);
            frame->SetStatusText(&shown, false);
        }
    });
    UpdateTitle();
}

void CChildFrame::UpdateTitle()
{
    // Qt shows the "[*]" placeholder as a modified mark while setWindowModified is true, and hides
    // it otherwise.
    setWindowTitle(platform::toQString(document_.Title()) + QStringLiteral("[*]"));
    setWindowModified(document_.IsModified());
}

// The document closes with its last graph window; the other windows of the
// document go with it.
void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (closing_with_document_) {
        event->accept();
        return;
    }
    CMainFrame* frame = app_.MainFrame();
    // This window is still listed while it closes, so a count of 1 means it is the last one.
    const bool last = !frame || frame->ChildFramesOf(document_).size() <= 1;
    if (!last) {
        event->accept();
        return;
    }
    // A refusal must be passed on with ignore(), or the window would go while its document stays
    // open.
    if (!app_.CloseDocument(document_, true)) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace trova
