/*
 * Lets the user pick full scale, double scale or a typed factor, and keeps the last accepted value
 * in m_factor. The constructor fills the controls from a ScaleFactorChoice, a button click updates
 * it, and accept hands it the typed text and asks it for the factor. Cancel leaves m_factor
 * unchanged.
 */
#include "schematic/dialogs/ui/zoom_scale_dialog.h"

#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

namespace {
// Matches the four characters that SetCustomText keeps, so the field never shows text that would
// be cut off: typing 0.255 stops at 0.25.
constexpr int kMaxCustomCharacters = 4;
}

CScaleFactorDlg::CScaleFactorDlg(double factor, QWidget* parent)
    : QDialog(parent), m_choice(factor), m_factor(factor), m_customField(NamedControl(new QLineEdit, kCustomField))
{
    setWindowTitle(QStringLiteral("Default Scale Factor"));
    const char* captions[3] = {"Full Scale", "2x Scale", ""};
    auto* grid = new QGridLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = NamedControl(new QRadioButton(QString::fromLatin1(captions[i])), kFullScale + i);
        group->addButton(m_buttons[i]);
        grid->addWidget(m_buttons[i], i, 0);
        connect(m_buttons[i], &QRadioButton::clicked, this, [this, i] { OnButton(i); });
    }
    m_customField->setMaxLength(kMaxCustomCharacters);
    m_customField->setText(platform::toQString(m_choice.CustomText()));
    grid->addWidget(m_customField, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("x Scale")), 2, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    // The controls in the grid were made without a parent; adding it to the dialog's own layout
    // gives them one, and with it their deletion.
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CScaleFactorDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // setChecked does not emit clicked, so OnButton does not run here and the field's state has to
    // be set separately.
    m_buttons[m_choice.ButtonIndex()]->setChecked(true);
    m_customField->setEnabled(m_choice.ButtonIndex() == ScaleFactorChoice::kCustomScale);
    if (m_customField->isEnabled()) {
        m_customField->setFocus();
        m_customField->selectAll();
    }
}

int CScaleFactorDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CScaleFactorDlg::OnButton(int index)
{
    m_choice.SetButtonIndex(index);
    const bool custom = index == ScaleFactorChoice::kCustomScale;
    m_customField->setEnabled(custom);
    if (custom) {
        m_customField->setFocus();
        m_customField->selectAll();
    }
}

void CScaleFactorDlg::accept()
{
    m_choice.SetCustomText(platform::fromQString(m_customField->text()));
    const std::optional<double> factor = m_choice.Factor();
    // The dialog stays open and the text is selected so that typing replaces it. Only the custom
    // button can lead here, as the fixed scales ignore the text.
    if (!factor) {
        m_customField->setFocus();
        m_customField->selectAll();
        return;
    }
    m_factor = *factor;
    QDialog::accept();
}

} // namespace schematic
