/*
 * Holds the state of a list edited in place: columns, rows and the current cell, with no drawing.
 * Tab, Shift+Tab and clicks on in-place cells set the current cell and then go through
 * BeginEditCurrentCell, which selects the row, moves the heading mark and picks the editor from
 * the row's type code. Rows are found by index or by the item data that callers give them as a
 * key. A current cell outside the list opens no editor.
 */
#include "browser/sheet/edit_list_rules.h"

namespace browser {

namespace {
// heading() returns a reference, so its answer for a bad column has to outlive the call.
const std::string kEmpty;
const std::string kMark = ">>";
} // namespace

void EditListRules::InsertColumn(const std::string& text, int kind)
{
    kinds_.push_back(kind);
    headings_.push_back(text);
    for (Row& r : rows_)
        r.cells.resize(kinds_.size());
}

int EditListRules::columnKind(int column) const
{
    return column >= 0 && column < columnCount() ? kinds_[static_cast<std::size_t>(column)] : columnkind::ReadOnly;
}

const std::string& EditListRules::heading(int column) const
{
    return column >= 0 && column < columnCount() ? headings_[static_cast<std::size_t>(column)] : kEmpty;
}

void EditListRules::SetColumnHeading(int column, const std::string& text)
{
    if (column >= 0 && column < columnCount())
        headings_[static_cast<std::size_t>(column)] = text;
}

bool EditListRules::SetCell(int index, int column, const std::string& text, std::optional<int> value, int typeCode,
                            int mode)
{
    // Column 0 inserts, so a second call for the same index adds another row; the other columns
    // overwrite.
    if (column != 0)
        return SetCellText(index, column, text);
    if (index < 0 || index > rowCount() || rowCount() >= kMaxRows)
        return false;
    Row r;
    r.typeCode = typeCode;
    r.itemData = value.value_or(-1);
    // Modes are negative. With mode 0, a value of -3 becomes the mode, while a value of 5 is plain
    // item data and the row gets Instance.
    const int given = mode != 0 ? mode : value.value_or(rowmode::Instance);
    r.mode = given < 0 ? given : rowmode::Instance;
    r.cells.resize(std::max<std::size_t>(kinds_.size(), 1));
    r.cells[0] = text;
    rows_.insert(rows_.begin() + index, std::move(r));
    return true;
}

bool EditListRules::SetCellText(int index, int column, const std::string& text)
{
    if (index < 0 || index >= rowCount() || column < 0)
        return false;
    Row& r = rows_[static_cast<std::size_t>(index)];
    if (static_cast<std::size_t>(column) >= r.cells.size())
        r.cells.resize(static_cast<std::size_t>(column) + 1);
    r.cells[static_cast<std::size_t>(column)] = text;
    return true;
}

void EditListRules::SetCellTextForKey(int column, const std::string& text, int key)
{
    for (int i = 0; i < rowCount(); ++i)
        if (rows_[static_cast<std::size_t>(i)].itemData == key)
            SetCellText(i, column, text);
}

void EditListRules::DeleteRow(int index)
{
    if (index >= 0 && index < rowCount())
        rows_.erase(rows_.begin() + index);
}

const EditListRules::Row* EditListRules::row(int index) const
{
    // Points into the row storage, so it holds only until a row is next inserted or deleted.
    return index >= 0 && index < rowCount() ? &rows_[static_cast<std::size_t>(index)] : nullptr;
}

std::string EditListRules::CellText(int index, int column) const
{
    const Row* r = row(index);
    if (!r || column < 0 || static_cast<std::size_t>(column) >= r->cells.size())
        return {};
    return r->cells[static_cast<std::size_t>(column)];
}

int EditListRules::RowForKey(int key) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (rows_[static_cast<std::size_t>(i)].itemData == key)
            return i;
    return -1;
}

int EditListRules::EditorFor(int typeCode)
{
    switch (typeCode) {
    case '2': return editortype::YesNo;
    case ';': return editortype::YesNoAlt;
    case '6': return editortype::Type6;
    case '7': return editortype::Choice;
    case ':': return editortype::Popup;
    default: return editortype::Text;
    }
}

bool EditListRules::IsEditableMode(int mode)
{
    return mode == rowmode::OptionalNode || mode == rowmode::Output || mode == -4 || mode == rowmode::ModelParameter ||
           mode == rowmode::Instance;
}

int EditListRules::GetCurrentRowType() const
{
    const Row* r = row(currentRow);
    return r ? r->typeCode : 0;
}

