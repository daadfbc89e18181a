/*
 * Shows the three lists of an UpdateCacheModel and turns the user's selection into a call of its
 * Apply. The constructor has the model classify the parts, then copies the results into sorted
 * list boxes. Rows of the changed list carry their entry's item data, which accept uses to get
 * from selected rows back to model indexes. Model and memory are held by reference and must
 * outlive the dialog.
 */
#include "browser/partbrowser/ui/update_cache_dialog.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/dialogs/ui/sorted_lists.h"
#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

// Tagging happens right after the insertion because the returned row is sure to be this entry's
// only until the next sorted insertion. The data belongs to the item, so it stays with the entry
// when later rows push it down.
korvalen::CSortedListBox* FilledList(QWidget* parent, int id, const std::vector<CacheEntry>& entries, bool tagged)
{
    auto* list = NamedControl(new korvalen::CSortedListBox(parent), id);
    for (const CacheEntry& e : entries) {
        const int row = list->AddStringSorted(platform::toQString(e.text));
        if (tagged)
            list->item(row)->setData(Qt::UserRole, QVariant::fromValue(e.ItemData()));
    }
    return list;
}

} // namespace

CUpdateCacheDlg::CUpdateCacheDlg(UpdateCacheModel& model, UpdateCacheMemory& memory, QWidget* parent)
    : QDialog(parent), model_(model), memory_(memory)
{
    setWindowTitle("Update Cache");
    // Has to come before the lists are filled, since they copy what the model holds at that
    // moment.
    model_.Classify();
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Changed Models", this), 0, 0);
    changed_ = FilledList(this, 1311, model_.changed(), true);
    changed_->setSelectionMode(QAbstractItemView::MultiSelection);
    // With every changed row selected from the start, pressing Apply straight away updates all of
    // them; the user deselects what should stay.
    changed_->selectAll();
    grid->addWidget(changed_, 1, 0, 3, 1);
    grid->addWidget(new QLabel("Models not in your database", this), 0, 1);
    notInDatabase_ = FilledList(this, 1312, model_.notInDatabase(), false);
    grid->addWidget(notInDatabase_, 1, 1);
    grid->addWidget(new QLabel("Unchanged Models", this), 2, 1);
    unchanged_ = FilledList(this, 1313, model_.unchanged(), false);
    grid->addWidget(unchanged_, 3, 1);
    auto* note = new QLabel("The changed models differ from those in the libraries. "
                            "Apply updates the selected ones.",
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, 4, 0, 1, 2);
    auto* symbols = new QGroupBox("Get New Symbols", this);
    auto* symbolsLayout = new QVBoxLayout(symbols);
    always_ = NamedControl(new QRadioButton("Always", symbols), 1314);
    auto* ifPinout = NamedControl(new QRadioButton("If new pinout", symbols), 1315);
    symbolsLayout->addWidget(always_);
    symbolsLayout->addWidget(ifPinout);
    (memory_.alwaysNewSymbols ? always_ : ifPinout)->setChecked(true);
    grid->addWidget(symbols, 5, 0);
    auto* key = new QGroupBox("Prefix Key", this);
    auto* keyLayout = new QVBoxLayout(key);
    for (const char* text : {"m = changed model", "s = changed symbol", "p = changed symbol pinout"})
        keyLayout->addWidget(new QLabel(text, key));
    grid->addWidget(key, 5, 1);
    // The row keeps a reference to the handler: hand it the member, which
    // lives as long as the dialog.
    QDialogButtonBox* buttons = korvalen::OkCancelHelpButtons(*this, onHelp);
    if (QPushButton* apply = buttons->button(QDialogButtonBox::Ok))
        apply->setText("Apply");
    grid->addWidget(buttons, 6, 0, 1, 2);
}

// The symbol choice is stored here and not when a radio button is clicked, so leaving with Cancel
// keeps the remembered choice as it was.
void CUpdateCacheDlg::accept()
{
    memory_.alwaysNewSymbols = always_->isChecked();
    // Each row names its entry by its item data.
    std::vector<int> selected;
    const std::vector<CacheEntry>& changed = model_.changed();
    for (int row = 0; row < changed_->count(); ++row) {
        if (!changed_->item(row)->isSelected())
            continue;
        // The list box sorts its rows itself, so a row number need not be the entry's index in the
        // model. The item data is therefore looked up among the changed entries, and the index k
        // found there is what Apply expects.
        const auto data = changed_->item(row)->data(Qt::UserRole).toUInt();
        for (std::size_t k = 0; k < changed.size(); ++k)
            if (changed[k].ItemData() == data)
                selected.push_back(static_cast<int>(k));
    }
    // Runs before the dialog closes, so the model's report appears while this window is still
    // open.
    model_.Apply(selected, memory_.alwaysNewSymbols);
    QDialog::accept();
}

} // namespace browser
