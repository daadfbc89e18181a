/*
 * Edits the pin assignment of a footprint through a PinAssignmentEdit, which holds the grid, the
 * footprint name and the pinout and swap texts. User actions change the edit object first, and
 * ShowFootprints, ShowGrid and ShowLines then copy the affected part back to the controls. The
 * showing_ flag marks the times when the code itself fills controls, so that their change signals
 * are not taken for user input. Accepting reads the name, rebuilds the pinout line, may ask how
 * far the change reaches, and then stores; RunPinAssignment wraps all this for callers.
 */
#include "browser/dialogs/ui/pin_assignment_dialog.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/part_index.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace browser {

namespace cmp = components;
using korvalen::NamedButton;
using korvalen::NamedControl;
using korvalen::ReadOnlyLine;

namespace {

QString PinText(const std::string& text)
{
    return QString::fromStdString(text);
}

void ShowError(const std::string& text)
{
    platform::messages().show(text, "Error", platform::mb::Ok | platform::mb::IconError);
}

// The records of the install root's part database; empty when it cannot be read.
std::string InstalledPartRecords()
{
    PartDatabase database;
    const std::string path = InstalledCatalog().database;
    std::string records;
    // The records lie between the head and the table, so the length read is the table offset less
    // the head size. An offset not beyond the head would leave nothing to read or a negative
    // length; in that case, or when the database does not open, the string stays empty.
    if (database.Open(path, path, false) && database.tableOffset() > kDatabaseHeadSize)
        database.ReadRange(static_cast<std::uint32_t>(kDatabaseHeadSize), database.tableOffset() - kDatabaseHeadSize,
                           records);
    return records;
}

} // namespace

QModelIndex PinGridTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Just the step to the next cell, as with Tab, follows nextCell; other moves, or a table
    // without a callback or a current cell, keep Qt's own behaviour.
    if (action != MoveNext || !nextCell || !currentIndex().isValid())
        return QTableWidget::moveCursor(action, modifiers);
    const auto next = nextCell({currentIndex().row(), currentIndex().column()});
    if (!next) {
        // After the last cell the focus leaves the grid, once the editor
        // that asked has closed (moving it now would close it a second time).
        QTimer::singleShot(0, this, [this] { focusNextChild(); });
        // An invalid index tells the view that there is no next cell to open for editing.
        return {};
    }
    return model()->index(next->row, next->column);
}

