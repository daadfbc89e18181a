/*
 * Shows one edit box per entry of kLogicLevelRows, filled from the level its tableIndex picks, and
 * on OK reads them all into a copy that replaces levels_ only once every box has been read.
 */
#include "browser/dialogs/ui/logic_levels_dialog.h"

#include "browser/dialogs/logic_levels.h"
#include "browser/parts/spice_value_controls.h"
#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/data_exchange.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

CLogicLevelsDlg::CLogicLevelsDlg(const std::array<double, 12>& levels, QWidget* parent)
    : QDialog(parent), levels_(levels)
{
    setWindowTitle(QStringLiteral("Mixed Signal Logic Levels"));
    auto* form = new QFormLayout;
    for (std::size_t row = 0; row < kLogicLevelRows.size(); ++row) {
        const LogicLevelRow& r = kLogicLevelRows[row];
        // The row is the place on screen, tableIndex the place in levels_; a first row with
        // tableIndex 3 would show levels_[3] yet be kept in fields_[0].
        auto* field = NamedControl(new QLineEdit, r.controlId);
        SetWindowSpiceValue(field, levels_[static_cast<std::size_t>(r.tableIndex)]);
        form->addRow(QString::fromLatin1(r.label), field);
        fields_[row] = field;
    }
    auto* note = new QLabel(QString::fromLatin1(kLogicLevelsNote));
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

void CLogicLevelsDlg::accept()
{
    platform::DataExchange dx(this, true);
    for (std::size_t row = 0; row < kLogicLevelRows.size(); ++row)
        dx.addControl(kLogicLevelRows[row].controlId, fields_[row]);
    // Parsing goes into a copy, so a refusal at the fifth box leaves levels_ without the four
    // values already read.
    std::array<double, 12> read = levels_;
    try {
        for (const LogicLevelRow& r : kLogicLevelRows)
            DDX_SpiceValue(dx, r.controlId, read[static_cast<std::size_t>(r.tableIndex)]);
    } catch (const platform::DataExchangeFailure&) {
        return;
    }
    levels_ = read;
    QDialog::accept();
}

} // namespace browser
