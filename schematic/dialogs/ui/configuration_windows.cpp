/*
 * Lets the user edit a drawing's configurations and pick a layer to move items to. The main dialog
 * keeps no list of its own: button presses and row changes go to its ConfigurationsForm, and the
 * widgets are then filled again from the form. The new and edit children work on that same form by
 * reference, and stay open while it refuses their input. The form is applied when the main
 * dialog's accept runs, reached by OK or by the subdrawing button. The layer chooser stands apart
 * and just stores the chosen name.
 */
#include "schematic/dialogs/ui/configuration_windows.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "platform/qt_text.h"
#include "schematic/model/config.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace schematic {

namespace {

// Builds one item per choice in the same order, so that item i stands for choices[i]; ChosenLayers
// relies on this. Multi-selection is set first because in single-selection mode each selected item
// would clear the one before it.
QListWidget* LayerListOf(const std::vector<LayerChoice>& choices, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const LayerChoice& choice : choices) {
        auto* item = new QListWidgetItem(platform::toQString(choice.name), list);
        item->setSelected(choice.selected);
    }
    return list;
}

// The choices with the list's selection states.
std::vector<LayerChoice> ChosenLayers(std::vector<LayerChoice> choices, const QListWidget& list)
{
    // Matches by position and stops at the shorter of the two. The vector is a copy, so the
    // dialog's own choices keep their starting state when OK is refused and tried again.
    for (int i = 0; i < list.count() && i < static_cast<int>(choices.size()); ++i)
        choices[static_cast<std::size_t>(i)].selected = list.item(i)->isSelected();
    return choices;
}

QLineEdit* NameEdit(const std::string& text, QWidget* parent)
{
    auto* edit = new QLineEdit(platform::toQString(text), parent);
    // Longer names are refused with the length message when OK reads them.
    edit->setMaxLength(static_cast<int>(kMaxConfigNameLength) + 1);
    return edit;
}

} // namespace

// ---- "Configurations" ----

CConfigurationsDlg::CConfigurationsDlg(CDravDrawing& drawing, QWidget* parent)
    : QDialog(parent), m_drawing(drawing), m_form(drawing)
{
    setWindowTitle(QStringLiteral("Configurations"));
    m_rows = new QTreeWidget(this);
    m_rows->setColumnCount(2);
    m_rows->setHeaderLabels({QStringLiteral("Configurations"), QStringLiteral("Subdrawings")});
    m_rows->setRootIsDecorated(false);
    m_rows->header()->setSectionsClickable(false);
    m_rows->setSelectionMode(QAbstractItemView::SingleSelection);
    m_layers = new QListWidget(this);
    m_layers->setSelectionMode(QAbstractItemView::NoSelection);
    m_new = new QPushButton(QStringLiteral("&New..."), this);
    m_edit = new QPushButton(QStringLiteral("&Edit..."), this);
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_subdrawing = new QPushButton(QStringLiteral("&Make Subdrawing..."), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_new, m_edit, m_delete, m_subdrawing})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_rows);
    layout->addWidget(new QLabel(QStringLiteral("Included Layers"), this));
    layout->addWidget(m_layers);
    layout->addLayout(buttons);
    layout->addWidget(korvalen::OkCancelButtons(*this));
    // Runs after all the widgets exist, as ShowCurrent also touches the buttons and the layer
    // list.
    FillRows();
    connect(m_rows, &QTreeWidget::itemSelectionChanged, this, [this] { OnRowSelected(); });
    connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_subdrawing, &QPushButton::clicked, this, [this] { OnSubdrawing(); });
}

int CConfigurationsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QWidget* CConfigurationsDlg::Control(int id) const
{
    switch (id) {
    case kLayers: return m_layers;
    case kConfigurations: return m_rows;
    case kNew: return m_new;
    case kDelete: return m_delete;
    case kEdit: return m_edit;
    case kSubdrawing: return m_subdrawing;
    default: return nullptr;
    }
}

void CConfigurationsDlg::FillRows()
{
    // Clearing the tree and setting the current item would otherwise fire OnRowSelected, which
    // would tell the form that no row is selected before SelectedRow is read below.
    const QSignalBlocker quiet(m_rows);
    m_rows->clear();
    for (const ConfigurationsForm::Row& row : m_form.Rows())
        new QTreeWidgetItem(m_rows, {platform::toQString(row.name), platform::toQString(row.subdrawing)});
    // topLevelItem gives null for an index out of range such as -1, so with no selected row the
    // tree stays unselected.
    if (QTreeWidgetItem* selected = m_rows->topLevelItem(m_form.SelectedRow()))
        m_rows->setCurrentItem(selected);
    ShowCurrent();
}