bool EditListRules::Qualifies(int index) const
{
    const Row* r = row(index);
    return r && IsEditableMode(r->mode);
}

void EditListRules::SetCurrentCell(int index, int column)
{
    currentRow = index;
    currentColumn = column;
    BeginEditCurrentCell();
}

// Takes the mark off the old heading before setting the new one: "Value" becomes ">>Value" and
// later "Value" again. The prefix tests keep a heading that was replaced in between from losing
// text or being marked twice.
void EditListRules::MoveMark(int column)
{
    if (column == markedColumn)
        return;
    if (markedColumn >= 0 && markedColumn < columnCount()) {
        std::string& old = headings_[static_cast<std::size_t>(markedColumn)];
        if (old.rfind(kMark, 0) == 0)
            old.erase(0, kMark.size());
    }
    if (column >= 0 && column < columnCount()) {
        std::string& now = headings_[static_cast<std::size_t>(column)];
        if (now.rfind(kMark, 0) != 0)
            now.insert(0, kMark);
    }
    markedColumn = column;
}

int EditListRules::BeginEditCurrentCell()
{
    if (currentRow < 0 || currentColumn < 0 || currentRow >= rowCount())
        return editortype::None;
    // Selection comes before the column test, so the row is selected even where the column has no
    // in-place editor.
    selectedRow = currentRow;
    if (columnKind(currentColumn) != columnkind::InPlace)
        return editortype::None;
    MoveMark(currentColumn);
    editorType = EditorFor(GetCurrentRowType());
    return editorType;
}

void EditListRules::HideInPlaceEditor()
{
    if (currentRow >= 0)
        editorType = editortype::None;
}

int EditListRules::MoveToNextEditableCell()
{
    if (scrolling)
        return editortype::None;
    // Column 0 holds names and is skipped. In the current column the search starts below the
    // current row, in later ones at the top: from row 3 of column 1 it tries row 4 onwards, then
    // column 2 from row 0.
    for (int column = std::max(currentColumn, 1); column <= lastColumn; ++column)
        for (int r = column == currentColumn ? currentRow + 1 : 0; r < rowCount(); ++r)
            if (Qualifies(r)) {
                currentRow = r;
                currentColumn = column;
                return BeginEditCurrentCell();
            }
    --currentRow;
    return BeginEditCurrentCell();
}

int EditListRules::MoveToPrevEditableCell()
{
    if (scrolling)
        return editortype::None;
    if (currentColumn <= 0)
        return BeginEditCurrentCell();
    for (int column = currentColumn; column >= 1; --column) {
        // An earlier column is entered at row rowsPerPage, or at the last row of a shorter list:
        // with rowsPerPage 13, a list of 20 rows starts at row 13 and one of 5 rows at row 4.
        const int from = column == currentColumn ? currentRow - 1 : std::min(rowsPerPage, rowCount() - 1);
        for (int r = from; r >= 0; --r)
            if (Qualifies(r)) {
                currentRow = r;
                currentColumn = column;
                return BeginEditCurrentCell();
            }
    }
    return BeginEditCurrentCell();
}

int EditListRules::HitTestKind(int index, int column) const
{
    const Row* r = row(index);
    if (!r || column < 0 || column > lastColumn)
        return hit::Nothing;
    // The name column is tested before the mode, so the name of a row that cannot be edited still
    // counts as a Label hit.
    if (column == 0)
        return hit::Label;
    if (IsEditableMode(r->mode))
        return hit::Editable;
    return r->mode == rowmode::ModelType ? hit::PageDecides : hit::Nothing;
}

int EditListRules::ClickCell(int index, int column)
{
    const int kind = HitTestKind(index, column);
    if (kind == hit::Label) {
        currentRow = index;
        currentColumn = 1;
    } else if (kind == hit::Editable || kind == hit::PageDecides) {
        const int before = currentColumn;
        currentRow = index;
        currentColumn = column;
        if (kind == hit::Editable && columnKind(column) == columnkind::InPlace) {
            BeginEditCurrentCell();
        } else if (kind == hit::Editable && columnKind(column) == columnkind::Toggle) {
            SetCellText(index, column, CellText(index, column) == "-" ? "off" : "-");
            // A toggle needs no editor, so the current column goes back to what it was; the
            // current row stays on the clicked one.
            currentColumn = before;
        }
    }
    return kind;
}

} // namespace browser
