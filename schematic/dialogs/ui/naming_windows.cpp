/*
 * Shows three modal windows that collect node names, each a thin layer over a form object that
 * holds the naming rules. The widgets pass their text and checks to the form, and a window closes
 * with OK only when the form's Accept agrees; otherwise it stays open. The part window shows a
 * fixed number of rows over a longer list, so its edits must be read into the form before the form
 * checks, scrolls or accepts, and written back afterwards. The Run functions at the end build the
 * node source and the window, and hand results to the caller only on OK.
 */
#include "schematic/dialogs/ui/naming_windows.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "platform/qt_text.h"
#include "schematic/model/name_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace schematic {

// ---- "Node Name" ----

CNodeNameDlg::CNodeNameDlg(const NamingNodes& nodes, std::int32_t node, bool showCheck, bool disableCheck,
                           bool hideName, QWidget* parent)
    : QDialog(parent), m_form(nodes, node, showCheck, disableCheck, hideName)
{
    setWindowTitle(QStringLiteral("Node Name"));
    m_name = new QLineEdit(platform::toQString(m_form.Name()), this);
    m_name->setMaxLength(static_cast<int>(kMaxNodeNameLength));
    m_hide = new QCheckBox(QStringLiteral("Do not show node name on this wire segment."), this);
    m_hide->setChecked(hideName);
    m_hide->setVisible(m_form.CheckShown());
    m_hide->setEnabled(m_form.CheckEnabled());
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Name for this node:"), m_name);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_hide);
    layout->addWidget(korvalen::OkCancelButtons(*this));
    connect(m_name, &QLineEdit::textEdited, this, [this] { OnTextChanged(); });
}

void CNodeNameDlg::OnTextChanged()
{
    if (m_replacing)
        return;
    std::string text = platform::fromQString(m_name->text());
    const std::string typed = text;
    // The form may rewrite text through the reference. The copy in typed shows whether it did, so
    // the field is touched only on a real change; setText moves the cursor to the end and clears
    // the undo history.
    m_form.OnNameChanged(text);
    if (text != typed) {
        // Putting the bus's part back must not start the checks again.
        m_replacing = true;
        m_name->setText(platform::toQString(text));
        m_replacing = false;
    }
    // Works in one direction: typing can enable the box but not disable it again here. The form's
    // hide state is copied only at that moment, so later keystrokes leave the user's own tick
    // alone.
    if (m_form.CheckEnabled() && !m_hide->isEnabled()) {
        m_hide->setEnabled(true);
        m_hide->setChecked(m_form.HideName());
    }
}

void CNodeNameDlg::accept()
{
    // The form judges the final text and tick together. When it refuses, QDialog::accept is not
    // reached, so the window stays open with the cursor back in the name.
    if (m_form.Accept(platform::fromQString(m_name->text()), m_hide->isChecked()))
        QDialog::accept();
    else
        m_name->setFocus();
}

// ---- "Continuation" ----

