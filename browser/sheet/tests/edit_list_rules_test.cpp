// The in-place list's rules: which editor a row gets, clicks, Tab and
// Shift+Tab through the editable cells, and the edited column's mark.
#include "browser/sheet/edit_list_rules.h"

#include <gtest/gtest.h>

namespace browser {
namespace {

// Rows: 0 instance, 1 node, 2 model type, 3 model parameter, 4 separator,
// 5 output; two value columns.
EditListRules MakeList()
{
    // Each row's key (its item data) equals its index. Of the modes used, Instance, ModelParameter
    // and Output (rows 0, 3 and 5) are the editable ones.
    EditListRules list;
    list.InsertColumn("Parameter", columnkind::InPlace);
    list.InsertColumn("Value", columnkind::InPlace);
    list.InsertColumn("Fault", columnkind::InPlace);
    list.lastColumn = 2;
    list.rowsPerPage = 13;
    const int modes[] = {rowmode::Instance,       rowmode::Node,      rowmode::ModelType,
                         rowmode::ModelParameter, rowmode::Separator, rowmode::Output};
    const int types[] = {'1', '4', '4', '1', '4', ';'};
    for (int i = 0; i < 6; ++i)
        list.SetCell(i, 0, "row" + std::to_string(i), i, types[i], modes[i]);
    return list;
}

TEST(EditListRules, EachTypeCodeGetsItsEditor)
{
    const struct {
        int type;
        int editor;
    } cases[] = {{'1', editortype::Text},  {'2', editortype::YesNo},    {'3', editortype::Text},
                 {'4', editortype::Text},  {'6', editortype::Type6},    {'7', editortype::Choice},
                 {':', editortype::Popup}, {';', editortype::YesNoAlt}, {'<', editortype::Text}};
    for (const auto& c : cases)
        EXPECT_EQ(EditListRules::EditorFor(c.type), c.editor) << static_cast<char>(c.type);
}

TEST(EditListRules, RowModeComesFromTheModeOrTheValue)
{
    // Mode 0 leaves the mode to the value: 5 gives Instance and -6 gives Node. Without a value the
    // item data is -1, and an explicit mode wins over the value, as 7 with ModelParameter shows.
    EditListRules list;
    list.InsertColumn("Parameter", columnkind::InPlace);
    list.SetCell(0, 0, "a", 5, '4', 0);
    list.SetCell(1, 0, "b", -6, '4', 0);
    list.SetCell(2, 0, "c", std::nullopt, '4', 0);
    list.SetCell(3, 0, "d", 7, '4', rowmode::ModelParameter);
    EXPECT_EQ(list.row(0)->mode, rowmode::Instance);
    EXPECT_EQ(list.row(1)->mode, rowmode::Node);
    EXPECT_EQ(list.row(2)->itemData, -1);
    EXPECT_EQ(list.row(3)->mode, rowmode::ModelParameter);
    EXPECT_EQ(list.row(3)->itemData, 7);
}

TEST(EditListRules, ClicksOpenTheEditorOnlyOnEditableValueCells)
{
    EditListRules list = MakeList();
    // A click on the name selects the row but puts the current cell in value column 1, and opens
    // no editor.
    EXPECT_EQ(list.ClickCell(0, 0), hit::Label);
    EXPECT_EQ(list.currentRow, 0);
    EXPECT_EQ(list.currentColumn, 1);
    EXPECT_EQ(list.editorType, editortype::None);

    EXPECT_EQ(list.ClickCell(5, 1), hit::Editable);
    EXPECT_EQ(list.editorType, editortype::YesNoAlt);
    // Closed here so that the None check after the next click tells about that click and not about
    // this editor.
    list.HideInPlaceEditor();

    EXPECT_EQ(list.ClickCell(2, 1), hit::PageDecides);
    EXPECT_EQ(list.currentRow, 2);
    EXPECT_EQ(list.editorType, editortype::None);

    // A node row refuses the click, so row 2 stays current. Column 3 lies past the last of the
    // three columns.
    EXPECT_EQ(list.ClickCell(1, 1), hit::Nothing);
    EXPECT_EQ(list.currentRow, 2);
    EXPECT_EQ(list.ClickCell(0, 3), hit::Nothing);
}

TEST(EditListRules, ToggleCellsFlipAndKeepTheCurrentColumn)
{
    EditListRules list;
    list.InsertColumn("Parameter", columnkind::InPlace);
    list.InsertColumn("Tol", columnkind::Toggle);
    list.lastColumn = 1;
    list.SetCell(0, 0, "a", 0, '1', rowmode::Instance);
    list.SetCellText(0, 1, "-");
    // Starting on column 0 lets the test see that a toggle click does not move the current column
    // to 1.
    list.currentColumn = 0;
    list.ClickCell(0, 1);
    EXPECT_EQ(list.CellText(0, 1), "off");
    EXPECT_EQ(list.currentColumn, 0);
    list.ClickCell(0, 1);
    EXPECT_EQ(list.CellText(0, 1), "-");
}

TEST(EditListRules, TabWalksEditableCellsDownThenAcross)
{
    EditListRules list = MakeList();
    list.SetCurrentCell(0, 1);
    // Tab runs down column 1 and goes on at row 0 of column 2. From the last editable cell, (5,
    // 2), it goes to (4, 2) and not back to the top.
    const struct {
        int row;
        int column;
    } stops[] = {{3, 1}, {5, 1}, {0, 2}, {3, 2}, {5, 2}, {4, 2}};
    for (const auto& stop : stops) {
        list.MoveToNextEditableCell();
        EXPECT_EQ(list.currentRow, stop.row);
        EXPECT_EQ(list.currentColumn, stop.column);
    }
}

TEST(EditListRules, ShiftTabWalksBackAndStaysOnTheFirstCell)
{
    EditListRules list = MakeList();
    list.SetCurrentCell(0, 2);
    list.MoveToPrevEditableCell();
    EXPECT_EQ(list.currentRow, 5);
    EXPECT_EQ(list.currentColumn, 1);
    // Nothing editable lies before (0, 1), so the cell stays; the call still returns that cell's
    // editor, Text for type '1'.
    list.SetCurrentCell(0, 1);
    EXPECT_EQ(list.MoveToPrevEditableCell(), editortype::Text);
    EXPECT_EQ(list.currentRow, 0);
    EXPECT_EQ(list.currentColumn, 1);
}

TEST(EditListRules, ScrollingStopsNavigation)
{
    EditListRules list = MakeList();
    list.SetCurrentCell(0, 1);
    list.scrolling = true;
    list.MoveToNextEditableCell();
    EXPECT_EQ(list.currentRow, 0);
}

TEST(EditListRules, TheEditedColumnCarriesTheMark)
{
    EditListRules list = MakeList();
    list.SetCurrentCell(0, 1);
    EXPECT_EQ(list.heading(1), ">>Value");
    // Moving within a column must not add a second mark; changing the column takes ">>" off one
    // heading and puts it on the other.
    list.SetCurrentCell(3, 1);
    EXPECT_EQ(list.heading(1), ">>Value");
    list.SetCurrentCell(0, 2);
    EXPECT_EQ(list.heading(1), "Value");
    EXPECT_EQ(list.heading(2), ">>Fault");
}

TEST(EditListRules, RowsInsertAndDeleteWithTheirAttributes)
{
    EditListRules list = MakeList();
    // Writing column 0 of an existing row inserts a new row there, so "row1" moves down to row 2.
    list.SetCell(1, 0, "new", 9, '7', rowmode::Instance);
    EXPECT_EQ(list.row(2)->cells[0], "row1");
    EXPECT_EQ(list.row(1)->typeCode, '7');
    list.DeleteRow(1);
    EXPECT_EQ(list.row(1)->mode, rowmode::Node);
    // With the inserted row gone, keys equal indexes again: key 3 finds row 3 and key 5 finds row
    // 5.
    list.SetCellTextForKey(1, "x", 3);
    EXPECT_EQ(list.CellText(3, 1), "x");
    EXPECT_EQ(list.RowForKey(5), 5);
}

} // namespace
} // namespace browser
