/*
 * Runs the main set-up window, where a check box and a button per statement work on the
 * configuration that Config() gives. A handler typically runs a dialog or wizard on that
 * configuration, then sets the boxes from the statements' state and shows one statement in the two
 * fields at the top. The user text lives in its edit until OnUserTextDone stores it, and
 * RefreshCheckBoxes writes the stored text back, so storing has to come first. The temperature
 * exists twice, in its own statement and as a copy in the options, and the handlers of both keep
 * the two in step.
 */
#include "setup/ui/setup_dialog.h"

#include "setup/edit_controls.h"
#include "setup/ui/analysis_wizard.h"
#include "setup/ui/config_dialogs.h"
#include "setup/ui/convergence_wizard.h"
#include "setup/ui/statement_dialogs.h"

#include "platform/data_exchange.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace setup {

const std::vector<StatementRow>& StatementRows()
{
    // The order is also the layout: the constructor puts six rows in a column, so AC to Fourier
    // fill the first and Operating Point opens the second.
    static const std::vector<StatementRow> rows = {
        {StatementKind::AC, 1021, 1024, "AC Analysis..."},
        {StatementKind::DC, 1001, 1026, "DC Sweep..."},
        {StatementKind::Tran, 1002, 1027, "Transient..."},
        {StatementKind::Noise, 1003, 1028, "Noise..."},
        {StatementKind::Disto, 1004, 1029, "Distortion..."},
        {StatementKind::Four, 1005, 1030, "Fourier..."},
        {StatementKind::OP, 1013, 1040, "Operating Point..."},
        {StatementKind::TF, 1012, 1039, "DC Transfer Function..."},
        {StatementKind::Sens, 1016, 1043, "DC/AC Sensitivity..."},
        {StatementKind::Options, 1007, 1033, "Simulator Options..."},
        {StatementKind::Temp, 1006, 1032, "Circuit Temperature..."},
        {StatementKind::Save, 1008, 1034, "Save Data..."},
    };
    return rows;
}

