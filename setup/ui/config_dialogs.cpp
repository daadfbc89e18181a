/*
 * Fills list and combo boxes with a set-up's configurations in case-blind sorted order and lets
 * the user create, rename, delete, describe and pick them. InsertConfigurationsSorted computes
 * each row's position, and the dialogs repeat every insertion in their own widget, so rows and
 * names stay in step. The manager runs the New and Rename dialogs modally, reads their public
 * fields after acceptance and only then changes the set-up. Its selected pointer and the
 * description edit belong together: text is written back before a sub-dialog opens, and the edit
 * is refilled after selected moves. RunModal of the configuration dialogs fills the controls
 * through InitDialog before it enters the event loop.
 */
#include "setup/ui/config_dialogs.h"

#include "platform/data_exchange.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "platform/text.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace setup {

namespace {

// Folds only the ASCII letters A to Z, independent of the locale, so other bytes, such as those of
// UTF-8 letters, compare exactly.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

constexpr const char* kCaption = "Vantro";

// Replaces the first "%s" only and copies value in verbatim, so a percent sign in a configuration
// name is not taken as a format. A pattern without "%s" comes back unchanged, because substr(0,
// npos) is the whole text.
std::string format1(const char* pattern, const std::string& value)
{
    std::string out;
    std::string_view p(pattern);
    std::size_t at = p.find("%s");
    out.append(p.substr(0, at));
    if (at != std::string_view::npos) {
        out += value;
        out.append(p.substr(at + 2));
    }
    return out;
}

QLabel* label(QWidget* parent, const char* text)
{
    return new QLabel(platform::toQString(text), parent);
}

} // namespace

// A linear scan that stops at the first entry greater than name. The strict comparison puts a name
// after its equals: in {"Alpha", "beta"} "BETA" goes to 2, "b" goes to 1, and an empty list gives
// 0.
int SortedInsertPosition(const std::vector<std::string>& sorted, const std::string& name)
{
    std::string key = lower(name);
    int i = 0;
    for (const auto& entry : sorted) {
        if (key < lower(entry))
            break;
        ++i;
    }
    return i;
}

// Compares only the first key.size() characters, so "be" finds "Beta". An empty prefix matches the
// first entry, and -1 then comes back only for an empty list.
int FindPrefix(const std::vector<std::string>& entries, const std::string& prefix)
{
    std::string key = lower(prefix);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (lower(entries[i]).compare(0, key.size(), key) == 0)
            return static_cast<int>(i);
    return -1;
}

int FindExactNoCase(const std::vector<std::string>& entries, const std::string& name)
{
    std::string key = lower(name);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (lower(entries[i]) == key)
            return static_cast<int>(i);
    return -1;
}

// Each position counts only the entries added so far, so insert must put its row in at once and in
// the order of the calls. For "Zeta" and then "Alpha" both calls get 0, and the rows end as Alpha,
// Zeta.
std::vector<std::string> InsertConfigurationsSorted(CSimSetupDlg& setup, const char* noneEntry,
                                                    const SortedInsert& insert)
{
    std::vector<std::string> names;
    auto add = [&](const std::string& name, CConfiguration* config) {
        int at = SortedInsertPosition(names, name);
        names.insert(names.begin() + at, name);
        insert(at, name, config);
    };
    // The entry for none is sorted like the others and need not stay in row 0: "New -Empty-" ends
    // up below "Alpha" and above "Zeta". Callers find it by its null pointer, not by its row.
    if (noneEntry)
        add(noneEntry, nullptr);
    // Null slots are skipped, so a null pointer passed to insert can only mean the entry for none.
    for (auto& config : setup.Configurations())
        if (config)
            add(config->name, config.get());
    return names;
}

