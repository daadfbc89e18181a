/*
 * Lets the user pick a database entry for a part and settle its part number, value, tolerance and
 * footprint. RunFootprintPicker reads the database, fills a FootprintChoice from the part and
 * stores it back after acceptance. Inside the dialog choice_ is the working copy: a handler calls
 * ReadFields to collect typed text, lets the component rules change choice_, then calls
 * ShowFields. Leaving out the first step would overwrite what the user typed. The paragraph box is
 * input as well as output, since the table picks work from its text and caret.
 */
#include "browser/dialogs/ui/footprint_picker_dialog.h"

#include "browser/components/entry_lookup.h"
#include "browser/components/family_document.h"
#include "browser/components/footprint_names.h"
#include "browser/components/picker_rules.h"
#include "browser/components/plugin_loader.h"
#include "browser/dialogs/ui/part_number_wizard_dialog.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/part.h"
#include "browser/parts/part_property_table.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

namespace browser {

namespace cmp = browser::components;
using korvalen::NamedButton;
using korvalen::NamedControl;
using korvalen::ReadOnlyLine;

namespace {

constexpr int kItemRole = Qt::UserRole;
// The instance parameter whose case tolerance the picker shows and sets.
constexpr int kToleranceKey = 1;
constexpr const char* kLotToleranceText = "-";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QPlainTextEdit* ReadOnlyText(int id)
{
    auto* text = NamedControl(new QPlainTextEdit, id);
    text->setReadOnly(true);
    return text;
}

QCheckBox* TickedBox(const char* text, int id)
{
    auto* box = NamedControl(new QCheckBox(QString::fromLatin1(text)), id);
    box->setChecked(true);
    return box;
}

// A property of the part by its row name; "unknown" reads as empty.
std::string PickerProperty(Part& part, const char* rowName)
{
    // The first row with this name wins. A part without such a row gives an empty text, the same
    // as an unknown value.
    for (int row = 0; row < part.instanceRowCount; ++row) {
        const char* name = part.InstanceRow(row).name;
        if (name && std::string(name) == rowName) {
            const std::string& text = part.GetProperty(row);
            return text == kUnknown ? std::string() : text;
        }
    }
    return {};
}

// A part without a row of this name is left as it is, without a message.
void SetPickerProperty(Part& part, const char* rowName, const std::string& text)
{
    for (int row = 0; row < part.instanceRowCount; ++row) {
        const char* name = part.InstanceRow(row).name;
        if (name && std::string(name) == rowName) {
            part.SetProperty(row, text);
            return;
        }
    }
}

void Say(const std::string& text)
{
    platform::messages().show(text, "Footprint Picker", platform::mb::Ok);
}

// True for the one button id given as yes; another answer, such as No or Cancel, counts as a
// refusal.
bool Ask(const std::string& text, const char* caption, std::uint32_t style, int yes)
{
    return platform::messages().show(text, caption, style) == yes;
}

// Offsets into the table: the text control counts UTF-16 units, the rules
// bytes of UTF-8.
std::size_t Utf8Offset(const QString& text, int position)
{
    // For a text that starts with a two-byte character such as the Greek mu, position 1 gives
    // offset 2. TextPosition turns the 2 back into 1.
    return static_cast<std::size_t>(text.left(position).toUtf8().size());
}
int TextPosition(const std::string& text, std::size_t offset)
{
    // The offset is cut to the length of the text, so a match that reaches past the end selects up
    // to the end.
    return static_cast<int>(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(offset, text.size()))).size());
}

} // namespace

