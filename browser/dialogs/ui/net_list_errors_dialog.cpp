/*
 * Keeps a list control in step with a NetListErrorsList, which owns the entries and the current
 * one. Fill and Recheck change that list and then redraw through ShowEntries, while clicks travel
 * the other way, into Select and OpenCurrent. Activating the window triggers Recheck.
 */
#include "browser/dialogs/ui/net_list_errors_dialog.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

CNetListErrorsDlg::CNetListErrorsDlg(PartBrowser& doc, QWidget* host)
    : QDialog(nullptr), list_(doc), host_(host), view_(NamedControl(new QListWidget, kList))
{
    setWindowTitle(QStringLiteral("Net List Errors"));
    setModal(false);
    auto* close = NamedControl(new QPushButton(QStringLiteral("Close")), kClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Parts in trouble")));
    layout->addWidget(view_, 1);
    layout->addWidget(close);
    // Close hides the window and keeps the object, so a later Fill can show it again.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(view_, &QListWidget::currentRowChanged, this, [this](int row) { list_.Select(row); });
    connect(view_, &QListWidget::itemDoubleClicked, this, [this] { OpenCurrent(); });
}

void CNetListErrorsDlg::ShowEntries()
{
    // Clearing the view and setting its row would emit currentRowChanged and so call Select, with
    // -1 for the emptied view; blocked signals keep a redraw from changing the selection.
    const QSignalBlocker quiet(view_);
    view_->clear();
    for (const NetListErrorsList::Entry& e : list_.entries())
        view_->addItem(platform::toQString(e.name));
    view_->setCurrentRow(list_.current());
}

bool CNetListErrorsDlg::Fill(const std::vector<int>& parts)
{
    const bool listed = list_.Fill(parts);
    ShowEntries();
    if (!listed)
        return false;
    // The request that asked has beeped; the window comes up and flashes.
    showNormal();
    raise();
    QApplication::alert(this);
    return true;
}

void CNetListErrorsDlg::OpenCurrent()
{
    list_.OpenCurrent();
    // The QPointer turns null when the host is destroyed, so this test also covers a host that has
    // gone.
    if (host_)
        host_->show();
}

void CNetListErrorsDlg::Recheck()
{
    list_.Recheck();
    ShowEntries();
    raise();
}

bool CNetListErrorsDlg::event(QEvent* e)
{
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        Recheck();
    return handled;
}

} // namespace browser
