// The graph's keyboard shortcuts: Delete and Backspace clear, Ctrl with a
// letter runs an edit, file or scaling command, the arrows and Home move the
// cursors, and any other key goes to the script hot keys.
#include "viewer/document/graph_doc.h"

namespace graphdoc {

bool CTrovaDoc::run_control_key(int key, bool shift)
{
    switch (key) {
    case 'A':
        OnEditSelectAll();
        break;
    case 'C':
        shell().document_command(*this, kCommandCopy);
        break;
    case 'P':
        shell().document_command(*this, kCommandPrintPreview);
        break;
    case 'R':
        shell().document_command(*this, kCommandDoScript);
        break;
    case 'S':
        shell().document_command(*this, kCommandFileSave);
        break;
    case 'T':
        if (current_plot_) {
            current_plot_->AutoscaleTile(false, true, true);
            shell().update_views(*this);
        }
        break;
    case 'U':
        OnUpdateUsingSelectedMode();
        break;
    case 'V':
        shell().document_command(*this, kCommandPaste);
        break;
    case 'X':
        shell().document_command(*this, kCommandCut);
        break;
    case 'Z':
        if (shift ? OnUpdateEditRedo() : OnUpdateEditUndo()) {
            if (shift)
                OnEditRedo();
            else
                OnEditUndo();
        } else {
            shell().beep(ViewerShell::Icon::Information);
        }
        break;
    default:
        break;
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
        return run_control_key(key, shift);
    if (key == kKeyLeft && !shift) {
        shell().document_command(*this, kCommandCursor1Left);
        return true;
    }
    if (key == kKeyRight && !shift) {
        shell().document_command(*this, kCommandCursor1Right);
        return true;
    }
    if (key == kKeyHome) {
        shell().document_command(*this, kCommandResetCursors);
        return true;
    }
    return shell().script_hot_key(key, repeat, flags);
}

} // namespace graphdoc