CFootprintPickerDlg::CFootprintPickerDlg(const cmp::ComponentDatabase& database, FootprintChoice start,
                                         std::string installRoot, QWidget* parent)
    : QDialog(parent), database_(database), choice_(std::move(start)), installRoot_(std::move(installRoot)),
      tree_(NamedControl(new QTreeWidget, kTree)), footprintName_(ReadOnlyLine(kFootprintName)),
      partNumber_(NamedControl(new QLineEdit, kPartNumber)),
      lockPartNumber_(TickedBox("Lock Part Number", kLockPartNumber)),
      lockFootprint_(TickedBox("Lock Footprint", kLockFootprint)), lockValue_(TickedBox("Lock Value", kLockValue)),
      componentProperties_(ReadOnlyText(kComponentProperties)), style_(ReadOnlyLine(kStyle)),
      spiceValue_(NamedControl(new QLineEdit, kSpiceValue)), encoding_(ReadOnlyLine(kEncoding)),
      details_(ReadOnlyText(kDetails)), tolerance_(NamedControl(new QLineEdit, kTolerance)),
      variants_(NamedControl(new QComboBox, kFootprintVariants)), template_(NamedControl(new QLabel, kTemplate)),
      paragraph_(ReadOnlyText(kParagraph)), mark_(NamedControl(new QLabel, kValidationMark)),
      validate_(NamedButton("Validate Part Number ", kValidate)),
      makePartNumber_(NamedButton("Make Part Number", kMakePartNumber)),
      webLinkButton_(NamedButton("web link", kWebLink))
{
    setWindowTitle(QStringLiteral("Footprint Picker"));
    tree_->setHeaderLabel(QStringLiteral("Component Database"));
    // These two entries carry no item data, so OnFootprintVariant ignores them until a database
    // entry brings its own footprints.
    variants_->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    // Both calls are set as defaults that can be replaced once the dialog exists;
    // RunFootprintPicker puts its own runner in runWizard.
    runWizard = [](QDialog& wizard) { return wizard.exec(); };
    callPlugin = cmp::CallValidationPlugin;
    // These wait for a selection: an entry without children enables the first two, a family with a
    // link the third.
    makePartNumber_->setEnabled(false);
    validate_->setEnabled(false);
    webLinkButton_->setEnabled(false);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Footprint"), footprintName_);
    fields->addRow(QStringLiteral("Footprint variant"), variants_);
    fields->addRow(QStringLiteral("Part Number"), partNumber_);
    fields->addRow(QStringLiteral("Style"), style_);
    fields->addRow(QStringLiteral("Spice Value"), spiceValue_);
    fields->addRow(QStringLiteral("Part Number Encoding"), encoding_);
    fields->addRow(QStringLiteral("Tolerance"), tolerance_);
    fields->addRow(lockPartNumber_);
    fields->addRow(lockFootprint_);
    fields->addRow(lockValue_);
    fields->addRow(template_);
    fields->addRow(mark_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(validate_);
    buttons->addWidget(makePartNumber_);
    buttons->addWidget(webLinkButton_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* grid = new QGridLayout(this);
    grid->addWidget(tree_, 0, 0, 2, 1);
    grid->addLayout(fields, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Component Properties")), 2, 0);
    grid->addWidget(componentProperties_, 3, 0);
    grid->addWidget(details_, 3, 1);
    grid->addWidget(paragraph_, 4, 0, 1, 2);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->addWidget(box, 6, 0, 1, 2);

    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Must be connected before SelectEntryOfPartNumber runs below, which relies on this handler to
    // show the family and fill the variants.
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(variants_, &QComboBox::activated, this, [this](int index) { OnFootprintVariant(index); });
    connect(validate_, &QPushButton::clicked, this, [this] { OnValidate(); });
    connect(makePartNumber_, &QPushButton::clicked, this, [this] { OnMakePartNumber(); });
    connect(webLinkButton_, &QPushButton::clicked, this, [this] {
        // The button is enabled for any link that is not empty, so the link is tested here before
        // it is opened.
        if (!cmp::IsOpenableWebLink(webLink_))
            return;
        if (openAddress)
            openAddress(webLink_);
        else
            QDesktopServices::openUrl(QUrl(Q(webLink_)));
    });
    // The order counts. The tree must exist before an entry can be found in it, and ShowFields
    // must fill the widgets before a selection is made, because OnSelectionChanged begins with
    // ReadFields and would copy empty fields over the starting choice.
    BuildTree();
    ShowFields();
    SelectEntryOfPartNumber();
}

void CFootprintPickerDlg::BuildTree()
{
    // Holds items whose children are still to be added. Taking from the back makes the walk depth
    // first, yet siblings keep their database order, as each is put under its parent when it is
    // made.
    std::vector<std::pair<cmp::ItemId, QTreeWidgetItem*>> pending;
    for (const cmp::ItemId top : database_.topLevel()) {
        auto* item = new QTreeWidgetItem(tree_, QStringList(Q(database_.item(top).text)));
        pending.emplace_back(top, item);
    }
    while (!pending.empty()) {
        // Copied out of the vector, because pop_back and the later emplace_back would leave a
        // reference dangling.
        const auto [id, item] = pending.back();
        pending.pop_back();
        item->setData(0, kItemRole, id);
        const cmp::DatabaseItem& node = database_.item(id);
        for (const cmp::ItemId child : node.children)
            pending.emplace_back(child, new QTreeWidgetItem(item, QStringList(Q(database_.item(child).text))));
        // The document element and the groups open; families stay closed.
        if (node.level <= 1)
            item->setExpanded(true);
    }
}

void CFootprintPickerDlg::ShowFamilyOf(cmp::ItemId family)
{
    const cmp::FamilyView view = cmp::ShowFamily(database_, family);
    // Without a record the style is cleared in choice_ too: ReadFields does not read the style, so
    // an old one would otherwise stay and steer the builder.
    if (!view.hasRecord) {
        componentProperties_->clear();
        style_->clear();
        choice_.fields.style.clear();
        return;
    }
    webLink_ = view.link;
    webLinkButton_->setEnabled(!webLink_.empty());
    template_->setText(Q(view.templateText));
    componentProperties_->setPlainText(Q(view.componentProperties));
    if (view.showsStyle) {
        paragraph_->setPlainText(Q(view.paragraph));
        // Set before ShowFamilyDocument, which looks for the document by this style.
        choice_.fields.style = view.style;
    }
    ShowFamilyDocument();
}

// Looks for a text document by style, selected row and part number. If one is shown it takes the
// place of the paragraph that ShowFamilyOf has just set.
void CFootprintPickerDlg::ShowFamilyDocument()
{
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (selected.isEmpty())
        return;
    const cmp::FamilyDocumentView document = cmp::LoadFamilyDocument(
        installRoot_, choice_.fields.style, selected.front()->text(0).toStdString(), choice_.fields.partNumber);
    if (!document.shown) {
        // Takes back the colour and font of an earlier table but leaves the text, which is then
        // the family's own paragraph.
        paragraph_->setStyleSheet({});
        paragraph_->setFont(font());
        return;
    }
    paragraph_->setPlainText(Q(document.text));
    // The table is on a pale yellow ground in a fixed-pitch font, so that its
    // columns line up, the part's line selected.
    paragraph_->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: rgb(255, 255, 226); }"));
    paragraph_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (document.foundAt == std::string::npos)
        return;
    // textCursor() gives a copy, so the selection appears when setTextCursor hands it back. The
    // first setPosition sets the anchor and the second, with KeepAnchor, stretches the selection:
    // a match at 40 of length 5 selects 40 to 45.
    QTextCursor cursor = paragraph_->textCursor();
    cursor.setPosition(TextPosition(document.text, document.foundAt));
    cursor.setPosition(TextPosition(document.text, document.foundAt + document.foundLength), QTextCursor::KeepAnchor);
    paragraph_->setTextCursor(cursor);
}

void CFootprintPickerDlg::SelectEntryOfPartNumber()
{
    // A copy and not a reference, as the field itself is cleared during setCurrentItem below.
    const std::string number = choice_.fields.partNumber;
    if (number.empty() || number == "-")
        return;
    const cmp::ItemId entry = cmp::SelectPartNumberEntry(database_, number);
    if (entry == cmp::kNoItem)
        return;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if ((*it)->data(0, kItemRole).toInt() == entry) {
            tree_->setCurrentItem(*it);
            break;
        }
    }
    // Selecting empties the number; the entry was chosen for it.
    choice_.fields.partNumber = number;
    ShowFields();
    ShowFamilyDocument();
}

void CFootprintPickerDlg::OnSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (selected.isEmpty())
        return;
    // Collects typed values before the ShowFields at the end writes the widgets again, so a typed
    // value or tolerance outlives the change of entry.
    ReadFields();
    const QTreeWidgetItem* item = selected.front();
    const cmp::ItemId id = item->data(0, kItemRole).toInt();
    // An item without children is taken as an entry. Anything else is a family or a group, for
    // which no number can be built or checked.
    const bool hasChildren = !database_.item(id).children.empty();
    if (hasChildren) {
        ShowFamilyOf(id);
        choice_.fields.details.clear();
        choice_.fields.entryName.clear();
    } else {
        // An entry is shown with the family texts of its parent.
        ShowFamilyOf(database_.item(id).parent);
        choice_.fields.entryName = database_.item(id).text;
        if (id != lastLeaf_ && database_.entryOf(id)) {
            choice_.fields.details = cmp::EntryDetails(database_, id);
            lastLeaf_ = id;
        }
        const cmp::FootprintChoices offered = cmp::EntryFootprints(database_, id, choice_.partType);
        variants_->clear();
        // The name is what the user sees; the value goes into the item data, where
        // OnFootprintVariant finds it.
        for (std::size_t i = 0; i < offered.names.size(); ++i)
            variants_->addItem(Q(offered.names[i]), Q(offered.values[i]));
        // A negative index means nothing is preselected, and the footprint name stays as it was.
        // Setting the index does not send activated, so the name is set here as well.
        if (offered.selected >= 0) {
            variants_->setCurrentIndex(offered.selected);
            choice_.footprintName = offered.footprintName;
        }
    }
    validate_->setEnabled(!hasChildren);
    makePartNumber_->setEnabled(!hasChildren);
    // Number, encoding and mark belonged to the entry selected before, so they are dropped
    // together.
    choice_.fields.partNumber.clear();
    choice_.fields.encoding = cmp::kNoEncoding;
    mark_->clear();
    ShowFields();
}

