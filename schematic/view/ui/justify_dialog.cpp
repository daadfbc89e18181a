/*
 * Offers three radio buttons for a text's justification and answers the id of the checked one. The
 * position of an id in kIds ties the parts together: the same index picks the caption, the button
 * and the answer, so the arrays must keep one order.
 */
#include "schematic/view/ui/justify_dialog.h"

#include "symbols/shape_text.h"

#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

namespace {

constexpr std::array<int, 3> kIds = {symbols::kJustifyLeft, symbols::kJustifyCenter, symbols::kJustifyRight};
constexpr std::array<const char*, 3> kTexts = {"&Left Justified", "&Center Justified", "&Right Justified"};

std::size_t IndexOf(int id)
{
    for (std::size_t i = 0; i < kIds.size(); ++i)
        if (kIds[i] == id)
            return i;
    // An unknown id becomes index 0, Left, so the result can index the three-element arrays
    // without a further check.
    return 0;
}

} // namespace

int CTextJustifyDlg::KnownJustification(int id)
{
    return kIds[IndexOf(id)];
}

CTextJustifyDlg::CTextJustifyDlg(int justification, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Text Justification"));
    auto* layout = new QVBoxLayout(this);
    for (std::size_t i = 0; i < kIds.size(); ++i) {
        m_buttons[i] = new QRadioButton(QString::fromLatin1(kTexts[i]), this);
        layout->addWidget(m_buttons[i]);
    }
    // Radio buttons under one parent exclude each other, so checking this one is enough to start
    // with a single choice.
    m_buttons[IndexOf(justification)]->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int CTextJustifyDlg::Justification() const
{
    for (std::size_t i = 0; i < kIds.size(); ++i)
        if (m_buttons[i]->isChecked())
            return kIds[i];
    // Reached only when no button is checked.
    return symbols::kJustifyLeft;
}

QRadioButton* CTextJustifyDlg::Button(int justification) const
{
    return m_buttons[IndexOf(justification)];
}

} // namespace schematic
