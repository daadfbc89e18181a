// Rows of the static property tables of the element classes: the row name
// (keyword, optionally followed by a blank and a description), the type code
// that says how the value is edited and written, the mode code that says what
// the row is, and the default text. A table ends with an all-zero row.
#pragma once

#include <cstdint>
#include <string_view>

namespace browser {

struct PartPropertyEntry {
    const char* name;
    std::int32_t type;
    std::int32_t mode;
    const char* defaultText;
};

// Type codes.
namespace ptype {
constexpr std::int32_t Number = '1';
constexpr std::int32_t Flag = '2';
constexpr std::int32_t Text = '4';
constexpr std::int32_t Text5 = '5';
constexpr std::int32_t ModelName = '7';
constexpr std::int32_t Special = ':';
constexpr std::int32_t YesNo = ';';
constexpr std::int32_t TextLt = '<';
} // namespace ptype

// Mode codes.
namespace pmode {
constexpr std::int32_t ModelKind = -1;
constexpr std::int32_t Instance = -2;
constexpr std::int32_t ModelParam = -3;
constexpr std::int32_t Output = -5;
constexpr std::int32_t Node = -6;
constexpr std::int32_t Separator = -7;
constexpr std::int32_t InstanceType = -8;
constexpr std::int32_t OptionalNode = -9;
} // namespace pmode

// Value markers.
inline constexpr const char* kUnknown = "unknown";
inline constexpr const char* kNone = "-";
inline constexpr const char* kRequired = "???";

// Shared row texts.
inline constexpr const char* kRowRefDes = "Ref Des";
inline constexpr const char* kRowValue = "Value";
inline constexpr const char* kRowPartNumber = "Part number";
inline constexpr const char* kRowType = "Type";
inline constexpr const char* kRowModel = ".Model";
inline constexpr const char* kRowPositiveNode = "positive node";
inline constexpr const char* kRowNegativeNode = "negative node";
inline constexpr const char* kRowCurrent = "i current";
inline constexpr const char* kRowPower = "p power";
inline constexpr const char* kRowTemp = "Temp";
inline constexpr const char* kRowL = "L";
inline constexpr const char* kRowW = "W";
inline constexpr const char* kRowTnom = "TNOM";
inline constexpr const char* kRowUser = "USER";
inline constexpr const char* kRowModelHeading = "________MODEL";
inline constexpr const char* kRowParamHeading = "PARAMETERS____";

// True for the terminating row.
inline bool IsEndRow(const PartPropertyEntry& row) noexcept
{
    return row.name == nullptr && row.type == 0 && row.mode == 0 && row.defaultText == nullptr;
}

// The number of rows before the terminating row; 0 for a null table.
int CountTableRows(const PartPropertyEntry* table) noexcept;

// The keyword of a row name: the text before the first blank, tab, "(", "["
// or "{" (the whole name when there is none).
std::string_view RowKeyword(const char* name) noexcept;

// The row name up to its first blank only.
std::string_view RowNameToBlank(const char* name) noexcept;

// The first of the table's first rows rows whose name up to its first blank
// is keyword, in any case; -1 when none is.
int FindRowNamed(const PartPropertyEntry* table, int rows, std::string_view keyword) noexcept;

inline bool IsNodeMode(std::int32_t mode) noexcept
{
    return mode == pmode::Node || mode == pmode::OptionalNode;
}

} // namespace browser
