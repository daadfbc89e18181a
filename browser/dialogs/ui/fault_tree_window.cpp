/*
 * Keeps a window and a FaultTreeDesigner in step. A signal from a control calls the designer, and
 * ShowState then reads the designer again and refills the widgets, so the designer holds the state
 * and the widgets are a picture of it. During a refill, showing_ and signal blockers stop the
 * window's own changes from coming back as commands. New, Edit and Save first run a small dialog
 * through RunModal and reach the designer on acceptance. The constructor needs its order:
 * services, designer, controls, Open, then the first ShowState.
 */
#include "browser/dialogs/ui/fault_tree_window.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/part_document.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/spice_number.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

QString SpiceNumberText(double value)
{
    std::string text;
    FormatSpiceValue(kLibraryDigits, text, value);
    return platform::toQString(text);
}

void ShowFaultTreeMessage(const std::string& text, std::uint32_t icon)
{
    platform::messages().show(text, "", platform::mb::Ok | icon);
}

// The list is made without a parent; the layout it joins in BuildControls gives it one, which then
// owns and deletes it.
QTreeWidget* MakeList(const QStringList& headers, int id)
{
    auto* list = NamedControl(new QTreeWidget, id);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

// ---- "Fault Tree" ------------------------------------------------------------------

CFaultListDlg::CFaultListDlg(const FaultListFields& fields, std::function<void()> help, QWidget* parent)
    : QDialog(parent), fields_(fields), name_(NamedControl(new QLineEdit(platform::toQString(fields.name)), kName)),
      description_(NamedControl(new QPlainTextEdit(platform::toShownLines(fields.description)), kDescription)),
      weight_(NamedControl(new QLineEdit(QString::number(fields.noFaultWeight, 'g', 15)), kNoFaultWeight))
{
    setWindowTitle(QStringLiteral("Fault Tree"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), name_);
    form->addRow(QStringLiteral("Description"), description_);
    form->addRow(QStringLiteral("NoFault Weight"), weight_);
    auto* buttons = new QDialogButtonBox;
    NamedControl(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), kOk)->setDefault(true);
    NamedControl(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), kCancel);
    auto* helpButton = NamedControl(buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole), kHelp);
    helpButton->setEnabled(static_cast<bool>(help));
    // accept() is virtual, so this pointer to QDialog::accept still reaches the override below and
    // its weight check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The lambda keeps its own copy of help, as the constructor's parameter is gone by the time
    // the button is clicked.
    connect(helpButton, &QPushButton::clicked, this, [help] {
        if (help)
            help();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The weight is read before any field is written, so a refused weight leaves fields() as it was
// and the dialog open. The three fields change together or not at all.
void CFaultListDlg::accept()
{
    double weight = 0.0;
    std::string message;
    if (!ReadNoFaultWeight(platform::fromQString(weight_->text()), weight, message)) {
        ShowFaultTreeMessage(message, platform::mb::IconError);
        weight_->setFocus();
        return;
    }
    fields_.name = platform::fromQString(name_->text());
    // Undoes the toShownLines of the constructor: the control holds lines as shown, fields_ holds
    // them in the form of the document.
    fields_.description = platform::fromShownLines(description_->toPlainText());
    fields_.noFaultWeight = weight;
    QDialog::accept();
}

// ---- "Report Options" ---------------------------------------------------------------

CReportOptionsDlg::CReportOptionsDlg(const FaultReportOptions& options, QWidget* parent)
    : QDialog(parent),
      treeListing_(NamedControl(new QCheckBox(QStringLiteral("Save Tree Graph, \".TDT\" File")), kTreeListing)),
      rawData_(NamedControl(new QCheckBox(QStringLiteral("Raw Data in \".TDR\" File")), kRawData)),
      failureReport_(
          NamedControl(new QCheckBox(QStringLiteral("Save detailed test flow in\".TDF\" File")), kFailureReport)),
      viewFailureReport_(NamedControl(new QCheckBox(QStringLiteral("View the TDF file")), kViewFailureReport))
{
    setWindowTitle(QStringLiteral("Report Options"));
    treeListing_->setChecked(options.treeListing);
    rawData_->setChecked(options.rawData);
    failureReport_->setChecked(options.failureReport);
    viewFailureReport_->setChecked(options.viewFailureReport);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {treeListing_, rawData_, failureReport_, viewFailureReport_})
        layout->addWidget(box);
    layout->addWidget(buttons);
}

FaultReportOptions CReportOptionsDlg::options() const
{
    // The values are matched by position, so their order must follow FaultReportOptions. Two
    // swapped boxes would still compile, as all four are bool.
    return FaultReportOptions{treeListing_->isChecked(), rawData_->isChecked(), failureReport_->isChecked(),
                              viewFailureReport_->isChecked()};
}

// ---- the design window ----------------------------------------------------------------

CFaultTreeDesignDlg::CFaultTreeDesignDlg(SpiceDoc& doc, FaultTreeWindowMemory& memory, Hooks hooks, QWidget* parent)
    : QDialog(parent), doc_(doc), memory_(memory), hooks_(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Test Design: Fault Tree with Entropy Selection"));
    FaultTreeWindowServices services;
    services.showError = [](const std::string& m) { ShowFaultTreeMessage(m, platform::mb::IconError); };
    services.beep = [] { platform::messages().beep(platform::mb::IconWarning); };
    // The lambda holds this window's address, which is sound because the window owns the designer
    // that keeps the lambda.
    services.showChangeReport = [this](const std::string& text) { ShowChangeReport(text); };
    // Taken from the member hooks_: the parameter hooks was moved from in the initializer list and
    // may be empty by now.
    services.openInTextEditor = hooks_.openInTextEditor;
    designer_ = std::make_unique<FaultTreeDesigner>(doc_, memory_, std::move(services));
    BuildControls();
    // The geometry is empty until OnDone has stored one; the size set in BuildControls then
    // stands.
    if (!doc_.faultTreeWindowGeometry.empty())
        restoreGeometry(QByteArray::fromStdString(doc_.faultTreeWindowGeometry));
    designer_->Open();
    ShowState();
}

CFaultTreeDesignDlg::~CFaultTreeDesignDlg() = default;

// A hook must return a QDialog result code, since the callers compare it with QDialog::Accepted
// and take everything else as a cancel.
int CFaultTreeDesignDlg::RunModal(QDialog& dialog)
{
    return hooks_.runModal ? hooks_.runModal(dialog) : dialog.exec();
}

// Makes the widgets, lays them out and connects them last, so that nothing done while building
// reaches a handler. The lists and texts stay empty here; ShowState fills them once the designer
// is open.
void CFaultTreeDesignDlg::BuildControls()
{
    // Fault tree selection.
    faultTrees_ = NamedControl(new QComboBox, kFaultTrees);
    auto* newList = NamedControl(new QPushButton(QStringLiteral("New")), kNew);
    edit_ = NamedControl(new QPushButton(QStringLiteral("Edit")), kEdit);
    auto* selection = new QGroupBox(QStringLiteral("Fault Tree Selection"));
    auto* selectionRow = new QHBoxLayout(selection);
    selectionRow->addWidget(faultTrees_, 1);
    selectionRow->addWidget(newList);
    selectionRow->addWidget(edit_);

    // Tests, sequence, kind and guard band.
    tests_ = MakeList({QStringLiteral("Seq."), QStringLiteral("Test"), QStringLiteral("Configuration"),
                       QStringLiteral("Test Configuration"), QStringLiteral("Analysis")},
                      kTestList);
    // Several rows can be marked because ShowTests selects all tests of the current sequence. No
    // handler listens to this selection, so changing it by hand does not alter the sequence.
    tests_->setSelectionMode(QAbstractItemView::MultiSelection);
    // Qt's own edit triggers are off. The double-click handler below opens the editor itself, on
    // column 0 and for rows marked as editable.
    tests_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sequence_ = NamedControl(new QComboBox, kSequence);
    kinds_ = new QButtonGroup(this);
    auto* kindBox = new QGroupBox(QStringLiteral("Failure State"));
    auto* kindRow = new QHBoxLayout(kindBox);
    const std::pair<const char*, int> kinds[] = {
        {"Binary", kBinary}, {"Tertiary", kTertiary}, {"Histogram", kHistogram}, {"Vector", kVector}};
    // A button's id is its place in the table: Binary 0, Tertiary 1, Histogram 2, Vector 3. The
    // click handler casts that id to FailureStateKind and ShowState finds the button by the same
    // number, so the table must keep the order of the enum.
    int kindValue = 0;
    for (const auto& [label, id] : kinds) {
        auto* radio = NamedControl(new QRadioButton(QString::fromLatin1(label)), id);
        kinds_->addButton(radio, kindValue++);
        kindRow->addWidget(radio);
    }
    guardBand_ = NamedControl(new QLineEdit, kGuardBand);
    auto* testsBox = new QGroupBox(QStringLiteral("Group sequence and selection"));
    auto* testsLayout = new QVBoxLayout(testsBox);
    testsLayout->addWidget(tests_);
    auto* sequenceRow = new QFormLayout;
    sequenceRow->addRow(QStringLiteral("Sequence"), sequence_);
    sequenceRow->addRow(QStringLiteral("Guard Band:"), guardBand_);
    testsLayout->addLayout(sequenceRow);
    testsLayout->addWidget(kindBox);

    // Candidates of the current step.
    candidates_ =
        MakeList({QStringLiteral("Test"), QStringLiteral("Entropy"), QStringLiteral("Measurement")}, kCandidates);
    sides_ = new QButtonGroup(this);
    auto* pass = NamedControl(new QRadioButton(QStringLiteral("Pass")), kPass);
    auto* fail = NamedControl(new QRadioButton(QStringLiteral("Fail")), kFail);
    // Here the ids are the FaultTreeSide values themselves, so the order of adding does not
    // matter.
    sides_->addButton(fail, static_cast<int>(FaultTreeSide::Fail));
    sides_->addButton(pass, static_cast<int>(FaultTreeSide::Pass));
    insert_ = NamedControl(new QPushButton(QStringLiteral("Insert")), kInsert);
    delete_ = NamedControl(new QPushButton(QStringLiteral("Delete")), kDelete);
    auto* candidatesBox = new QGroupBox(QStringLiteral("Candidate Tests"));
    auto* candidatesLayout = new QVBoxLayout(candidatesBox);
    candidatesLayout->addWidget(candidates_);
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(pass);
    sideRow->addWidget(fail);
    sideRow->addStretch();
    sideRow->addWidget(insert_);
    sideRow->addWidget(delete_);
    candidatesLayout->addLayout(sideRow);

    // The tree and the texts.
    tree_ = NamedControl(new QTreeWidget, kTree);
    tree_->setHeaderHidden(true);
    auto* treeBox = new QGroupBox(QStringLiteral("Fault Tree Structure"));
    (new QVBoxLayout(treeBox))->addWidget(tree_);
    stepText_ = NamedControl(new QPlainTextEdit, kTestDescription);
    stepText_->setReadOnly(true);
    stepText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    summaryLine_ = NamedControl(new QLineEdit, kSummaryLine);
    summaryLine_->setReadOnly(true);
    auto* descriptionBox = new QGroupBox(QStringLiteral("Test Description"));
    auto* descriptionLayout = new QVBoxLayout(descriptionBox);
    descriptionLayout->addWidget(stepText_);
    descriptionLayout->addWidget(summaryLine_);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* label, int id) {
        auto* b = NamedControl(new QPushButton(QString::fromLatin1(label)), id);
        buttons->addWidget(b);
        return b;
    };
    auto* autoBuild = addButton("Auto Build", kAutoBuild);
    auto* summary = addButton("Summary", kSummary);
    auto* save = addButton("Save", kSave);
    auto* recalc = addButton("Recalc", kRecalc);
    auto* zap = addButton("Zap", kZap);
    // The stretch takes up the spare width, so that Done stands apart at the right end of the row.
    buttons->addStretch();
    auto* done = addButton("Done", kDone);
    done->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(selection, 0, 0, 1, 2);
    grid->addWidget(testsBox, 1, 0);
    grid->addWidget(candidatesBox, 2, 0);
    // The tree spans rows 1 and 2, beside both the tests and the candidates. The column stretches
    // below share the width at about 3 to 2 in favour of the left side.
    grid->addWidget(treeBox, 1, 1, 2, 1);
    grid->addWidget(descriptionBox, 3, 0, 1, 2);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    resize(1100, 820);

    connect(newList, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    // activated comes from a choice by the user and not from setCurrentIndex, so refilling the box
    // in ShowLists does not select a list again.
    connect(faultTrees_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        designer_->SelectList(index);
        ShowState();
    });
    connect(tests_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // ShowTests keeps in this role whether the row has a test behind it.
        if (item->data(0, Qt::UserRole).toBool())
            tests_->editItem(item, 0);
    });
    // The list is shown again after the edit has ended, never inside it.
    connect(tests_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (showing_ || column != 0)
            return;
        // Row and text are taken now, because the item may have been deleted by a refill before
        // the queued call runs. With this window as the context object, Qt drops the call if the
        // window is destroyed first.
        const int row = tests_->indexOfTopLevelItem(item);
        const std::string text = platform::fromQString(item->text(0));
        QMetaObject::invokeMethod(
            this, [this, row, text] { OnTestEdited(row, text); }, Qt::QueuedConnection);
    });
    connect(sequence_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // The number is read from the item's data, as the text of a negative sequence is "None".
        designer_->SelectSequence(sequence_->itemData(index).toInt());
        ShowState();
    });
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int kind) {
        designer_->SetKind(static_cast<FailureStateKind>(kind));
        ShowState();
    });
    connect(sides_, &QButtonGroup::idClicked, this, [this](int side) {
        designer_->SetSide(static_cast<FaultTreeSide>(side));
        ShowState();
    });
    // textEdited is not sent for setText, so ShowState can write this field without starting
    // another round.
    connect(guardBand_, &QLineEdit::textEdited, this, [this](const QString& text) { OnGuardBandEdited(text); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (showing_ || !item)
            return;
        // The role holds the item's index in TreeItems(), which is the number the designer knows
        // it by.
        designer_->SelectItem(item->data(0, Qt::UserRole).toInt());
        ShowState();
    });
    connect(candidates_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // No ShowState follows: it would clear this list while the list is still sending the
        // signal. With no current item, row 0 counts as chosen.
        if (!showing_)
            designer_->ChooseCandidate(item ? candidates_->indexOfTopLevelItem(item) : 0);
    });
    connect(insert_, &QPushButton::clicked, this, [this] {
        designer_->Insert();
        ShowState();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        designer_->Delete();
        ShowState();
    });
    connect(autoBuild, &QPushButton::clicked, this, [this] {
        designer_->AutoBuild();
        ShowState();
    });
    connect(summary, &QPushButton::clicked, this, [this] {
        // The text is fetched and the window refreshed before the message box opens, so the window
        // behind the box is already up to date.
        const std::string text = designer_->Summary();
        ShowState();
        ShowFaultTreeMessage(text, platform::mb::IconInformation);
    });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(recalc, &QPushButton::clicked, this, [this] {
        designer_->Recalc();
        ShowState();
    });
    connect(zap, &QPushButton::clicked, this, [this] {
        designer_->Zap();
        ShowState();
    });
    connect(done, &QPushButton::clicked, this, [this] { OnDone(); });
}

