/*
 * Offers the autosave intervals as radio buttons built from a fixed table, with the button for the
 * program's present interval checked at the start. Button ids tie the parts together: the table
 * supplies them, m_buttons finds a button by them, and accept passes the checked one on to be
 * applied.
 */
#include "schematic/shell/ui/autosave_interval_dialog.h"

#include "schematic/document/drav_app.h"
#include "schematic/shell/autosave_recovery.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

CAutoSaveIntervalDlg::CAutoSaveIntervalDlg(QWidget* parent, CDravApp& app) : QDialog(parent), m_app(app)
{
    setWindowTitle(tr("Timed Auto-Save"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Auto-Save Timer Interval:"), this));
    // The group makes the buttons exclusive, so CheckedButton finds at most one and its search
    // order does not matter.
    auto* group = new QButtonGroup(this);
    for (const AutoSaveChoice& c : kAutoSaveChoices) {
        auto* button = new QRadioButton(QString::fromLatin1(c.text), this);
        group->addButton(button, c.button);
        m_buttons[c.button] = button;
        layout->addWidget(button);
    }
    // Any other interval selects none.
    if (QRadioButton* current = Button(AutoSaveButtonFor(m_app.AutosaveInterval())))
        current->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QRadioButton* CAutoSaveIntervalDlg::Button(int id) const
{
    // An interval that matches no choice ends here as an unknown id and gives null, without adding
    // an entry to the map.
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

int CAutoSaveIntervalDlg::CheckedButton() const
{
    for (const auto& [id, button] : m_buttons)
        if (button->isChecked())
            return id;
    return 0;
}

void CAutoSaveIntervalDlg::accept()
{
    // The choice is applied before the dialog closes; with no button checked the id passed is 0.
    ApplyAutoSaveChoice(m_app, CheckedButton());
    QDialog::accept();
}

void OnAutoSaveInterval(QWidget* parent, CDravApp& app)
{
    CAutoSaveIntervalDlg dialog(parent, app);
    dialog.exec();
}

} // namespace schematic
