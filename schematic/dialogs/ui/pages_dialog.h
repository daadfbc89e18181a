#pragma once
// CPagesDlg: "Pages". Lists the drawing's pages with their numbers now and
// as they will be; New, Delete and Renumber change only the list, OK applies
// it (page_list.h). CRenumberPagesDlg is the small window open while pages
// are renumbered by clicking them; it is deleted when it closes.

#include "schematic/dialogs/page_list.h"

#include <QDialog>
#include <QPointer>

class QPushButton;

namespace korvalen {
class CMyListCtrl;
}

namespace schematic {

class CDravDrawing;
class CDravView;

class CRenumberPagesDlg : public QDialog {
public:
    static constexpr int kDone = 2;
    explicit CRenumberPagesDlg(QWidget* parent);
};

class CPagesDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kPageList = 1053, kNew = 1055, kDelete = 1056, kRenumber = 1057;

    // The pages of the drawing; the row of the view's page selected. hooks:
    // what the windows do on OK and on a double click (showPage).
    CPagesDlg(CDravDrawing& drawing, const CDravView* parentView, PageWindowHooks hooks, QWidget* parent = nullptr);
    int DoModal();

    const PageListEditor& List() const { return m_list; }
    // After OK: the view the dialog was opened from was closed.
    bool ParentViewClosed() const { return m_outcome.parentViewClosed; }
    // The open "Renumber Pages" window, or null.
    CRenumberPagesDlg* RenumberWindow() const { return m_renumberWindow; }

    void OnNew();
    void OnDelete();
    void OnRenumber();
    void OnRowClicked(int row);
    void OnRowDoubleClicked(int row);
    // Refused (a beep) while renumbering.
    void accept() override;
    void reject() override;

private:
    void FillList();
    void EndRenumbering();

    CDravDrawing& m_drawing;
    const CDravView* m_parentView;
    PageWindowHooks m_hooks;
    PageListEditor m_list;
    PageListOutcome m_outcome;
    korvalen::CMyListCtrl* m_rows;
    QPointer<CRenumberPagesDlg> m_renumberWindow;
};

} // namespace schematic
