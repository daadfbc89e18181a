/*
 * Builds and runs dialogs whose controls are found by number. A derived dialog lays out its
 * controls with the Add helpers, which enter them in one map by id; AddControlsTo copies that map
 * into a data exchange, and the DDX functions then reach a control by its id in either direction.
 * StatementDialog puts this around a statement object: InitDialog starts the edit and writes the
 * fields out, OnOK reads them back and lets the statement decide, OnCancel has the statement undo
 * the edit. Help requests go to the handler in the library's context or, without one, to the
 * installed help page.
 */
#include "setup/ui/dialog_support.h"

#include "setup/edit_controls.h"
#include "setup/statement_checks.h"

#include "platform/data_exchange.h"
#include "platform/paths.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

namespace setup {

// The cast gives null both when no application object exists and when it is one without widget
// support, so either case answers false.
bool UserInterfaceAvailable()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

namespace {

// Help is optional: without an install root or without the page on disk the request ends silently.
void openHelpPage(int context)
{
    const std::string& root = platform::installRoot();
    if (root.empty())
        return;
    QString page = platform::toQString(root) + QStringLiteral("/Help/Vantro.html");
    if (!QFileInfo::exists(page))
        return;
    QUrl url = QUrl::fromLocalFile(page);
    // The anchor is set on the finished URL because fromLocalFile would take a '#' in the path as
    // part of the file name. Resource 100 arrives here as 131072 + 100 and gives the anchor
    // context-131172.
    url.setFragment(QStringLiteral("context-%1").arg(context));
    QDesktopServices::openUrl(url);
}

} // namespace

HelpHandler SetHelpHandler(HelpHandler handler)
{
    // Moving leaves the stored handler in an unspecified state, so the assignment of the new one
    // must follow before help is asked for. An empty new handler brings the default page back.
    HelpHandler previous = std::move(LibraryContext().help);
    LibraryContext().help = std::move(handler);
    return previous;
}

void ShowDialogHelp(int resource)
{
    // The dialogs are made by the library's objects and by its dialog
    // runner; they ask for help through the library's context.
    const HelpHandler& help = LibraryContext().help;
    if (help)
        help(kDialogHelpBase + resource);
    else
        openHelpPage(kDialogHelpBase + resource);
}

void DDX_Radio(platform::DataExchange& dx, std::initializer_list<int> ids, std::int32_t& value)
{
    // A missing or unsuitable control stays in the list as null, so that positions keep matching
    // ids: with the second of three ids missing, the third still reads as 2.
    std::vector<QAbstractButton*> buttons;
    for (int id : ids)
        buttons.push_back(qobject_cast<QAbstractButton*>(dx.prepareControl(id)));
    if (dx.saveAndValidate()) {
        std::int32_t chosen = -1;
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] && buttons[i]->isChecked()) {
                chosen = static_cast<std::int32_t>(i);
                break;
            }
        value = chosen;
        return;
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QAbstractButton* b = buttons[i];
        if (!b)
            continue;
        bool on = value >= 0 && static_cast<std::size_t>(value) == i;
        // An exclusive group refuses to clear its checked button by itself.
        bool exclusive = b->autoExclusive();
        // A button is kept exclusive either by its parent or by a button group, so both switches
        // are saved, turned off around setChecked and put back. Without the restoring, a later
        // click would no longer clear the other buttons.
        QButtonGroup* group = b->group();
        bool groupExclusive = group && group->exclusive();
        b->setAutoExclusive(false);
        if (group)
            group->setExclusive(false);
        b->setChecked(on);
        b->setAutoExclusive(exclusive);
        if (group)
            group->setExclusive(groupExclusive);
    }
}

void DDX_RadioFirstIfNone(platform::DataExchange& dx, std::initializer_list<int> ids, std::int32_t& value)
{
    DDX_Radio(dx, ids, value);
    if (value < 0)
        value = 0;
}

