/*
 * Presents the MechanicalProperties model as a parts tree with the fields of the selected item,
 * and opens the windows that edit footprints, pins and arrangement. The model owns the selection
 * and the data; handlers call it first and then redraw with BuildTree and ShowFields, in that
 * order when both are needed. The other windows are reached through the services callbacks, so the
 * dialog itself needs no document. RunMechanicalProperties builds the model, fills in those
 * callbacks and runs the dialog.
 */
#include "browser/dialogs/ui/mechanical_properties_dialog.h"

#include "browser/dialogs/ui/footprint_picker_dialog.h"
#include "browser/dialogs/ui/mechanical_arrangement_dialog.h"
#include "browser/dialogs/ui/pin_assignment_dialog.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace browser {

using korvalen::NamedButton;
using korvalen::NamedControl;

namespace {

// Holds the item's index in model_.items(), which is what model_.Select expects.
constexpr int kTreeItemRole = Qt::UserRole;

QString MechText(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CMechPropsDlg::CMechPropsDlg(MechanicalProperties& model, MechanicalPropertiesServices services, QWidget* parent)
    : QDialog(parent), model_(model), services_(std::move(services)), tree_(NamedControl(new QTreeWidget, kTree)),
      partNumber_(NamedControl(new QLineEdit, kPartNumber)), refDes_(NamedControl(new QLineEdit, kRefDes)),
      footprint_(NamedControl(new QComboBox, kFootprint)), ports_(NamedControl(new QListWidget, kPorts)),
      allowPinoutEditing_(NamedControl(new QCheckBox(QStringLiteral("Allow Pinout Editing")), kAllowPinoutEditing))
{
    setWindowTitle(QStringLiteral("Mechanical Properties"));
    auto* layout = new QGridLayout(this);
    tree_->setHeaderHidden(true);
    tree_->setMinimumSize(180, 260);
    layout->addWidget(new QLabel(QStringLiteral("Parts List")), 0, 0);
    partNumber_->setReadOnly(true);
    refDes_->setReadOnly(true);
    int row = 0;
    // Each field takes two grid rows, label above widget, so four fields fill rows 0 to 7. The box
    // and the two buttons take 8 to 10 and leave row at 11: the tree then spans 10 rows from row
    // 1, and the OK and Cancel box sits below it in row 11.
    const auto addField = [&](const char* label, QWidget* field) {
        layout->addWidget(new QLabel(QString::fromLatin1(label)), row++, 1);
        layout->addWidget(field, row++, 1);
    };
    addField("Part Number", partNumber_);
    addField("RefDes", refDes_);
    addField("Footprint", footprint_);
    addField("Port", ports_);
    layout->addWidget(allowPinoutEditing_, row++, 1);
    auto* editFootprint = NamedButton("Edit Footprint Properties", kEditFootprint);
    layout->addWidget(editFootprint, row++, 1);
    auto* arrange = NamedButton("Arrange", kArrange);
    layout->addWidget(arrange, row++, 1);
    // Without an arrange service the button would have nothing to open, so it is hidden.
    arrange->setVisible(static_cast<bool>(services_.arrange));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(tree_, 1, 0, row - 1, 1);
    layout->addWidget(box, row, 0, 1, 2);

    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // BuildTree clears the tree and sets the current item, both of which can emit this signal. The
    // guard keeps a rebuild from changing the model's selection, and a null item means that
    // nothing is current.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (rebuilding_ || !item)
            return;
        // A message from Select is shown to the user, but the fields are refreshed either way, so
        // they match what the model now holds.
        if (const std::string message = model_.Select(item->data(0, kTreeItemRole).toInt()); !message.empty())
            platform::messages().show(message, "", platform::mb::Ok);
        ShowFields();
    });
    // activated fires only when the user picks an entry. With currentIndexChanged, refilling the
    // combo box in ShowFields would bring up the footprint question.
    connect(footprint_, &QComboBox::activated, this, &CMechPropsDlg::OnFootprintChosen);
    connect(editFootprint, &QPushButton::clicked, this, &CMechPropsDlg::OnEditFootprint);
    connect(arrange, &QPushButton::clicked, this, [this] {
        if (!services_.arrange)
            return;
        // The arrange service returns nothing, so the model is rebuilt however that window was
        // closed.
        services_.arrange(partNumber_->text().toStdString());
        model_.Rebuild();
        BuildTree();
        ShowFields();
    });
    BuildTree();
    ShowFields();
}

void CMechPropsDlg::BuildTree()
{
    rebuilding_ = true;
    tree_->clear();
    const std::vector<MechanicalItem>& items = model_.items();
    // Maps each model index to its widget, so the selected item can be found once the whole tree
    // is built.
    std::vector<QTreeWidgetItem*> made(items.size(), nullptr);
    // A lambda cannot name itself, so it is passed to itself as the first argument to recurse
    // through the children.
    const auto make = [&](auto& self, int index, QTreeWidgetItem* parent) -> void {
        const MechanicalItem& item = items[static_cast<std::size_t>(index)];
        auto* widget = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        widget->setText(0, MechText(item.text));
        widget->setData(0, kTreeItemRole, index);
        made[static_cast<std::size_t>(index)] = widget;
        for (int child : item.children)
            self(self, child, widget);
        // The widget was created under its parent and is already in the tree, so expanding it
        // takes effect at once.
        if (!item.children.empty())
            widget->setExpanded(true);
    };
    for (int top : model_.topLevel())
        make(make, top, nullptr);
    // A negative index means that the model has no selection, and then no item is made current.
    if (model_.selectedItem() >= 0)
        tree_->setCurrentItem(made[static_cast<std::size_t>(model_.selectedItem())]);
    rebuilding_ = false;
}