namespace {

// Fills a sorted combo box with the configurations' names (and an optional
// first entry standing for none); entries receives what each row stands for.
void fillSorted(QComboBox* combo, std::vector<CConfiguration*>& entries, CSimSetupDlg& setup, const char* noneEntry)
{
    combo->clear();
    entries.clear();
    InsertConfigurationsSorted(setup, noneEntry, [&](int at, const std::string& name, CConfiguration* config) {
        // The pointer goes in before the row. Inserting the first item into an empty combo box
        // makes it current and raises currentIndexChanged, and the handler in CNewConfigDlg then
        // already reads entries_ at that index.
        entries.insert(entries.begin() + at, config);
        combo->insertItem(at, platform::toQString(name));
    });
}

} // namespace

// ---- New Configuration ----

CNewConfigDlg::CNewConfigDlg(CSimSetupDlg& setup, std::string proposed, QWidget* parent)
    : IdDialog("New Configuration", parent), name(std::move(proposed)), setup_(setup)
{
    auto* main = new QVBoxLayout(this);
    main->addWidget(label(this, "Name:"));
    auto* edit = new QLineEdit(this);
    Register(kName, edit);
    SetTip(edit, "Enter the name of the new control configuration.");
    main->addWidget(edit);
    QLabel* based = label(this, "Based On:");
    Register(1052, based);
    main->addWidget(based);
    combo_ = new QComboBox(this);
    Register(kBase, combo_);
    SetTip(combo_, "Select the configuration used to initialize the new configuration.");
    main->addWidget(combo_);
    AddButtonRow(main, false);
    connect(Button(kIdOk), &QAbstractButton::clicked, this, [this] { OnOK(); });
    connect(Button(kIdCancel), &QAbstractButton::clicked, this, [this] { reject(); });
    // Keeps base in step with the combo box, so OnOK has only the name to collect. The range test
    // turns index -1, sent when the box is cleared, into null.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        base = (index >= 0 && static_cast<std::size_t>(index) < entries_.size()) ? entries_[index] : nullptr;
    });
}

void CNewConfigDlg::InitDialog()
{
    platform::setControlText(Control(kName), name);
    fillSorted(combo_, entries_, setup_, "New -Empty-");
    // The null entry is present because fillSorted was given a text for none, so the search ends
    // at a valid row.
    auto none = std::find(entries_.begin(), entries_.end(), nullptr);
    combo_->setCurrentIndex(static_cast<int>(none - entries_.begin()));
    // Set here as well, since setCurrentIndex raises no signal when the row is already the current
    // one.
    base = nullptr;
    Control(kName)->setFocus();
}

int CNewConfigDlg::RunModal()
{
    InitDialog();
    return exec();
}

// name is overwritten only here, so after Cancel it still holds the proposed text.
void CNewConfigDlg::OnOK()
{
    name = platform::controlText(Control(kName));
    done(QDialog::Accepted);
}

// ---- Rename Configuration ----

CRenameConfigDlg::CRenameConfigDlg(CSimSetupDlg& setup, CConfiguration* toRename, QWidget* parent)
    : IdDialog("Rename Configuration", parent), config(toRename), setup_(setup)
{
    auto* main = new QVBoxLayout(this);
    main->addWidget(label(this, "Configuration:"));
    combo_ = new QComboBox(this);
    Register(kConfig, combo_);
    main->addWidget(combo_);
    main->addWidget(label(this, "New Name:"));
    auto* edit = new QLineEdit(this);
    Register(kNewName, edit);
    main->addWidget(edit);
    AddButtonRow(main, false);
    connect(Button(kIdOk), &QAbstractButton::clicked, this, [this] { OnOK(); });
    connect(Button(kIdCancel), &QAbstractButton::clicked, this, [this] { reject(); });
}

void CRenameConfigDlg::InitDialog()
{
    fillSorted(combo_, entries_, setup_, nullptr);
    auto it = std::find(entries_.begin(), entries_.end(), config);
    // A null or unknown config gives -1, which leaves the combo box without a choice. No row can
    // match null here, because fillSorted adds no entry for none and skips null slots.
    combo_->setCurrentIndex(it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin()));
    platform::setControlText(Control(kNewName), newName);
}