void CFootprintPickerDlg::OnFootprintVariant(int index)
{
    const QVariant value = variants_->itemData(index);
    if (!value.isValid())
        return;
    // The name goes to both choice_ and the widget. ReadFields takes it from the widget, so
    // setting choice_ alone would be undone by the next handler.
    choice_.footprintName = value.toString().toStdString();
    footprintName_->setText(value.toString());
}

void CFootprintPickerDlg::OnValidate()
{
    ReadFields();
    const cmp::PartNumberValidation result =
        cmp::ValidatePartNumber(choice_.fields, TableText(), installRoot_, callPlugin);
    for (const std::string& message : result.messages)
        Say(message);
    const cmp::ValidationOutcome& outcome = result.builtIn.outcome;
    // The outcome counts only if the built-in check ran. A refused offer ends in the message about
    // the short number and leaves the fields alone.
    if (result.ranBuiltIn && outcome.offersWizard) {
        // Too short to check: the family's builder, or why nothing was checked.
        if (Ask(cmp::kWizardQuestion, "Footprint Picker", platform::mb::YesNo | platform::mb::IconQuestion,
                platform::id::Yes))
            RunBuilder();
        else
            Say(cmp::kShortNumberMessage);
    }
    // Unchanged leaves the mark of the previous check standing.
    if (result.ranBuiltIn && outcome.mark != cmp::ValidationMark::Unchanged) {
        const bool tick = outcome.mark == cmp::ValidationMark::Tick;
        mark_->setText(tick ? QStringLiteral("\u2714") : QStringLiteral("\u2718"));
        mark_->setStyleSheet(tick ? QStringLiteral("color: green; font-weight: bold")
                                  : QStringLiteral("color: red; font-weight: bold"));
    }
    ShowFields();
}

