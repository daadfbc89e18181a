// What the part sheet's grid pages share: a push button named by its id
// that runs a handler, the read-only preview box, and the grid cells.
#pragma once

#include "common/dialogs/ui/dialog_controls.h"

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

QPushButton* PageButton(QWidget& page, int id, const char* caption, std::function<void()> onClick);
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

} // namespace browser::pages
