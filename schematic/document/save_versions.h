// The file types of the drawing's Save As dialog and the file version each
// one writes: the dialog lists them newest first, and the drawing saves in
// the version of the type chosen.
#pragma once

#include <cstdint>

namespace schematic {

// The Save As filter, in the suite's "name|pattern|...||" form.
extern const char* const kDrawingSaveFilter;

// The file version written when the save filter at that position (from 1)
// is chosen; 0 for a position outside the filter.
std::int32_t SaveVersionForFilter(int filterIndex);

} // namespace schematic
