// The order of folder-menu entries: names compare without regard to ASCII
// case, and runs of digits compare by their value, so "v2" sorts before
// "v10". Kept in one function so that the viewer's shared natural-order
// compare can take its place.
#pragma once

#include <string_view>

namespace viewershell {

// Negative, zero or positive as a sorts before, with or after b.
int MenuNameCompare(std::string_view a, std::string_view b) noexcept;

} // namespace viewershell
