/*
 * Shows a table whose cells are edited through four shared editor widgets, laid over the current
 * cell one at a time as needed. The rules object holds the current cell, the selected row and the
 * editor type, while the control draws them and picks the widget for the type. Clicks, Tab, Enter
 * and loss of focus lead to the commitEditor callback, with committing_ keeping one commit from
 * starting another. The owner page's editorLeft flag then tells whether Tab may move on. Editors
 * have to be handed over before a cell of their type can open one.
 */
#include "browser/sheet/ui/edit_list_ctrl.h"

#include "browser/sheet/ui/property_sheet.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace browser {

// The rules are held by reference and must outlive the control. Qt's own cell editing is switched
// off, so that only the adopted editors open.
CEditListCtrl::CEditListCtrl(EditListRules& rules, QWidget* parent) : QTableWidget(parent), rules_(rules)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) { OnClick(row, column); });
}

void CEditListCtrl::SetLinkedList(CEditListCtrl* names)
{
    if (!names || names == this)
        return;
    names->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling is passed one way, from this list to the names list, whose own bar is hidden. With
    // names as the context object, Qt drops the connection when that list is destroyed.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, names,
            [names](int top) { names->verticalScrollBar()->setValue(top); });
}

void CEditListCtrl::AdoptEditor(QWidget* editor)
{
    if (!editor)
        return;
    // The viewport becomes the parent because visualRect answers in viewport coordinates, which
    // ShowEditor passes on as the geometry. The event filter brings the editor's keys and focus
    // changes to this control.
    editor->setParent(viewport());
    editor->hide();
    editor->raise();
    editor->installEventFilter(this);
}

void CEditListCtrl::SetTextEditor(QLineEdit* editor)
{
    text_ = editor;
    AdoptEditor(editor);
}

void CEditListCtrl::SetPopupButton(QPushButton* button)
{
    popup_ = button;
    AdoptEditor(button);
}

void CEditListCtrl::SetChoiceEditor(QComboBox* editor)
{
    choice_ = editor;
    AdoptEditor(editor);
}

void CEditListCtrl::SetYesNoEditor(QListWidget* editor)
{
    yesNo_ = editor;
    AdoptEditor(editor);
    editor->clear();
    // The order matters: ShowEditor selects row 0 for yes and row 1 for no.
    editor->addItems({QStringLiteral("yes"), QStringLiteral("no")});
    editor->setFlow(QListView::LeftToRight);
}

void CEditListCtrl::ShowHeadings()
{
    QStringList headings;
    for (int c = 0; c < rules_.columnCount(); ++c)
        headings << QString::fromStdString(rules_.heading(c));
    setHorizontalHeaderLabels(headings);
}