// ---- showing the designer ---------------------------------------------------------------

void CFaultTreeDesignDlg::ShowState()
{
    // The handlers of tests_, tree_ and candidates_ test this flag. It is a plain bool and not a
    // counter, so ShowState must not be called from within itself: the inner call would clear the
    // flag while the outer one is still filling widgets.
    showing_ = true;
    ShowLists();
    ShowTests();
    ShowCandidates();
    ShowTree();
    const bool hasList = designer_->CurrentList() != nullptr;
    // button() gives null for an id without a button, and the old mark then stays. setChecked does
    // not send idClicked, so showing the kind does not set it again.
    if (QAbstractButton* kind = kinds_->button(static_cast<int>(designer_->Kind())))
        kind->setChecked(true);
    if (QAbstractButton* side = sides_->button(static_cast<int>(designer_->Side())))
        side->setChecked(true);
    for (QAbstractButton* b : kinds_->buttons())
        b->setEnabled(hasList);
    // OnGuardBandEdited comes here after a keystroke. Writing the field then could turn a
    // half-typed 0.0 into 0 before the 5 of 0.05 arrives, so the text is left alone while the
    // field has the focus.
    if (!guardBand_->hasFocus())
        guardBand_->setText(SpiceNumberText(designer_->GuardBand()));
    // Insert needs the designer's consent and at least one candidate to insert.
    insert_->setEnabled(designer_->InsertEnabled() && !designer_->CandidateRows().empty());
    delete_->setEnabled(designer_->HasTree());
    stepText_->setPlainText(platform::toShownLines(designer_->StepText()));
    summaryLine_->setText(platform::toQString(designer_->SummaryLine()));
    showing_ = false;
}

