// What the part sheet's grid pages share: a push button named by its id
// that runs a handler, the read-only preview box, and the grid cells.
#pragma once

#include "browser/sheet/edit_list_rules.h"
#include "browser/sheet/ui/edit_list_ctrl.h"
#include "browser/sheet/ui/property_sheet.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>
#include <string>

namespace browser::pages {

// Control ids the pages share.
namespace pageid {
constexpr int NamesList = 1068;
constexpr int ValuesGrid = 1069;
constexpr int Preview = 1076;
constexpr int Ok = 1073;
constexpr int Cancel = 1050;
constexpr int NextPart = 1053;
constexpr int PrevPart = 1054;
constexpr int Help = 57670;
} // namespace pageid

// The names list (1068) beside a values list (1069): one column headed
// `heading` (level with the values list's heading) holding the row names of
// values, following its scrolling. The values list then hides its own
// names, leaving its "I" column narrow.
CEditListCtrl* NamesListFor(QWidget& page, EditListRules& names, CEditListCtrl& values, const char* heading);
// Refills the names list from the values list's names.
void FillNames(EditListRules& names, const EditListRules& values, const char* heading, CEditListCtrl& list);

QPushButton* PageButton(QWidget& page, int id, const char* caption, std::function<void()> onClick);
// The page's "Help" (57670): asks pageHelp, when set at the time of the
// click, for the topic of the page's template (above the dialog base).
// pageHelp is the page's own member. F1 in the sheet presses it.
QPushButton* PageHelpButton(CPropertyPageBase& page, const std::function<void(int topic)>& pageHelp);
QPlainTextEdit* PreviewBox(QWidget& page);
// A grid cell showing text; editable or not.
QTableWidgetItem* GridCell(const std::string& text, bool editable);
std::string CellText(const QTableWidget& grid, int row, int column);

// Return pressed in the widget runs onReturn instead of reaching the
// sheet's default button. The filter belongs to the widget.
void TakeReturnKey(QWidget& widget, std::function<void()> onReturn);
// Makes the next editable cell after the current one (row by row) current
// and opens its editor, as Tab does in the page's grid.
void MoveToNextEditableCell(QTableWidget& grid);

// Writes an in-place editor's text into the current cell through the page's
// rules. A refusal shows the rules' message and opens the editor again;
// otherwise the cell shows what the rules keep, the editor closes and the
// preview follows. The edit is no longer pending either way.
template <class Rules>
bool CommitGridCell(Rules& rules, EditListRules& list, CEditListCtrl& grid, const std::string& text, bool& editPending,
                    bool& editorLeft, const std::function<void()>& refreshPreview)
{
    editPending = false;
    const int row = list.currentRow, column = list.currentColumn;
    std::string error;
    if (!rules.CommitText(row, column, text, &error)) {
        if (!error.empty())
            platform::messages().show(error, "", platform::mb::Ok | platform::mb::IconError);
        grid.BeginEditCurrentCell();
        return false;
    }
    list.SetCellText(row, column, rules.Cell(row, column));
    editorLeft = true;
    grid.HideInPlaceEditor();
    grid.Refresh();
    refreshPreview();
    return true;
}

} // namespace browser::pages