void CFootprintPickerDlg::OnMakePartNumber()
{
    ReadFields();
    // Kept as a copy to compare with and to go back to, since the builder writes straight into
    // choice_.
    const std::string oldValue = choice_.fields.spiceValue;
    RunBuilder();
    mark_->clear();
    ShowFields();
    // No question is needed while the value is the same. If it went from 10k to 12k, the new value
    // is already on screen when the user is asked, and a refusal has UndoValueChange work from the
    // old 10k.
    if (choice_.fields.spiceValue == oldValue)
        return;
    if (!Ask(cmp::ValueChangeQuestion(oldValue, choice_.fields.spiceValue), "Warning",
             platform::mb::OkCancel | platform::mb::IconWarning, platform::id::Ok)) {
        cmp::UndoValueChange(choice_.fields, oldValue);
        mark_->clear();
        ShowFields();
    }
}

// ChooseMaker picks the way to a number from the style, the entry and whether the part is in a
// component. The steps write into choice_.fields through the reference below; showing the result
// is left to the caller, which must also have called ReadFields before.
void CFootprintPickerDlg::RunBuilder()
{
    using Step = cmp::MakeStep;
    cmp::PickerFields& fields = choice_.fields;
    const cmp::MakeChoice maker = cmp::ChooseMaker(fields.style, fields.entryName, choice_.partInComponent);
    switch (maker.step) {
    case Step::Message: Say(maker.message); return;
    case Step::Notice:
        Say(maker.message);
        // Remembered for accept(), where DecideOk takes it into account.
        noticeShown_ = true;
        return;
    case Step::TablePick:
        ShowTablePick(cmp::PickTablePartNumber(fields, TableText(), TableCaret(), maker.unit));
        return;
    case Step::DsccPick: ShowTablePick(cmp::PickDsccPartNumber(fields, TableText(), TableCaret())); return;
    case Step::Wizard: {
        const cmp::CodedFamily* family = cmp::FindCodedFamily(maker.family);
        const cmp::WizardForm* form = cmp::FindWizardForm(maker.family);
        if (!family || !form)
            return;
        // The remembered choices come first, so that PresetWizard can then adjust them to the
        // current fields. A cancelled wizard returns before FinishWizard touches the fields.
        cmp::WizardChoices choices = cmp::StartChoices(*form, *wizardMemory);
        cmp::PresetWizard(*family, fields, choices);
        if (!RunWizard(maker.family, choices))
            return;
        const std::string report = cmp::FinishWizard(*family, choices, fields);
        if (!report.empty())
            Say(report);
        return;
    }
    case Step::CwrPickThenWizard: {
        cmp::WizardChoices choices = cmp::StartChoices(*cmp::FindWizardForm(maker.family), *wizardMemory);
        const cmp::CwrStart start = cmp::StartCwr(fields, TableText(), TableCaret(), choices);
        // The result is not tested: the wizard follows whether or not a table line was picked. A
        // cancel puts back the number kept in start.
        ShowTablePick(start.pick);
        if (RunWizard(maker.family, choices))
            cmp::FinishCwr(choices, fields);
        else
            fields.partNumber = start.keptNumber;
        return;
    }
    case Step::DashColumnThenWizard: {
        cmp::WizardChoices choices = cmp::StartChoices(*cmp::FindWizardForm(maker.family), *wizardMemory);
        const cmp::DashColumnPick pick = cmp::PickDashColumn(maker.family, fields, TableText(), TableCaret(),
                                                             variants_->currentText().toStdString(), choices);
        // Unlike the case above, this one ends here without a pick, as the steps below need the
        // dash digit from it.
        if (!ShowTablePick(pick.pick))
            return;
        if (!RunWizard(maker.family, choices)) {
            fields.partNumber = pick.keptNumber;
            return;
        }
        cmp::FinishDashColumn(maker.family, choices, fields);
        // The digit arrives as a character, so '3' minus '0' gives 3. This comes after the wizard
        // because the footprint name also depends on the choices made there.
        SelectFootprintVariant(cmp::GetFootprintName(maker.family, pick.dashDigit - '0', choices.value,
                                                     choices[cmp::WizardMember::Footprint]));
        return;
    }
    }
}