void CFaultTreeDesignDlg::ShowLists()
{
    // The blocker works until the function returns, so it also covers setCurrentIndex below.
    const QSignalBlocker block(faultTrees_);
    faultTrees_->clear();
    for (const std::string& name : designer_->FaultListNames())
        faultTrees_->addItem(platform::toQString(name));
    faultTrees_->setCurrentIndex(designer_->CurrentListIndex());

    const QSignalBlocker blockSequence(sequence_);
    sequence_->clear();
    for (std::int32_t s : designer_->SequenceChoices())
        sequence_->addItem(s < 0 ? QStringLiteral("None") : QString::number(s), s);
    // findData gives -1 for a sequence that is not among the choices, and the box then shows
    // nothing as chosen.
    sequence_->setCurrentIndex(sequence_->findData(designer_->CurrentSequence()));
}

void CFaultTreeDesignDlg::ShowTests()
{
    // clear() deletes the items, so no pointer to a test item may be kept from one refill to the
    // next. Rows are added in the order of TestRows(), and OnTestEdited relies on it when it
    // passes a row index back.
    const QSignalBlocker block(tests_);
    tests_->clear();
    const std::int32_t current = designer_->CurrentSequence();
    QTreeWidgetItem* firstOfSequence = nullptr;
    for (const FaultTestRow& row : designer_->TestRows()) {
        auto* item =
            new QTreeWidgetItem(tests_, {QString::number(row.sequence), platform::toQString(row.testName),
                                         platform::toQString(row.configName), platform::toQString(row.testConfigName),
                                         platform::toQString(row.analysisName)});
        const bool editable = row.test != nullptr;
        item->setData(0, Qt::UserRole, editable);
        if (editable)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        // A test in no sequence shows greyed.
        if (row.sequence < 0)
            for (int c = 0; c < item->columnCount(); ++c)
                item->setForeground(c, tests_->palette().brush(QPalette::Disabled, QPalette::Text));
        // Both sides can be negative: with current at -1, a test of sequence -1 would match. The
        // first condition keeps tests in no sequence from being marked as the current group.
        if (current >= 0 && row.sequence == current) {
            item->setSelected(true);
            if (!firstOfSequence)
                firstOfSequence = item;
        }
    }
    if (firstOfSequence)
        tests_->scrollToItem(firstOfSequence);
    tests_->header()->resizeSections(QHeaderView::ResizeToContents);
}

