// The questions the viewer asks before it closes, in their order: one
// combined question when more than one kind of work is unsaved, then the
// tool bar's, the preferences', the command script's; the documents' own
// questions come last, from the windows.
#pragma once

namespace trova {

// What is unsaved when the close is asked for.
struct UnsavedWork {
    int modified_documents = 0;
    bool script_changed = false;      // the Command window's text changed...
    bool command_text_empty = true;   // ...and is not empty
    bool preferences_changed = false; // Scaling mode or interval flag, or the documents' preferences
    bool toolbar_changed = false;
    int Kinds() const;
};

// The steps the questions lead to; the frame binds them to its parts.
class CloseActions {
public:
    virtual ~CloseActions() = default;
    // No to the combined question: every change counts as discarded.
    virtual void DiscardEverything() = 0;
    // The tool bar's own question; false for Cancel.
    virtual bool QueryToolBar() = 0;
    virtual void SavePreferences() = 0;
    // Saves the command script; false when it was not saved.
    virtual bool SaveScript() = 0;
};

// Asks through the message service; true when the close goes on (the
// documents' own questions follow).
bool QueryCloseQuestions(UnsavedWork work, CloseActions& actions);

} // namespace trova
