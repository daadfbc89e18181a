// The kinds of line end a line of text may have.
#pragma once

#include <cstdint>

namespace texteditor {

enum class LineEnd : std::uint8_t { None, CrLf, Lf, Cr };

} // namespace texteditor
