// Literal, case-blind pattern search over netlist text. The scan looks for
// the pattern's rarest character with the C library's byte search and checks
// the rest of the pattern around each occurrence.
#pragma once

#include <string_view>

namespace launcher {


// The 1-based index in `text` where the first match of `pattern` begins, or -1
// (no match, empty pattern, length 0 or negative). A match must begin within
// the first `length` characters; it may run on behind them as far as `text`
// goes. Letters match without regard to case, except that a pattern of one
// upper-case letter matches only that letter; a line end or carriage return
// in the text matches no pattern character.
long FindPattern(std::string_view text, long length, std::string_view pattern);

} // namespace launcher