void DDX_Check(platform::DataExchange& dx, int id, std::int32_t& value)
{
    // The cast to the base class accepts radio buttons as well as check boxes. A missing control
    // leaves value untouched.
    auto* box = qobject_cast<QAbstractButton*>(dx.prepareControl(id));
    if (!box)
        return;
    if (dx.saveAndValidate())
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void DDX_Text(platform::DataExchange& dx, int id, std::string& text)
{
    QWidget* control = dx.prepareEditControl(id);
    if (!control)
        return;
    if (dx.saveAndValidate())
        text = platform::controlText(control);
    else
        platform::setControlText(control, text);
}

// ---- IdDialog ----

IdDialog::IdDialog(const std::string& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(platform::toQString(caption));
    setModal(true);
}

QWidget* IdDialog::Control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Null means either that the id is unknown or that its control is not a line edit; Button works
// the same way for buttons.
QLineEdit* IdDialog::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(Control(id));
}

QAbstractButton* IdDialog::Button(int id) const
{
    return qobject_cast<QAbstractButton*>(Control(id));
}

// The map holds plain pointers and owns nothing; the Qt parent deletes the controls. Registering
// an id again replaces the map entry but leaves the earlier widget in the dialog.
void IdDialog::Register(int id, QWidget* control)
{
    control->setObjectName(QStringLiteral("id%1").arg(id));
    controls_[id] = control;
}

void IdDialog::AddControlsTo(platform::DataExchange& dx) const
{
    for (const auto& [id, control] : controls_)
        dx.addControl(id, control);
}

void IdDialog::SetTip(QWidget* control, const char* tip)
{
    if (control && tip && kToolTipSwitch)
        control->setToolTip(platform::toQString(tip));
}

QLineEdit* IdDialog::AddEdit(QGridLayout* grid, int id, const char* label, const char* unit, const char* tip)
{
    // Read once before anything is added: the label already raises the row count, and the edit and
    // its unit must land in the same row as the label.
    int row = grid->rowCount();
    if (label)
        grid->addWidget(new QLabel(platform::toQString(label), this), row, 0);
    auto* edit = new QLineEdit(this);
    Register(id, edit);
    SetTip(edit, tip);
    grid->addWidget(edit, row, 1);
    if (unit)
        grid->addWidget(new QLabel(platform::toQString(unit), this), row, 2);
    return edit;
}

QCheckBox* IdDialog::AddCheck(QBoxLayout* box, int id, const char* text, const char* tip)
{
    auto* check = new QCheckBox(platform::toQString(text), this);
    Register(id, check);
    SetTip(check, tip);
    box->addWidget(check);
    return check;
}

QGroupBox* IdDialog::AddRadioGroup(const char* title, std::initializer_list<int> ids,
                                   std::initializer_list<const char*> texts, std::initializer_list<const char*> tips)
{
    auto* group = new QGroupBox(platform::toQString(title), this);
    auto* box = new QVBoxLayout(group);
    auto text = texts.begin();
    auto tip = tips.begin();
    for (int id : ids) {
        // The group box is the parent, so Qt's automatic exclusivity works among the buttons of
        // this box and leaves other groups alone. Fewer texts than ids give buttons without a
        // caption.
        auto* radio = new QRadioButton(text != texts.end() ? platform::toQString(*text++) : QString(), group);
        Register(id, radio);
        if (tip != tips.end())
            SetTip(radio, *tip++);
        box->addWidget(radio);
    }
    return group;
}

QPushButton* IdDialog::AddButton(QBoxLayout* box, int id, const char* text)
{
    auto* button = new QPushButton(platform::toQString(text), this);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. Only a button made default explicitly is meant to answer it.
    button->setAutoDefault(false);
    Register(id, button);
    box->addWidget(button);
    return button;
}

// The buttons are made but not connected here; StatementDialog::InitDialog finds them by id and
// wires them.
QBoxLayout* IdDialog::AddButtonRow(QVBoxLayout* main, bool help, bool okDefault)
{
    auto* row = new QHBoxLayout;
    QPushButton* ok = AddButton(row, kIdOk, "OK");
    ok->setDefault(okDefault);
    AddButton(row, kIdCancel, "Cancel");
    if (help)
        AddButton(row, kIdHelp, "Help");
    main->addLayout(row);
    return row;
}

