// Stands in for the windows of the Import command: the clipboard's state
// and text, and the file the open dialog returns (none: Cancel).
#pragma once

#include "browser/netlist/browser_ui.h"

#include <string>

namespace browsertest {

class ImportSourceUi : public browser::BrowserUi {
public:
    browser::ClipboardTextState ReadClipboardText(std::string& text) override
    {
        if (clipboardState == browser::ClipboardTextState::Read)
            text = clipboard;
        return clipboardState;
    }
    bool ChooseFileToOpen(const std::string&, std::string& path) override
    {
        path = chosenFile;
        return !chosenFile.empty();
    }
    void BeginWaitCursor() override { ++waitCursors; }

    browser::ClipboardTextState clipboardState = browser::ClipboardTextState::Empty;
    std::string clipboard;
    std::string chosenFile;
    int waitCursors = 0;
};

} // namespace browsertest
