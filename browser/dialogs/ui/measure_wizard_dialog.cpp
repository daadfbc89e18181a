/*
 * Runs a chain of modal pages that all work on one MeasureWizard, which holds the answers and
 * decides which page comes next. A page is built from the wizard's current state, passes the
 * user's choices back to it, and closes with Accepted from its own OK handler, on some pages only
 * if the wizard agrees. The runner then asks for the next page until Finished is reached, or takes
 * the cancelled result as soon as a page is rejected. Since each page is destroyed before the next
 * is made, whatever must survive a page has to be in the wizard.
 */
#include "browser/dialogs/ui/measure_wizard_dialog.h"

#include "browser/netlist/spice_doc.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/dialogs/ui/sorted_lists.h"
#include "platform/qt_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

constexpr const char* kWizardCaption = "Measurement Wizard";

// The wizard's texts break lines with "\r\n", the edit boxes with "\n".
QString WizardShownLines(const std::string& stored)
{
    return platform::toQString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string WizardStoredLines(const QPlainTextEdit& box)
{
    // toPlainText separates lines with a bare "\n", so no "\r" gets doubled: "a\nb" is stored as
    // "a\r\nb".
    return platform::fromQString(box.toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

// "OK" under its caption (the page's own handler decides whether the page
// ends) and "Cancel", which ends it.
QDialogButtonBox* WizardButtons(QDialog& page, const char* okCaption, const std::function<void()>& onOk)
{
    auto* buttons = new QDialogButtonBox;
    // ActionRole keeps the button out of the box's accepted() signal, so a click does nothing but
    // call onOk; a page whose handler does not call accept() stays open.
    auto* ok =
        NamedControl(buttons->addButton(QString::fromLatin1(okCaption), QDialogButtonBox::ActionRole), wizardid::kOk);
    ok->setDefault(true);
    auto* cancel =
        NamedControl(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), wizardid::kCancel);
    // The page is the context object, so the connection ends with it and onOk may capture the
    // page's this pointer.
    QObject::connect(ok, &QPushButton::clicked, &page, onOk);
    QObject::connect(cancel, &QPushButton::clicked, &page, &QDialog::reject);
    return buttons;
}

QLabel* WizardNote(const char* text)
{
    auto* note = new QLabel(QString::fromLatin1(text));
    note->setWordWrap(true);
    return note;
}

// The vectors in a sorted list box, each carrying its position.
QListWidget* WizardVectorList(const std::vector<WizardVector>& vectors)
{
    auto* list = NamedControl(new korvalen::CSortedListBox, wizardid::kVectorList);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const WizardVector& vector : vectors) {
        // The position has to travel with the item because sorting breaks the link between row and
        // source order: given b at position 0 and a at position 1, row 0 shows a and carries 1.
        const int row = list->AddStringSorted(platform::toQString(vector.name));
        list->item(row)->setData(Qt::UserRole, vector.position);
    }
    return list;
}

// The chosen entries in list order.
std::vector<WizardVector> WizardChosenVectors(const QListWidget& list)
{
    std::vector<WizardVector> chosen;
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem* item = list.item(row);
        if (item->isSelected())
            chosen.push_back({platform::fromQString(item->text()), item->data(Qt::UserRole).toInt()});
    }
    return chosen;
}

// A sorted drop-down list of texts, its first entry selected.
QComboBox* WizardSortedCombo(int id, const std::vector<std::string>& texts)
{
    auto* combo = NamedControl(new korvalen::CSortedComboBox, id);
    for (const std::string& text : texts)
        combo->AddStringSorted(platform::toQString(text));
    // An empty list gets index -1, no selection, instead of an entry that does not exist.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    return combo;
}

// The script pages: an entry chosen in either list goes at the end of the
// script on a line of its own; typing changes the script.
void WizardAppendOnChoice(QComboBox& combo, QPlainTextEdit& script, const std::function<void(std::string&)>& store)
{
    // activated is sent only for a user's choice, but also when the current entry is chosen again,
    // so one name can be appended several times. Both widgets are captured by reference; the
    // connection goes when either of them is destroyed.
    QObject::connect(&combo, &QComboBox::activated, &script, [&combo, &script, store](int) {
        // Starts from the text in the box, so lines typed by hand since the last choice are kept.
        std::string text = WizardStoredLines(script);
        AppendScriptLine(text, platform::fromQString(combo.currentText()));
        // Replaces the whole text, which also emits textChanged; where a page listens to that
        // signal, the script is stored there first and then once more by store with the same
        // content.
        script.setPlainText(WizardShownLines(text));
        store(text);
    });
}

