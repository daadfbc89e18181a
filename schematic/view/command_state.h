// What a command shows in menus and tool bars: enabled, and with a check
// mark. The views answer it for their commands; the frames ask.
#pragma once

namespace schematic {

struct CommandState {
    bool enabled = false;
    bool checked = false;
    friend bool operator==(const CommandState&, const CommandState&) = default;
};

} // namespace schematic