void CMechPropsDlg::ShowFields()
{
    const MechanicalFields& fields = model_.fields();
    partNumber_->setText(MechText(fields.partNumber));
    refDes_->setText(MechText(fields.refDes));
    footprint_->clear();
    for (const FootprintDefinitionItem& item : fields.footprints)
        footprint_->addItem(MechText(item.name), item.definition);
    // Clearing and refilling the combo box changes its index, so the model's position is set only
    // after the last entry was added.
    footprint_->setCurrentIndex(fields.footprintPosition);
    ports_->clear();
    for (const std::string& port : fields.ports)
        ports_->addItem(MechText(port));
    if (ports_->count() > 0)
        ports_->setCurrentRow(0);
    allowPinoutEditing_->setChecked(fields.pinoutBoxTicked);
    allowPinoutEditing_->setVisible(fields.pinoutBoxShown);
}

void CMechPropsDlg::OnFootprintChosen(int position)
{
    if (!model_.HasSelectedInstance())
        return;
    platform::CustomBox box;
    box.text = model_.FootprintQuestion();
    box.buttons = {"This Component", "All With Footprint", "Cancel"};
    box.style = platform::mb::IconQuestion;
    box.caption = "Import";
    const int answer = platform::messages().custom(box);
    // Anything other than the first two buttons, including an unexpected result, counts as Cancel.
    const FootprintChangeAnswer change = answer == platform::id::Button1   ? FootprintChangeAnswer::ThisComponent
                                         : answer == platform::id::Button2 ? FootprintChangeAnswer::AllWithFootprint
                                                                           : FootprintChangeAnswer::Cancel;
    if (!model_.ChangeFootprint(position, change))
        platform::messages().beep(0);
    // The combo box already shows what the user picked, so the redraw is needed after Cancel or a
    // refused change too: it brings back the footprint the model holds.
    BuildTree();
    ShowFields();
}

void CMechPropsDlg::OnEditFootprint()
{
    const FootprintEditStep step = model_.EditFootprintProperties(allowPinoutEditing_->isChecked());
    switch (step.action) {
    case FootprintEditAction::Nothing: return;
    case FootprintEditAction::MissingPartNumber:
        platform::messages().show(kNoPartNumberForPinout, "Part Name Error",
                                  platform::mb::Ok | platform::mb::IconError);
        return;
    case FootprintEditAction::FootprintPicker:
        // A missing service is treated like a window that changed nothing. After a pick only the
        // fields are redrawn, whereas a changed pin assignment below rebuilds the model and the
        // tree as well.
        if (services_.runFootprintPicker && services_.runFootprintPicker(step.partId)) {
            model_.ShowPickedFootprint();
            ShowFields();
        }
        return;
    case FootprintEditAction::PinAssignment:
        if (services_.runPinAssignment && services_.runPinAssignment(step.partId, step.definition)) {
            model_.Rebuild();
            BuildTree();
            ShowFields();
        }
        return;
    }
}

int RunMechanicalProperties(SpiceDoc& doc, int partId, const std::string& installRoot,
                            const std::function<int(QDialog&)>& runModal)
{
    // The model and the arguments captured by reference below must outlive the dialog; they do,
    // because runModal returns before this function ends.
    MechanicalProperties model(doc, partId);
    MechanicalPropertiesServices services;
    services.runFootprintPicker = [&](int id) {
        return RunFootprintPicker(doc, id, installRoot, runModal) == platform::id::Ok;
    };
    services.runPinAssignment = [&](int id, int definition) {
        // The answer comes from the changed flag and not from the window's result, so the caller
        // rebuilds only when RunPinAssignment reported a change.
        bool changed = false;
        RunPinAssignment(doc, id, definition, runModal, &changed);
        return changed;
    };
    services.arrange = [&](const std::string& partNumber) {
        // Rows are read from the document each time a part number is chosen, and the moves are
        // written by the callback. The result of runModal is therefore not needed here.
        CMechArrangeDlg arrangement(
            ArrangementPartNumbers(doc), partNumber,
            [&doc](const std::string& number) { return ArrangementRows(doc, number); },
            [&doc](const std::vector<components::SlotMove>& moves) { ApplyArrangementMoves(doc, moves); });
        runModal(arrangement);
    };
    CMechPropsDlg dialog(model, std::move(services));
    // Any result other than Accepted is reported as Cancel.
    return runModal(dialog) == QDialog::Accepted ? platform::id::Ok : platform::id::Cancel;
}

} // namespace browser