// The cursor and script pages: the script under its label, a list of
// functions and the vectors (an entry chosen in either is copied into the
// script and stored), a note and the buttons.
struct WizardScriptPageTexts {
    const char* scriptLabel;
    const char* functionsLabel;
    const char* note;
    const char* okCaption;
};

void WizardScriptPageLayout(QDialog& page, QPlainTextEdit& script, const WizardScriptPageTexts& texts,
                            const std::vector<std::string>& functionNames, const std::vector<std::string>& vectorNames,
                            const std::function<void(std::string&)>& store, const std::function<void()>& onOk)
{
    // Both lists feed the same script box and differ only in their entries. The layouts below make
    // the page the parent of these widgets and of the script, so it deletes them.
    auto* functions = WizardSortedCombo(wizardid::kFunctionsCombo, functionNames);
    auto* vectors = WizardSortedCombo(wizardid::kVectorsCombo, vectorNames);
    WizardAppendOnChoice(*functions, script, store);
    WizardAppendOnChoice(*vectors, script, store);
    auto* lists = new QFormLayout;
    lists->addRow(QString::fromLatin1(texts.functionsLabel), functions);
    lists->addRow(QStringLiteral("Vectors"), vectors);
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(new QLabel(QString::fromLatin1(texts.scriptLabel)));
    layout->addWidget(&script);
    layout->addLayout(lists);
    layout->addWidget(WizardNote(texts.note));
    layout->addWidget(WizardButtons(page, texts.okCaption, onOk));
}

} // namespace

// ---- first page ----

CMeasWizardStartDlg::CMeasWizardStartDlg(MeasureWizard& wizard, QWidget* parent)
    : QDialog(parent), wizard_(wizard), configuration_(NamedControl(new QComboBox, kConfiguration)),
      setup_(NamedControl(new QComboBox, kSetup)), name_(NamedControl(new QLineEdit, kName)),
      reportAlarm_(NamedControl(new QCheckBox(QStringLiteral("Set Report Alarm")), kReportAlarm))
{
    setWindowTitle(QString::fromLatin1(kWizardCaption));
    // Lets the user type a set-up name that is not in the list; the typed text is kept apart from
    // the selected index.
    setup_->setEditable(true);

    auto* simulation = new QGroupBox(QStringLiteral("Simulation"));
    auto* simulationRow = new QHBoxLayout(simulation);
    const char* analysisCaptions[4] = {"AC", "DC", "OP", "Tran"};
    auto* analysisGroup = new QButtonGroup(this);
    // The loop index serves as button id, as index into analyses_ and as the kind given to
    // ChooseAnalysis, so the captions and kAnalysisRadios must keep the same order.
    for (int kind = 0; kind < 4; ++kind) {
        analyses_[kind] =
            NamedControl(new QRadioButton(QString::fromLatin1(analysisCaptions[kind])), kAnalysisRadios[kind]);
        analysisGroup->addButton(analyses_[kind], kind);
        simulationRow->addWidget(analyses_[kind]);
    }
    // idClicked reports user clicks only, so the setChecked calls in ShowChoices do not lead back
    // here.
    connect(analysisGroup, &QButtonGroup::idClicked, this, [this](int kind) {
        wizard_.ChooseAnalysis(kind);
        ShowState();
    });

    auto* method = new QGroupBox(QStringLiteral("Method"));
    auto* methodRow = new QHBoxLayout(method);
    const char* methodCaptions[3] = {"Vector", "Function", "Script"};
    // These are control ids only. The button group uses 0, 1 and 2, which are cast to
    // MeasureMethod, so the order here must match that enumeration.
    const int methodIds[3] = {kVector, kFunction, kScript};
    auto* methodGroup = new QButtonGroup(this);
    for (int m = 0; m < 3; ++m) {
        methods_[m] = NamedControl(new QRadioButton(QString::fromLatin1(methodCaptions[m])), methodIds[m]);
        methodGroup->addButton(methods_[m], m);
        methodRow->addWidget(methods_[m]);
    }
    connect(methodGroup, &QButtonGroup::idClicked, this, [this](int m) {
        wizard_.ChooseMethod(static_cast<MeasureMethod>(m));
        ShowState();
    });

    // entry is the index in the list, not the configuration number stored as item data. A new
    // choice can change the set-ups as well, hence the full ShowState.
    connect(configuration_, &QComboBox::activated, this, [this](int entry) {
        wizard_.SelectConfiguration(entry);
        ShowState();
    });
    connect(setup_, &QComboBox::activated, this, [this](int entry) {
        wizard_.SelectSetup(entry);
        ShowState();
    });
    // Typing leaves the box as it is; only what depends on the set-up follows.
    connect(setup_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        wizard_.TypeSetup(platform::fromQString(text));
        ShowChoices();
    });
    // textEdited is silent for setText, so a name that ShowChoices puts in the box is not reported
    // as typed by the user.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { wizard_.SetName(platform::fromQString(text)); });
    // toggled also fires for setChecked, but ShowChoices sets the wizard's own value, so the
    // wizard merely receives what it already has.
    connect(reportAlarm_, &QCheckBox::toggled, this, [this](bool on) { wizard_.SetReportAlarm(on); });

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Configuration"), configuration_);
    fields->addRow(QStringLiteral("Setup"), setup_);
    fields->addRow(QStringLiteral("Name"), name_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(simulation);
    layout->addLayout(fields);
    layout->addWidget(method);
    layout->addWidget(reportAlarm_);
    layout->addWidget(WizardButtons(*this, "Next>>", [this] { Next(); }));
    ShowState();
}

