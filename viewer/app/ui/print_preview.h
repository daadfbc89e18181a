// The print preview of a graph: the page as it will print, with the choice
// of fit mode, cursors, margins and printer, printing that page and copying
// the graph to the clipboard as SVG and PNG.
#pragma once

#include "viewer/app/print_layout.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QPrintPreviewWidget;
class QPrinter;
class QRadioButton;
class QVBoxLayout;

namespace graphdoc {
class CTrovaDoc;
}

namespace trova {

class CTrovaApp;

class CTrovaPrintPreview : public QDialog {
public:
    // view_size: the client size of the view that started the preview.
    CTrovaPrintPreview(CTrovaApp& app, graphdoc::CTrovaDoc& document, QSize view_size, QWidget* parent);
    ~CTrovaPrintPreview() override;

    PrintLayout GetPrintLayout() const;
    Margins margins;
    bool include_cursors = false;
    QPrinter& Printer() { return *printer_; }

    // The bar's commands.
    void SetFitMode(int mode);
    void SetIncludeCursors(bool on);
    bool OnPrint();
    void OnSetup();
    // Copies the picture; with ask (Shift held), the formats are asked first.
    void CopyToClipboard(bool ask);

private:
    void BuildBar(QVBoxLayout* layout);
    CTrovaApp& app_;
    graphdoc::CTrovaDoc& document_;
    QSize view_size_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_ = nullptr;
    QRadioButton* fit_buttons_[3] = {};
    QCheckBox* cursors_box_ = nullptr;
};

} // namespace trova
