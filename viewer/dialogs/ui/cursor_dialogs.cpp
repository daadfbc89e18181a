/*
 * Shows cursor numbers in list boxes and leaves the choices and checks to a model behind each
 * dialog. In the selection dialog a click goes to the model first, and then both lists are rebuilt
 * from it, with a flag that keeps the rebuilding from counting as a new choice. The delete dialog
 * works directly on the number list held by the selection dialog's model. The caller's own list is
 * written when the selection is accepted.
 */
#include "viewer/dialogs/ui/cursor_dialogs.h"

#include "platform/message_service.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace viewerdlg {

namespace {

// Both clear and setCurrentRow can emit currentTextChanged, so a list that is already connected
// must be filled under a guard such as filling_. An index of -1 leaves no row current.
void fill(QListWidget& widget, const SortedTextList& list)
{
    widget.clear();
    for (const std::string& item : list.Items())
        widget.addItem(QString::fromStdString(item));
    widget.setCurrentRow(list.SelectedIndex());
}

} // namespace

// ---------------------------------------------------------------------------
// Select Cursors

CSelectCursorsDlg::CSelectCursorsDlg(QWidget* parent, std::vector<unsigned>& cursor_ids, int first, int second,
                                     std::function<unsigned(unsigned)> new_cursor)
    : QDialog(parent), cursor_ids_(cursor_ids), model_(cursor_ids, first, second, std::move(new_cursor))
{
    setWindowTitle(QStringLiteral("Select Cursors"));
    first_list_ = new QListWidget(this);
    second_list_ = new QListWidget(this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* add = new QPushButton(QStringLiteral("&Add Cursor"), this);
    delete_ = new QPushButton(QStringLiteral("&Delete..."), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Select Two IDs:"), this), 0, 0, 1, 2);
    grid->addWidget(first_list_, 1, 0);
    grid->addWidget(second_list_, 1, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok, cancel, add, delete_, help})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 2, 1);

    connect(ok, &QPushButton::clicked, this, &CSelectCursorsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSelectCursorsDlg::reject);
    connect(add, &QPushButton::clicked, this, &CSelectCursorsDlg::AddCursor);
    connect(delete_, &QPushButton::clicked, this, &CSelectCursorsDlg::DeleteCursor);
    connect(help, &QPushButton::clicked, this, &CSelectCursorsDlg::HelpRequested);
    // Both lists are rebuilt after a choice in either one, so whatever the model changed in the
    // other list shows at once.
    connect(first_list_, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (!filling_) {
            model_.SelectFirst(text.toStdString());
            ShowLists();
        }
    });
    connect(second_list_, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (!filling_) {
            model_.SelectSecond(text.toStdString());
            ShowLists();
        }
    });
    // The lists are connected by now, but the flag in ShowLists keeps this first fill from
    // reaching the model as a choice.
    ShowLists();
}

// The flag must cover both fills. Without it, emptying a list would send an empty text to the
// model as a selection, and the handler would call ShowLists again in the middle of the rebuild.
void CSelectCursorsDlg::ShowLists()
{
    filling_ = true;
    fill(*first_list_, model_.FirstList());
    fill(*second_list_, model_.SecondList());
    delete_->setEnabled(model_.DeleteEnabled());
    filling_ = false;
}

void CSelectCursorsDlg::AddCursor()
{
    model_.AddCursor();
    ShowLists();
}

// The nested dialog gets the model's number list by reference and removes the number there.
// AfterDelete then lets the model react to the changed list, and it has to run before the lists
// are shown again.
void CSelectCursorsDlg::DeleteCursor()
{
    CDeleteCursorDlg dialog(this, model_.CursorIds());
    if (dialog.exec() != QDialog::Accepted)
        return;
    model_.AfterDelete();
    ShowLists();
}

void CSelectCursorsDlg::accept()
{
    // When the model refuses the pair, the dialog stays open and the caller's list is not written.
    if (!model_.Accept())
        return;
    // Written before the dialog closes, so the caller finds the new list as soon as exec returns.
    // The vector passed to the constructor must therefore outlive the dialog.
    cursor_ids_ = model_.CursorIds();
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// Delete Cursor

CDeleteCursorDlg::CDeleteCursorDlg(QWidget* parent, std::vector<unsigned>& cursor_ids)
    : QDialog(parent), model_(cursor_ids)
{
    setWindowTitle(QString::fromLatin1(DeleteCursorModel::kCaption));
    list_ = new QListWidget(this);
    fill(*list_, model_.List());
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    remove->setDefault(true);
    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0, 4, 1);
    layout->addWidget(remove, 0, 1);
    layout->addWidget(cancel, 1, 1);
    layout->addWidget(help, 2, 1);
    connect(remove, &QPushButton::clicked, this, &CDeleteCursorDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDeleteCursorDlg::reject);
    connect(help, &QPushButton::clicked, this, &CDeleteCursorDlg::HelpRequested);
    // Connected after the list was filled, so the initial selection is not sent back to the model
    // and this dialog needs no guard flag. The list is not filled again later.
    connect(list_, &QListWidget::currentTextChanged, this,
            [this](const QString& text) { model_.Select(text.toStdString()); });
}

// Closes with Accepted only after a number was really deleted, which is what DeleteCursor relies
// on. An empty question ends the call with nothing asked and the dialog still open.
void CDeleteCursorDlg::accept()
{
    const std::string question = model_.Question();
    if (question.empty())
        return;
    const int answer = platform::messages().show(question, DeleteCursorModel::kCaption,
                                                 platform::mb::IconQuestion | platform::mb::YesNo);
    // Delete runs only after Yes, because the test stops at any other answer. If Delete fails, the
    // dialog stays open as it does after No.
    if (answer != platform::id::Yes || !model_.Delete())
        return;
    QDialog::accept();
}

} // namespace viewerdlg
