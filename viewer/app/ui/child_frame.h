// A graph window: an MDI sub-window holding one view of a document. Closing
// the last graph window of a document closes the document, asking first
// when it is modified.
#pragma once

#include <QMdiSubWindow>

namespace graphdoc {
class CTrovaDoc;
}
namespace viewerdlg {
class CGraphView;
}

namespace trova {

class CTrovaApp;

class CChildFrame : public QMdiSubWindow {
public:
    CChildFrame(CTrovaApp& app, graphdoc::CTrovaDoc& document, QWidget* parent = nullptr);
    graphdoc::CTrovaDoc& Document() const { return document_; }
    viewerdlg::CGraphView* View() const { return view_; }
    // Set when the document itself is closing: the window goes without asking.
    void SetClosingWithDocument() { closing_with_document_ = true; }
    void UpdateTitle();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CTrovaApp& app_;
    graphdoc::CTrovaDoc& document_;
    viewerdlg::CGraphView* view_ = nullptr;
    bool closing_with_document_ = false;
};

} // namespace trova
