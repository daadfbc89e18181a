// The graph's keyboard shortcuts: Delete and Backspace clear, Ctrl with a
// letter runs an edit, file or scaling command, the arrows and Home move the
// cursors, and any other key goes to the script hot keys.
#include "viewer/document/graph_doc.h"

namespace graphdoc {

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
    return Shell().ScriptHotKey(key, repeat, flags);
}

} // namespace graphdoc
