/*
 * Runs a modal choice of one row from the caller's texts. DoModal resets a flag, the first show
 * event then fills the list, and accept passes the selected row to the choice object, which
 * decides whether the dialog may close. The caller therefore has to supply the texts before
 * DoModal.
 */
#include "common/dialogs/ui/list_pick_dialog.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace korvalen {

CListPickDlg::CListPickDlg(QWidget* parent) : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Select Subcircuit"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("More than one subcircuit is connected to this pin.\n"
                                                "Please select the one to use for the test point."),
                                 this));
    m_list->setObjectName(QString::number(kListId));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CListPickDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CListPickDlg::reject);
    // Goes through the overridden accept, so a double-click meets the same checks as OK.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

void CListPickDlg::OnInitDialog()
{
    m_list->clear();
    for (const std::string& text : m_choice.Texts())
        m_list->addItem(platform::toQString(text));
    const int first = m_choice.InitialRow();
    if (first >= 0)
        m_list->setCurrentRow(first, QItemSelectionModel::ClearAndSelect);
    m_initialised = true;
}

void CListPickDlg::showEvent(QShowEvent* event)
{
    // A dialog can be shown more than once in a run; refilling then would lose the user's
    // selection.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

int CListPickDlg::SelectedRow() const
{
    const QListWidgetItem* current = m_list->currentItem();
    // The current row can be deselected, for instance by a Ctrl-click, and then counts as no
    // choice.
    return current && current->isSelected() ? m_list->currentRow() : -1;
}

void CListPickDlg::accept()
{
    if (m_choice.Accept(SelectedRow()))
        QDialog::accept();
    else if (m_choice.Texts().empty())
        QDialog::reject(); // nothing to pick: the caller must not read a choice
    else
        platform::messages().beep(0); // a row must be selected; the dialog stays open
}

int CListPickDlg::DoModal()
{
    // Makes the next show event rebuild the list, so one dialog object can be run again with other
    // texts.
    m_initialised = false;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

} // namespace korvalen