int CRenameConfigDlg::RunModal()
{
    InitDialog();
    return exec();
}

// Refusals show a message and return without done(), so the dialog stays open with the typed text.
// A valid new name ends it with Accepted, an unchanged one with Rejected.
void CRenameConfigDlg::OnOK()
{
    newName = platform::controlText(Control(kNewName));
    int index = combo_->currentIndex();
    CConfiguration* chosen =
        (index >= 0 && static_cast<std::size_t>(index) < entries_.size()) ? entries_[index] : nullptr;
    // The names are read back in row order, so an index found in them is also valid for entries_.
    std::vector<std::string> names;
    for (int i = 0; i < combo_->count(); ++i)
        names.push_back(platform::fromQString(combo_->itemText(i)));
    int same = FindExactNoCase(names, newName);
    // A match on config's own row is let through, which permits a change of case alone: "Alpha"
    // can become "ALPHA". With another configuration called "Beta", typing "beta" is refused.
    if (same >= 0 && entries_[static_cast<std::size_t>(same)] != config) {
        platform::messages().show(format1("The name '%s' is already assigned to another configuration.", newName),
                                  "Rename Error", platform::mb::Ok | platform::mb::IconError);
        return;
    }
    if (newName.empty()) {
        platform::messages().show("The name must not be empty.", "Rename Error",
                                  platform::mb::Ok | platform::mb::IconError);
        return;
    }
    // This comparison does respect case, unlike the search above, so only an identical name counts
    // as unchanged.
    if (!config || newName != config->name) {
        if (chosen)
            config = chosen;
        done(QDialog::Accepted);
        return;
    }
    done(QDialog::Rejected); // the same name: as Cancel
}

// ---- configuration manager ----

CConfigManagerDlg::CConfigManagerDlg(CSimSetupDlg& setup, CConfiguration* current, QWidget* parent)
    : IdDialog("Edit Configurations", parent), selected(current), setup_(setup)
{
    auto* main = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(label(this, "Configurations:"));
    list_ = new QListWidget(this);
    Register(kList, list_);
    SetTip(list_, "The available control configurations.");
    left->addWidget(list_);
    row->addLayout(left);
    auto* right = new QVBoxLayout;
    QPushButton* apply = AddButton(right, kIdOk, "Apply");
    apply->setDefault(true);
    SetTip(apply, "Leave and make the selected control configuration active.");
    SetTip(AddButton(right, kIdCancel, "Close"), "Leave and do not change the active control configuration.");
    SetTip(AddButton(right, kNew, "New..."), "Create a new control configuration.");
    SetTip(AddButton(right, kRename, "Rename..."), "Rename the selected configuration.");
    SetTip(AddButton(right, kDelete, "Delete"), "Delete the selected configuration.");
    right->addStretch();
    row->addLayout(right);
    main->addLayout(row);
    main->addWidget(label(this, "Description of Selected Configuration:"));
    auto* description = new QLineEdit(this);
    Register(kDescription, description);
    SetTip(description, "The description of the control configuration.");
    description->installEventFilter(this);
    main->addWidget(description);

    // Enter pressed in the description edit triggers this default button without taking the focus
    // away, so the focus-out handler would not have saved the text. It is stored here before the
    // dialog closes.
    connect(apply, &QAbstractButton::clicked, this, [this] {
        OnDescriptionDone();
        done(QDialog::Accepted);
    });
    connect(Button(kIdCancel), &QAbstractButton::clicked, this, [this] { reject(); });
    connect(Button(kNew), &QAbstractButton::clicked, this, [this] { OnNew(); });
    connect(Button(kRename), &QAbstractButton::clicked, this, [this] { OnRename(); });
    connect(Button(kDelete), &QAbstractButton::clicked, this, [this] { OnDelete(); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChange(); });
}

