/*
 * Three dialogs for finding, going to a line and replacing. The Find dialog only collects options
 * and reports which button was pressed, leaving the search to its caller, and Go To Line accepts
 * nothing but a line that GoToLine finds in the store. Find and Replace is modeless and works on
 * its view directly: each command first stores the fields in the view's search state through
 * TakeFields, then searches or replaces.
 */
#include "texteditor/dialogs/ui/search_dialogs.h"

#include "platform/message_service.h"
#include "texteditor/view/ui/text_view.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace texteditor {

namespace {

// The length is passed along both ways, so tabs, carriage returns and even zero bytes survive.
// Characters outside Latin-1 are not preserved.
std::string BytesOfText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QString TextOfBytes(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// An "Insert..." button whose menu puts a tab (and, for the replace text, a
// line break) into its edit at the caret.
QToolButton* InsertButton(QWidget* parent, QLineEdit* edit, bool lineBreak)
{
    // In a dialog the Tab key moves the focus and Enter presses the default button, so these
    // characters need a menu. The line break goes in as a single carriage return, and inserting
    // replaces whatever is selected in the edit.
    auto* button = new QToolButton(parent);
    button->setText(QObject::tr("Insert..."));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    if (lineBreak)
        menu->addAction(QObject::tr("Line Break"), edit, [edit] { edit->insert(QStringLiteral("\r")); });
    menu->addAction(QObject::tr("Tab"), edit, [edit] { edit->insert(QStringLiteral("\t")); });
    button->setMenu(menu);
    return button;
}

} // namespace

// ---- Find ---------------------------------------------------------------------

CFindDlg::CFindDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Find"));
    findText_ = new QLineEdit(this);
    wholeWord_ = new QCheckBox(tr("Match &Whole Word"), this);
    matchCase_ = new QCheckBox(tr("Match &Case"), this);
    auto* form = new QFormLayout;
    form->addRow(tr("Find What:"), findText_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* forward = buttons->addButton(tr("Find &Fwd"), QDialogButtonBox::AcceptRole);
    QPushButton* backward = buttons->addButton(tr("Find &Back"), QDialogButtonBox::ActionRole);
    QPushButton* showAll = buttons->addButton(tr("&Show All"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    forward->setDefault(true);
    // Each button records its outcome before accept() ends the exec() that Run is waiting in.
    connect(forward, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::Forward;
        QDialog::accept();
    });
    connect(backward, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::Backward;
        QDialog::accept();
    });
    connect(showAll, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::ShowAll;
        QDialog::accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(wholeWord_);
    layout->addWidget(matchCase_);
    layout->addWidget(buttons);
}

// The options are both input and result: they fill the fields, and are written back only when a
// search button closed the dialog. After Cancel or Escape the caller's options are unchanged.
CFindDlg::Outcome CFindDlg::Run(SearchOptions& options)
{
    findText_->setText(TextOfBytes(options.text));
    findText_->selectAll();
    wholeWord_->setChecked(options.wholeWord);
    matchCase_->setChecked(options.matchCase);
    // Reset on each run, so a choice from an earlier run can't be reported again.
    outcome_ = Outcome::Cancelled;
    if (exec() != QDialog::Accepted)
        return Outcome::Cancelled;
    options.text = BytesOfText(findText_->text());
    options.wholeWord = wholeWord_->isChecked();
    options.matchCase = matchCase_->isChecked();
    return outcome_;
}

// ---- Go To Line -------------------------------------------------------------------

CGoToLineDlg::CGoToLineDlg(const LineStore& store, std::int32_t currentLine, QWidget* parent)
    : QDialog(parent), store_(store)
{
    setWindowTitle(tr("Go To Line"));
    number_ = new QLineEdit(QString::number(currentLine), this);
    number_->selectAll();
    auto* form = new QFormLayout;
    form->addRow(tr("Line Number:"), number_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGoToLineDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Replaces the plain accept, so OK closes the dialog only with a usable line. After the warning
// the text is selected again for retyping.
void CGoToLineDlg::accept()
{
    bool isNumber = false;
    // isNumber stays false for an empty field, for other text and for a number too large for 64
    // bits. The wide type lets GoToLine judge large numbers itself rather than receive a truncated
    // one.
    const qlonglong wanted = number_->text().trimmed().toLongLong(&isNumber);
    const auto target = isNumber ? GoToLine(store_, wanted) : std::nullopt;
    if (!target) {
        platform::messages().show(GoToLineRangeMessage(store_), "Lexmo5", platform::mb::Ok | platform::mb::IconWarning);
        number_->setFocus();
        number_->selectAll();
        return;
    }
    // The store counts lines from 0 and the user from 1, so index 41 is kept as 42.
    line_ = target->line + 1;
    QDialog::accept();
}

// ---- Find and Replace ---------------------------------------------------------------

CFindReplaceDlg::CFindReplaceDlg(CLexmo5View& view) : QDialog(&view, Qt::Tool), view_(view)
{
    setWindowTitle(tr("Find and Replace"));
    setModal(false);
    findText_ = new QLineEdit(this);
    replaceText_ = new QLineEdit(this);
    matchCase_ = new QCheckBox(tr("Match Case"), this);
    wholeWord_ = new QCheckBox(tr("Match Whole Word"), this);
    up_ = new QRadioButton(tr("Search Up"), this);
    down_ = new QRadioButton(tr("Search Down"), this);
    down_->setChecked(true);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(findText_);
    findRow->addWidget(InsertButton(this, findText_, false));
    auto* replaceRow = new QHBoxLayout;
    replaceRow->addWidget(replaceText_);
    replaceRow->addWidget(InsertButton(this, replaceText_, true));
    auto* form = new QFormLayout;
    form->addRow(tr("Find What:"), findRow);
    form->addRow(tr("Replace With:"), replaceRow);
    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);

    auto* buttons = new QVBoxLayout;
    auto addButton = [&](const QString& text, void (CFindReplaceDlg::*handler)()) {
        auto* button = new QPushButton(text, this);
        // Without this a focused button would become the default one. Enter therefore stays with
        // Find Next.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        buttons->addWidget(button);
        return button;
    };
    addButton(tr("Find Next"), &CFindReplaceDlg::OnFindNext)->setDefault(true);
    addButton(tr("Replace"), &CFindReplaceDlg::OnReplace);
    addButton(tr("Replace && Find"), &CFindReplaceDlg::OnReplaceAndFind);
    addButton(tr("Replace All"), &CFindReplaceDlg::OnReplaceAll);
    auto* done = new QPushButton(tr("Done"), this);
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &CFindReplaceDlg::reject);
    buttons->addWidget(done);
    buttons->addStretch();

    auto* fields = new QVBoxLayout;
    fields->addLayout(form);
    fields->addWidget(matchCase_);
    fields->addWidget(wholeWord_);
    fields->addWidget(direction);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

// Options and direction come from the view's search state, the text from the caller. The replace
// text is not touched, so it is still there from the last use. A dialog already open is refilled
// and brought to the front.
void CFindReplaceDlg::ShowFor(const std::string& findText)
{
    const ViewSearchState& search = view_.Search();
    matchCase_->setChecked(search.options.matchCase);
    wholeWord_->setChecked(search.options.wholeWord);
    (search.forward ? down_ : up_)->setChecked(true);
    findText_->setText(TextOfBytes(findText));
    findText_->selectAll();
    show();
    raise();
    activateWindow();
    findText_->setFocus();
}

// The handlers read the direction and the replace text back from the view's state, so each must
// call this first. The options are returned as a copy, which later changes to that state don't
// affect.
SearchOptions CFindReplaceDlg::TakeFields()
{
    ViewSearchState& search = view_.Search();
    search.options.text = BytesOfText(findText_->text());
    search.options.matchCase = matchCase_->isChecked();
    search.options.wholeWord = wholeWord_->isChecked();
    search.forward = down_->isChecked();
    search.replaceText = BytesOfText(replaceText_->text());
    search.replaceReady = true;
    view_.Shared().lastSearchText = search.options.text;
    return search.options;
}

// False without a selection. The test uses the options just taken from the fields, so a selection
// found with other settings may no longer count.
bool CFindReplaceDlg::SelectionIsMatch(const SearchOptions& options) const
{
    const auto selection = view_.Editor().Selection();
    return selection && SelectionMatches(view_.Editor().Store(), options, *selection);
}

void CFindReplaceDlg::OnFindNext()
{
    const SearchOptions options = TakeFields();
    view_.FindText(options, view_.Search().forward);
}

void CFindReplaceDlg::OnReplace()
{
    const SearchOptions options = TakeFields();
    // With no match selected, the first press only finds one, which the user can look at before a
    // second press replaces it.
    if (!SelectionIsMatch(options)) {
        view_.FindText(options, view_.Search().forward);
        return;
    }
    view_.ReplaceAndStop();
}

void CFindReplaceDlg::OnReplaceAndFind()
{
    const SearchOptions options = TakeFields();
    // A selection that is no match is left alone, and the search runs in either case. Pressing
    // repeatedly thus replaces one match after another.
    if (SelectionIsMatch(options))
        view_.ReplaceAndStop();
    view_.FindText(options, view_.Search().forward);
}

void CFindReplaceDlg::OnReplaceAll()
{
    const SearchOptions options = TakeFields();
    ViewEditor& editor = view_.Editor();
    // The start of the selection, or the caret when nothing is selected, is the position handed to
    // ReplaceAll.
    const TextPos from = editor.Selection() ? editor.Selection()->start : editor.InsertionPoint();
    const ReplaceAllResult result = ReplaceAll(editor.Store(), options, view_.Search().replaceText, from);
    if (result.count == 0) {
        view_.Beep();
        return;
    }
    // ReplaceAll worked on the store behind the view's back, so the old selection may point at
    // text that has changed. The caret is set to the position it returned before the view is told
    // of the change and scrolled, and the edit signal is emitted here by hand.
    editor.CollapseSelection(result.caret);
    view_.TextChangedElsewhere();
    view_.EnsureCaretVisible(true);
    emit view_.TextEdited();
    platform::messages().show(ReplaceAllMessage(result.count, options.text), "Lexmo5",
                              platform::mb::Ok | platform::mb::IconInformation);
}

// Done and Escape both end here. The dialog is only hidden, not destroyed, so its fields are kept
// for the next ShowFor.
void CFindReplaceDlg::reject()
{
    view_.Shared().ignoreNextMouseMove = true;
    hide();
}

} // namespace texteditor
