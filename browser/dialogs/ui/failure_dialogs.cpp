/*
 * Puts windows over the failure rules: one edits a failure mode's parameters, one picks a part and
 * its mode, one picks faults to simulate. Each window moves data between its controls and a rules
 * object, and keeps its result in members that callers read after acceptance. The Run functions
 * wrap construction, the modal run and the copying of results, and leave the caller's data alone
 * on Cancel or Close.
 */
#include "browser/dialogs/ui/failure_dialogs.h"

#include "browser/parts/spice_value_controls.h"
#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/data_exchange.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

// Ties a control to its label and to the number it edits through a member pointer, so the
// constructor and Exchange loop over one table. A new number box needs only a new row there, plus
// its id and its member.
struct NumberBox {
    int id;
    const char* label;
    double FailureParameterNumbers::*value;
};
constexpr NumberBox kNumberBoxes[] = {
    {CFailureParamsDlg::kOpenResistance, "Open circuit resistance", &FailureParameterNumbers::openResistance},
    {CFailureParamsDlg::kShortResistance, "Short circuit resistance", &FailureParameterNumbers::shortResistance},
    {CFailureParamsDlg::kStuckResistance, "Stuck resistance", &FailureParameterNumbers::stuckResistance},
    {CFailureParamsDlg::kWeight, "Failure weight", &FailureParameterNumbers::weight},
};

} // namespace

int RunModalWith(const ModalRunner& runModal, QDialog& dialog)
{
    // An empty runner means exec(); a given one decides the result itself and must return
    // QDialog::Accepted to count as OK.
    return runModal ? runModal(dialog) : dialog.exec();
}

// ---- Failure Parameters --------------------------------------------------