// Writes the description back when its edit loses the focus. A click in the list takes the focus
// first and changes the selection afterwards, so the text still goes to the configuration it was
// typed for. The event is passed on, as the edit needs it too.
bool CConfigManagerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Control(kDescription) && event->type() == QEvent::FocusOut)
        OnDescriptionDone();
    return IdDialog::eventFilter(watched, event);
}

std::vector<std::string> CConfigManagerDlg::Entries() const
{
    std::vector<std::string> names;
    for (int i = 0; i < list_->count(); ++i)
        names.push_back(platform::fromQString(list_->item(i)->text()));
    return names;
}

// Moves only the highlighted row: with the signals blocked OnSelectionChange does not run, so the
// caller must keep selected and the description in step. No match gives row -1, which clears the
// current row.
void CConfigManagerDlg::SelectPrefix(const std::string& name)
{
    int at = FindPrefix(Entries(), name);
    QSignalBlocker block(list_);
    list_->setCurrentRow(at);
}

// Must follow each change of selected. Otherwise the next OnDescriptionDone would write the former
// configuration's text into the new one.
void CConfigManagerDlg::ShowDescription()
{
    platform::setControlText(Control(kDescription), selected ? selected->description : std::string());
}

void CConfigManagerDlg::InitDialog()
{
    {
        // Clearing and filling would raise selection signals for half-built contents, and
        // OnSelectionChange could then replace the configuration given to the constructor.
        QSignalBlocker block(list_);
        list_->clear();
        InsertConfigurationsSorted(setup_, nullptr, [this](int at, const std::string& name, CConfiguration*) {
            list_->insertItem(at, platform::toQString(name));
        });
    }
    if (selected)
        SelectPrefix(selected->name);
    ShowDescription();
}

int CConfigManagerDlg::RunModal()
{
    InitDialog();
    return exec();
}

// Rows hold only text, so the configuration is looked up again by its exact name. Without a
// current item or a match, selected and the description stay as they were.
void CConfigManagerDlg::OnSelectionChange()
{
    QListWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    std::string name = platform::fromQString(item->text());
    CConfiguration* found = nullptr;
    for (auto& config : setup_.Configurations())
        if (config && config->name == name)
            found = config.get(); // the last of equal names
    if (found) {
        selected = found;
        ShowDescription();
    }
}

void CConfigManagerDlg::OnDescriptionDone()
{
    if (selected)
        selected->description = platform::controlText(Control(kDescription));
}

void CConfigManagerDlg::OnNew()
{
    // Stored first, because ShowDescription at the end replaces the text in the edit.
    OnDescriptionDone();
    CNewConfigDlg dialog(setup_, setup_.DefaultConfigName(), this);
    if (selected)
        SelectPrefix(selected->name);
    if (dialog.RunModal() != QDialog::Accepted)
        return;
    auto config = std::make_unique<CConfiguration>();
    config->owner = &setup_;
    if (dialog.base)
        config->CreateBasedOn(dialog.name, dialog.base, &setup_);
    else
        config->CreateStatements(dialog.name, &setup_);
    // The raw pointer is taken before the move. It stays valid afterwards, since the vector owns
    // the object through unique_ptr and moves only the pointers when it grows.
    CConfiguration* added = config.get();
    setup_.Configurations().push_back(std::move(config));
    std::vector<std::string> names = Entries();
    int at = SortedInsertPosition(names, added->name);
    {
        // The blocker keeps OnSelectionChange from looking the new row up by name; selected is set
        // directly below, which is unambiguous even when names are equal.
        QSignalBlocker block(list_);
        list_->insertItem(at, platform::toQString(added->name));
        list_->setCurrentRow(at);
    }
    selected = added;
    ShowDescription();
}