// Changes choices and the wizard memory on acceptance and leaves both alone on a cancel, so
// callers can return at once on false.
bool CFootprintPickerDlg::RunWizard(cmp::PartFamily family, cmp::WizardChoices& choices)
{
    const cmp::WizardForm* form = cmp::FindWizardForm(family);
    if (!form)
        return false;
    CPartNumberWizardDlg wizard(*form, choices, this);
    if (runWizard(wizard) != QDialog::Accepted)
        return false;
    // Taken over before RememberChoices, so that the next wizard starts from what was just
    // accepted.
    choices = wizard.choices();
    cmp::RememberChoices(*form, choices, *wizardMemory);
    return true;
}

bool CFootprintPickerDlg::ShowTablePick(const cmp::TablePick& pick)
{
    // Message and selection do not exclude each other: a pick can bring either, both or neither.
    // The return value tells whether something was picked.
    if (!pick.message.empty())
        Say(pick.message);
    if (pick.foundAt != std::string::npos) {
        const std::string table = TableText();
        QTextCursor cursor = paragraph_->textCursor();
        cursor.setPosition(TextPosition(table, pick.foundAt));
        cursor.setPosition(TextPosition(table, pick.foundAt + pick.foundLength), QTextCursor::KeepAnchor);
        paragraph_->setTextCursor(cursor);
    }
    return pick.picked;
}

