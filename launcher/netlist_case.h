// Case folding of netlist text as the passes read it: keywords and names are
// compared in upper case, except inside .CONTROL ... .ENDC blocks.
#pragma once

#include <cstddef>
#include <string>

namespace launcher {

// Whether a control block is open; carried from one buffer of a file to the
// next.
struct FoldState {
    bool inControl = false;
};

// Folds `length` bytes from `text` in place: outside control blocks every byte
// that is not a line end and not in 32..126 becomes a blank and letters become
// upper case. ".control" (any case) opens a block, ".endc" (any case) closes it.
void FoldNetlistCase(char* text, std::size_t length, FoldState& state);
void FoldNetlistCase(std::string& text);

} // namespace launcher