CContinuationNameDlg::CContinuationNameDlg(int templateId, const NamingNodes& nodes, std::int32_t node, bool grounded,
                                           bool prefersCurrent, QWidget* parent)
    : QDialog(parent), m_form(nodes, node, grounded, prefersCurrent)
{
    setWindowTitle(QStringLiteral("Continuation"));
    m_box = new QComboBox(this);
    // Any template id other than 193 gives the editable list.
    const bool editable = templateId != kSelectOnly;
    m_box->setEditable(editable);
    for (const ContinuationNameForm::Entry& e : m_form.Entries())
        m_box->addItem(platform::toQString(e.name), e.node);
    const int preselected = m_box->findText(platform::toQString(m_form.Preselection()));
    // Adding the first entry to an empty box makes it current, so a failed search must set -1 to
    // undo that. If the preselection is N5 and no entry has that name, the select-only list starts
    // blank, while the editable one shows N5 as typed text.
    m_box->setCurrentIndex(preselected);
    if (editable && preselected < 0)
        m_box->setEditText(platform::toQString(m_form.Preselection()));
    auto* fields = new QFormLayout;
    fields->addRow(editable ? QStringLiteral("Select or name this node:") : QStringLiteral("Select a mating node:"),
                   m_box);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

void CContinuationNameDlg::accept()
{
    // Only the visible text goes to the form, so a picked entry and a typed name take the same
    // path.
    if (m_form.Accept(platform::fromQString(m_box->currentText())))
        QDialog::accept();
    else
        m_box->setFocus();
}

// ---- "Node Names" ----

CPartNodeNameDlg::CPartNodeNameDlg(const NamingNodes& nodes, std::vector<std::int32_t> pinNodes,
                                   std::vector<std::string>& names, std::vector<std::int32_t>& hidden, QWidget* parent)
    : QDialog(parent), m_form(nodes, std::move(pinNodes), names, hidden)
{
    setWindowTitle(QStringLiteral("Node Names"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Pin"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Node Name"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Do Not\nDisplay"), this), 0, 2);
    for (int r = 0; r < PartNodeNameForm::kRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        m_labels[i] = new QLabel(this);
        m_fields[i] = new QLineEdit(this);
        m_boxes[i] = new QCheckBox(this);
        // Lets eventFilter see the focus leave a name field. Labels and check boxes are not
        // watched.
        m_fields[i]->installEventFilter(this);
        grid->addWidget(m_labels[i], r + 1, 0);
        grid->addWidget(m_fields[i], r + 1, 1);
        grid->addWidget(m_boxes[i], r + 1, 2);
    }
    m_scroll = new QScrollBar(Qt::Vertical, this);
    // The scroll value is the index of the first visible row, and a page step moves by one full
    // set of rows.
    m_scroll->setRange(0, m_form.ScrollMaximum());
    m_scroll->setPageStep(PartNodeNameForm::kRows);
    m_scroll->setEnabled(m_form.ScrollEnabled());
    grid->addWidget(m_scroll, 1, 3, PartNodeNameForm::kRows, 1);
    auto* buttons = korvalen::OkCancelButtons(*this);
    // Kept so that eventFilter can recognise a move to Cancel and let it pass unchecked.
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    WriteRows();
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) { OnScroll(value); });
}

CPartNodeNameDlg::~CPartNodeNameDlg()
{
    // The fields are child widgets and outlive this destructor's body, since the base class
    // deletes them. Removing the filter keeps their last focus events from being sent to a
    // half-destroyed dialog.
    for (QLineEdit* field : m_fields)
        field->removeEventFilter(this);
}

QWidget* CPartNodeNameDlg::Control(int id) const
{
    // The name, hide and label ids start at 1269, 1275 and 1281, six apart, so id 1271 is the name
    // field of row 2. More than six rows would make the ranges overlap, and the first test would
    // win.
    const auto in = [id](int first) { return id >= first && id < first + PartNodeNameForm::kRows; };
    const auto row = [id](int first) { return static_cast<std::size_t>(id - first); };
    if (in(kFirstName))
        return m_fields[row(kFirstName)];
    if (in(kFirstHide))
        return m_boxes[row(kFirstHide)];
    if (in(kFirstLabel))
        return m_labels[row(kFirstLabel)];
    return id == kScroll ? m_scroll : nullptr;
}

int CPartNodeNameDlg::RowOf(const QObject* field) const
{
    for (int r = 0; r < PartNodeNameForm::kRows; ++r)
        if (m_fields[static_cast<std::size_t>(r)] == field)
            return r;
    // Also the answer for a null pointer, so FocusedRow gives -1 when nothing has the focus or
    // when it is outside the name fields.
    return -1;
}

int CPartNodeNameDlg::FocusedRow() const
{
    return RowOf(QApplication::focusWidget());
}

void CPartNodeNameDlg::ReadRows()
{
    for (int r = 0; r < PartNodeNameForm::kRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        // Only the text and the tick come back from the widgets. Labels, enabled states and
        // visibility travel one way, from the form to the window.
        m_form.Rows()[i].text = platform::fromQString(m_fields[i]->text());
        m_form.Rows()[i].check = m_boxes[i]->isChecked();
    }
}

// Overwrites whatever the widgets hold, so edits not yet taken by ReadRows would be lost.
void CPartNodeNameDlg::WriteRows()
{
    for (int r = 0; r < PartNodeNameForm::kRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const PartNodeNameForm::Row& row = m_form.Rows()[i];
        m_labels[i]->setText(platform::toQString(row.label));
        m_fields[i]->setText(platform::toQString(row.text));
        m_boxes[i]->setChecked(row.check);
        m_labels[i]->setEnabled(row.labelEnabled);
        m_fields[i]->setEnabled(row.fieldEnabled);
        m_boxes[i]->setEnabled(row.checkEnabled);
        for (QWidget* w : {static_cast<QWidget*>(m_labels[i]), static_cast<QWidget*>(m_fields[i]),
                           static_cast<QWidget*>(m_boxes[i])})
            w->setVisible(row.shown);
    }
}

bool CPartNodeNameDlg::LeaveRow(int row)
{
    ReadRows();
    const bool passed = m_form.ValidateRow(row);
    // Written back whether or not the name passed, so the window shows the form's state after the
    // check.
    WriteRows();
    return passed;
}

bool CPartNodeNameDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Here row is a position on screen from 0, not a pin index. Focus changes made by the dialog
    // itself are let through by m_movingFocus.
    const int row = RowOf(watched);
    if (row < 0 || event->type() != QEvent::FocusOut || m_movingFocus)
        return QDialog::eventFilter(watched, event);
    // The focus leaves a name field only after its name passes; Cancel and
    // windows outside the dialog are always reachable. The check runs once
    // the focus change is over, so that its messages do not interrupt it.
    QWidget* next = QApplication::focusWidget();
    // Qt has already set the new focus widget when it sends FocusOut, so next is where the focus
    // is going. It is null when the application loses the focus altogether, and then no check is
    // due.
    if (!next || next == m_cancel || !isAncestorOf(next))
        return QDialog::eventFilter(watched, event);
    // With this as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, row] {
        if (LeaveRow(row))
            return;
        // Giving the focus back takes it from the field just entered, which sends another
        // FocusOut. If row 2 fails after a move to row 3, the flag stops row 3 from being checked
        // in turn.
        m_movingFocus = true;
        m_fields[static_cast<std::size_t>(row)]->setFocus();
        m_movingFocus = false;
    });
    return QDialog::eventFilter(watched, event);
}