// Full refresh for changes that may alter the lists themselves. While the user types a set-up,
// only ShowChoices runs, because refilling the lists would disturb the box being edited.
void CMeasWizardStartDlg::ShowState()
{
    ShowLists();
    ShowChoices();
}

void CMeasWizardStartDlg::ShowLists()
{
    const StartPageState& s = wizard_.start();
    // Without the blockers, clearing and refilling the editable set-up box would emit
    // editTextChanged and pass passing texts, such as the empty one, to TypeSetup as if the user
    // had typed them.
    const QSignalBlocker blockConfiguration(configuration_);
    const QSignalBlocker blockSetup(setup_);
    configuration_->clear();
    for (const WizardConfiguration& c : s.configurations)
        configuration_->addItem(platform::toQString(c.name), c.number);
    configuration_->setCurrentIndex(s.configuration);
    setup_->clear();
    for (const std::string& name : s.setups)
        setup_->addItem(platform::toQString(name));
    setup_->setCurrentIndex(s.setup);
    // Must come after setCurrentIndex, which overwrites the edit text with the selected entry or
    // clears it for -1; this order keeps a typed name that matches no entry.
    setup_->setEditText(platform::toQString(s.setupText));
}

void CMeasWizardStartDlg::ShowChoices()
{
    const StartPageState& s = wizard_.start();
    for (int kind = 0; kind < 4; ++kind) {
        analyses_[kind]->setEnabled(s.analysisEnabled[static_cast<std::size_t>(kind)]);
        // In an exclusive group the checked button ignores setChecked(false); the mark moves when
        // another is checked. Going from 0 to 2, the call for kind 0 changes nothing and the call
        // for kind 2 clears it.
        analyses_[kind]->setChecked(kind == s.analysis);
    }
    methods_[0]->setEnabled(s.vectorEnabled);
    methods_[1]->setEnabled(s.functionEnabled);
    // The method's value is the index into methods_. Script has no enabled flag, so its button is
    // left available.
    methods_[static_cast<int>(s.method)]->setChecked(true);
    name_->setReadOnly(!s.nameEditable);
    // Setting an equal text would still move the caret to the end and drop the undo history, so
    // the box is touched only when the name differs.
    if (name_->text() != platform::toQString(s.name))
        name_->setText(platform::toQString(s.name));
    reportAlarm_->setChecked(s.reportAlarm);
}

void CMeasWizardStartDlg::Next()
{
    // Hands over the name exactly as the box shows it before StartNext judges the page. When
    // StartNext answers false the page stays open with its entries.
    wizard_.SetName(platform::fromQString(name_->text()));
    if (wizard_.StartNext())
        accept();
}

// ---- cursor page ----

CCursorWizardDlg::CCursorWizardDlg(MeasureWizard& wizard, QWidget* parent)
    : QDialog(parent), wizard_(wizard), script_(NamedControl(new QPlainTextEdit, wizardid::kScriptText))
{
    setWindowTitle(QStringLiteral("Cursor Wizard"));
    // Filled before the connection below is made, so showing the stored script does not write it
    // back to the wizard.
    script_->setPlainText(WizardShownLines(wizard_.cursorScript()));
    connect(script_, &QPlainTextEdit::textChanged, this,
            [this] { wizard_.SetCursorScript(WizardStoredLines(*script_)); });
    static constexpr WizardScriptPageTexts kTexts{
        "Cursor Script", "Cursor Functions",
        "You may set the cursors to  explicit values, or move them as a function of other vectors. They are "
        "initialized to the default simulation limits.",
        "Next >>"};
    // Every edit has already reached the wizard through textChanged or the store function, so OK
    // has nothing left to save and simply accepts.
    WizardScriptPageLayout(
        *this, *script_, kTexts,
        std::vector<std::string>(std::begin(CursorFunctionNames), std::end(CursorFunctionNames)),
        VectorNamesOf(wizard_.Vectors(WizardPage::Cursor)),
        [this](std::string& text) { wizard_.SetCursorScript(text); }, [this] { accept(); });
}

