/*
 * Shows one library's parts beside the edits for the selected part, and hands every decision to
 * the LibraryEditRules it refers to, which must outlive the window. The edits hold text that the
 * rules do not see until a handler passes them ShownFields(). Each handler calls the rules first
 * and then redraws from them: FillParts rebuilds the list, ShowCurrent reloads the edits, the
 * listing and the Save button.
 */
#include "dbbuilder/ui/edit_library_dialog.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dbbuilder {

namespace {

// One byte becomes one character, and the text ends at the first zero byte.
QString Latin(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

// The way back from Latin: characters outside Latin-1 do not survive it.
std::string Text(const QLineEdit* edit)
{
    return edit->text().toLatin1().toStdString();
}

// Holds the rules' part number on column 0, because sorting makes a row's position useless for
// finding its part.
constexpr int kPartRole = Qt::UserRole;

} // namespace

EditLibraryDialog::EditLibraryDialog(LibraryEditRules& rules, QWidget* parent) : QDialog(parent), rules_(rules)
{
    setWindowTitle(Latin(rules_.Title()));
    parts_ = new QTreeWidget(this);
    parts_->setHeaderLabels({"Parts", "*SRC", "*SYM"});
    parts_->setRootIsDecorated(false);
    parts_->setSortingEnabled(true);
    parts_->sortByColumn(0, Qt::AscendingOrder);

    auto* tabs = new QTabWidget(this);
    auto* srcPage = new QWidget(tabs);
    auto* srcForm = new QFormLayout(srcPage);
    const char* const labels[] = {"Part #", "Simtrel Name", "Type", "SubType", "Description"};
    for (int i = 0; i < 5; ++i) {
        edits_[static_cast<std::size_t>(i)] = new QLineEdit(srcPage);
        srcForm->addRow(labels[i], edits_[static_cast<std::size_t>(i)]);
    }
    auto* symPage = new QWidget(tabs);
    auto* symForm = new QFormLayout(symPage);
    // Index 5 is the symbol; 0 to 4 follow the labels above. ShownFields and SetShownFields rely
    // on this order.
    edits_[5] = new QLineEdit(symPage);
    symForm->addRow("Symbol", edits_[5]);
    tabs->addTab(srcPage, "*SRC");
    tabs->addTab(symPage, "*SYM");
    tabs->setToolTip("*SRC: Parts Browser Information; *SYM: Dravmont Symbol");

    apply_ = new QPushButton("&Apply", this);
    listing_ = new QListWidget(this);
    save_ = new QPushButton("&Save", this);
    done_ = new QPushButton("&Done", this);
    done_->setDefault(true);
    connect(apply_, &QPushButton::clicked, this, &EditLibraryDialog::OnApply);
    connect(save_, &QPushButton::clicked, this, &EditLibraryDialog::OnSave);
    connect(done_, &QPushButton::clicked, this, &EditLibraryDialog::OnDone);
    connect(parts_, &QTreeWidget::currentItemChanged, this, &EditLibraryDialog::OnSelectionChanged);

    auto* right = new QVBoxLayout;
    right->addWidget(tabs);
    right->addWidget(apply_, 0, Qt::AlignRight);
    right->addWidget(listing_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(done_);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(parts_, 1);
    layout->addLayout(right, 2);

    FillParts();
    ShowCurrent();
}

PartFields EditLibraryDialog::ShownFields() const
{
    return {Text(edits_[0]), Text(edits_[1]), Text(edits_[2]), Text(edits_[3]), Text(edits_[4]), Text(edits_[5])};
}

void EditLibraryDialog::SetShownFields(const PartFields& fields)
{
    const std::string* const values[] = {&fields.partNumber, &fields.simulatorName, &fields.type,
                                         &fields.subType,    &fields.description,   &fields.symbol};
    for (std::size_t i = 0; i < edits_.size(); ++i)
        edits_[i]->setText(Latin(*values[i]));
}

void EditLibraryDialog::FillParts()
{
    // Clearing the list and setting its current item would otherwise emit currentItemChanged and
    // re-enter OnSelectionChanged, which calls FillParts itself.
    const QSignalBlocker blocker(parts_);
    parts_->clear();
    for (const ListedPart& p : rules_.parts()) {
        // Tabs divide the line into columns: "a\tb\tc" fills Parts, *SRC and *SYM.
        const QStringList columns = Latin(p.line).split('\t');
        auto* item = new QTreeWidgetItem(parts_, columns);
        item->setData(0, kPartRole, p.part);
        if (p.part == rules_.current())
            parts_->setCurrentItem(item);
    }
}

void EditLibraryDialog::ShowCurrent()
{
    SetShownFields(rules_.CurrentFields());
    listing_->clear();
    for (const std::string& line : rules_.editor().Listing(rules_.current()))
        listing_->addItem(Latin(line));
    // Follows the editor's state as of this call; typing in the edits does not update the button.
    save_->setEnabled(rules_.editor().modified());
}

void EditLibraryDialog::OnSelectionChanged()
{
    QTreeWidgetItem* item = parts_->currentItem();
    // Choosing the part already shown must not raise the question about pending edits.
    if (item == nullptr || item->data(0, kPartRole).toInt() == rules_.current())
        return;
    if (rules_.AskPending(ShownFields(), PendingOccasion::NextPart) == Proceed::Stay) {
        // ShowCurrent is left out here, so the text typed stays in the edits.
        FillParts(); // the previous selection again
        return;
    }
    // Read before FillParts, whose clear() deletes the item.
    const int chosen = item->data(0, kPartRole).toInt();
    rules_.Show(chosen);
    FillParts();
    ShowCurrent();
}

void EditLibraryDialog::OnApply()
{
    // The list is rebuilt only when Apply returns true, but the edits are reloaded from the rules
    // either way.
    if (rules_.Apply(ShownFields()))
        FillParts();
    ShowCurrent();
}

void EditLibraryDialog::OnSave()
{
    rules_.Save(ShownFields());
    FillParts();
    ShowCurrent();
}

void EditLibraryDialog::OnDone()
{
    // On Proceed::Stay the window remains open with its edits untouched.
    if (rules_.Done(ShownFields()) == Proceed::Go)
        accept();
}

void EditLibraryDialog::reject()
{
    // QDialog::reject is not called, since it would hide the window.
    OnSave();
}

void EditLibraryDialog::closeEvent(QCloseEvent* event)
{
    OnSave();
    // Ignoring the event keeps the window open, so OnDone's accept() is the way out.
    event->ignore();
}

} // namespace dbbuilder