void CFaultTreeDesignDlg::ShowCandidates()
{
    const QSignalBlocker block(candidates_);
    candidates_->clear();
    for (const FaultCandidateRow& row : designer_->CandidateRows())
        new QTreeWidgetItem(candidates_, {platform::toQString(row.label), platform::toQString(row.entropy),
                                          platform::toQString(row.candidate)});
    // The rows stand in the order of CandidateRows(), so the designer's index is also the row. An
    // index outside the list gives null and leaves no current row.
    if (QTreeWidgetItem* chosen = candidates_->topLevelItem(designer_->ChosenCandidate()))
        candidates_->setCurrentItem(chosen);
    candidates_->header()->resizeSections(QHeaderView::ResizeToContents);
}

void CFaultTreeDesignDlg::ShowTree()
{
    const QSignalBlocker block(tree_);
    // The items are made again only when the tree changed, so that choosing
    // a step never deletes the item the view is handing over.
    std::vector<std::pair<int, std::string>> shape;
    for (const FaultTreeItem& entry : designer_->TreeItems())
        shape.emplace_back(entry.parentItem, entry.label);
    // Both the parent indexes and the labels are compared, so a step that moved is noticed as well
    // as one that was renamed.
    if (shape != shownTree_) {
        shownTree_ = std::move(shape);
        tree_->clear();
        treeItems_.clear();
        for (const auto& [parentItem, label] : shownTree_) {
            // A parent must come before its children, or its index would lie beyond treeItems_.
            // For the entries (-1, A), (0, B), (0, C), A becomes a top item and B and C go under
            // it; their roles hold 0, 1 and 2.
            QTreeWidgetItem* parent = parentItem >= 0 ? treeItems_[static_cast<std::size_t>(parentItem)] : nullptr;
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
            item->setText(0, platform::toQString(label));
            item->setData(0, Qt::UserRole, static_cast<int>(treeItems_.size()));
            treeItems_.push_back(item);
        }
        tree_->expandAll();
    }
    // Done even when the items were kept, because a command can move the current step without
    // changing the tree's shape. An index outside the tree leaves the view's own choice.
    const int current = designer_->CurrentItem();
    if (current >= 0 && current < static_cast<int>(treeItems_.size()))
        tree_->setCurrentItem(treeItems_[static_cast<std::size_t>(current)]);
}

