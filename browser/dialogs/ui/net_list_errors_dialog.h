// The modeless "Net List Errors" window of one document over its
// NetListErrorsList: "Parts in trouble", a click selects the part in the
// drawing, a double click opens its property sheet, and coming back to the
// window drops the parts that were repaired.
#pragma once

#include "browser/dialogs/net_list_errors.h"

#include <QDialog>
#include <QPointer>

class QListWidget;

namespace browser {

class CNetListErrorsDlg : public QDialog {
public:
    static constexpr int kList = 1113;
    static constexpr int kClose = 1;

    explicit CNetListErrorsDlg(PartBrowser& doc, QWidget* host = nullptr);
    // Lists the given unhappy parts; when there are any, shows the window
    // and answers true.
    bool Fill(const std::vector<int>& parts);
    // Set when coming back found nothing left to repair.
    bool exhausted() const { return list_.exhausted(); }
    const NetListErrorsList& list() const { return list_; }

    // What the window does when it becomes active and on a double click.
    void Recheck();
    void OpenCurrent();

protected:
    bool event(QEvent* e) override;

private:
    void ShowEntries();

    NetListErrorsList list_;
    QPointer<QWidget> host_; // the host's main window, shown again after a sheet
    QListWidget* view_;
};

} // namespace browser
