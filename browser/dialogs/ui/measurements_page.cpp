/*
 * Joins the page's buttons and measurement tree to MeasurementsPageRules, which decides what each
 * command does and which buttons are enabled. Commands that alter the tree yield a
 * MeasurePageUpdate, and Show applies it to the view, moves the selection and tells the rules
 * which node is now selected. The view holds the actual selection, so the commands read the node
 * from it when they run.
 */
#include "browser/dialogs/ui/measurements_page.h"

#include "browser/dialogs/ui/edit_test_group_dialog.h"
#include "browser/dialogs/ui/tol_dialogs_ui.h"
#include "browser/netlist/spice_doc.h"
#include "common/dialogs/ui/dialog_controls.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace browser {

namespace {

// Auto-default is turned off because a focused push button in a dialog would otherwise take over
// the Enter key from the page's default button, OK.
QPushButton* PageCommand(QWidget& page, int id, const char* caption, std::function<void()> onClick)
{
    auto* button = korvalen::NamedControl(new QPushButton(QString::fromLatin1(caption), &page), id);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, &page, [run = std::move(onClick)] { run(); });
    return button;
}

} // namespace

CMeasurementsPage::CMeasurementsPage(SpiceDoc& doc, QWidget* parent) : CMeasurementsPage(kTemplate, doc, parent) {}

CMeasurementsPage::CMeasurementsPage(int templateId, SpiceDoc& doc, QWidget* parent)
    : CPropertyPageBase(templateId, parent), rules_(doc), tree_(new CMeasurementTreeView(this))
{
    if (templateId != kTemplate)
        rules_.MarkDirty();
    add_ = PageCommand(*this, kAdd, "Add", [this] { OnAdd(); });
    delete_ = PageCommand(*this, kDelete, "Delete", [this] { OnDelete(); });
    editTestGroup_ = PageCommand(*this, kEditTestGroup, "Edit Test Group", [this] { OnEditTestGroup(); });
    editTol_ = PageCommand(*this, kEditTol, "Edit Tol", [this] { OnEditTol(); });
    setNominal_ = PageCommand(*this, kSetNominal, "Set Nominal", [this] { OnSetNominal(); });
    // No help page describes this page yet.
    auto* help = PageCommand(*this, kHelp, "Help", [] {});
    help->setEnabled(false);
    auto* ok = PageCommand(*this, kOk, "OK", [this] { OnOk(); });
    auto* cancel = PageCommand(*this, kCancel, "Cancel", [this] { EndSheet(sheetend::Cancel); });

    auto* side = new QVBoxLayout;
    for (QPushButton* button : {add_, delete_, editTestGroup_, editTol_, setNominal_, help})
        side->addWidget(button);
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(cancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(side);
    SetDefaultButton(ok);

    // Selecting the node shows the user which entry the limits belong to. It can move the
    // selection away from where the user left it, and OnEditTol moves it back.
    askTolerance = [this](ToleranceLimits& limits, int node) {
        tree_->SelectNode(node);
        CSetToleranceDlg dialog(limits, this);
        return dialog.Run();
    };
    // The fields are written only after the dialog was accepted, so a cancelled edit leaves the
    // caller's copy as it was.
    askTestGroup = [this](TestGroupFields& fields) {
        CEditTestGroupDlg dialog(fields, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        fields = dialog.fields();
        return true;
    };
    tree_->onSelectionChanged = [this] { SelectionChanged(); };
    UpdateButtons();
}

void CMeasurementsPage::Show(const MeasurePageUpdate& update)
{
    // The changes go in first, because the node to select may be new and has no item before Apply
    // made it.
    tree_->Apply(rules_.tree(), update.changes);
    if (update.expandLevels)
        tree_->ExpandLevels(rules_.tree(), static_cast<int>(MeasureTreeLevel::Analysis));
    if (update.select >= 0)
        tree_->SelectNode(update.select);
    // Apply silences the selection callback, so the rules are told the current node explicitly,
    // even when the update selects nothing.
    rules_.UpdateSelection(tree_->SelectedNode());
    UpdateButtons();
}

void CMeasurementsPage::InitializePage()
{
    CPropertyPageBase::InitializePage();
    initialized = true;
}

void CMeasurementsPage::OnActivated()
{
    Show(rules_.Activate());
}

bool CMeasurementsPage::ExchangeData(bool)
{
    UpdateButtons();
    return true;
}

void CMeasurementsPage::RefreshNow()
{
    // Before the rules are ready nothing is shown yet, and OnActivated will fill the tree.
    if (!rules_.ready())
        return;
    rules_.MarkDirty();
    Show(rules_.RebuildIfDirty(tree_->SelectedNode()));
}

void CMeasurementsPage::SelectionChanged()
{
    rules_.UpdateSelection(tree_->SelectedNode());
    UpdateButtons();
}

void CMeasurementsPage::UpdateButtons()
{
    const MeasurePageButtons buttons = rules_.Buttons();
    // runWizard is set after construction, so Add stays greyed until UpdateButtons runs again.
    add_->setEnabled(buttons.add && runWizard != nullptr);
    delete_->setEnabled(buttons.remove);
    editTestGroup_->setEnabled(buttons.editTestGroup);
    editTol_->setEnabled(buttons.editTol);
    setNominal_->setEnabled(buttons.setNominal);
}

void CMeasurementsPage::OnAdd()
{
    // The selection and the button rule are checked again here, since OnAdd can be called without
    // a click on an enabled button.
    rules_.UpdateSelection(tree_->SelectedNode());
    if (!runWizard || !rules_.Buttons().add)
        return;
    // A copy is taken, so the refresh below uses the analysis the wizard was started for even if
    // the selection changes meanwhile.
    const MeasureTreeSelection selection = rules_.selection();
    if (!runWizard(rules_.doc(), selection))
        return;
    MeasurePageUpdate update;
    // Only the analysis that gained a test is refreshed, and this must come before its children
    // are read. The last child is taken as the new test: with three tests before, the fourth gets
    // selected.
    update.changes = rules_.tree().RefreshAnalysis(selection.simulation, selection.analysisKind);
    const auto& tests =
        rules_.tree().ChildrenOf(rules_.tree().FindAnalysis(selection.simulation, selection.analysisKind));
    if (!tests.empty())
        update.select = tests.back();
    Show(update);
    rules_.doc().OnDialogClosed(SimulationPage::Measurements);
}

void CMeasurementsPage::OnDelete()
{
    Show(rules_.Delete(tree_->SelectedNode()));
}

void CMeasurementsPage::OnEditTol()
{
    // The node is remembered because askTolerance selects each node it asks about.
    const int node = tree_->SelectedNode();
    rules_.EditTolerances(node, askTolerance);
    tree_->SelectNode(node);
}

void CMeasurementsPage::OnEditTestGroup()
{
    Show(rules_.EditTestGroup(tree_->SelectedNode(), askTestGroup));
}

void CMeasurementsPage::OnSetNominal()
{
    rules_.SetNominal(tree_->SelectedNode());
    UpdateButtons();
}

void CMeasurementsPage::OnOk()
{
    EndSheet(sheetend::Ok);
}

} // namespace browser