// The dialog keeps a reference to edit, which must outlive it. The controls are filled before the
// signals are connected, so the first values do not come back as edits.
CFootprintPinDlg::CFootprintPinDlg(PinAssignmentEdit& edit, QWidget* parent)
    : QDialog(parent), edit_(edit), part_(ReadOnlyLine(kPart)), type_(ReadOnlyLine(kType)),
      subType_(ReadOnlyLine(kSubType)), details_(ReadOnlyLine(kDetails)),
      footprint_(NamedControl(new QComboBox, kFootprint)), slots_(NamedControl(new QSpinBox, kPartsPerComponent)),
      grid_(NamedControl(new PinGridTable, kGrid)), pinout_(ReadOnlyLine(kPinout)), swap_(ReadOnlyLine(kSwap))
{
    setWindowTitle(QStringLiteral("Footprint Pin Assignment"));
    auto* layout = new QGridLayout(this);
    int row = 0;
    const auto addRow = [&](const char* label, QWidget* field, int span = 3) {
        layout->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
        layout->addWidget(field, row++, 1, 1, span);
    };
    addRow("Part:", part_);
    addRow("Type:", type_);
    addRow("Sub Tp:", subType_);
    addRow("Details:", details_);
    footprint_->setEditable(true);
    addRow("Footprint:", footprint_);
    // The range has to be set before the value, because a spin box clamps a value to the range it
    // has at that moment.
    slots_->setRange(1, cmp::kMaxPartSlots);
    addRow("Parts per Component:", slots_, 1);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->setMinimumSize(420, 200);
    // The grid is looked up through edit_ at each call, so cell order follows later changes of
    // slots or definition.
    grid_->nextCell = [this](cmp::GridCell from) { return cmp::NextCell(edit_.grid, from); };
    layout->addWidget(grid_, row++, 0, 1, 4);
    auto* makeSwappable = NamedButton("Make Selected Pins Swapable", kMakeSwappable);
    auto* clearSwap = NamedButton("Clear Swap Line", kClearSwap);
    auto* updatePinout = NamedButton("Update Pinout Line", kUpdatePinout);
    layout->addWidget(makeSwappable, row, 0, 1, 2);
    layout->addWidget(clearSwap, row, 2);
    layout->addWidget(updatePinout, row++, 3);
    addRow("*PINOUT", pinout_);
    addRow("*SWAP", swap_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(box, row, 0, 1, 4);

    part_->setText(PinText(edit_.partText));
    type_->setText(PinText(edit_.typeFields.type));
    subType_->setText(PinText(edit_.typeFields.subType));
    details_->setText(PinText(edit_.typeFields.details));
    ShowFootprints();
    slots_->setValue(edit_.SlotCount());
    ShowGrid();
    ShowLines();

    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(slots_, &QSpinBox::valueChanged, this, [this](int count) {
        if (showing_)
            return;
        edit_.SetSlots(count);
        ShowGrid();
    });
    connect(footprint_, &QComboBox::activated, this, [this](int index) {
        // The item data carries the definition number that ShowFootprints stored, so the choice
        // does not depend on the text of the entry.
        edit_.ChooseDefinition(footprint_->itemData(index).toInt());
        // Setting the spin box emits valueChanged; without the flag its handler would call
        // SetSlots on the definition just chosen.
        showing_ = true;
        slots_->setValue(edit_.SlotCount());
        showing_ = false;
        ShowFootprints();
        ShowGrid();
        ShowLines();
    });
    connect(grid_, &QTableWidget::cellChanged, this, &CFootprintPinDlg::OnCellChanged);
    connect(makeSwappable, &QPushButton::clicked, this, [this] {
        // The typed name is taken over first; a name that is refused stops the action before the
        // swap line is touched.
        if (!ReadFields())
            return;
        std::vector<int> rows;
        for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // Qt promises no order for the selected rows, so they are sorted to reach the edit object
        // from top to bottom, whatever order they were clicked in.
        std::sort(rows.begin(), rows.end());
        if (edit_.MakeSelectedPinsSwappable(rows, grid_->currentColumn()))
            ShowLines();
    });
    connect(clearSwap, &QPushButton::clicked, this, [this] {
        edit_.ClearSwapLine();
        ShowLines();
    });
    connect(updatePinout, &QPushButton::clicked, this, [this] {
        if (!ReadFields())
            return;
        if (const std::string message = edit_.UpdatePinoutLine(); !message.empty())
            ShowError(message);
        ShowLines();
    });
}

void CFootprintPinDlg::ShowFootprints()
{
    const QString name = PinText(edit_.footprint);
    footprint_->clear();
    for (const FootprintDefinitionItem& item : edit_.definitions)
        footprint_->addItem(PinText(item.name), item.definition);
    for (int i = 0; i < footprint_->count(); ++i)
        if (footprint_->itemData(i).toInt() == edit_.definition())
            footprint_->setCurrentIndex(i);
    // Filling an editable combo box and setting its index overwrite the edit field, so the name
    // goes in last. It may differ from the names in the list when the user typed it.
    footprint_->setEditText(name);
}

void CFootprintPinDlg::ShowGrid()
{
    // Each setItem below emits cellChanged, and OnCellChanged would commit the text just shown as
    // if it were typed; the flag holds until the grid is complete.
    showing_ = true;
    const cmp::PinGrid& grid = edit_.grid;
    grid_->clear();
    // Column 0 is the port name and column n shows pins[n - 1]: with 2 slots there are 3 columns,
    // and the last one reads pins[1].
    grid_->setColumnCount(edit_.SlotCount() + 1);
    grid_->setRowCount(static_cast<int>(grid.rows.size()));
    QStringList titles{QStringLiteral("Port")};
    for (int column = 1; column <= edit_.SlotCount(); ++column)
        titles << PinText(cmp::PartColumnTitle(column, edit_.SlotCount()));
    grid_->setHorizontalHeaderLabels(titles);
    for (int row = 0; row < static_cast<int>(grid.rows.size()); ++row) {
        const cmp::PinRow& pins = grid.rows[static_cast<std::size_t>(row)];
        for (int column = 0; column <= edit_.SlotCount(); ++column) {
            const std::string& text = column == 0 ? pins.name : pins.pins[static_cast<std::size_t>(column - 1)];
            auto* item = new QTableWidgetItem(PinText(text));
            // Cells can be selected in any case, which the swap button relies on, but an editor
            // opens just where CellEditable agrees.
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            if (cmp::CellEditable(grid, row, column))
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            grid_->setItem(row, column, item);
        }
    }
    showing_ = false;
}

void CFootprintPinDlg::ShowLines()
{
    pinout_->setText(PinText(edit_.pinoutText));
    swap_->setText(PinText(edit_.swapText));
}

void CFootprintPinDlg::OnCellChanged(int row, int column)
{
    if (showing_)
        return;
    const QTableWidgetItem* item = grid_->item(row, column);
    // Spaces around the text are dropped, so " 7 " is committed as "7", and a cell without an item
    // counts as empty. The pinout box is not redrawn here; that waits for its button or OK.
    cmp::CommitCellEdit(edit_.grid, row, column, item ? item->text().trimmed().toStdString() : std::string());
    // An extra pin's number stands in every part column.
    if (column >= 1 && edit_.grid.rows[static_cast<std::size_t>(row)].extra)
        ShowGrid();
}

// Takes the typed footprint name into the edit object. A refused name leaves edit_.footprint as it
// was, puts the focus on the field and returns false, and callers must then stop.
bool CFootprintPinDlg::ReadFields()
{
    const std::string name = footprint_->currentText().toStdString();
    if (const std::string message = cmp::NoSpacesMessage("footprint name", name); !message.empty()) {
        platform::messages().beep(0);
        ShowError(message);
        footprint_->setFocus();
        return false;
    }
    edit_.footprint = name;
    return true;
}

void CFootprintPinDlg::accept()
{
    if (!ReadFields())
        return;
    // A message means the pinout line could not be accepted: the window stays open with nothing
    // stored, and the lines are redrawn before the message comes up.
    if (const std::string message = edit_.UpdatePinoutLine(); !message.empty()) {
        ShowLines();
        ShowError(message);
        return;
    }
    ShowLines();
    // This scope holds when no question is needed.
    FootprintScope scope = FootprintScope::AllWithFootprint;
    if (edit_.AsksWhichParts()) {
        platform::CustomBox box;
        box.text = cmp::WhichPartsQuestion(edit_.footprint, edit_.footprintAtOpening());
        box.buttons = {"Only This Part", "All With Footprint", "Cancel"};
        box.style = platform::mb::IconQuestion;
        box.caption = "Which Parts?";
        const int answer = platform::messages().custom(box);
        // Testing for the two real answers makes Cancel, and any other way out of the box, return
        // to the window without storing.
        if (answer != platform::id::Button1 && answer != platform::id::Button2)
            return;
        scope = answer == platform::id::Button1 ? FootprintScope::OnlyThisPart : FootprintScope::AllWithFootprint;
    }
    // The window closes with Accepted whatever Store answers; stored() is what tells a caller
    // whether something changed.
    stored_ = edit_.Store(scope);
    QDialog::accept();
}

int RunPinAssignment(SpiceDoc& doc, int partId, int definition, const std::function<int(QDialog&)>& runModal,
                     bool* changed)
{
    // Cleared first, so each early return below reports no change.
    if (changed)
        *changed = false;
    // Declared before the dialog, so it is destroyed after the dialog that refers to it.
    PinAssignmentEdit edit(doc, partId, definition, InstalledPartRecords());
    // Without the part no window is shown, and the caller gets the same answer as for Cancel.
    if (!edit.HasPart())
        return platform::id::Cancel;
    CFootprintPinDlg dialog(edit);
    if (runModal(dialog) != QDialog::Accepted)
        return platform::id::Cancel;
    if (changed)
        *changed = dialog.stored();
    // Ok says that the user accepted, even when changed is false because Store had nothing to
    // report.
    return platform::id::Ok;
}

} // namespace browser
