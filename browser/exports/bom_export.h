// The bill of materials: the parts of a configuration in lines of identical
// parts (letter, value and part number), counting physical components rather
// than sections, with a drawing zone per designator when the drawing has
// zones. Two forms: fixed columns (".bom") and comma-separated values
// (".csv", RFC 4180, safe to open in a spreadsheet).
#pragma once

#include "browser/exports/board_design.h"

#include <string>
#include <string_view>

namespace browser {

enum class BomForm { FixedColumns, Csv };

// The form a mode text asks for: "BOM" the fixed columns, any other the
// comma-separated form.
BomForm BomFormOfMode(std::string_view mode) noexcept;

// The whole file text of the parts' bill of materials.
std::string BillOfMaterialsText(const BoardDesign& design, BomForm form);

// Why the bill cannot be written in the form, naming the part and the
// character; empty when it can. The fixed columns have no way to escape a
// character, so a control character in any text they write is refused (a
// line break would start a line of its own, a tab shift the columns); the
// comma-separated form quotes its fields and refuses nothing. The writer
// above writes the design as it is: a caller checks it here first.
std::string BillOfMaterialsRefusal(const BoardDesign& design, BomForm form);

// A comma-separated field as written: a text that a spreadsheet would run as
// a formula (beginning with "=", "+", "-", "@", a tab, a carriage return or
// the minus sign U+2212) gets an apostrophe in front, and a field holding a
// comma, a double quote or a line break is enclosed in double quotes with
// its quotes doubled.
std::string CsvField(std::string_view text);

} // namespace browser