// Shows the form's current state without touching the rows, so a row change can call it without
// rebuilding the tree.
void CConfigurationsDlg::ShowCurrent()
{
    const bool enabled = m_form.RowCommandsEnabled();
    m_edit->setEnabled(enabled);
    m_delete->setEnabled(enabled);
    m_subdrawing->setEnabled(enabled);
    m_subdrawing->setText(platform::toQString(m_form.SubdrawingButtonText()));
    m_layers->clear();
    for (const std::string& name : m_form.IncludedLayers())
        m_layers->addItem(platform::toQString(name));
}

void CConfigurationsDlg::OnRowSelected()
{
    const QList<QTreeWidgetItem*> selected = m_rows->selectedItems();
    // The tree index serves as the form's row number because FillRows adds the items in the order
    // of Rows(); -1 stands for no selection.
    m_form.SelectRow(selected.isEmpty() ? -1 : m_rows->indexOfTopLevelItem(selected.front()));
    ShowCurrent();
}

// The child adds to the form in its own accept, so after Cancel there is nothing to refill.
void CConfigurationsDlg::OnNew()
{
    CNewConfigDlg child(m_drawing, m_form, this);
    if (child.exec() == QDialog::Accepted)
        FillRows();
}

void CConfigurationsDlg::OnEdit()
{
    // CEditConfigDlg works on the form's current configuration, so without one there is nothing to
    // open.
    if (!m_form.Current())
        return;
    CEditConfigDlg child(m_drawing, m_form, this);
    if (child.exec() == QDialog::Accepted)
        FillRows();
}

void CConfigurationsDlg::OnDelete()
{
    m_form.DeleteCurrent();
    FillRows();
}

void CConfigurationsDlg::OnSubdrawing()
{
    // The request is recorded first because accept applies the form and closes the dialog.
    m_form.RequestSubdrawing();
    accept();
}

void CConfigurationsDlg::accept()
{
    m_form.Apply();
    QDialog::accept();
}

// ---- "New Configuration" ----

CNewConfigDlg::CNewConfigDlg(CDravDrawing& drawing, ConfigurationsForm& form, QWidget* parent)
    : QDialog(parent), m_form(form), m_choices(OrdinaryLayers(drawing, nullptr))
{
    setWindowTitle(QStringLiteral("New Configuration"));
    m_name = NameEdit(form.ProposedName(), this);
    m_layers = LayerListOf(m_choices, this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("New Configuration Name:"), m_name);
    fields->addRow(QStringLiteral("Layers To Be Included:"), m_layers);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

// Passes only the numbers of the selected layers. When AddNew refuses, the dialog stays open with
// what was typed and the name gets the focus.
void CNewConfigDlg::accept()
{
    std::vector<std::int32_t> layers;
    for (const LayerChoice& choice : ChosenLayers(m_choices, *m_layers))
        if (choice.selected)
            layers.push_back(choice.number);
    if (m_form.AddNew(platform::fromQString(m_name->text()), layers))
        QDialog::accept();
    else
        m_name->setFocus();
}

// ---- "Edit Configuration" ----

CEditConfigDlg::CEditConfigDlg(CDravDrawing& drawing, ConfigurationsForm& form, QWidget* parent)
    : QDialog(parent), m_form(form), m_choices(OrdinaryLayers(drawing, form.Current()))
{
    setWindowTitle(QStringLiteral("Edit Configuration"));
    const std::string name = form.Current() ? form.Current()->m_name : std::string();
    auto* oldName = NameEdit(name, this);
    oldName->setReadOnly(true);
    m_newName = NameEdit(name, this);
    m_layers = LayerListOf(m_choices, this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Configuration Name:"), oldName);
    fields->addRow(QStringLiteral("New Configuration Name:"), m_newName);
    fields->addRow(QStringLiteral("Included Layers:"), m_layers);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

// Hands over every choice with its flag, unlike the new dialog, which sends only the selected
// numbers. A refusal keeps the dialog open.
void CEditConfigDlg::accept()
{
    if (m_form.EditCurrent(platform::fromQString(m_newName->text()), ChosenLayers(m_choices, *m_layers)))
        QDialog::accept();
    else
        m_newName->setFocus();
}

// ---- "Move to Layer" ----

CMoveToLayerDlg::CMoveToLayerDlg(const CDravDrawing& drawing, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Move to Layer"));
    const MoveToLayerChoices choices = ChoicesForMoveToLayer(drawing);
    m_layers = new QComboBox(this);
    for (const std::string& name : choices.names)
        m_layers->addItem(platform::toQString(name));
    // Must follow the filling: an empty combo box ignores the index, and the first added item
    // becomes current by itself.
    m_layers->setCurrentIndex(choices.preselected);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Move Selected Items to Layer:"), this));
    layout->addWidget(m_layers);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

int CMoveToLayerDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// m_chosen is written only here, so it stays empty after Cancel.
void CMoveToLayerDlg::accept()
{
    m_chosen = platform::fromQString(m_layers->currentText());
    QDialog::accept();
}

} // namespace schematic
