// What the text editor's link to the other programs asks of the program
// that hosts it: its documents, its windows and its dialogs. The program
// implements EditorFrameHost once (its application object); the mailbox
// link and the companion-file commands call it on the user-interface
// thread only, and tests give it a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace texteditor {

// A document of the program, as the host numbers it; stable while the
// document is open.
using DocumentId = std::uint64_t;

// Why a document was opened, which decides what closes it.
enum class DocumentRole {
    Other,     // opened by the user or another program
    Companion, // the circuit's netlist (.CIR, .SPC, or the file the launcher named)
    RunFile,   // a file of a run (.CKT, .ERR, .OUT, .TMP, .PAR)
};

struct HostedDocument {
    DocumentId id = 0;
    std::string name; // its full path, or its title when it has none
    bool modified = false;
    DocumentRole role = DocumentRole::Other;
};

enum class Answer { Yes, No, Cancel };

class EditorFrameHost {
public:
    virtual ~EditorFrameHost() = default;

    // Every open document, in the program's order.
    virtual std::vector<HostedDocument> Documents() = 0;
    // Opens the native path as a document, or activates it when it is
    // open already, and arranges the windows. nullopt when it cannot be
    // opened (the host has said why).
    virtual std::optional<DocumentId> OpenDocumentFile(const std::string& nativePath) = 0;
    virtual void SetDocumentRole(DocumentId id, DocumentRole role) = 0;
    // Closes a document; a modified one only after the save-changes
    // question: Yes saves (a failed save keeps it open), No discards,
    // Cancel keeps it open. True when it was closed.
    virtual bool CloseDocumentAfterAsking(DocumentId id) = 0;
    // Saves a document as the Save command does (Save As for one without a
    // path). True only when the file was written.
    virtual bool SaveDocument(DocumentId id) = 0;

    // The editor's question and error dialogs.
    virtual Answer AskYesNoCancel(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;

    // The main window in front of the others and restored.
    virtual void BringEditorToFront() = 0;
    // Shows the main window without taking the focus from another program.
    virtual void ShowWithoutActivating() = 0;
    // Tiles the document windows when at most one is open, else cascades
    // them.
    virtual void ArrangeChildWindows() = 0;
    // Asks each document whether its file changed on disk (the reload
    // question).
    virtual void CheckDocumentsForChanges() = 0;
    // Closes the main window as the Exit command does, asking about
    // modified documents.
    virtual void CloseMainWindow() = 0;
};

} // namespace texteditor
