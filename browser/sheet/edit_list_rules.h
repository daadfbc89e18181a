// The rules of the in-place edited list of the part property pages: rows of
// part properties (a name, then value columns), each with a type code that
// chooses its editor and a mode that says whether it may be edited; the
// current cell, its editor, Tab and Shift+Tab through the editable cells,
// clicks and the ">>" mark of the edited column's heading. The widget list
// (CEditListCtrl) draws and places the editors from these.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace browser {

// What a column does with a click on its cells.
namespace columnkind {
constexpr int ReadOnly = 0;
constexpr int InPlace = 1;
constexpr int Toggle = 2; // between "-" and "off"
} // namespace columnkind

// Row modes (the part property tables' mode codes).
namespace rowmode {
constexpr int ModelType = -1;
constexpr int Instance = -2;
constexpr int ModelParameter = -3;
constexpr int Output = -5;
constexpr int Node = -6;
constexpr int Separator = -7;
constexpr int Type = -8;
constexpr int OptionalNode = -9;
} // namespace rowmode

// The in-place editors, by the code recorded while one is open.
namespace editortype {
constexpr int None = 0;
constexpr int Text = '1';
constexpr int YesNo = '2';
constexpr int YesNoAlt = ';';
constexpr int Type6 = '6';
constexpr int Choice = '7';
constexpr int Popup = ':';
} // namespace editortype

// What a click on the list hit.
namespace hit {
constexpr int Nothing = 0;
constexpr int Editable = 1;
constexpr int Label = 2;
constexpr int PageDecides = 3;
} // namespace hit

class EditListRules {
public:
    static constexpr int kMaxRows = 1024;

    struct Row {
        int typeCode = '4';
        int mode = rowmode::Instance;
        int itemData = -1;
        // cells[0] is the name (without the type character).
        std::vector<std::string> cells;
    };

    // ---- columns ----
    void InsertColumn(const std::string& heading, int kind);
    int columnCount() const { return static_cast<int>(kinds_.size()); }
    int columnKind(int column) const;
    const std::string& heading(int column) const;
    void SetColumnHeading(int column, const std::string& text);

    // ---- rows and cells ----
    // Column 0 inserts a row at `row` (its name, item data = value or -1,
    // the type code, and the mode: `mode` when non-zero, else a negative
    // value, else an instance row); another column sets a cell's text.
    // False when the row is out of range or the list is full.
    bool SetCell(int row, int column, const std::string& text, std::optional<int> value, int typeCode, int mode);
    bool SetCellText(int row, int column, const std::string& text);
    // Sets the column of every row whose item data is key.
    void SetCellTextForKey(int column, const std::string& text, int key);
    void DeleteRow(int row);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const Row* row(int index) const;
    std::string CellText(int row, int column) const;
    int RowForKey(int key) const;

    // ---- the current cell and its editor ----
    int currentRow = -1;
    int currentColumn = -1;
    // The row carrying the selection mark.
    int selectedRow = -1;
    int markedColumn = -1;
    int editorType = editortype::None;
    int lastColumn = -1;
    int rowsPerPage = -1;
    bool scrolling = false;

    // The editor a row type gets.
    static int EditorFor(int typeCode);
    // Modes whose cells are edited and that Tab stops on.
    static bool IsEditableMode(int mode);
    int GetCurrentRowType() const;
    int GetCurrentValueColumn() const { return currentColumn - 1; }

    void SetCurrentCell(int row, int column);
    // Selects the current row and, in an in-place column, opens the editor
    // of its type (moving the heading mark). Returns the editor opened, or
    // None.
    int BeginEditCurrentCell();
    void HideInPlaceEditor();
    // Tab: the next editable cell down the column, then down the later
    // columns; none: the current row goes up one. Opens its editor.
    int MoveToNextEditableCell();
    // Shift+Tab: the previous editable cell up the column, then up the
    // earlier columns; none: the same cell. Opens its editor.
    int MoveToPrevEditableCell();

    // A click on a cell (column 0: the name). Returns the hit kind; an
    // editable in-place cell opens its editor, a toggle cell flips.
    int ClickCell(int row, int column);
    // The kind of a cell as a click would find it, changing nothing.
    int HitTestKind(int row, int column) const;

private:
    bool Qualifies(int row) const;
    void MoveMark(int column);

    std::vector<int> kinds_;
    std::vector<std::string> headings_;
    std::vector<Row> rows_;
};

} // namespace browser
