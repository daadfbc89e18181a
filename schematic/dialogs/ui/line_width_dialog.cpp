/*
 * Builds a modal window in which a line width is picked from presets or typed, and reports the
 * result only on OK. Handlers change nothing but m_choice and then redraw the controls from it
 * through ShowChoice, so the model, not the widgets, holds the truth. Typing is the exception:
 * accepted text stays as the user left it. RunLineWidthDialog wraps the whole exchange for
 * callers.
 */
#include "schematic/dialogs/ui/line_width_dialog.h"

#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

namespace {

// Position i here must match position i of unitNames in the constructor: a click on button i sends
// kUnitButtons[i] to the model, and ShowChoice checks the button whose entry equals the model's
// units.
constexpr int kUnitButtons[3] = {kLineUnitsPoints, kLineUnitsInches, kLineUnitsMillimetres};
constexpr int kMaxCustomCharacters = 5;

} // namespace

CLineWidthDlg::CLineWidthDlg(std::int32_t width, int unitsButton, const std::string& caption, QWidget* parent)
    : QDialog(parent), m_choice(width, unitsButton),
      m_custom(NamedControl(new QRadioButton(QStringLiteral("Custom")), kLineWidthCustomButton)),
      m_customField(NamedControl(new QLineEdit, kCustomField)), m_unitLabel(NamedControl(new QLabel, kUnitLabel))
{
    setWindowTitle(caption.empty() ? QStringLiteral("Line Width") : platform::toQString(caption));
    auto* widthBox = new QGroupBox(QStringLiteral("Width"));
    auto* widthRows = new QGridLayout(widthBox);
    auto* widthGroup = new QButtonGroup(this);
    for (int choice = 0; choice <= kLineWidthPresets; ++choice) {
        // The choice number serves as array index, grid row and offset of the control id, and 0 is
        // the default width. With five presets, choices 0 to 5 fill rows 0 to 5 and Custom takes
        // row 6.
        m_widths[choice] = NamedControl(new QRadioButton, kLineWidthDefaultButton + choice);
        widthGroup->addButton(m_widths[choice]);
        widthRows->addWidget(m_widths[choice], choice, 0, 1, 2);
        connect(m_widths[choice], &QRadioButton::clicked, this, [this, choice] { OnWidthButton(choice); });
    }
    widthGroup->addButton(m_custom);
    widthRows->addWidget(m_custom, kLineWidthPresets + 1, 0);
    m_customField->setMaxLength(kMaxCustomCharacters);
    widthRows->addWidget(m_customField, kLineWidthPresets + 1, 1);
    widthRows->addWidget(m_unitLabel, kLineWidthPresets + 1, 2);

    auto* unitBox = new QGroupBox(QStringLiteral("Units"));
    auto* unitRows = new QVBoxLayout(unitBox);
    auto* unitGroup = new QButtonGroup(this);
    const char* unitNames[3] = {"Points", "Inches", "mm"};
    for (int i = 0; i < 3; ++i) {
        m_units[i] = NamedControl(new QRadioButton(QString::fromLatin1(unitNames[i])), kUnitButtons[i]);
        unitGroup->addButton(m_units[i]);
        unitRows->addWidget(m_units[i]);
        connect(m_units[i], &QRadioButton::clicked, this, [this, i] { OnUnits(kUnitButtons[i]); });
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* body = new QHBoxLayout;
    body->addWidget(widthBox);
    body->addWidget(unitBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_custom, &QRadioButton::clicked, this, [this] { OnCustomButton(); });
    connect(m_customField, &QLineEdit::textEdited, this, [this](const QString& t) { OnCustomEdited(t); });
    // Runs last because it writes to every width and unit button, so both arrays must be filled by
    // now.
    ShowChoice();
}

int CLineWidthDlg::DoModal()
{
    // Qt's rejected code is 0, while callers compare with IDCANCEL, which is 2, so the result is
    // translated.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CLineWidthDlg::ShowChoice()
{
    const LineWidthUnits units = m_choice.Units();
    for (int choice = 0; choice <= kLineWidthPresets; ++choice) {
        // Preset labels depend on the units, so they are rewritten on each refresh. Neither
        // setChecked nor setText emits the clicked and textEdited signals connected above, so a
        // refresh cannot call the handlers again.
        m_widths[choice]->setText(platform::toQString(PresetLineWidthLabel(choice, units)));
        m_widths[choice]->setChecked(m_choice.Choice() == choice);
    }
    for (int i = 0; i < 3; ++i)
        m_units[i]->setChecked(kUnitButtons[i] == units);
    const bool custom = m_choice.Choice() == kLineWidthCustom;
    m_custom->setChecked(custom);
    m_customField->setEnabled(custom);
    m_customField->setReadOnly(!custom);
    m_customField->setText(platform::toQString(m_choice.CustomText()));
    m_unitLabel->setText(platform::toQString(LineUnitsLabel(units)));
}

void CLineWidthDlg::OnUnits(int button)
{
    m_choice.SetUnits(button);
    ShowChoice();
}

void CLineWidthDlg::OnWidthButton(int choice)
{
    m_choice.ChoosePreset(choice);
    ShowChoice();
}

void CLineWidthDlg::OnCustomButton()
{
    m_choice.ChooseCustom();
    ShowChoice();
    // Must follow ShowChoice: setText there drops any selection, and a field that is still
    // disabled would not take the focus.
    m_customField->selectAll();
    m_customField->setFocus();
}

void CLineWidthDlg::OnCustomEdited(const QString& text)
{
    // Refused text is replaced by the last text the model holds. Accepted text is not written
    // back, because setText would move the cursor to the end while the user is still typing.
    if (!m_choice.TypeCustomText(platform::fromQString(text)))
        m_customField->setText(platform::toQString(m_choice.CustomText()));
}

std::optional<LineWidthAnswer> RunLineWidthDialog(QWidget* parent, std::int32_t width, int unitsButton,
                                                  const std::string& caption)
{
    CLineWidthDlg dialog(width, unitsButton, caption, parent);
    // Cancel gives no value at all, which keeps it apart from an answer of width 0, the one-pixel
    // line.
    if (dialog.DoModal() != CLineWidthDlg::IDOK)
        return std::nullopt;
    return LineWidthAnswer{dialog.Choice().Width(), dialog.Choice().Units()};
}

} // namespace schematic
