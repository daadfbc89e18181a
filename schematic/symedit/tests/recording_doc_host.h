// The windows around a symbol document in the tests: every call recorded,
// every question answered from a script.
#pragma once

#include "schematic/symedit/symbol_doc.h"
#include "symbols/qe_ole_storage.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace symedittest {

// The windows around the document, with scripted answers.
class RecordingDocHost : public symedit::SymbolDocHost {
public:
    // No edit view is supplied, so code under test has to cope with null here.
    symbols::CSymbolEditHost* EditView() override { return nullptr; }
    void AlignFirstPinToGrid() override { ++aligned; }
    void FitToPage() override { ++fitted; }
    void ActivateFrame() override { ++activated; }
    // Keeps the latest extent only, whereas the vectors below keep each call in order.
    void SetPageExtent(std::int32_t width, std::int32_t height) override { extent = {width, height}; }
    bool HasActiveDrawingView() const override { return hasDrawing; }
    // Also turns hasDrawing on, so a test that starts with it false sees the next
    // HasActiveDrawingView answer true, as after a real new window.
    void NewDrawing() override
    {
        ++newDrawings;
        hasDrawing = true;
    }
    void AddToRecentSymbols(const std::string& path) override { recent.push_back(path); }
    bool AcceptDefaultMarkers() override
    {
        ++markerQuestions;
        return acceptMarkers;
    }
    // Records the proposed name before answering. Unless a test sets library, the answer is
    // nullopt, meaning no choice; streamName and chosenFile work the same way.
    std::optional<symedit::LibraryChoice> ChooseLibrary(const std::string& proposedName) override
    {
        proposals.push_back(proposedName);
        return library;
    }
    std::optional<std::string> AskStreamName(const symedit::StreamNameQuestion& question) override
    {
        questions.push_back(question);
        return streamName;
    }
    std::optional<std::string> ChooseFile(const symedit::FileQuestion& question) override
    {
        fileQuestions.push_back(question);
        return chosenFile;
    }
    // The parameter hides the member library here. Calling an empty std::function would throw, so
    // without a script the answer is false.
    bool EditLibraryStreams(CQeOleStorage& library) override { return editStreams ? editStreams(library) : false; }
    void FitToPageIfOutside() override { ++fittedIfOutside; }

    // Nothing here resets the counters; a test reusing one host sets them back itself.
    int aligned = 0, fitted = 0, activated = 0, newDrawings = 0, markerQuestions = 0, fittedIfOutside = 0;
    bool hasDrawing = true;
    bool acceptMarkers = true;
    symbols::Point32 extent;
    std::vector<std::string> recent;
    std::vector<std::string> proposals;
    std::vector<symedit::StreamNameQuestion> questions;
    std::optional<symedit::LibraryChoice> library;
    std::optional<std::string> streamName;
    std::vector<symedit::FileQuestion> fileQuestions;
    std::optional<std::string> chosenFile;
    std::function<bool(CQeOleStorage&)> editStreams;
};

} // namespace symedittest
