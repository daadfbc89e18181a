// A place in a text document: a line and a column.
#pragma once

#include <compare>
#include <cstdint>

namespace texteditor {

// Both 0-based; the column counts characters (bytes) of the line's text, a
// tab counting as one. Positions order by line, then by column.
struct TextPos {
    std::int32_t line = 0;
    std::int32_t column = 0;

    friend constexpr auto operator<=>(const TextPos&, const TextPos&) = default;
};

// The text between two positions, start never after end.
struct TextRange {
    TextPos start;
    TextPos end;

    friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

} // namespace texteditor