namespace {

const StatementRow& rowOf(StatementKind kind)
{
    for (const auto& row : StatementRows())
        if (row.kind == kind)
            return row;
    // A kind without a row gets the first one, the AC row, so that callers can use the reference
    // without a test.
    return StatementRows().front();
}

// Turns the stored "\r\n" line ends into the single "\n" that the text edits use; UserText does
// the reverse.
QString shownText(const std::string& text)
{
    QString s = platform::toQString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

} // namespace

SimSetupDialog::SimSetupDialog(CSimSetupDlg& setup, QWidget* parent)
    : IdDialog("Simtrel4 Simulation Setup", parent), setup_(setup)
{
    auto* main = new QVBoxLayout(this);
    auto* syntax = new QLabel(QStringLiteral("Syntax:"), this);
    Register(kSyntax, syntax);
    main->addWidget(syntax);
    auto* statementText = new QPlainTextEdit(this);
    statementText->setReadOnly(true);
    statementText->setMaximumHeight(60);
    Register(kStatementText, statementText);
    main->addWidget(statementText);

    auto* body = new QHBoxLayout;
    auto* analyses = new QGroupBox(QStringLiteral("Analyses"), this);
    auto* grid = new QGridLayout(analyses);
    int r = 0;
    for (const auto& row : StatementRows()) {
        auto* box = new QCheckBox(this);
        Register(row.checkId, box);
        auto* button = new QPushButton(platform::toQString(row.caption), this);
        button->setAutoDefault(false);
        Register(row.buttonId, button);
        // Lets eventFilter see the tool-tip event of the button, which is when the statement under
        // the mouse is shown.
        button->installEventFilter(this);
        // A statement takes two grid columns, box and button. For r = 7 that is row 1 with the box
        // in column 2 and the button in column 3.
        grid->addWidget(box, r % 6, (r / 6) * 2);
        grid->addWidget(button, r % 6, (r / 6) * 2 + 1);
        ++r;
        StatementKind kind = row.kind;
        // Temperature and options need handlers of their own because they share the temperature;
        // the save dialog needs the state of the drawing. The other kinds go through the common
        // pair.
        if (kind == StatementKind::Temp) {
            connect(button, &QPushButton::clicked, this, [this] { OnTempButton(); });
            // The clicked signal comes from the user and not from setChecked, so SetBox and
            // RefreshCheckBoxes can change boxes without running these handlers again.
            connect(box, &QCheckBox::clicked, this, [this] { OnTempCheck(); });
        } else if (kind == StatementKind::Options) {
            connect(button, &QPushButton::clicked, this, [this] { OnOptionsButton(); });
            connect(box, &QCheckBox::clicked, this, [this] { OnOptionsCheck(); });
        } else if (kind == StatementKind::Save) {
            connect(button, &QPushButton::clicked, this, [this] { OnSaveButton(); });
            connect(box, &QCheckBox::clicked, this, [this, kind] { OnStatementCheck(kind); });
        } else {
            connect(button, &QPushButton::clicked, this, [this, kind] { OnStatementButton(kind); });
            connect(box, &QCheckBox::clicked, this, [this, kind] { OnStatementCheck(kind); });
        }
    }
    body->addWidget(analyses);

    auto* side = new QVBoxLayout;
    QPushButton* done = AddButton(side, kIdOk, "Done");
    done->setDefault(true);
    // AddButton has switched auto-default off; Done gets it back so that it stays the button for
    // Enter.
    done->setAutoDefault(true);
    // Hidden but still registered and connected, so the id kIdCancel resolves and the button leads
    // to reject().
    AddButton(side, kIdCancel, "Cancel")->hide();
    AddButton(side, kIdHelp, "Help");
    AddButton(side, kViewAll, "View All Controls...");
    auto* wizards = new QGroupBox(QStringLiteral("Wizards"), this);
    auto* wbox = new QVBoxLayout(wizards);
    SetTip(AddButton(wbox, kAnalysisWizard, "Analysis Wizard"), "Activates the analysis wizard.");
    SetTip(AddButton(wbox, kConvergenceWizard, "Convergence Wizard"), "Activates the convergence wizard.");
    side->addWidget(wizards);
    auto* configuration = new QGroupBox(QStringLiteral("Configuration"), this);
    auto* cbox = new QVBoxLayout(configuration);
    combo_ = new QComboBox(this);
    Register(kCombo, combo_);
    cbox->addWidget(combo_);
    auto* crow = new QHBoxLayout;
    AddButton(crow, kEditConfigs, "Edit...");
    AddButton(crow, kRename, "Rename...");
    cbox->addLayout(crow);
    side->addWidget(configuration);
    side->addStretch();
    body->addLayout(side);
    main->addLayout(body);

    main->addWidget(new QLabel(QStringLiteral("User Statements:"), this));
    auto* user = new QPlainTextEdit(this);
    Register(kUserText, user);
    SetTip(user, "User text field. Statements are written as is.");
    user->installEventFilter(this);
    main->addWidget(user);

    connect(done, &QPushButton::clicked, this, [this] { OnDone(); });
    connect(Button(kIdCancel), &QPushButton::clicked, this, [this] { reject(); });
    connect(Button(kIdHelp), &QPushButton::clicked, this, [] { ShowDialogHelp(CSimSetupDlg::kResource); });
    connect(Button(kViewAll), &QPushButton::clicked, this, [this] { OnViewAll(); });
    connect(Button(kAnalysisWizard), &QPushButton::clicked, this, [this] { OnAnalysisWizard(); });
    connect(Button(kConvergenceWizard), &QPushButton::clicked, this, [this] { OnConvergenceWizard(); });
    connect(Button(kEditConfigs), &QPushButton::clicked, this, [this] { OnEditConfigs(); });
    connect(Button(kRename), &QPushButton::clicked, this, [this] { OnRename(); });
    // Qt emits activated for a choice by the user only, so setting the index from code does not
    // switch the configuration.
    connect(combo_, &QComboBox::activated, this, [this](int) { OnConfigSelected(); });
}

std::string SimSetupDialog::UserText() const
{
    // The edit's lines end in "\r\n" as the netlist's do.
    QString text;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Control(kUserText)))
        text = edit->toPlainText();
    // toPlainText separates lines with "\n" alone, so "a\nb" becomes "a\r\nb" and no "\r" is
    // doubled.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return platform::fromQString(text);
}

void SimSetupDialog::SetUserText(const std::string& text)
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Control(kUserText)))
        edit->setPlainText(shownText(text));
}

