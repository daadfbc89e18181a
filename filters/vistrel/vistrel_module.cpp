// The library of "Trova.VistrelFilter". When several instruments answer,
// a program with windows is shown the list to choose from ("Select the
// Oscilloscope"); a headless client gets the first found, the configured
// instruments coming first.
#include "filters/frame/filter_library.h"
#include "filters/vistrel/instrument_selection.h"
#include "filters/vistrel/vistrel_filter.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

using filters::vistrel::InstrumentSelection;

// The instrument list: OK takes the selected line unless its instrument
// did not answer (then only the error beep); Identify asks the selected
// instrument who it is; a double click is OK.
class CVistrelSelectDlg : public QDialog {
public:
    explicit CVistrelSelectDlg(InstrumentSelection& selection) : selection_(selection)
    {
        setWindowTitle("Select the Oscilloscope");
        auto* layout = new QVBoxLayout(this);
        list_ = new QListWidget(this);
        for (std::size_t i = 0; i < selection_.size(); ++i)
            list_->addItem(QString::fromStdString(selection_.Line(i)));
        list_->setCurrentRow(0);
        layout->addWidget(list_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        identify_ = buttons->addButton("Identify", QDialogButtonBox::ActionRole);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &CVistrelSelectDlg::choose);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(list_, &QListWidget::itemDoubleClicked, this, &CVistrelSelectDlg::choose);
        connect(identify_, &QPushButton::clicked, this, &CVistrelSelectDlg::identify);
        connect(list_, &QListWidget::currentRowChanged, this, [this] { show_identify_state(); });
        show_identify_state();
    }
    int chosen() const { return list_->currentRow(); }

private:
    std::size_t row() const { return static_cast<std::size_t>(std::max(list_->currentRow(), 0)); }
    void show_identify_state() { identify_->setEnabled(list_->currentRow() >= 0 && !selection_.Identified(row())); }
    void choose()
    {
        if (list_->currentRow() < 0 || !selection_.CanChoose(row())) {
            QApplication::beep();
            return;
        }
        accept();
    }
    void identify()
    {
        const std::size_t r = row();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        filters::vistrel::CVistrelFilter probe;
        selection_.SetIdentification(r, probe.Identify(selection_.Resource(r)));
        QApplication::restoreOverrideCursor();
        list_->item(list_->currentRow())->setText(QString::fromStdString(selection_.Line(r)));
        show_identify_state();
    }
    InstrumentSelection& selection_;
    QListWidget* list_ = nullptr;
    QPushButton* identify_ = nullptr;
};

// The chooser of the filters this library makes; -1 when the user cancels.
int chooseInstrument(const std::vector<std::string>& resources, std::vector<std::string>& identifications)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return resources.empty() ? -1 : 0;
    InstrumentSelection selection(resources);
    CVistrelSelectDlg dialog(selection);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    identifications = selection.identifications();
    return dialog.chosen();
}

platform::Dispatch* makeVistrelFilter(filters::FilterLibrary& library)
{
    filters::vistrel::ScopeOptions options;
    options.chooser = chooseInstrument;
    return new filters::vistrel::CVistrelFilter(std::move(options), &library);
}

} // namespace

KORVALEN_FILTER_LIBRARY("{9B6080FE-1D2C-440B-8258-934663BB9DCC}", "Trova.VistrelFilter", "libvistrel_filter.so",
                        makeVistrelFilter)