std::string CFootprintPickerDlg::TableText() const
{
    return paragraph_->toPlainText().toStdString();
}

std::size_t CFootprintPickerDlg::TableCaret() const
{
    // The start of the selection is used, because a line selected by the dialog leaves the cursor
    // at its end. For a selection from 40 to 75 this gives 40; with no selection it is the cursor
    // itself.
    return Utf8Offset(paragraph_->toPlainText(), paragraph_->textCursor().selectionStart());
}

void CFootprintPickerDlg::SelectFootprintVariant(const std::string& name)
{
    // A beginning is enough for a match, whatever its letter case, and the first such variant is
    // taken.
    const int index = variants_->findText(Q(name), Qt::MatchStartsWith);
    if (index < 0) {
        // The user chose an orientation: say why the footprint did not follow.
        Say("There is no footprint \"" + name + "\" among the footprints of this part; the footprint was not changed.");
        return;
    }
    variants_->setCurrentIndex(index);
    // setCurrentIndex does not send activated, so the handler is called directly to carry the
    // footprint name over.
    OnFootprintVariant(index);
}

// Style, encoding and details are not read, as the user cannot edit them; choice_ stays their
// source.
void CFootprintPickerDlg::ReadFields()
{
    choice_.fields.partNumber = partNumber_->text().toStdString();
    choice_.fields.spiceValue = spiceValue_->text().toStdString();
    choice_.fields.tolerance = tolerance_->text().toStdString();
    choice_.footprintName = footprintName_->text().toStdString();
    choice_.lockPartNumber = lockPartNumber_->isChecked();
    choice_.lockFootprint = lockFootprint_->isChecked();
    choice_.lockValue = lockValue_->isChecked();
}

void CFootprintPickerDlg::ShowFields()
{
    footprintName_->setText(Q(choice_.footprintName));
    partNumber_->setText(Q(choice_.fields.partNumber));
    style_->setText(Q(choice_.fields.style));
    spiceValue_->setText(Q(choice_.fields.spiceValue));
    encoding_->setText(Q(choice_.fields.encoding));
    tolerance_->setText(Q(choice_.fields.tolerance));
    details_->setPlainText(Q(choice_.fields.details));
}