void IdDialog::AddFrequencySweep(QBoxLayout* box, const FrequencySweepControls& ids, const FrequencyRangeLook& look)
{
    auto* interval = new QGroupBox(QStringLiteral("Interval"), this);
    auto* intervalRow = new QHBoxLayout(interval);
    auto* pointsGrid = new QGridLayout;
    AddEdit(pointsGrid, ids.points, "No. of Points", "per",
            "Enter the number of points to be collected over the specified interval.");
    intervalRow->addLayout(pointsGrid);
    intervalRow->addWidget(AddRadioGroup("", {ids.decade, ids.octave, ids.linear}, {"Decade", "Octave", "Linear"},
                                         {"When checked the data collection interval is set to decade.",
                                          "When checked the data collection interval is set to octave.",
                                          "When checked the data collection interval is set to linear."}));
    box->addWidget(interval);

    auto* range = new QGroupBox(platform::toQString(look.title), this);
    auto* startGrid = new QGridLayout;
    AddEdit(startGrid, ids.start, look.startLabel, "Hz", "The frequency to start collecting data.");
    // Unless the look asks for two columns this stays the start's grid, and the end edit takes the
    // next row below the start.
    auto* endGrid = startGrid;
    if (look.sideBySide) {
        endGrid = new QGridLayout;
        auto* rangeRow = new QHBoxLayout(range);
        rangeRow->addLayout(startGrid);
        rangeRow->addLayout(endGrid);
    } else {
        range->setLayout(startGrid);
    }
    AddEdit(endGrid, ids.end, look.endLabel, "Hz", "The frequency to stop collecting data.");
    box->addWidget(range);
}

// ---- StatementDialog ----

StatementDialog::StatementDialog(CControlStatement& statement, const std::string& caption, QWidget* parent)
    : IdDialog(caption, parent), statement_(statement)
{
}

void StatementDialog::InitDialog()
{
    // The buttons are wired here, once the derived dialog has made them.
    if (auto* ok = Button(kIdOk); ok && !ok->property("wired").toBool()) {
        connect(ok, &QAbstractButton::clicked, this, [this] { OnOK(); });
        // InitDialog is public and RunModal calls it too. The mark on the OK button keeps a second
        // run from connecting again, which would make one click run OnOK twice.
        ok->setProperty("wired", true);
        if (auto* cancel = Button(kIdCancel))
            connect(cancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
        if (auto* help = Button(kIdHelp))
            connect(help, &QAbstractButton::clicked, this, [this] { ShowDialogHelp(statement_.DialogResource()); });
    }
    statement_.BeginEdit();
    platform::DataExchange dx(this, false);
    AddControlsTo(dx);
    DoDataExchange(dx);
    // Comes after the exchange, so an override can rely on the controls showing the statement's
    // fields.
    AfterInit();
}

int StatementDialog::RunModal()
{
    InitDialog();
    return exec();
}

// Ends in one of three ways: a field check throws and the dialog stays open, the statement refuses
// and the dialog stays open with the focus moved, or the statement accepts and the dialog closes.
void StatementDialog::OnOK()
{
    statement_.PrepareAccept();
    platform::DataExchange dx(this, true);
    AddControlsTo(dx);
    try {
        // Fields are stored one by one, so those read before a failing check are already in the
        // statement; a later Cancel restores the backups.
        DoDataExchange(dx);
    } catch (const platform::DataExchangeFailure&) {
        return; // the check has told the user; the dialog stays open
    }
    EditOutcome outcome = statement_.FinishAccept();
    if (outcome.accepted) {
        done(QDialog::Accepted);
        return;
    }
    // A focusControl of 0 names no control, and an id that is not registered gives null; the focus
    // then stays where it is.
    if (QWidget* focus = outcome.focusControl ? Control(outcome.focusControl) : nullptr)
        focus->setFocus();
}

void StatementDialog::OnCancel()
{
    statement_.CancelEdit();
    // Must be done() and not reject(), because reject() is overridden to call OnCancel and the two
    // would recurse without end.
    done(QDialog::Rejected);
}

// Qt sends Escape and the close box here, so they too restore the statement before the dialog
// closes.
void StatementDialog::reject()
{
    OnCancel();
}

} // namespace setup