void CEditListCtrl::Refresh()
{
    setColumnCount(rules_.columnCount());
    setRowCount(rules_.rowCount());
    // The headings come after the column count, since Qt sets labels only for columns that exist.
    ShowHeadings();
    for (int r = 0; r < rules_.rowCount(); ++r)
        for (int c = 0; c < rules_.columnCount(); ++c) {
            // Hiding names blanks column 0 on screen only; the rules keep their text.
            const std::string text = c == 0 && hideNames ? std::string() : rules_.CellText(r, c);
            QTableWidgetItem* cell = item(r, c);
            // Cells are created once and reused, so a later refresh only replaces their text.
            if (!cell) {
                cell = new QTableWidgetItem;
                setItem(r, c, cell);
            }
            cell->setText(QString::fromStdString(text));
            if (c == 0)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    // A selected row outside the table, such as -1, leaves the selection as it is.
    if (rules_.selectedRow >= 0 && rules_.selectedRow < rowCount())
        selectRow(rules_.selectedRow);
}

QWidget* CEditListCtrl::EditorFor(int editorType) const
{
    // Both yes/no types share one widget. A type with no case here, such as None, gives null,
    // which callers take as no editor to show or hide.
    switch (editorType) {
    case editortype::YesNo:
    case editortype::YesNoAlt: return yesNo_;
    case editortype::Choice: return choice_;
    case editortype::Popup: return popup_;
    case editortype::Text: return text_;
    default: return nullptr;
    }
}

QWidget* CEditListCtrl::OpenEditor() const
{
    return EditorFor(rules_.editorType);
}

void CEditListCtrl::ShowEditor(int editorType)
{
    QWidget* editor = EditorFor(editorType);
    ShowHeadings();
    if (!editor)
        return;
    // Scrolling comes first because the cell's rectangle depends on the scroll position.
    scrollTo(model()->index(rules_.currentRow, rules_.currentColumn));
    QRect cell = visualRect(model()->index(rules_.currentRow, rules_.currentColumn));
    const std::string text = rules_.CellText(rules_.currentRow, rules_.currentColumn);
    // Showing a cell's value is no edit: the editors' change signals stay quiet.
    const QSignalBlocker quiet(editor);
    if (editor == text_) {
        text_->setText(QString::fromStdString(text));
        text_->selectAll();
    } else if (editor == popup_) {
        // The button is at most 60 wide: a cell of 140 gives 60, a cell of 45 gives 45.
        cell.setWidth(std::min(cell.width(), 60));
    } else if (editor == choice_) {
        choice_->setCurrentText(QString::fromStdString(text));
    } else if (editor == yesNo_) {
        // Only the exact text "no" selects the second row; an empty text selects yes.
        yesNo_->setCurrentRow(text == "no" ? 1 : 0);
    }
    editor->setGeometry(cell);
    editor->show();
    editor->raise();
    editor->setFocus();
}

void CEditListCtrl::BeginEditCurrentCell()
{
    // The old type is read before the rules choose a new one, as it is the only way to find the
    // widget that is still open.
    const int before = rules_.editorType;
    if (QWidget* open = EditorFor(before))
        open->hide();
    const int editorType = rules_.BeginEditCurrentCell();
    if (rules_.selectedRow >= 0 && rules_.selectedRow < rowCount())
        selectRow(rules_.selectedRow);
    ShowEditor(editorType);
}

void CEditListCtrl::SetCurrentCell(int row, int column)
{
    // The position has to be in the rules first, because ShowEditor reads the cell from there.
    rules_.currentRow = row;
    rules_.currentColumn = column;
    BeginEditCurrentCell();
}

void CEditListCtrl::HideInPlaceEditor()
{
    // The widget is looked up by the rules' editor type, so it is hidden before the rules are told
    // to close the editor.
    if (QWidget* open = OpenEditor())
        open->hide();
    rules_.HideInPlaceEditor();
}

void CEditListCtrl::MoveToNextEditableCell()
{
    // The rules choose the target cell; the control then only opens the editor there.
    rules_.MoveToNextEditableCell();
    rules_.editorType = editortype::None;
    BeginEditCurrentCell();
}

void CEditListCtrl::MoveToPrevEditableCell()
{
    rules_.MoveToPrevEditableCell();
    rules_.editorType = editortype::None;
    BeginEditCurrentCell();
}

int CEditListCtrl::OnClick(int row, int column)
{
    // The open editor is committed while its own cell is still the current one, before ClickCell
    // handles the new position. The flag stops a focus change during the commit from committing
    // again.
    if (QWidget* open = OpenEditor(); open && open->isVisible() && commitEditor && !committing_) {
        committing_ = true;
        commitEditor(rules_.editorType);
        committing_ = false;
    }
    const int kind = rules_.HitTestKind(row, column);
    // Kept because the type is cleared next and ClickCell may set another; the old widget is
    // hidden through this value.
    const int before = rules_.editorType;
    rules_.editorType = editortype::None;
    rules_.ClickCell(row, column);
    if (QWidget* open = EditorFor(before))
        open->hide();
    if (kind == hit::Editable && rules_.columnKind(column) == columnkind::InPlace)
        ShowEditor(rules_.editorType);
    // Redrawn last, so the table shows both the committed text and the new selection.
    Refresh();
    return kind;
}

void CEditListCtrl::TabFromEditor(bool forward)
{
    // Tab commits first and moves afterwards, so a refused text can hold the user in the same
    // cell. Without an owner there is no such answer, and the move goes ahead.
    if (commitEditor && !committing_) {
        committing_ = true;
        commitEditor(rules_.editorType);
        committing_ = false;
    }
    // A refused text keeps its editor open and editor-left clear.
    if (owner_ && !owner_->editorLeft)
        return;
    // Cleared again for the editor about to open, so the next Tab does not see the answer to this
    // commit.
    if (owner_)
        owner_->editorLeft = false;
    if (forward)
        MoveToNextEditableCell();
    else
        MoveToPrevEditableCell();
}

bool CEditListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    const bool ours = watched == text_ || watched == choice_ || watched == yesNo_ || watched == popup_;
    if (!ours)
        return QTableWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab normally arrives as Backtab; a Tab key with Shift held is taken as
            // backward too. The event is then swallowed, or Qt would also move the focus.
            TabFromEditor(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (watched == choice_ || watched == yesNo_)) {
            if (owner_)
                owner_->editorLeft = false;
            if (commitEditor && !committing_) {
                committing_ = true;
                commitEditor(rules_.editorType);
                committing_ = false;
            }
            // Cleared a second time because the commit may have raised it, while editing goes on
            // in the same cell.
            if (owner_)
                owner_->editorLeft = false;
            rules_.editorType = editortype::None;
            BeginEditCurrentCell();
            return true;
        }
        // Enter in the text editor commits through the owner page. Unlike the branch above it does
        // not return here, so the line edit still receives the key.
        if (enter && watched == text_ && owner_)
            owner_->CommitCellEdit();
    } else if (event->type() == QEvent::FocusOut && watched != popup_) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // Focus moving to a pop-up of the editor itself, or to another
        // window, is no leaving.
        if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason && commitEditor &&
            !committing_ && static_cast<QWidget*>(watched)->isVisible()) {
            // Guards against a second commit if the callback itself takes the focus away, for
            // instance by opening a message.
            committing_ = true;
            commitEditor(rules_.editorType);
            committing_ = false;
        }
    } else if (event->type() == QEvent::FocusOut && watched == popup_) {
        // The pop-up button holds no text to commit, so losing the focus simply marks the editor
        // as left and closes it.
        if (owner_)
            owner_->editorLeft = true;
        HideInPlaceEditor();
    } else if (event->type() == QEvent::FocusIn && owner_) {
        // An editor that gains the focus is in use again, so the mark from an earlier leave is
        // withdrawn.
        owner_->editorLeft = false;
    }
    return QTableWidget::eventFilter(watched, event);
}

} // namespace browser