// ---- vector page ----

CMeasWizardVectorsDlg::CMeasWizardVectorsDlg(MeasureWizard& wizard, QWidget* parent)
    : QDialog(parent), wizard_(wizard), list_(WizardVectorList(wizard.Vectors(WizardPage::Vectors)))
{
    setWindowTitle(QString::fromLatin1(kWizardCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Vector List  <Vec[n]>")));
    layout->addWidget(list_);
    layout->addWidget(WizardNote("Select measuremt parameters from the Vector List, multiple selections will be "
                                 "expanded into multiple measurements"));
    // The selection is read only at this click. If FinishVectors answers false the page stays open
    // and the selection can be changed.
    layout->addWidget(WizardButtons(*this, "Finish", [this] {
        if (wizard_.FinishVectors(WizardChosenVectors(*list_)))
            accept();
    }));
}

// ---- function pages ----

CMeasWizardFunctionDlg::CMeasWizardFunctionDlg(MeasureWizard& wizard, bool ac, QWidget* parent)
    : QDialog(parent), wizard_(wizard),
      list_(WizardVectorList(wizard.Vectors(ac ? WizardPage::AcFunction : WizardPage::Function))),
      functions_(NamedControl(new korvalen::CSortedComboBox, kFunctions))
{
    setWindowTitle(QString::fromLatin1(kWizardCaption));
    // The cast holds because the initializer list creates functions_ as a CSortedComboBox; the
    // member is merely kept under its base type.
    auto* sorted = static_cast<korvalen::CSortedComboBox*>(functions_);
    for (int kind = kFirstWizardFunction; kind <= kLastWizardFunction; ++kind) {
        // Sorting separates the index in the box from the function kind, so the kind is kept as
        // item data and read back from there. Both ends of the kind range are included.
        const int at = sorted->AddStringSorted(QString::fromLatin1(MeasureFunctionNames[kind]));
        functions_->setItemData(at, kind);
    }
    // Looks up the remembered kind by its data, not by index; findData gives -1 if it is not
    // listed, which leaves nothing selected. Done before connecting, so this first selection is
    // not reported as a choice.
    functions_->setCurrentIndex(functions_->findData(wizard_.functionKind()));
    // currentIndexChanged gives -1 when nothing is selected; the wizard is then told -1 instead of
    // the data of a missing item.
    connect(functions_, &QComboBox::currentIndexChanged, this,
            [this](int at) { wizard_.ChooseFunction(at >= 0 ? functions_->itemData(at).toInt() : -1); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Vector List  <Vec[n]>")));
    layout->addWidget(list_);
    auto* functionRow = new QFormLayout;
    functionRow->addRow(QStringLiteral("Functions"), functions_);
    layout->addLayout(functionRow);
    if (ac) {
        auto* properties = new QGroupBox(QStringLiteral("AC Properties"));
        auto* column = new QVBoxLayout(properties);
        auto* group = new QButtonGroup(this);
        // The button id is the AcProperty value itself, so the values must run from 0 to
        // kAcPropertyCount - 1 without gaps.
        for (int index = 0; index < kAcPropertyCount; ++index) {
            auto* radio = new QRadioButton(QString::fromLatin1(AcPropertyCaption(static_cast<AcProperty>(index))));
            radio->setChecked(index == static_cast<int>(wizard_.acProperty()));
            group->addButton(radio, index);
            column->addWidget(radio);
        }
        connect(group, &QButtonGroup::idClicked, this,
                [this](int index) { wizard_.ChooseAcProperty(static_cast<AcProperty>(index)); });
        layout->addWidget(properties);
    }
    layout->addWidget(WizardNote("Select the function argument from the Vector List, multiple selections will be "
                                 "expanded into multiple measurements"));
    // Only the vectors are passed here; the function and the AC property reached the wizard when
    // they were chosen.
    layout->addWidget(WizardButtons(*this, "Finish", [this] {
        if (wizard_.FinishFunction(WizardChosenVectors(*list_)))
            accept();
    }));
}

// ---- script page ----

CMeasWizardScriptDlg::CMeasWizardScriptDlg(MeasureWizard& wizard, QWidget* parent)
    : QDialog(parent), wizard_(wizard), script_(NamedControl(new QPlainTextEdit, wizardid::kScriptText))
{
    setWindowTitle(QString::fromLatin1(kWizardCaption));
    script_->setPlainText(WizardShownLines(wizard_.InitialScript()));
    static constexpr WizardScriptPageTexts kTexts{
        "Enter an Ostrel Script", "Measurements",
        "Select Vectors and Functions from the lists in order to copy them to the script window", "Finish"};
    // The store function is empty because this page saves nothing while the user edits; the script
    // is read from the box once, at Finish. A cancelled page therefore leaves its text behind.
    WizardScriptPageLayout(
        *this, *script_, kTexts, ScriptPageEntries(), VectorNamesOf(wizard_.Vectors(WizardPage::Script)),
        [](std::string&) {},
        [this] {
            // Unlike the vector and function pages, no answer is checked here, so Finish closes
            // the page whatever the script says.
            wizard_.FinishScript(WizardStoredLines(*script_));
            accept();
        });
}

// ---- the chain ----

std::unique_ptr<QDialog> MakeWizardPage(WizardPage page, MeasureWizard& wizard, QWidget* parent)
{
    switch (page) {
    case WizardPage::Start: return std::make_unique<CMeasWizardStartDlg>(wizard, parent);
    case WizardPage::Cursor: return std::make_unique<CCursorWizardDlg>(wizard, parent);
    case WizardPage::Vectors: return std::make_unique<CMeasWizardVectorsDlg>(wizard, parent);
    case WizardPage::Function: return std::make_unique<CMeasWizardFunctionDlg>(wizard, false, parent);
    case WizardPage::AcFunction: return std::make_unique<CMeasWizardAcFunctionDlg>(wizard, parent);
    case WizardPage::Script: return std::make_unique<CMeasWizardScriptDlg>(wizard, parent);
    // Finished marks the end of the chain and has no window, so the result is null;
    // RunMeasureWizard stops before asking for it.
    case WizardPage::Finished: break;
    }
    return nullptr;
}

MeasureWizardResult RunMeasureWizard(MeasureWizard& wizard, QWidget* parent, const WizardPageRunner& run)
{
    // The next page is asked for only after the current one was accepted and its dialog destroyed,
    // so NextPage can rely on the wizard's state alone. A typical road is Start, then a page for
    // the chosen method, then Finished.
    for (WizardPage page = WizardPage::Start; page != WizardPage::Finished; page = wizard.NextPage(page)) {
        const std::unique_ptr<QDialog> dialog = MakeWizardPage(page, wizard, parent);
        // An empty runner means the ordinary modal exec(); a given one must return
        // QDialog::Accepted for the chain to go on.
        const int result = run ? run(*dialog) : dialog->exec();
        // Any other result, on whichever page, ends the whole wizard; there is no step back to the
        // page before.
        if (result != QDialog::Accepted)
            return wizard.Cancelled();
    }
    return wizard.Finish();
}

MeasureWizardResult RunMeasureWizard(SpiceDoc& doc, QWidget* parent, const MeasureWizardStart& start,
                                     const MeasurementTree& tree, const WizardPageRunner& run)
{
    // The order of these locals matters: each is passed to a later one, and destruction runs in
    // reverse, so the wizard goes first and the source last.
    DocumentTreeSource source(doc);
    TreeWizardSetups setups(tree, source, doc);
    MeasureWizard wizard(doc, setups, start);
    return RunMeasureWizard(wizard, parent, run);
}

MeasureWizardResult RunMeasureWizard(SpiceDoc& doc, QWidget* parent, const MeasureWizardStart& start,
                                     const WizardPageRunner& run)
{
    // Both names stay empty unless the function below fills them from the drawing.
    std::string configName, setupName;
    WithDrawing(doc.drawing, [&](CDravDrawingDriver& drawing) {
        configName = drawing.GetconfigName(doc.currentConfigNumber);
        setupName = drawing.GetCheckedSpiceSetupName();
    });
    DocumentTreeSource source(doc);
    MeasurementTree tree(doc, source);
    // The tree has to be built for the current configuration and checked set-up before the wizard
    // reads set-ups from it. It is local to this call; callers that already have a tree use the
    // overload that takes one.
    tree.Rebuild(configName, setupName);
    return RunMeasureWizard(doc, parent, start, tree, run);
}

} // namespace browser
