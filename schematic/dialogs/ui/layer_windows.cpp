/*
 * Manages the layers of a drawing through three windows that share one LayersForm. The Layers
 * dialog owns the form, and its New and Rename children hold a reference to it and change it on
 * their own OK. After a change the combo box is rebuilt from the form, which is the authority on
 * entries, selection and whether renaming is allowed. The Layers dialog's OK calls Apply; its
 * Cancel closes without that call.
 */
#include "schematic/dialogs/ui/layer_windows.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "platform/qt_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace schematic {

// ---- "Layers" ----

CLayersDlg::CLayersDlg(CDravDrawing& drawing, QWidget* parent) : QDialog(parent), m_form(drawing)
{
    setWindowTitle(QStringLiteral("Layers"));
    m_combo = new QComboBox(this);
    m_new = new QPushButton(QStringLiteral("&New..."), this);
    m_rename = new QPushButton(QStringLiteral("&Rename..."), this);
    m_delete = new QPushButton(QStringLiteral("&Delete..."), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Active Layer:"), m_combo);
    auto* row = new QHBoxLayout;
    row->addWidget(m_new);
    row->addWidget(m_rename);
    row->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addWidget(korvalen::OkCancelButtons(*this));
    // Filled before the signal is connected; the form already has its selection, and the combo box
    // just mirrors it.
    FillCombo();
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) { OnSelectionChanged(index); });
    connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
}

int CLayersDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QWidget* CLayersDlg::Control(int id) const
{
    switch (id) {
    case kDelete: return m_delete;
    case kRename: return m_rename;
    case kNew: return m_new;
    case kActiveLayer: return m_combo;
    default: return nullptr;
    }
}

void CLayersDlg::FillCombo()
{
    // Clearing and refilling a combo box changes its current index along the way, for example to
    // -1 and then to 0. Unblocked, those changes would reach OnSelectionChanged and overwrite the
    // form's selection before it is read below.
    const QSignalBlocker quiet(m_combo);
    m_combo->clear();
    for (const std::string& name : m_form.Entries())
        m_combo->addItem(platform::toQString(name));
    m_combo->setCurrentIndex(m_form.Selected());
    // The blocked signal would otherwise have updated this button, so it is set here by hand.
    m_rename->setEnabled(m_form.RenameEnabled());
}

void CLayersDlg::OnSelectionChanged(int index)
{
    // The form must know the new selection before it is asked whether that entry may be renamed.
    m_form.Select(index);
    m_rename->setEnabled(m_form.RenameEnabled());
}

void CLayersDlg::OnNew()
{
    CNewLayerDlg child(m_form, this);
    // By now the child's accept has already added the layer to the shared form; what remains is to
    // show it.
    if (child.exec() == QDialog::Accepted)
        FillCombo();
}

void CLayersDlg::OnRename()
{
    CRenameLayerDlg child(m_form, this);
    if (child.exec() == QDialog::Accepted)
        FillCombo();
}

void CLayersDlg::OnDelete()
{
    m_form.DeleteSelected();
    FillCombo();
}

void CLayersDlg::accept()
{
    // Must come before the window closes with OK, since this is the step that hands the pending
    // changes over.
    m_form.Apply();
    QDialog::accept();
}

namespace {

// What a New Layer or Rename Layer OK leads to: the window closes with
// OK, closes as cancelled, or stays open on the field to correct.
void EndLayerChild(QDialog& dialog, LayerChildResult result, QWidget& field)
{
    switch (result) {
    case LayerChildResult::Done: dialog.done(QDialog::Accepted); break;
    case LayerChildResult::Closed: dialog.done(QDialog::Rejected); break;
    case LayerChildResult::StayOpen: field.setFocus(); break;
    }
}

} // namespace

// ---- "New Layer" ----

CNewLayerDlg::CNewLayerDlg(LayersForm& form, QWidget* parent) : QDialog(parent), m_form(form)
{
    setWindowTitle(QStringLiteral("New Layer"));
    m_name = new QLineEdit(platform::toQString(form.ProposedNewName()), this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("New Layer Name:"), m_name);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

void CNewLayerDlg::accept()
{
    // The form judges the name, and its result decides how the window ends. On StayOpen the typed
    // text remains for correction.
    EndLayerChild(*this, m_form.AddLayer(platform::fromQString(m_name->text())), *m_name);
}

// ---- "Rename Layer" ----

CRenameLayerDlg::CRenameLayerDlg(LayersForm& form, QWidget* parent) : QDialog(parent), m_form(form)
{
    setWindowTitle(QStringLiteral("Rename Layer"));
    // Shows at most the first 127 characters; a shorter name is shown whole and an empty one gives
    // an empty field. The accept below takes the old name from this field, so it has to stay
    // read-only.
    m_from = new QLineEdit(platform::toQString(form.SelectedName().substr(0, 127)), this);
    m_from->setReadOnly(true);
    m_to = new QLineEdit(this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("From:"), m_from);
    fields->addRow(QStringLiteral("To:"), m_to);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(korvalen::OkCancelButtons(*this));
    m_to->setFocus();
}

void CRenameLayerDlg::accept()
{
    EndLayerChild(*this, m_form.RenameLayer(platform::fromQString(m_from->text()), platform::fromQString(m_to->text())),
                  *m_to);
}

} // namespace schematic