// ---- commands that ask first ----------------------------------------------------------

void CFaultTreeDesignDlg::OnNew()
{
    CFaultListDlg dialog(FaultListFields{}, hooks_.help, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    designer_->NewList(dialog.fields());
    ShowState();
}

void CFaultTreeDesignDlg::OnEdit()
{
    FaultListFields fields;
    // Without a list to edit, the button does the work of New.
    if (!designer_->ListFields(fields)) {
        OnNew();
        return;
    }
    CFaultListDlg dialog(fields, hooks_.help, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    designer_->EditList(dialog.fields());
    ShowState();
}

void CFaultTreeDesignDlg::OnSave()
{
    // The boxes start from the remembered options. A cancel returns before the designer hears of
    // the new ones.
    CReportOptionsDlg dialog(memory_.reportOptions, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    designer_->Save(dialog.options());
    ShowState();
}

void CFaultTreeDesignDlg::OnDone()
{
    const QByteArray geometry = saveGeometry();
    // The size is passed along because the geometry is binary: a zero byte in it would end a plain
    // C string too early.
    doc_.faultTreeWindowGeometry.assign(geometry.constData(), static_cast<std::size_t>(geometry.size()));
    // Geometry is stored and the designer finished before accept() ends the modal run and hands
    // control back to the caller.
    designer_->Done();
    accept();
}

// Runs from the event queue, after the cell's editor has closed. ShowState follows whatever the
// designer made of the text, so the cell shows the number it really holds. A row of -1 means the
// item was no longer in the list.
void CFaultTreeDesignDlg::OnTestEdited(int row, const std::string& text)
{
    if (row >= 0)
        designer_->SetSequenceNumber(static_cast<std::size_t>(row), text);
    ShowState();
}

void CFaultTreeDesignDlg::OnGuardBandEdited(const QString& text)
{
    double fraction = 0.0;
    // Text that does not parse and values below zero are passed over without a message, as they
    // occur while typing: the designer keeps its last good fraction. A NaN fails the comparison
    // too.
    if (ParseSpiceValue(platform::fromQString(text), fraction) && fraction >= 0.0) {
        designer_->SetGuardBand(fraction);
        ShowState();
    }
}

void CFaultTreeDesignDlg::ShowChangeReport(const std::string& text)
{
    if (!changeReport_) {
        // The dialog has two owners, the unique_ptr and its Qt parent. The member is destroyed
        // before the QDialog base deletes its children, and a deleted child leaves its parent's
        // list, so it is not deleted twice.
        changeReport_ = std::make_unique<QDialog>(this);
        changeReport_->setWindowTitle(QStringLiteral("Fault Tree Changes"));
        changeReportText_ = new QPlainTextEdit;
        changeReportText_->setReadOnly(true);
        changeReportText_->setLineWrapMode(QPlainTextEdit::NoWrap);
        changeReportText_->setFont(QFont(QStringLiteral("Monospace")));
        (new QVBoxLayout(changeReport_.get()))->addWidget(changeReportText_);
        changeReport_->resize(520, 320);
    }
    // A later report replaces the text in the same window, also when the user had closed it:
    // closing hides the dialog and show() brings it back.
    changeReportText_->setPlainText(platform::toShownLines(text));
    changeReport_->show();
    // show() does nothing for a window that is already visible, so it is raised to be seen.
    changeReport_->raise();
}

} // namespace browser
