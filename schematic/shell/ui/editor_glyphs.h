// The schematic editor's button pictures: the six strips of the main tool
// bar, the drawing window's tool palette and its layer bar, each a table
// for the shared glyph painter (common/dialogs/ui/tool_glyphs.h).
#pragma once

#include "common/dialogs/ui/tool_glyphs.h"

namespace schematic {

// Strips 0 to 5 (File, Edit, Options, Actions, Window, Help).
korvalen::GlyphTable EditorGlyphTable();
// The palette's one strip, a picture per tool.
korvalen::GlyphTable ToolPaletteGlyphTable();
// The layer bar's strip; its second picture is View Layer.
korvalen::GlyphTable LayerBarGlyphTable();

} // namespace schematic