// OK does not have to end in acceptance. DecideOk may keep the dialog open or turn the OK into a
// cancel, in which case RunFootprintPicker stores nothing.
void CFootprintPickerDlg::accept()
{
    ReadFields();
    const cmp::PickerOkDecision decision =
        cmp::DecideOk(choice_.fields, choice_.footprintName, choice_.partInComponent, choice_.partType, noticeShown_);
    if (decision.message)
        Say(decision.message);
    switch (decision.action) {
    case cmp::PickerOk::Store: QDialog::accept(); break;
    case cmp::PickerOk::StayWithMessage: break;
    case cmp::PickerOk::Cancel:
    case cmp::PickerOk::CancelWithMessage: reject(); break;
    }
}

FootprintChoice FootprintChoiceOfPart(Part& part)
{
    FootprintChoice choice;
    choice.fields.partNumber = PickerProperty(part, kRowPartNumber);
    choice.fields.spiceValue = PickerProperty(part, kRowValue);
    choice.footprintName = PickerProperty(part, kRowType);
    // Keeps the type the part came with, while footprintName may change in the dialog. The entry's
    // footprints are looked up with this one.
    choice.partType = choice.footprintName;
    const std::string tolerance = part.GetTolerance(kToleranceKey, 1);
    choice.fields.tolerance = tolerance == kUnknown ? std::string() : tolerance;
    choice.partInComponent = part.instanceIndex >= 0;
    return choice;
}

void StoreFootprintChoice(Part& part, const FootprintChoice& choice)
{
    SetPickerProperty(part, kRowValue, choice.fields.spiceValue);
    SetPickerProperty(part, kRowPartNumber, choice.fields.partNumber);
    SetPickerProperty(part, kRowType, choice.footprintName);
    part.valueLocked = choice.lockValue ? 1 : 0;
    part.partNumberLocked = choice.lockPartNumber ? 1 : 0;
    part.typeLocked = choice.lockFootprint ? 1 : 0;
    // The number is stored twice, in the property row above and in this member, and the two must
    // agree.
    part.partNumber = choice.fields.partNumber;
    // An empty field leaves the part's tolerance as it is instead of clearing it.
    if (!choice.fields.tolerance.empty())
        part.SetTolerance(kToleranceKey, kLotToleranceText, choice.fields.tolerance);
}

// Returns 1 when a choice was stored and 2 in all other cases, a cancel as well as a failed
// precondition. runModal must be callable, as it runs both the picker and its wizards and has no
// fallback here.
int RunFootprintPicker(SpiceDoc& doc, int partId, const std::string& installRoot,
                       const std::function<int(QDialog&)>& runModal, cmp::WizardMemory* wizardMemory)
{
    Part* part = doc.partAt(partId);
    if (!part)
        return 2;
    if (!cmp::IsGenericKind(part->name)) {
        Say(cmp::kNonGenericNotice);
        return 2;
    }
    if (installRoot.empty()) {
        Say("Environment variable Marriksdir not found");
        return 2;
    }
    const std::string path = cmp::ComponentDatabasePath(installRoot, part->letter);
    cmp::ComponentDatabase database;
    std::string message;
    if (!cmp::ReadComponentDatabase(path, database, message)) {
        Say(cmp::DatabaseFailureText(path, message));
        return 2;
    }
    CFootprintPickerDlg dialog(database, FootprintChoiceOfPart(*part), installRoot);
    dialog.runWizard = runModal;
    // With a null pointer the dialog keeps the memory it already has.
    if (wizardMemory)
        dialog.wizardMemory = wizardMemory;
    if (runModal(dialog) != QDialog::Accepted)
        return 2;
    doc.SetDirty();
    StoreFootprintChoice(*part, dialog.choice());
    // Redrawn last, so that the drawing shows the values just stored.
    doc.RedrawPartWithSymbol(*part);
    return 1;
}

} // namespace browser
