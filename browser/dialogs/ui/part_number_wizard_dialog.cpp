/*
 * Builds a window of radio groups from a WizardForm and turns the user's picks back into
 * WizardChoices. The constructor lays out the groups through MakeGroupBox, which presets each from
 * choices_ and records it in groups_; accept walks the same records to write the checked indexes
 * back. A button's index within its group is the value stored for the member, so layout and
 * reading must count alike. Cancel leaves choices_ as it was given.
 */
#include "browser/dialogs/ui/part_number_wizard_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace browser {

namespace cmp = browser::components;

namespace {

// A string_view need not end in a zero byte, so the length is passed along.
QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A multi-line button breaks after its first ", ".
QString ButtonText(const cmp::WizardLine& line)
{
    QString text = Q(line.text);
    if (line.kind == cmp::WizardLineKind::MultiLineButton) {
        // Just the first separator is broken: "A, B, C" becomes "A," above "B, C". A text without
        // one stays on a single line.
        const qsizetype comma = text.indexOf(QStringLiteral(", "));
        if (comma >= 0)
            text.replace(comma, 2, QStringLiteral(",\n"));
    }
    return text;
}

// Groups with more buttons than this start the second column.
constexpr int kColumnButtons = 12;

} // namespace

CPartNumberWizardDlg::CPartNumberWizardDlg(const cmp::WizardForm& form, cmp::WizardChoices start, QWidget* parent)
    : QDialog(parent), choices_(std::move(start)), value_(new QLineEdit)
{
    setWindowTitle(Q(form.caption));
    value_->setText(QString::fromStdString(choices_.value));
    value_->setReadOnly(form.valueReadOnly);
    // A value the user picked from the table shows as not editable.
    if (form.valueReadOnly) {
        QPalette greyed = value_->palette();
        greyed.setColor(QPalette::Base, greyed.color(QPalette::Window));
        value_->setPalette(greyed);
    }

    auto* valueRow = new QFormLayout;
    valueRow->addRow(QStringLiteral("Value"), value_);
    // The groups fill two columns, a new column starting when the first
    // holds about as many buttons as the tallest wizard needs.
    auto* columns = new QGridLayout;
    int row = 0;
    int column = 0;
    int buttonsInColumn = 0;
    for (const cmp::WizardGroup& group : form.groups) {
        const int count = cmp::ButtonCount(group);
        // Groups of 5, 6 and 4 buttons: 5 and 6 make 11 and share the first column, 11 + 4 = 15 is
        // over 12, so the third opens the second column. The test for buttonsInColumn > 0 keeps a
        // first group of more than 12 in the first column, and once column is 1 the rest stay
        // there.
        if (column == 0 && buttonsInColumn > 0 && buttonsInColumn + count > kColumnButtons) {
            column = 1;
            row = 0;
        }
        columns->addWidget(MakeGroupBox(group), row++, column, Qt::AlignTop);
        buttonsInColumn += count;
    }
    columns->setRowStretch(row + 1, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(valueRow);
    layout->addLayout(columns);
    layout->addWidget(box);
}

QWidget* CPartNumberWizardDlg::MakeGroupBox(const cmp::WizardGroup& group)
{
    auto* frame = new QGroupBox(Q(group.title));
    auto* lines = new QVBoxLayout(frame);
    auto* buttons = new QButtonGroup(frame);
    const int chosen = choices_[group.member];
    // Counts radio buttons alone. Headings and notes skip the increment, so a heading followed by
    // two buttons gives them 0 and 1, the numbers that choices_ holds and checkedId returns.
    int index = 0;
    for (const cmp::WizardLine& line : group.lines) {
        if (line.kind == cmp::WizardLineKind::Heading || line.kind == cmp::WizardLineKind::Note) {
            auto* label = new QLabel(Q(line.text));
            if (line.kind == cmp::WizardLineKind::Note)
                label->setIndent(20);
            lines->addWidget(label);
            continue;
        }
        auto* radio = new QRadioButton(ButtonText(line));
        // A choice of -1 matches no index and leaves the group without a checked button.
        radio->setChecked(index == chosen);
        // An inert group shows the preset letter; the user cannot change it.
        radio->setEnabled(!group.inert);
        buttons->addButton(radio, index++);
        lines->addWidget(radio);
    }
    // The button group belongs to the frame; this record lets button() and accept() find it by
    // member.
    groups_.push_back({group.member, buttons});
    return frame;
}

QRadioButton* CPartNumberWizardDlg::button(cmp::WizardMember member, int index) const
{
    for (const ShownGroup& group : groups_)
        if (group.member == member)
            return qobject_cast<QRadioButton*>(group.buttons->button(index));
    // Reached for a member the form has no group for; an index outside a group gives nullptr
    // through the cast above.
    return nullptr;
}

void CPartNumberWizardDlg::accept()
{
    // checkedId is -1 when no button of the group is chosen.
    for (const ShownGroup& group : groups_)
        choices_[group.member] = group.buttons->checkedId();
    // Inert groups and a read-only value are read back like the others, and so return what they
    // were preset with.
    choices_.value = value_->text().toStdString();
    QDialog::accept();
}

} // namespace browser
