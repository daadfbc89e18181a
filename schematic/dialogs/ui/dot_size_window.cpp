/*
 * Lets the user pick a connection dot size from a fixed list. The entries and the current factor
 * come from DotSizeEntries and DotSizeChoice, with list rows used as entry indexes; OK passes the
 * row to the choice, and Factor() then reads it.
 */
#include "schematic/dialogs/ui/dot_size_window.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace schematic {

CDotSizeDlg::CDotSizeDlg(double current, QWidget* parent) : QDialog(parent), m_choice(current)
{
    setWindowTitle("Temporary Connection Dot Resize");
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName("1700");
    for (const DotSizeEntry& e : DotSizeEntries())
        m_list->addItem(QString::fromLatin1(e.text.c_str()));
    if (const auto selected = m_choice.Selected())
        m_list->setCurrentRow(*selected);
    layout->addWidget(m_list);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this connection reaches CDotSizeDlg::accept and the chosen row is
    // stored before the dialog closes.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

void CDotSizeDlg::accept()
{
    // Without a selection (a factor the list does not hold) OK keeps it.
    if (m_list->currentRow() >= 0 && !m_list->selectedItems().isEmpty())
        m_choice.Select(m_list->currentRow());
    QDialog::accept();
}

int CDotSizeDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace schematic