CFailureParamsDlg::CFailureParamsDlg(const pages::FailureParameters& parameters, QWidget* parent)
    : QDialog(parent), parameters_(parameters), numbers_(FailureParameterNumbers::From(parameters))
{
    setWindowTitle(QStringLiteral("Failure Parameters"));
    auto* form = new QFormLayout;
    auto* name = NamedControl(new QLineEdit(platform::toQString(parameters_.name)), kName);
    form->addRow(QStringLiteral("Failure name"), name);
    auto* description = NamedControl(new QPlainTextEdit(platform::toQString(parameters_.description)), kDescription);
    // Tab moves on to the next control instead of typing a tab into the description.
    description->setTabChangesFocus(true);
    // Room for about four lines: a line spacing of 15 gives 4 * 15 + 12 = 72 pixels.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 4 + 12);
    form->addRow(QStringLiteral("Description"), description);
    for (const NumberBox& box : kNumberBoxes) {
        auto* field = NamedControl(new QLineEdit, box.id);
        SetWindowSpiceValue(field, numbers_.*(box.value));
        // textEdited fires for typing but not for setText, so values written by the program do not
        // set changed_.
        connect(field, &QLineEdit::textEdited, this, [this] { changed_ = true; });
        connect(field, &QLineEdit::editingFinished, this, [this] { NumberBoxLeft(); });
        form->addRow(QString::fromLatin1(box.label), field);
        // Places the expression directly under the stuck resistance, between two boxes of the
        // table.
        if (box.id == kStuckResistance)
            form->addRow(
                QStringLiteral("Stuck expression"),
                NamedControl(new QLineEdit(platform::toQString(parameters_.stuckExpression)), kStuckExpression));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

bool CFailureParamsDlg::Exchange()
{
    // The flag true makes the exchange read from the controls into the variables.
    platform::DataExchange dx(this, true);
    for (const NumberBox& box : kNumberBoxes)
        dx.addControl(box.id, korvalen::FindControl<QWidget>(*this, box.id));
    for (int id : {kName, kDescription, kStuckExpression})
        dx.addControl(id, korvalen::FindControl<QWidget>(*this, id));
    // Everything is read into copies, and the members change only when all of it succeeded. If the
    // weight, the last number, is bad, the three resistances already read are dropped with it.
    FailureParameterNumbers read = numbers_;
    pages::FailureParameters texts = parameters_;
    try {
        for (const NumberBox& box : kNumberBoxes)
            DDX_SpiceValue(dx, box.id, read.*(box.value));
        platform::exchangeText(dx, kName, texts.name);
        platform::exchangeText(dx, kDescription, texts.description);
        platform::exchangeText(dx, kStuckExpression, texts.stuckExpression);
    } catch (const platform::DataExchangeFailure&) {
        return false;
    }
    numbers_ = read;
    // The numbers live apart from the texts, so they have to be written into the parameters before
    // these are stored.
    numbers_.WriteTo(texts);
    parameters_ = texts;
    return true;
}

void CFailureParamsDlg::NumberBoxLeft()
{
    if (!changed_)
        return;
    // Cleared before the exchange, because a message shown by it takes the focus away and can fire
    // editingFinished again; the second call then returns at once.
    changed_ = false;
    Exchange();
}

void CFailureParamsDlg::accept()
{
    // Keeps a box that loses focus during this exchange from starting another one.
    changed_ = false;
    // A failed exchange leaves the dialog open, so the user can correct the value.
    if (Exchange())
        QDialog::accept();
}

bool RunFailureParametersDialog(pages::FailureParameters& parameters, QWidget* parent)
{
    CFailureParamsDlg dialog(parameters, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    parameters = dialog.parameters();
    return true;
}

// ---- Select Failure Mode -------------------------------------------------

CSelectFailureModeDlg::CSelectFailureModeDlg(FailureModeChooser& chooser, std::function<void(int)> selectPart,
                                             QWidget* parent)
    : QDialog(parent), chooser_(chooser), selectPart_(std::move(selectPart)),
      parts_(NamedControl(new QComboBox, kPart)), types_(NamedControl(new QComboBox, kNetListType))
{
    setWindowTitle(QStringLiteral("Select Failure Mode"));
    for (const FailureModeChooser::PartItem& item : chooser_.Parts())
        parts_->addItem(platform::toQString(item.name), item.part);
    parts_->setCurrentIndex(chooser_.CurrentPartRow());
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Part"), parts_);
    form->addRow(QStringLiteral("Net List Type"), types_);
    auto* buttons = korvalen::OkCancelButtons(*this);
    auto* dontFail = NamedControl(new QPushButton(QStringLiteral("Don't Fail")), kDontFail);
    // Otherwise Enter would press this button while it has the focus, instead of the default one.
    dontFail->setAutoDefault(false);
    // A button with ActionRole neither accepts nor rejects the dialog, hence its own connection
    // below.
    buttons->addButton(dontFail, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ShowTypes();
    // activated comes from the user's choice only, so setCurrentIndex above does not run this.
    connect(parts_, &QComboBox::activated, this, [this](int row) {
        const int part = parts_->itemData(row).toInt();
        // When the chooser turns the part down, neither the drawing nor the list of types changes.
        if (!chooser_.ChoosePart(part))
            return;
        if (selectPart_)
            selectPart_(part);
        ShowTypes();
    });
    connect(types_, &QComboBox::activated, this, [this](int row) { chooser_.ChooseType(row); });
    connect(dontFail, &QPushButton::clicked, this, [this] {
        choice_ = chooser_.DontFail();
        // Calls the base class on purpose: this class's accept() would replace choice_ with the
        // result of chooser_.Accept(). Both ways end as Accepted, so callers must look at choice()
        // to tell them apart.
        QDialog::accept();
    });
}

void CSelectFailureModeDlg::ShowTypes()
{
    const QSignalBlocker quiet(types_);
    types_->clear();
    // The list depends on the part, so it is rebuilt after each accepted change. Its rows follow
    // NetListTypes() in order, so the row passed to ChooseType is an index into that list.
    for (std::size_t row = 0; row < chooser_.NetListTypes().size(); ++row)
        types_->addItem(platform::toQString(chooser_.NetListTypes()[row]), static_cast<int>(row));
    types_->setCurrentIndex(chooser_.CurrentType());
}

void CSelectFailureModeDlg::accept()
{
    choice_ = chooser_.Accept();
    QDialog::accept();
}

// ---- Fault Simulation Status ---------------------------------------------

CFaultSimStatusDlg::CFaultSimStatusDlg(std::vector<FaultStatusRow> rows, QWidget* parent)
    : QDialog(parent), rows_(std::move(rows)), list_(NamedControl(new QTableWidget(0, 2), kList))
{
    setWindowTitle(QStringLiteral("Fault Simulation Status"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Fault Simulations"), QStringLiteral("Status")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->setColumnWidth(0, 260);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Simulate"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(460, 320);
    ShowRows();
    // A negative row means there is no selected row to scroll to.
    if (const int first = rows_.FirstSelectedRow(); first >= 0)
        list_->scrollToItem(list_->item(first, 0));
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The selection must be read before sorting, while table row r is still row r of the list;
        // ShowRows then restores it at the new positions.
        ReadSelection();
        rows_.SortByColumn(column);
        ShowRows();
    });
}

void CFaultSimStatusDlg::ShowRows()
{
    const QSignalBlocker quiet(list_);
    list_->clearSelection();
    list_->setRowCount(static_cast<int>(rows_.Rows().size()));
    for (std::size_t r = 0; r < rows_.Rows().size(); ++r) {
        const FaultStatusRow& row = rows_.Rows()[r];
        const int at = static_cast<int>(r);
        list_->setItem(at, 0, new QTableWidgetItem(platform::toQString(row.text)));
        list_->setItem(at, 1, new QTableWidgetItem(platform::toQString(row.status)));
        // Selecting an item affects only its own cell, so both cells are set. The items must be in
        // the table first.
        list_->item(at, 0)->setSelected(row.selected);
        list_->item(at, 1)->setSelected(row.selected);
    }
}

void CFaultSimStatusDlg::ReadSelection()
{
    // Looking at column 0 is enough, since users select whole rows and ShowRows sets both cells
    // alike.
    for (int r = 0; r < list_->rowCount(); ++r)
        rows_.SetSelected(r, list_->item(r, 0) && list_->item(r, 0)->isSelected());
}

void CFaultSimStatusDlg::accept()
{
    ReadSelection();
    std::vector<std::string> texts;
    std::string message;
    // On refusal the message is shown and the dialog stays open, with texts_ and keys_ as they
    // were.
    if (!rows_.Simulate(texts, message)) {
        platform::messages().show(message, "", platform::mb::Ok | platform::mb::IconError);
        return;
    }
    texts_ = std::move(texts);
    keys_ = rows_.SelectedKeys();
    QDialog::accept();
}

int RunFaultSimulationStatus(std::vector<FaultStatusRow> rows, std::vector<std::string>& texts, QWidget* parent,
                             const ModalRunner& runModal)
{
    CFaultSimStatusDlg dialog(std::move(rows), parent);
    if (RunModalWith(runModal, dialog) != QDialog::Accepted)
        return 0;
    // Appends to the caller's texts but returns only this run's count: with 2 texts there already
    // and 3 chosen, texts holds 5 and the result is 3.
    texts.insert(texts.end(), dialog.selectedTexts().begin(), dialog.selectedTexts().end());
    return static_cast<int>(dialog.selectedTexts().size());
}

} // namespace browser