void CConfigManagerDlg::OnRename()
{
    OnDescriptionDone();
    CRenameConfigDlg dialog(setup_, selected, this);
    if (dialog.RunModal() != QDialog::Accepted || !dialog.config)
        return;
    // The row is found by the old name, which is why config->name is assigned only at the end.
    // dialog.config may differ from selected, since the combo box lets the user choose another
    // one.
    int at = FindExactNoCase(Entries(), dialog.config->name);
    // Taking out the current row makes another one current. Unblocked, that would run
    // OnSelectionChange and move selected to a neighbour.
    QSignalBlocker block(list_);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    if (at >= 0)
        delete list_->takeItem(at);
    else
        at = list_->count();
    list_->insertItem(at, platform::toQString(dialog.newName));
    list_->setCurrentRow(at);
    dialog.config->name = dialog.newName;
}

// Goes through the configurations with the row's exact name and asks about each one separately.
// The size is tested again inside the loop, so that equal names cannot empty the list: with two
// configurations both named "A", the second is kept once the first is gone.
void CConfigManagerDlg::OnDelete()
{
    auto& configs = setup_.Configurations();
    if (configs.size() == 1) {
        platform::messages().show("You cannot delete the last configuration.", kCaption,
                                  platform::mb::Ok | platform::mb::IconError);
        return;
    }
    QListWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    std::string name = platform::fromQString(item->text());
    for (std::size_t i = 0; i < configs.size();) {
        if (!configs[i] || configs[i]->name != name || configs.size() == 1) {
            ++i;
            continue;
        }
        int answer = platform::messages().show(format1("Are you sure you want to delete \"%s\"?", name), kCaption,
                                               platform::mb::OkCancel | platform::mb::IconError);
        if (answer != platform::id::Ok) {
            ++i;
            continue;
        }
        // Kept only to compare with the active configuration; the erase below destroys the object,
        // so it must not be dereferenced.
        CConfiguration* gone = configs[i].get();
        // i is not advanced after this, because the next configuration has moved into slot i.
        configs.erase(configs.begin() + static_cast<std::ptrdiff_t>(i));
        deleted = true;
        // selected may point to the object just destroyed, so it moves to the first remaining one
        // before anything can write a description through it.
        selected = configs.empty() ? nullptr : configs.front().get();
        // The set-up never keeps a deleted configuration as its active one.
        if (setup_.Active() == gone)
            setup_.SetActive(selected);
        QSignalBlocker block(list_);
        int at = FindExactNoCase(Entries(), name);
        if (at >= 0)
            delete list_->takeItem(at);
        if (selected)
            SelectPrefix(selected->name);
        ShowDescription();
    }
}

// ---- View All Controls ----

CViewAllControlsDlg::CViewAllControlsDlg(std::string userText, std::string dialogText, QWidget* parent)
    : IdDialog("View All Controls", parent), userText_(std::move(userText)), dialogText_(std::move(dialogText))
{
    auto* main = new QVBoxLayout(this);
    auto* edit = new QPlainTextEdit(this);
    edit->setReadOnly(true);
    Register(kText, edit);
    main->addWidget(edit);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* done = AddButton(row, kIdOk, "Done");
    done->setDefault(true);
    QPushButton* cancel = AddButton(row, kIdCancel, "Cancel");
    cancel->hide();
    AddButton(row, kIdHelp, "Help");
    main->addLayout(row);
    connect(done, &QAbstractButton::clicked, this, [this] { accept(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(Button(kIdHelp), &QAbstractButton::clicked, this, [] { ShowDialogHelp(kResource); });
    // The edit shows the lines without their carriage returns.
    QString shown = platform::toQString(Text());
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(shown);
}

// The pieces are joined without separators, so userText_ has to bring its own final "\r\n" for the
// second header to start on a new line. The constructor converts line ends only in the copy it
// displays.
std::string CViewAllControlsDlg::Text() const
{
    return std::string(kUserHeader) + userText_ + kDialogHeader + dialogText_;
}

int CViewAllControlsDlg::RunModal()
{
    return exec();
}

} // namespace setup
