/*
 * Asks for a single whole number in each of two small modal dialogs, one for the digits of voltage
 * labels and one for the smallest printed line width. Both start from the caller's value and check
 * the text only on OK: a number in range is stored and closes the dialog, anything else leaves it
 * open with the text selected for retyping. After Cancel the getters still return the starting
 * value.
 */
#include "schematic/dialogs/ui/digits_dialog.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/digits.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace schematic {

CSigDigitsDlg::CSigDigitsDlg(int digits, QWidget* parent)
    : QDialog(parent), m_digits(digits), m_field(NamedControl(new QSpinBox, kDigitsField))
{
    setWindowTitle(QStringLiteral("Significant Digits"));
    // The field takes any number; the range is checked on OK, with the message.
    m_field->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    m_field->setValue(digits);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Number of digits to display for:")), 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("OP Voltage Labels:")), 1, 0);
    grid->addWidget(m_field, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("digits")), 1, 2);
    auto* layout = new QVBoxLayout(this);
    // The labels and the field were made without a parent; attaching the grid gives them to the
    // dialog, which then deletes them.
    layout->addLayout(grid);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

int CSigDigitsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSigDigitsDlg::accept()
{
    // For example, 9 lies above the range of 3 to 8, so no value comes back and m_digits keeps its
    // old number.
    const std::optional<int> digits =
        IntegerInRange(platform::fromQString(m_field->cleanText()), kMinSigDigits, kMaxSigDigits);
    if (!digits) {
        m_field->setFocus();
        m_field->selectAll();
        return;
    }
    m_digits = *digits;
    QDialog::accept();
}

CMinPrintWidthDlg::CMinPrintWidthDlg(int width, QWidget* parent)
    : QDialog(parent), m_width(width), m_field(NamedControl(new QLineEdit, kWidthField))
{
    setWindowTitle(QStringLiteral("Minimum Printing Line Width"));
    m_field->setText(QString::number(width));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Minimum Line Width:")), 0, 0);
    grid->addWidget(m_field, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("/ 100 mm")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Specify a minimum printing line width when\n"
                                              "the printed schematic must be reduced for publication.")),
                    1, 0, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

int CMinPrintWidthDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CMinPrintWidthDlg::accept()
{
    // Zero is allowed. The unit is 1/100 mm, so an entry of 250 means 2.5 mm.
    const std::optional<int> width = IntegerInRange(platform::fromQString(m_field->text()), 0, kMaxMinPrintWidth);
    if (!width) {
        m_field->setFocus();
        m_field->selectAll();
        return;
    }
    m_width = *width;
    QDialog::accept();
}

} // namespace schematic
