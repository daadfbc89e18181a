// The Select Cursors dialog (two lists of cursor numbers, adding and
// deleting numbers) and the Delete Cursor dialog, over the rules of
// cursor_dialogs.h.
#pragma once

#include "viewer/dialogs/cursor_dialogs.h"

#include <QDialog>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

namespace viewerdlg {

class CSelectCursorsDlg : public QDialog {
    Q_OBJECT
public:
    // new_cursor: the document's free cursor number from the given one on.
    CSelectCursorsDlg(QWidget* parent, std::vector<unsigned>& cursor_ids, int first, int second,
                      std::function<unsigned(unsigned)> new_cursor);

    int First() const { return model_.First(); }
    int Second() const { return model_.Second(); }
    QListWidget* FirstList() const { return first_list_; }
    QListWidget* SecondList() const { return second_list_; }
    QPushButton* DeleteButton() const { return delete_; }
    // The buttons' work, callable without clicking.
    void AddCursor();
    void DeleteCursor();

    // OK: the pair read from the lists.
    void accept() override;

signals:
    void HelpRequested();

private:
    void ShowLists();

    std::vector<unsigned>& cursor_ids_;
    SelectCursorsModel model_;
    QListWidget* first_list_ = nullptr;
    QListWidget* second_list_ = nullptr;
    QPushButton* delete_ = nullptr;
    bool filling_ = false;
};

class CDeleteCursorDlg : public QDialog {
    Q_OBJECT
public:
    CDeleteCursorDlg(QWidget* parent, std::vector<unsigned>& cursor_ids);
    QListWidget* List() const { return list_; }

    // "Delete": asks first; on No the dialog stays open.
    void accept() override;

signals:
    void HelpRequested();

private:
    DeleteCursorModel model_;
    QListWidget* list_ = nullptr;
};

} // namespace viewerdlg