// A missing control reads as unchecked.
bool SimSetupDialog::BoxChecked(int id) const
{
    auto* box = qobject_cast<QCheckBox*>(Control(id));
    return box && box->isChecked();
}

void SimSetupDialog::SetBox(int id, bool on)
{
    if (auto* box = qobject_cast<QCheckBox*>(Control(id)))
        box->setChecked(on);
}

void SimSetupDialog::InitDialog()
{
    // Has to come first, since the lines below use Config() without a test.
    if (!Config())
        setup_.SelectConfiguration(setup_.DefaultConfigName());
    SetUserText(Config()->userStatements);
    // The options are switched on at each opening, also when the configuration had them disabled.
    Config()->options.SetEnabled(true);
    RefreshCheckBoxes();
    FillConfigCombo();
}

int SimSetupDialog::RunModal()
{
    InitDialog();
    return exec();
}

void SimSetupDialog::RefreshCheckBoxes()
{
    CConfiguration* c = Config();
    if (!c)
        return;
    // A box is checked when its statement is both enabled and filled; an enabled but empty
    // statement shows as unchecked.
    auto set = [&](StatementKind kind) {
        CControlStatement& s = c->Statement(kind);
        SetBox(rowOf(kind).checkId, s.GetEnabled() && !s.TestEmpty());
    };
    set(StatementKind::AC);
    set(StatementKind::DC);
    set(StatementKind::Tran);
    // Replaces what is in the edit with the stored text. Typed text that OnUserTextDone has not
    // stored yet would be lost here.
    SetUserText(c->userStatements);
    for (StatementKind kind :
         {StatementKind::OP, StatementKind::Noise, StatementKind::TF, StatementKind::Temp, StatementKind::Sens,
          StatementKind::Four, StatementKind::Disto, StatementKind::Save, StatementKind::Options})
        set(kind);
    // Keeps the rule that an active temperature goes with enabled options. It reads the box, so it
    // must follow the loop that sets it.
    if (BoxChecked(rowOf(StatementKind::Temp).checkId))
        c->options.SetEnabled(true);
}

// Emptiness is tested before the enabled state, so an empty disabled statement reads as not set
// and not as disabled.
std::string SimSetupDialog::StatementDisplay(CControlStatement& statement)
{
    if (statement.TestEmpty())
        return "Currently no statement set.";
    if (statement.GetEnabled())
        return statement.GetStatementText();
    return "(Disabled)  -  " + statement.GetStatementText();
}

void SimSetupDialog::ShowStatement(CControlStatement& statement)
{
    platform::setControlText(Control(kSyntax), statement.GetSyntaxLine());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Control(kStatementText)))
        edit->setPlainText(shownText(StatementDisplay(statement)));
}

void SimSetupDialog::FillConfigCombo()
{
    // Clearing and inserting change the combo's current index; the blocker keeps those signals
    // back while the list is rebuilt.
    QSignalBlocker block(combo_);
    combo_->clear();
    std::vector<std::string> names =
        InsertConfigurationsSorted(setup_, nullptr, [this](int at, const std::string& name, CConfiguration*) {
            combo_->insertItem(at, platform::toQString(name));
        });
    // The callback repeats each insertion in the combo, so a position in names is also one in the
    // combo. An index of -1 leaves nothing selected.
    combo_->setCurrentIndex(Config() ? FindPrefix(names, Config()->name) : -1);
}

// Answers false both for a cancelled dialog and for a kind that has none. The callers test
// Config() before, because it is dereferenced here.
bool SimSetupDialog::RunStatement(StatementKind kind)
{
    std::unique_ptr<StatementDialog> dialog = MakeStatementDialog(*Config(), kind, this);
    return dialog && dialog->RunModal() == QDialog::Accepted;
}

void SimSetupDialog::OnStatementButton(StatementKind kind)
{
    if (!Config())
        return;
    RunStatement(kind);
    CControlStatement& s = Config()->Statement(kind);
    // The box follows the statement's content and not the dialog's result. When OnStatementCheck
    // led here and the statement is still empty, the box the user has just checked is cleared
    // again.
    SetBox(rowOf(kind).checkId, !s.TestEmpty());
    ShowStatement(s);
}

