// The program's side of the editor's link to the other programs: the main
// frame's documents, windows and dialogs as the mailbox link, the companion
// files and the "Lexmo5.Document" object ask for them. A thin adapter: each
// request is one call of the frame.
#pragma once

#include "texteditor/link/editor_host.h"
#include "texteditor/link/open_lib_service.h"

#include <optional>
#include <string>
#include <vector>

namespace texteditor {

class CMainFrame;
class CChildFrame;

class EditorLinkHost : public EditorFrameHost, public OpenLibHost {
public:
    explicit EditorLinkHost(CMainFrame& frame) : frame_(frame) {}

    // ---- EditorFrameHost ----
    std::vector<HostedDocument> Documents() override;
    std::optional<DocumentId> OpenDocumentFile(const std::string& nativePath) override;
    void SetDocumentRole(DocumentId id, DocumentRole role) override;
    bool CloseDocumentAfterAsking(DocumentId id) override;
    bool SaveDocument(DocumentId id) override;
    Answer AskYesNoCancel(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void BringEditorToFront() override;
    void ShowWithoutActivating() override;
    void ArrangeChildWindows() override;
    void CheckDocumentsForChanges() override;
    void CloseMainWindow() override;

    // ---- OpenLibHost ----
    void ShowForAutomation(DocumentId id) override;
    bool FindFromStart(DocumentId id, const std::string& text) override;
    void ShowNotice(const std::string& text) override;

    // The role a document window was given; Other for one never given one.
    static DocumentRole RoleOf(const CChildFrame& child);

private:
    // The id of a document window, given at its first mention.
    DocumentId IdOf(CChildFrame& child);
    CChildFrame* ChildOf(DocumentId id);

    CMainFrame& frame_;
    DocumentId lastId_ = 0;
};

} // namespace texteditor
