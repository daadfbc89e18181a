// CEditListCtrl: the grid of the part property pages, a table over
// EditListRules whose value cells are edited in place by editors the owning
// page provides (a text box, a yes/no list, a choice box, a pop-up button),
// laid over the current cell. Tab and Shift+Tab in an editor commit it
// through the page and move to the next or previous editable cell; Return
// in the choice and yes/no editors commits and reopens the editor on the
// same cell; an editor losing the focus commits.
#pragma once

#include "browser/sheet/edit_list_rules.h"

#include <QTableWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace browser {

class CPropertyPageBase;

class CEditListCtrl : public QTableWidget {
public:
    CEditListCtrl(EditListRules& rules, QWidget* parent);

    EditListRules& rules() { return rules_; }
    void SetOwnerPage(CPropertyPageBase* page) { owner_ = page; }
    void SetTextEditor(QLineEdit* editor);
    void SetPopupButton(QPushButton* button);
    void SetChoiceEditor(QComboBox* editor);
    void SetYesNoEditor(QListWidget* editor);
    // The page's commit of an editor (by editor type): the editor's content
    // into its cell. The page sets its editor-left flag when it is done.
    std::function<void(int editorType)> commitEditor;
    // Set on a values list whose names another list shows: column 0 is not
    // drawn.
    bool hideNames = false;
    // This list drives a names list: that list follows its scrolling (a
    // names list has no scroll bar of its own).
    void SetLinkedList(CEditListCtrl* names);

    // Shows the rules' rows, cells and headings again.
    void Refresh();
    void SetCurrentCell(int row, int column);
    void BeginEditCurrentCell();
    void HideInPlaceEditor();
    void MoveToNextEditableCell();
    void MoveToPrevEditableCell();
    // A click on a cell; returns the hit kind (EditListRules::ClickCell).
    int OnClick(int row, int column);
    // The editor that is open, or null.
    QWidget* OpenEditor() const;
    QLineEdit* textEditor() const { return text_; }
    QComboBox* choiceEditor() const { return choice_; }
    QListWidget* yesNoEditor() const { return yesNo_; }
    QPushButton* popupButton() const { return popup_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* EditorFor(int editorType) const;
    void ShowEditor(int editorType);
    void AdoptEditor(QWidget* editor);
    // Tab or Shift+Tab from an open editor.
    void TabFromEditor(bool forward);
    void ShowHeadings();

    EditListRules& rules_;
    CPropertyPageBase* owner_ = nullptr;
    QLineEdit* text_ = nullptr;
    QComboBox* choice_ = nullptr;
    QListWidget* yesNo_ = nullptr;
    QPushButton* popup_ = nullptr;
    bool committing_ = false;
};

} // namespace browser
