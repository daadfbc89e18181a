/*
 * Puts a modeless search window in front of a PartFindModel that it refers to but does not own, so
 * the model must outlive the window. A search button copies the search field into the model, asks
 * the model for a match and hands the resulting offset to Found, which stores the found name and
 * tells the callback. ShowAt is the way in: it lets the model settle the search text for a record
 * and then writes that text back into the field.
 */
#include "browser/partbrowser/ui/part_find_dialog.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace browser {

using korvalen::NamedControl;

CPartFindDlg::CPartFindDlg(PartFindModel& model, std::function<void(std::uint32_t)> onFound, QWidget* parent)
    : QDialog(parent), model_(model), onFound_(std::move(onFound))
{
    setWindowTitle("Find");
    setModal(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Find what:", this), 0, 0);
    search_ = NamedControl(new QLineEdit(this), 1186);
    // Longer texts than the pattern search takes cannot be typed.
    search_->setMaxLength(static_cast<int>(PatternSearch::kMaxPatternLength));
    grid->addWidget(search_, 0, 1, 1, 3);
    name_ = NamedControl(new QLineEdit(this), 1188);
    name_->setVisible(false);
    auto* first = NamedControl(new QPushButton("Find First", this), 1189);
    next_ = NamedControl(new QPushButton("Find Next", this), 1185);
    auto* previous = NamedControl(new QPushButton("Find Previous", this), 1187);
    auto* done = NamedControl(new QPushButton("Done", this), 1621);
    grid->addWidget(first, 1, 0);
    grid->addWidget(next_, 1, 1);
    grid->addWidget(previous, 1, 2);
    grid->addWidget(done, 1, 3);
    next_->setDefault(true);
    connect(first, &QPushButton::clicked, this, [this] { OnFindFirst(); });
    connect(next_, &QPushButton::clicked, this, [this] { OnFindNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { OnFindPrevious(); });
    // Hiding instead of closing keeps the window and its search text for the next ShowAt.
    connect(done, &QPushButton::clicked, this, &QDialog::hide);
}

void CPartFindDlg::ShowAt(std::uint32_t offset, int line, bool takeNumber, const QString& typed)
{
    // The field's current text goes to the model first; otherwise writing the model's text back
    // below could bring back an older search.
    model_.searchText = platform::fromQString(search_->text());
    model_.ShowAtLine(offset, line, takeNumber);
    if (!typed.isEmpty())
        model_.searchText = platform::fromQString(typed);
    search_->setText(platform::toQString(model_.searchText));
    show();
    raise();
    // A selected text is replaced by the next key. After a typed character nothing is selected, so
    // further typing continues it.
    if (line >= 0 && typed.isEmpty())
        search_->selectAll();
    else
        search_->deselect();
    search_->setFocus();
    next_->setDefault(true);
}

// A negative offset means no match: the name field is still refreshed, but the callback is not
// called. Offset 0 counts as a match.
void CPartFindDlg::Found(long offset)
{
    name_->setText(platform::toQString(model_.foundName()));
    if (offset >= 0 && onFound_)
        onFound_(static_cast<std::uint32_t>(offset));
}

void CPartFindDlg::OnFindFirst()
{
    model_.searchText = platform::fromQString(search_->text());
    Found(model_.FindFirst());
}

void CPartFindDlg::OnFindNext()
{
    model_.searchText = platform::fromQString(search_->text());
    Found(model_.FindNext());
}

void CPartFindDlg::OnFindPrevious()
{
    model_.searchText = platform::fromQString(search_->text());
    Found(model_.FindPrevious());
}

} // namespace browser
