/*
 * Shows name and value pairs in a read-only table that can stay open beside the editor. The text
 * goes to m_values, which turns it into a title and rows, decides whether Done is available and
 * supplies the clipboard text; the window only displays what it holds. ShowValues refills the
 * table but does not show the window, so the caller must do that.
 */
#include "schematic/dialogs/ui/op_window_dialog.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace schematic {

COperatingPointDlg::COperatingPointDlg(QWidget* parent)
    : QDialog(parent), m_list(new QTableWidget(0, 2)), m_done(new QPushButton(QStringLiteral("Done"))),
      m_copy(new QPushButton(QStringLiteral("Copy")))
{
    setWindowTitle(QStringLiteral("Operating Point"));
    setModal(false);
    // The object names are the control ids as decimal text, such as 1008 for the table; Control
    // depends on this.
    m_list->setObjectName(QString::number(kList));
    m_done->setObjectName(QString::number(kDone));
    m_copy->setObjectName(QString::number(kCopy));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    m_list->setColumnWidth(0, 110);
    m_list->setColumnWidth(1, 110);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_done);
    buttons->addWidget(m_copy);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    connect(m_done, &QPushButton::clicked, this, [this] { OnDone(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopy(); });
}

QWidget* COperatingPointDlg::Control(int id) const
{
    // Searches all descendants by that text and gives null for an unknown id.
    return findChild<QWidget*>(QString::number(id));
}

void COperatingPointDlg::ShowValues(const std::string& text, int mode)
{
    m_values.ShowValues(text, mode);
    const OpWindowContents& c = m_values.Contents();
    setWindowTitle(platform::toQString(c.title));
    // Shrinking deletes the surplus rows: going from five pairs to two drops rows 2 to 4. In the
    // rows that stay, setItem takes ownership of the new item and deletes the old one.
    m_list->setRowCount(static_cast<int>(c.rows.size()));
    for (int r = 0; r < static_cast<int>(c.rows.size()); ++r) {
        const auto& [name, value] = c.rows[static_cast<std::size_t>(r)];
        m_list->setItem(r, 0, new QTableWidgetItem(platform::toQString(name)));
        m_list->setItem(r, 1, new QTableWidgetItem(platform::toQString(value)));
    }
}

void COperatingPointDlg::SetTipMode(bool on)
{
    m_values.SetTipMode(on);
    m_done->setEnabled(m_values.DoneEnabled());
}

void COperatingPointDlg::OnDone()
{
    // The window is hidden, not destroyed, so its values remain for the next time it is shown.
    if (m_values.DoneEnabled())
        hide();
}

void COperatingPointDlg::OnCopy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        platform::messages().show("Failed to open clipboard.", "", platform::mb::Ok);
        return;
    }
    // Taken from m_values rather than the table, so selected rows make no difference: all the
    // values are copied.
    clipboard->setText(platform::toQString(m_values.ClipboardText()));
}

} // namespace schematic