void SimSetupDialog::OnStatementCheck(StatementKind kind)
{
    if (!Config())
        return;
    CControlStatement& s = Config()->Statement(kind);
    s.SetEnabled(BoxChecked(rowOf(kind).checkId));
    // There is nothing to switch in an empty statement, so the click opens its dialog instead.
    // That handler sets the box and the display itself, hence the return.
    if (s.TestEmpty()) {
        if (kind == StatementKind::Save)
            OnSaveButton();
        else
            OnStatementButton(kind);
        return;
    }
    ShowStatement(s);
}

void SimSetupDialog::OnTempButton()
{
    CConfiguration* c = Config();
    if (!c)
        return;
    // The state of the box before the dialog is used as the flag of both copies; an accepted
    // dialog brings a new value but no new flag.
    bool before = BoxChecked(rowOf(StatementKind::Temp).checkId);
    c->options.SetTemperatureCopy(c->temp.value, before ? 1 : 0);
    if (RunStatement(StatementKind::Temp))
        c->options.SetTemperatureCopy(c->temp.value, before ? 1 : 0);
    RefreshCheckBoxes();
    ShowStatement(c->temp);
}

void SimSetupDialog::OnTempCheck()
{
    CConfiguration* c = Config();
    if (!c)
        return;
    bool on = BoxChecked(rowOf(StatementKind::Temp).checkId);
    c->temp.SetEnabled(on);
    // Switching the temperature on also enables the options; switching it off leaves them as they
    // are.
    if (on)
        c->options.SetEnabled(true);
    if (c->temp.TestEmpty()) {
        OnTempButton();
        return;
    }
    ShowStatement(c->temp);
    RefreshCheckBoxes();
}

void SimSetupDialog::OnOptionsButton()
{
    CConfiguration* c = Config();
    if (!c)
        return;
    // The options dialog works on the copy, so the current value and the box go in before it
    // opens.
    c->options.SetTemperatureCopy(c->temp.value, BoxChecked(rowOf(StatementKind::Temp).checkId) ? 1 : 0);
    if (RunStatement(StatementKind::Options)) {
        // The copy is taken back after an accepted dialog only. If the box was checked and the
        // dialog leaves the flag at 0, the temperature statement is disabled and RefreshCheckBoxes
        // clears its box.
        c->temp.value = c->options.GetTemperatureCopy();
        c->temp.SetEnabled(c->options.TemperatureCopyFlag() != 0);
    }
    RefreshCheckBoxes();
    ShowStatement(c->options);
}

void SimSetupDialog::OnOptionsCheck()
{
    CConfiguration* c = Config();
    if (!c)
        return;
    bool on = BoxChecked(rowOf(StatementKind::Options).checkId);
    c->options.SetEnabled(on);
    // Works one way: disabling the options disables the temperature too, but enabling them does
    // not bring it back.
    if (!on)
        c->temp.SetEnabled(false);
    if (c->options.TestEmpty()) {
        OnOptionsButton();
        return;
    }
    ShowStatement(c->temp);
    ShowStatement(c->options);
    RefreshCheckBoxes();
}

void SimSetupDialog::OnSaveButton()
{
    CConfiguration* c = Config();
    if (!c)
        return;
    // Without a drawing link the drawing's state is unknown: -1, and
    // nothing is handed back.
    CEditControls* server = c->owner ? c->owner->server : nullptr;
    // Asked anew at each opening, so the dialog starts from the drawing's present state and not
    // from what an earlier run left in the statement.
    std::int32_t state = server ? server->AskDrawingRadioState() : -1;
    c->save.radioState = state;
    RunStatement(StatementKind::Save);
    // Runs whatever the dialog's result was, since RunStatement's answer is not looked at.
    if (server)
        server->TellDrawingRadioState(c->save.radioState);
    SetBox(rowOf(StatementKind::Save).checkId, !c->save.TestEmpty());
    RefreshCheckBoxes();
    ShowStatement(c->save);
}

void SimSetupDialog::OnAnalysisWizard()
{
    CConfiguration* c = Config();
    if (!c)
        return;
    // The wizard names the statement to show; null means that boxes and display stay as they are.
    CControlStatement* shown = RunAnalysisWizard(*c, this);
    if (!shown)
        return;
    RefreshCheckBoxes();
    ShowStatement(*shown);
}