void CPartNodeNameDlg::OnScroll(int value)
{
    ReadRows();
    // Rewriting the rows can disable or hide the focused field, and Qt then moves the focus. The
    // flag keeps that from counting as the user leaving the row.
    m_movingFocus = true;
    if (m_form.ScrollTo(value, FocusedRow()))
        WriteRows();
    // The thumb is set to the form's first row, whatever value was asked for. valueChanged also
    // fires for changes made in code, so without the blocker this line could call OnScroll again.
    const QSignalBlocker quiet(m_scroll);
    m_scroll->setValue(m_form.FirstRow());
    m_movingFocus = false;
}

void CPartNodeNameDlg::accept()
{
    ReadRows();
    // The focused row is passed along because its name may not have been checked yet: the check
    // otherwise runs when the focus leaves the field.
    if (!m_form.Accept(FocusedRow())) {
        WriteRows();
        return;
    }
    QDialog::accept();
}

// ---- running them for an item ----

int RunNodeNameDialog(const CDravDrawing& drawing, std::int32_t node, std::string& name, bool& hide, bool showCheck,
                      bool disableCheck, QWidget* parent)
{
    // The starting name comes from the form, built on the drawing's nodes and node. The name
    // argument is only written, and only on OK, while hide also sets the initial tick.
    const DrawingNamingNodes nodes(drawing);
    CNodeNameDlg dialog(nodes, node, showCheck, disableCheck, hide, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    name = dialog.Form().Name();
    hide = dialog.Form().HideName();
    return 1;
}

int RunContinuationNameDialog(const CDravDrawing& drawing, int templateId, std::int32_t& node, std::string& name,
                              bool grounded, bool prefersCurrent, QWidget* parent)
{
    const DrawingNamingNodes nodes(drawing);
    CContinuationNameDlg dialog(templateId, nodes, node, grounded, prefersCurrent, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    // Node and name are taken from the form after it accepted, so both belong to the same answer.
    // On Cancel neither argument is touched.
    node = dialog.Form().ChosenNode();
    name = dialog.Form().Name();
    return 1;
}

int RunPartNodeNamesDialog(const CDravDrawing& drawing, const std::vector<std::int32_t>& pinNodes,
                           std::vector<std::string>& names, std::vector<std::int32_t>& hidden, QWidget* parent)
{
    // The dialog edits copies: a cancelled dialog leaves the caller's
    // arrays as they were.
    std::vector<std::string> editedNames = names;
    std::vector<std::int32_t> editedHidden = hidden;
    const DrawingNamingNodes nodes(drawing);
    // The constructor takes both arrays by non-const reference, so they are declared before the
    // dialog and outlive it.
    CPartNodeNameDlg dialog(nodes, pinNodes, editedNames, editedHidden, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    // Both arrays are replaced together, and only after OK.
    names = std::move(editedNames);
    hidden = std::move(editedHidden);
    return 1;
}

} // namespace schematic
