// The graph's keyboard shortcuts: Delete and Backspace clear, Ctrl with a
// letter runs an edit, file or scaling command, the arrows, Home and the
// function keys F3 to F12 run the cursor commands (the keys the Cursors menu
// shows), and any other key goes to the script hot keys.
#include "viewer/document/graph_doc.h"

#include <array>
#include <cstddef>

namespace graphdoc {

namespace {

// The cursor command of each function key from F3 on, as the Cursors menu
// names them; the script hot keys leave these keys to it.
constexpr std::array<int, 10> kFunctionKeyCommands{
    kCommandMoveCursor0ToX, // F3
    kCommandMoveCursor1ToX, // F4
    kCommandGetYCursor0,    // F5
    kCommandGetYCursor1,    // F6
    kCommandGetXCursor0,    // F7
    kCommandGetXCursor1,    // F8
    kCommandGetYDelta,      // F9
    kCommandGetXDelta,      // F10
    kCommandCursor0Left,    // F11
    kCommandCursor0Right,   // F12
};

// The command of a function key F3 to F12; 0 for any other key.
int function_key_command(int key)
{
    const int index = key - (kKeyF1 + 2);
    if (index < 0 || index >= static_cast<int>(kFunctionKeyCommands.size()))
        return 0;
    return kFunctionKeyCommands[static_cast<std::size_t>(index)];
}

} // namespace

bool CTrovaDoc::RunControlKey(int key, bool shift)
{
    switch (key) {
    case 'A': OnEditSelectAll(); break;
    case 'C': Shell().RunDocumentCommand(*this, kCommandCopy); break;
    case 'P': Shell().RunDocumentCommand(*this, kCommandPrintPreview); break;
    case 'R': Shell().RunDocumentCommand(*this, kCommandDoScript); break;
    case 'S': Shell().RunDocumentCommand(*this, kCommandFileSave); break;
    case 'T':
        if (current_plot_) {
            current_plot_->AutoscaleTile(false, true, true);
            Shell().UpdateViews(*this);
        }
        break;
    case 'U': OnUpdateUsingSelectedMode(); break;
    case 'V': Shell().RunDocumentCommand(*this, kCommandPaste); break;
    case 'X': Shell().RunDocumentCommand(*this, kCommandCut); break;
    case 'Z':
        if (shift ? OnUpdateEditRedo() : OnUpdateEditUndo()) {
            if (shift)
                OnEditRedo();
            else
                OnEditUndo();
        } else {
            Shell().Beep(ViewerShell::Icon::Information);
        }
        break;
    default: break;
    }
    return true;
}

bool CTrovaDoc::OnKeyDown(int key, int repeat, unsigned flags)
{
    if (key == kKeyShift || key == kKeyControl)
        return false;
    if (key == kKeyDelete || key == kKeyBackspace) {
        OnEditClear();
        return true;
    }
    const bool shift = (flags & kMouseShiftKey) != 0;
    if (flags & kMouseControlKey)
        return RunControlKey(key, shift);
    if (key == kKeyLeft && !shift) {
        Shell().RunDocumentCommand(*this, kCommandCursor1Left);
        return true;
    }
    if (key == kKeyRight && !shift) {
        Shell().RunDocumentCommand(*this, kCommandCursor1Right);
        return true;
    }
    if (key == kKeyHome) {
        Shell().RunDocumentCommand(*this, kCommandResetCursors);
        return true;
    }
    if (const int command = function_key_command(key); command != 0 && !shift) {
        Shell().RunDocumentCommand(*this, command);
        return true;
    }
    return Shell().ScriptHotKey(key, repeat, flags);
}

} // namespace graphdoc