void SimSetupDialog::OnConvergenceWizard()
{
    CConfiguration* c = Config();
    if (!c)
        return;
    if (!RunConvergenceWizard(*c, this))
        return;
    // The wizard may have changed the DC sweep and transient statements besides the options, so
    // the boxes are all set anew although one statement is shown.
    RefreshCheckBoxes();
    ShowStatement(c->options);
}

void SimSetupDialog::OnConfigSelected()
{
    std::string name = platform::fromQString(combo_->currentText());
    // The combo holds names and no pointers, so the configuration is looked up by its exact name.
    // The first match wins, and without a match nothing changes.
    for (auto& config : setup_.Configurations())
        if (config && config->name == name) {
            setup_.SetActive(config.get());
            // Also loads the user text of the newly active configuration into the edit.
            RefreshCheckBoxes();
            return;
        }
}

void SimSetupDialog::OnEditConfigs()
{
    // Stored before the manager opens, because the active configuration may change below and the
    // refresh then overwrites the edit.
    OnUserTextDone();
    CConfigManagerDlg manager(setup_, Config(), this);
    int result = manager.RunModal();
    // A deletion counts even when the dialog was not accepted, because the configuration active
    // until then may be the one that went.
    if ((result == QDialog::Accepted || manager.deleted) && manager.selected) {
        setup_.SetActive(manager.selected);
        RefreshCheckBoxes();
    }
    FillConfigCombo();
}

void SimSetupDialog::OnRename()
{
    OnUserTextDone();
    CRenameConfigDlg dialog(setup_, Config(), this);
    if (dialog.RunModal() != QDialog::Accepted || !dialog.config)
        return;
    std::vector<std::string> names;
    for (int i = 0; i < combo_->count(); ++i)
        names.push_back(platform::fromQString(combo_->itemText(i)));
    // Looked up while the configuration still has its old name, the one the combo shows; the name
    // is changed further down.
    int at = FindExactNoCase(names, dialog.config->name);
    {
        // Removing the current entry moves the combo's index, so its signals are held back until
        // the new entry is selected.
        QSignalBlocker block(combo_);
        if (at >= 0)
            combo_->removeItem(at);
        else
            at = combo_->count();
        // The new name takes the place of the old one and the list is not sorted again: of three
        // entries the second is removed and the new one goes in at index 1. If the old name was
        // not found, it is appended.
        combo_->insertItem(at, platform::toQString(dialog.newName));
        combo_->setCurrentIndex(at);
    }
    dialog.config->name = dialog.newName;
    setup_.SetActive(dialog.config);
    RefreshCheckBoxes();
}

void SimSetupDialog::OnViewAll()
{
    // Puts the typed text into the configuration before the two texts are built.
    OnUserTextDone();
    CViewAllControlsDlg dialog(setup_.BuildStatementText("User"), setup_.BuildStatementText("Dialog"), this);
    dialog.RunModal();
}

void SimSetupDialog::OnUserTextDone()
{
    if (Config())
        Config()->userStatements = UserText();
}

void SimSetupDialog::OnDone()
{
    // Stores the text directly, without relying on the edit having lost the focus first. The
    // statement handlers work on the configuration itself, so nothing else has to be collected
    // here.
    OnUserTextDone();
    done(QDialog::Accepted);
}

bool SimSetupDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Control(kUserText) && event->type() == QEvent::FocusOut) {
        OnUserTextDone();
    } else if (event->type() == QEvent::ToolTip && Config()) {
        // The statement under the mouse is shown in the two lines at the top
        // and its prompt is the tip.
        for (const auto& row : StatementRows()) {
            if (watched != Control(row.buttonId))
                continue;
            CControlStatement& s = Config()->Statement(row.kind);
            // The filter runs before the button handles the event, so the text set now is already
            // the one this tip shows.
            if (kToolTipSwitch)
                Control(row.buttonId)->setToolTip(platform::toQString(s.GetPrompt()));
            ShowStatement(s);
            break;
        }
    }
    // The event is passed on and not swallowed: the edit still has to handle its loss of focus,
    // and the button has to show the tip.
    return IdDialog::eventFilter(watched, event);
}

} // namespace setup
