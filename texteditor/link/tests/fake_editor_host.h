// A host that records what the link asks of the program, with documents
// kept as plain records and answers given in advance.
#pragma once

#include "texteditor/link/editor_host.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace texteditor::linktest {

// Stands in for the program's frame in tests: documents are records in one vector, user answers
// are set beforehand, and requests are written to lists or counters that a test reads afterwards.
// Ids come from one counter, which ties an opened document to later role, save and close calls.
// Closing goes through SaveDocument when the answer is Yes, so saveFails also decides whether a
// modified document can close.
class FakeEditorHost : public EditorFrameHost {
public:
    std::vector<HostedDocument> documents;
    std::deque<Answer> answers;         // the user's answers to AskYesNoCancel, in order
    std::vector<std::string> questions; // every question asked
    std::vector<std::string> errors;    // every error shown
    std::vector<DocumentId> saveFails;  // documents whose save fails
    std::vector<DocumentId> saved;      // documents saved
    Answer closeAnswer = Answer::No;    // the save-changes answer when a modified document closes
    int toFront = 0;
    int shownInactive = 0;
    int arranged = 0;
    int changeChecks = 0;
    int mainWindowCloses = 0;
    DocumentId nextId = 1;
    std::function<void()> duringQuestion; // runs while a question is open (its event loop)

    // The record takes the current nextId and the caller gets the same number. Ids keep counting
    // up after a close, so an old id does not come to mean a newer document.
    DocumentId Add(const std::string& name, bool modified, DocumentRole role = DocumentRole::Other)
    {
        documents.push_back({nextId, name, modified, role});
        return nextId++;
    }
    // The pointer points into the vector, so adding or erasing a document can invalidate it. An
    // unknown id gives nullptr.
    HostedDocument* Find(DocumentId id)
    {
        auto it =
            std::find_if(documents.begin(), documents.end(), [id](const HostedDocument& d) { return d.id == id; });
        return it == documents.end() ? nullptr : &*it;
    }
    bool IsOpen(const std::string& name) const
    {
        return std::any_of(documents.begin(), documents.end(), [&](const HostedDocument& d) { return d.name == name; });
    }

    std::vector<HostedDocument> Documents() override { return documents; }
    // Opening the same path twice gives the same id. Paths are compared as exact strings and the
    // disk is not consulted.
    std::optional<DocumentId> OpenDocumentFile(const std::string& nativePath) override
    {
        for (const HostedDocument& d : documents)
            if (d.name == nativePath)
                return d.id;
        return Add(nativePath, false);
    }
    void SetDocumentRole(DocumentId id, DocumentRole role) override
    {
        if (HostedDocument* d = Find(id))
            d->role = role;
    }
    // An unmodified document closes without a question. For a modified one, No drops the changes,
    // Cancel keeps it open, and Yes keeps it open only if the save fails. The pointer d stays
    // usable across SaveDocument, which does not add or remove documents.
    bool CloseDocumentAfterAsking(DocumentId id) override
    {
        HostedDocument* d = Find(id);
        if (d == nullptr)
            return false;
        if (d->modified) {
            questions.push_back("close " + d->name);
            if (closeAnswer == Answer::Cancel || (closeAnswer == Answer::Yes && !SaveDocument(id)))
                return false;
        }
        documents.erase(documents.begin() + (d - documents.data()));
        return true;
    }
    // A failing id is not recorded and its document stays modified.
    bool SaveDocument(DocumentId id) override
    {
        if (std::find(saveFails.begin(), saveFails.end(), id) != saveFails.end())
            return false;
        saved.push_back(id);
        if (HostedDocument* d = Find(id))
            d->modified = false;
        return true;
    }
    // The answer is taken after duringQuestion has run, so that callback can still queue one. With
    // no answer left the result is Cancel.
    Answer AskYesNoCancel(const std::string& text) override
    {
        questions.push_back(text);
        if (duringQuestion)
            duringQuestion();
        if (answers.empty())
            return Answer::Cancel;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void BringEditorToFront() override { ++toFront; }
    void ShowWithoutActivating() override { ++shownInactive; }
    void ArrangeChildWindows() override { ++arranged; }
    void CheckDocumentsForChanges() override { ++changeChecks; }
    void CloseMainWindow() override { ++mainWindowCloses; }
};

} // namespace texteditor::linktest
